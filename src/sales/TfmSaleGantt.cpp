/*
 * Supplies the stage Gantt page with what it needs for projects: the query for the stages of one
 * owner, the rights table, the legend, the shared stage list of dmSales and the callbacks that
 * open and edit stages.
 */
#include "sales/TfmSaleGantt.h"

#include "forms/EditFormRoutines.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "sales/TdmSales.h"
#include "sales/TfmSaleStages.h"
#include "sales/TfrmStageInSaleEdit.h"

namespace vcrm {

namespace {

TStageGanttSetup saleStages()
{
    TStageGanttSetup s;
    s.ObjectName = QStringLiteral("fmSaleGantt");
    // The outer join keeps a stage whose SaleStage_id has no match, with an empty name. The id
    // settles the order of stages with equal OrderNumber.
    s.StagesSql = QStringLiteral(
        "SELECT s.id, st.Name, s.DateBegin, s.DateEnd, s.ActualDateBegin, s.ActualDateEnd "
        "FROM cm_SaleStageInSale s LEFT OUTER JOIN cm_SaleStage st ON st.id = s.SaleStage_id "
        "WHERE s.Sale_id = :Owner_id ORDER BY st.OrderNumber, s.id");
    s.RightsTable = QStringLiteral("cm_admSaleRight");
    s.SecondaryLinesColor = 0xC0C0C0;
    s.Legend = {TStageLegendItem::NotStarted, TStageLegendItem::InProgress, TStageLegendItem::Complete,
                TStageLegendItem::ActualWork};
    if (dmSales)
        s.StageList = &dmSales->cdSaleStageInSale();
    // Runs later than the setup, so dmSales is checked again.
    s.OpenStages = [](qint64 SaleId) {
        if (dmSales)
            dmSales->OpenStagesOfSale(SaleId);
    };
    s.EditStage = [](QWidget& Page, DataGrid& Stages, bool ReadOnly) {
        return EditWithEditForm(TfmSaleStages::StageDialog(&Page),
                                TranslateText(QStringLiteral("msgChangeStageInProject")), &Stages, {}, ReadOnly);
    };
    return s;
}

} // namespace

TfmSaleGantt::TfmSaleGantt(ProjectsSource SelectedProjects, QWidget* parent)
    : TfmStageGantt(saleStages(), std::move(SelectedProjects), parent)
{
}

} // namespace vcrm

/*
 * Supplies the stage Gantt page with what is particular to campaigns: eventStages fills a setup
 * with the stage query, the rights table, the legend and two callbacks, and the constructor passes
 * it to the base class with the source of selected campaigns.
 */
#include "marketing/TfmMarketingGantt.h"

#include "forms/EditFormRoutines.h"
#include "marketing/TdmMarketing.h"
#include "marketing/TfrmEventStageInEvent.h"
#include "platform/grid/DataGrid.h"

#include <QPointer>

#include <memory>

namespace vcrm {

namespace {

TStageGanttSetup eventStages()
{
    TStageGanttSetup s;
    s.ObjectName = QStringLiteral("fmMarketingGantt");
    // The outer join keeps a stage whose dictionary entry is missing, with an empty name; s.id
    // fixes the order of stages that share an OrderNumber.
    s.StagesSql = QStringLiteral(
        "SELECT s.id, st.Name, s.DateBegin, s.DateEnd, s.ActualDateBegin, s.ActualDateEnd "
        "FROM cm_EventStageInEvent s LEFT OUTER JOIN cm_EventStage st ON st.id = s.EventStage_id "
        "WHERE s.MarketingEvent_id = :Owner_id ORDER BY st.OrderNumber, s.id");
    s.RightsTable = QStringLiteral("cm_admMarketingEventRight");
    s.SecondaryLinesColor = 0x808080; // the lower scale's separators are grey here
    s.Legend = {TStageLegendItem::Complete, TStageLegendItem::InProgress, TStageLegendItem::NotStarted,
                TStageLegendItem::ActualWork};
    if (dmMarketing)
        s.StageList = &dmMarketing->cdEventStageInEvent();
    s.OpenStages = [](qint64 EventId) {
        if (dmMarketing)
            dmMarketing->OpenEventStages(EventId);
    };
    // the page's own dialog, made on first use and kept
    s.EditStage = [dialog = std::make_shared<QPointer<TfrmEventStageInEvent>>()](QWidget& Page, DataGrid& Stages,
                                                                                 bool ReadOnly) {
        // Copies of the callback share one guarded pointer through the shared_ptr. The dialog
        // belongs to the page's window; if it is destroyed, the QPointer turns null and the next
        // edit creates a new one.
        if (!*dialog)
            *dialog = new TfrmEventStageInEvent(Page.window());
        // a fixed text of the stage commands
        return EditWithEditForm(*dialog, QStringLiteral("Изменить стадию в воздействии"), &Stages, {}, ReadOnly);
    };
    return s;
}

} // namespace

TfmMarketingGantt::TfmMarketingGantt(EventsSource SelectedEvents, QWidget* parent)
    : TfmStageGantt(eventStages(), std::move(SelectedEvents), parent)
{
}

} // namespace vcrm

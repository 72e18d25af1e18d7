/*
 * Shows the sales of a period in a grid with three go-to commands. RefreshData works out the
 * period from the options, reopens the query and then brings the commands in line with the new
 * rows. UpdateGridMenu repeats that last step without reading the data again.
 */
#include "home/TfmHPSales.h"

#include "controls/TWebPanel.h"
#include "core/ServiceRoutines.h"
#include "forms/GridRoutines.h"
#include "home/HomePageQueries.h"
#include "home/HomePanelTools.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace vcrm {

namespace {

using namespace HomePanelTools;

std::vector<GridColumn> saleColumns()
{
    std::vector<GridColumn> c = {
        Column("Name", "SaleName"),
        Column("CompanyName", "Company"),
        Column("Amount", "Amount"),
        Column("Probability", "Probability", false),
        Column("StartDate", "Start date", false),
        Column("CloseByDate", "Close date", false),
        Column("ActualCloseDate", "Actual finish date", false),
        Column("CreateDate", "Created at", false),
        Column("EditDate", "EditDate", false),
        Column("SaleStateName", "State", false),
        Column("ResponsibleName", "Responsible person", false),
        Column("SaleTypeName", "SaleTypeName", false),
        Column("ID", "id", false, true),
        Column("color", "color", false, true),
        Column("IsFinish", "IsFinish", false, true),
    };
    // Positions in the list above: 0 is the sale's name, 2 its amount. A column inserted before
    // them shifts both indexes.
    c[0].width = 160;
    c[2].displayFormat = QStringLiteral(",0.00");
    c[2].kind = ColumnKind::Number;
    return c;
}

} // namespace

TfmHPSales::TfmHPSales(QWidget* Owner)
    : TfmHPGridTemplate(QStringLiteral("fmHPSales"), Owner, saleColumns())
    , m_qrSale(new SqlQuery(this))
{
    m_qrSale->setObjectName(QStringLiteral("qrSale"));
    wpMain()->setCaption(u' ' + TranslateText(QStringLiteral("Nearest sales")));
    grdData()->setKeyField(QStringLiteral("ID"));
    grdData()->setDataSet(m_qrSale);
    // Both drawing steps work on the same cell in turn, so what DrawSaleGridCell sets wins over
    // what DrawCell set.
    grdData()->setCellStyleHook([this](GridCellStyle& cell) {
        DrawCell(*grdData(), cell);
        DrawSaleGridCell(*grdData(), cell);
    });
    SqlQuery& q = *m_qrSale;
    // The project command uses ID, the same field as the grid's key. Company_id and Responsible_id
    // are not among the grid's columns, so the query has to deliver them for the two commands
    // below.
    QAction* project = AddGoTo(pmGrid(), q, "pmiGoToProject", "Go to project...", "ID",
                               [](qint64 id) { OpenInSection("bSales", id); }, true);
    AddGoTo(pmGrid(), q, "pmiGoToCompany", "Go to company...", "Company_id",
            [](qint64 id) { OpenInSection("bCompany", id); });
    AddGoTo(pmGrid(), q, "pmiGoToResponsible", "Go to responsible...", "Responsible_id",
            [](qint64 id) { OpenContact(id, 0); });
    HookGrid(*this, q, project);
    // Gives the commands their first state, before RefreshData has run.
    UpdateGoTo(pmGrid(), q);
}

TfmHPSales::~TfmHPSales() = default;

QString TfmHPSales::Title(const QDate& From, const QDate& To)
{
    return FormatPercentS(TranslateText(QStringLiteral("Projects from %s to %s")),
                          {FormatShortDate(From), FormatShortDate(To)});
}

void TfmHPSales::RefreshData()
{
    const THomePageOptions o = HomePageOptionsValue();
    const QDate today = QDate::currentDate();
    // Each end falls back on today by itself: with no begin and an end of 30 June the period runs
    // from today to 30 June, and with neither set it is today alone. The title and the query get
    // the same two dates.
    const QDate from = o.SaleDateBegin.isValid() ? o.SaleDateBegin : today;
    const QDate to = o.SaleDateEnd.isValid() ? o.SaleDateEnd : today;
    lblDataCaption()->setText(Title(from, to));
    const TSQLBoundText s = HomePageQueries::Sales(from, to, o.DueSales, today, CurrentUserID, CurrentUserIsAdmin);
    Reopen(*m_qrSale, s.Text, s.Params);
    // Has to follow Reopen, because the commands are updated from the query's present rows.
    UpdateGoTo(pmGrid(), *m_qrSale);
    TfmHPGridTemplate::RefreshData();
}

void TfmHPSales::UpdateGridMenu()
{
    UpdateGoTo(pmGrid(), *m_qrSale);
}

bool TfmHPSales::HasRows() const
{
    // The qualification is needed: inside the class the plain name finds this method, which takes
    // no argument, and hides the function of the same name in the namespace.
    return HomePanelTools::HasRows(*m_qrSale);
}

} // namespace vcrm

#include "moc_TfmHPSales.cpp"

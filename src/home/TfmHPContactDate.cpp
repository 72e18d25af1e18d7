/*
 * Fills the contact dates panel: the constructor ties one query to the grid and its go-to command,
 * and RefreshData supplies the query's text and parameters from the current options and user. The
 * query gets its text only in RefreshData, so there is nothing to show before the first call.
 */
#include "home/TfmHPContactDate.h"

#include "controls/TWebPanel.h"
#include "core/ServiceRoutines.h"
#include "home/HomePageQueries.h"
#include "home/HomePanelTools.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace vcrm {

namespace {

using namespace HomePanelTools;

std::vector<GridColumn> dateColumns()
{
    std::vector<GridColumn> c = {
        Column("ContactDate", "Date"),
        Column("ResponsibleName", "Contact"),
        Column("ContactDateTypeName", "Event"),
        Column("ID", "ID", false, true),
        Column("IsWorker", "Is employee", false),
    };
    // The columns are addressed by position, so these indexes have to follow any change in the
    // list above. ID serves as the grid's key field and IsWorker is read by the cell style hook,
    // which makes both more than display columns.
    c[0].kind = ColumnKind::Date;
    c[1].width = 140;
    c[4].kind = ColumnKind::Check;
    c[4].checkShowsText = true;
    return c;
}

} // namespace

TfmHPContactDate::TfmHPContactDate(QWidget* Owner)
    : TfmHPGridTemplate(QStringLiteral("fmHPContactDate"), Owner, dateColumns())
    , m_qrContactDate(new SqlQuery(this))
{
    m_qrContactDate->setObjectName(QStringLiteral("qrContactDate"));
    wpMain()->setCaption(u' ' + TranslateText(QStringLiteral("Contact dates")));
    grdData()->setKeyField(QStringLiteral("ID"));
    grdData()->setDataSet(m_qrContactDate);
    grdData()->setCellStyleHook([this](GridCellStyle& cell) {
        // DrawCell comes first so that the navy set afterwards is the colour that stays. Rows that
        // are not data rows, or have no source row, are left out before any value is read.
        DrawCell(*grdData(), cell);
        // employees are written navy
        if (cell.rowKind == GridRowKind::Data && cell.sourceRow >= 0
            && grdData()->valueAt(cell.sourceRow, QStringLiteral("IsWorker")).toInt() == 1)
            cell.textColor = QColor(0, 0, 128);
    });
    SqlQuery& q = *m_qrContactDate;
    // The command works with Contact_id, not with the row's ID, which identifies the date entry.
    // Contact_id is no grid column, so the query itself has to deliver it.
    QAction* contact = AddGoTo(pmGrid(), q, "pmiGoToContact", "Go to contact...", "Contact_id",
                               [](qint64 id) { OpenContact(id, kDatesPage); });
    HookGrid(*this, q, contact);
}

TfmHPContactDate::~TfmHPContactDate() = default;

QString TfmHPContactDate::Title(const QDate& From, const QDate& To)
{
    return u' ' + FormatPercentS(TranslateText(QStringLiteral("Data from %s to %s")),
                          {FormatShortDate(From), FormatShortDate(To)});
}

void TfmHPContactDate::RefreshData()
{
    const int days = HomePageOptionsValue().DateRange;
    // Taken once, so the title and the query speak of the same day even when midnight passes in
    // between. The base class refresh comes last, when the query has been reopened.
    const QDate today = QDate::currentDate();
    lblDataCaption()->setText(Title(today, HomePageQueries::ContactDatesLastDay(days, today)));
    const TSQLBoundText s = HomePageQueries::ContactDates(days, today, CurrentUserID, CurrentUserIsAdmin);
    Reopen(*m_qrContactDate, s.Text, s.Params);
    TfmHPGridTemplate::RefreshData();
}

} // namespace vcrm

#include "moc_TfmHPContactDate.cpp"

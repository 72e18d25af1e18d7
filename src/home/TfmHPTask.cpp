/*
 * Shows a task query in a grid and offers jump commands for its rows. The constructor sets up the
 * columns, binds the query to the grid and fills the popup menu, but does not run the query.
 * RefreshData does that: it reads the overdue option, gets the SQL text and parameters, reopens
 * the query and then updates the menu, whose commands take their ids from that same query.
 */
#include "home/TfmHPTask.h"

#include "controls/TWebPanel.h"
#include "core/ServiceRoutines.h"
#include "core/services/IMainWindow.h"
#include "core/SectionOpeners.h"
#include "forms/GridRoutines.h"
#include "home/HomePageQueries.h"
#include "home/HomePanelTools.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace vcrm {

namespace {

using namespace HomePanelTools;

// Later steps address the columns by position, so a column inserted before the end of the list
// means adjusting the indexes 0, 1, 2 and 4 used below it.
std::vector<GridColumn> taskColumns()
{
    std::vector<GridColumn> c = {
        Column("Name", "TaskName"),
        Column("StartDateTime", "Start time"),
        Column("EndDateTime", "End time"),
        Column("StateName", "State"),
        Column("CompletedDateTime", "Actual end time", false),
        Column("DonePercent", "Complete", false),
        Column("CreateDate", "Created at", false),
        Column("EditDate", "Edited at", false),
        Column("ResultName", "Result", false),
        Column("TypeName", "Type", false),
        Column("SaleName", "Sale", false),
        Column("ResponsibleName", "ResponsibleName", false),
        Column("PriorityName", "Priority", false),
        Column("StartCounter", "Counter started at", false),
        Column("DepartmentName", "Department", false),
        Column("RealWork", "Actual work time", false),
        Column("isFinish", "isFinish", false, true),
        Column("isStart", "isStart", false, true),
        Column("ID", "ID", false, true),
        Column("Color", "Color", false, true),
    };
    c[0].width = 160;
    // these dates show their time: the column's own format says so, so that
    // the column is made wide enough for it
    for (int i : {1, 2, 4}) {
        // The indexes stand for StartDateTime, EndDateTime and CompletedDateTime; index 3 is
        // StateName and keeps its defaults.
        GridColumn& moment = c[size_t(i)];
        moment.kind = ColumnKind::DateTime;
        moment.displayFormat = QStringLiteral("ddddd t");
    }
    return c;
}

// Cuts a moment to midnight, so 14:35 becomes 00:00 of the same day. A field the data lacks and a
// null value both give an invalid QDateTime.
QDateTime dayOf(const DataSet& data, const char* field)
{
    const Field* f = data.findField(QString::fromLatin1(field));
    return f && !f->isNull() ? QDateTime(f->asDateTime().date(), QTime(0, 0)) : QDateTime();
}

} // namespace

TfmHPTask::TfmHPTask(QWidget* Owner)
    : TfmHPGridTemplate(QStringLiteral("fmHPTask"), Owner, taskColumns())
    , m_qrTask(new SqlQuery(this))
{
    m_qrTask->setObjectName(QStringLiteral("qrTask"));
    wpMain()->setCaption(u' ' + TranslateText(QStringLiteral("Tasks")));
    grdData()->setKeyField(QStringLiteral("ID"));
    grdData()->setDataSet(m_qrTask);
    // DrawTaskGridCell gets the same cell after DrawCell, so it works on top of what DrawCell has
    // set.
    grdData()->setCellStyleHook([this](GridCellStyle& cell) {
        DrawCell(*grdData(), cell);
        DrawTaskGridCell(*grdData(), cell);
    });
    SqlQuery& q = *m_qrTask;
    // Contact and period are read when the command runs, so they come from the row current at that
    // time. The captured q refers to the member query, a child of this panel, and stays valid
    // after the constructor ends.
    QAction* task = AddGoTo(pmGrid(), q, "pmiGoToTask", "Go to task...", "ID", [&q](qint64 id) {
        if (IMainWindow* main = MainWindow()) {
            TSectionRequest r;
            r.id = int(id);
            r.contactId = int(IdOf(q, "Manager_ID"));
            r.periodStart = dayOf(q, "StartDateTime");
            r.periodEnd = dayOf(q, "EndDateTime");
            main->OpenSection(QStringLiteral("bTask"), r);
        }
    }, true);
    AddGoTo(pmGrid(), q, "pmiGoToCreator", "Go to creator ...", "RecordCreator_id",
            [](qint64 id) { OpenContact(id, 0); });
    AddGoTo(pmGrid(), q, "pmiGoToResponsible", "Go to responsible...", "Manager_ID",
            [](qint64 id) { OpenContact(id, 0); });
    AddGoTo(pmGrid(), q, "pmiGoToCompany", "Go to company...", "Company_id",
            [](qint64 id) { OpenInSection("bCompany", id); });
    AddGoTo(pmGrid(), q, "pmiGoToProject", "Go to project...", "Sale_id",
            [](qint64 id) { OpenInSection("bSales", id); });
    AddGoTo(pmGrid(), q, "pmiGoToMarketingEvent", "Go to marketing event...", "MarketingEvent_id",
            [](qint64 id) { OpenInSection("bMarketing", id); });
    AddGoTo(pmGrid(), q, "pmiGoToProcess", "Go to process...", "Process_id",
            [](qint64 id) { OpenInSection("bProcess", id); });
    HookGrid(*this, q, task);
    UpdateGoTo(pmGrid(), q);
}

TfmHPTask::~TfmHPTask() = default;

QString TfmHPTask::Title(bool Overdue)
{
    return u' ' + TranslateText(Overdue ? QStringLiteral("Today's tasks and overdues tasks") : QStringLiteral("Today's tasks"));
}

void TfmHPTask::RefreshData()
{
    const bool overdue = HomePageOptionsValue().DueTask;
    lblDataCaption()->setText(Title(overdue));
    QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds: 10:15:30.750 becomes 10:15:30.000. The date and the time handed to
    // the query come from this one reading of the clock, so they cannot fall on different sides of
    // midnight.
    now = now.addMSecs(-now.time().msec());
    const TSQLBoundText s =
        HomePageQueries::Tasks(false, overdue, now.date(), now, CurrentUserID, CurrentUserIsAdmin);
    Reopen(*m_qrTask, s.Text, s.Params);
    UpdateGoTo(pmGrid(), *m_qrTask);
    TfmHPGridTemplate::RefreshData();
}

void TfmHPTask::UpdateGridMenu()
{
    UpdateGoTo(pmGrid(), *m_qrTask);
}

bool TfmHPTask::IsTaskEnabled() const
{
    return HasRows(*m_qrTask);
}

} // namespace vcrm

#include "moc_TfmHPTask.cpp"

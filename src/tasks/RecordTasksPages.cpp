/*
 * Puts a list of tasks on the detail pages of companies, contacts, projects and marketing
 * campaigns. The four pages share one grid description and one base statement, and differ in their
 * condition, their columns and the commands that lead elsewhere. Registration only hands over
 * factories: a description is built when a page is made, and a statement when its function is
 * called with a record's id. Every statement passes through tasksWhere, which adds the rights
 * condition.
 */
#include "tasks/RecordTasksPages.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/services/IMainWindow.h"
#include "core/sql/TSQLRightsCondition.h"
#include "forms/GridRoutines.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/TRecordListPage.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "tasks/TdmTask.h"

#include <QDateTime>

#include <functional>

namespace vcrm {

namespace {

// Ids of the sections whose detail pages get a tasks list; registerPage passes them on as
// SectionId.
constexpr int kCompaniesSection = 1;
constexpr int kContactsSection = 2;
constexpr int kProjectsSection = 3;
constexpr int kCampaignsSection = 7;

// The task statement narrowed by Condition (its values in Params) and, for
// who is not an administrator, to the tasks he may read.
TSQLBoundText tasksWhere(const QString& Condition, TSQLParamList Params, qint64 UserId, bool IsAdmin)
{
    TSQLBoundText s;
    // Condition goes in as it is and an AND may follow it, so a caller with an OR must bring its
    // own brackets: in "a OR b AND rights" the rights would bind to b alone.
    s.Text = TdmTask::TaskSelect() + QStringLiteral("\r\nWHERE ") + Condition;
    s.Params = std::move(Params);
    const TSQLBoundText rights = RightsCondition(QStringLiteral("cm_Task.id"), QStringLiteral("cm_admTaskRight"),
                                                 UserId, IsAdmin);
    if (!rights.IsEmpty()) {
        s.Text += QStringLiteral(" AND ") + rights.Text;
        AppendSQLParams(s.Params, rights.Params);
    }
    return s;
}

// A field the row does not have and a null one both give 0, so callers need not tell the two
// apart.
qint64 idOf(const DataSet& Row, const char* FieldName)
{
    const Field* f = Row.findField(QString::fromLatin1(FieldName));
    return f && !f->isNull() ? f->asInteger() : 0;
}

// Cuts off the time, so 14:30 becomes 00:00 of the same day, as the period of a section request is
// meant in days. A missing or null field gives an invalid date.
QDateTime dateOf(const DataSet& Row, const char* FieldName)
{
    const Field* f = Row.findField(QString::fromLatin1(FieldName));
    return f && !f->isNull() ? QDateTime(f->asDateTime().date(), QTime(0, 0)) : QDateTime();
}

// Does nothing when there is no main window; the id is narrowed to the int that the request
// carries.
void openSection(const char* Button, qint64 Id)
{
    TSectionRequest request;
    request.id = int(Id);
    if (IMainWindow* window = MainWindow())
        window->OpenSection(QString::fromLatin1(Button), request);
}

using GoTo = TRecordListPage::GoTo;

// The Tasks section at the task, its responsible's tasks over the task's days
// (the section widens its filters when the task is not among them).
GoTo goToTask()
{
    // Made with an empty action, because the action given to ById receives an id only. Open is set
    // below instead, since this command needs four fields of the row: the task, its responsible
    // and both dates.
    GoTo g = GoTo::ById("pmiGoToTask", "Go to task...", "ID", {});
    g.Open = [](const DataSet& row, qint64) {
        TSectionRequest request;
        request.id = int(idOf(row, "ID"));
        request.contactId = int(idOf(row, "Manager_ID"));
        request.periodStart = dateOf(row, "StartDateTime");
        request.periodEnd = dateOf(row, "EndDateTime");
        if (IMainWindow* window = MainWindow())
            window->OpenSection(QStringLiteral("bTask"), request);
    };
    return g;
}

// Manager_ID is the id of a contact, as the lookup in CompanyTasksStatement shows, so the
// responsible is opened in the contacts.
GoTo goToResponsible()
{
    return GoTo::ById("pmiGoToResponsible", "Go to responsible...", "Manager_ID", [](qint64 id) {
        if (IMainWindow* window = MainWindow())
            window->OpenContacts(int(id), 0);
    });
}

GoTo goToCompany()
{
    return GoTo::ById("pmiGoToCompany", "Go to company...", "Company_id", [](qint64 id) { openSection("bCompany", id); });
}

// A project goes by the name of sale in the data: its id is Sale_id and its section is opened with
// bSales.
GoTo goToProject()
{
    return GoTo::ById("pmiGoToProject", "Go to project...", "Sale_id", [](qint64 id) { openSection("bSales", id); });
}

GoTo goToProcess()
{
    return GoTo::ById("pmiGoToProcess", "Go to process...", "Process_id", [](qint64 id) { openSection("bProcess", id); });
}

// RecordCreator_id is opened as a contact too, in the same way as the responsible.
GoTo goToCreator()
{
    return GoTo::ById("pmiGoToCreator", "Go to creator ...", "RecordCreator_id", [](qint64 id) {
        if (IMainWindow* window = MainWindow())
            window->OpenContacts(int(id), 0);
    });
}

GoTo goToEvent()
{
    return GoTo::ById("pmiGoToEvent", "Go to marketing event...", "MarketingEvent_id",
                      [](qint64 id) { openSection("bMarketing", id); });
}

using Column = TRecordListPage::Column;

// A task column: shown or hidden in the column chooser; Tag 1 shows date and time.
Column column(const char* Field, const char* Caption, bool Visible = true, int Tag = 0)
{
    Column c;
    c.Field = QString::fromLatin1(Field);
    c.Caption = QString::fromLatin1(Caption);
    c.Visible = Visible;
    c.Tag = Tag;
    if (Tag == 1)
        c.Width = 170; // the date with its time
    return c;
}

// Hidden and kept out of the column chooser, so the user cannot bring it up; that is why the bare
// field name will do as its caption.
Column technical(const char* Field)
{
    Column c = column(Field, Field, false);
    c.Customizable = false;
    return c;
}

// Brings together what the four lists have in common, so a change here reaches them all. The
// columns, the statement and the commands are taken by value and moved into the description.
TRecordListPage::Description tasksList(const char* ListName, const char* LayoutKey, QList<Column> Columns,
                                       std::function<TSQLBoundText(qint64)> Statement, QList<GoTo> GoTos)
{
    TRecordListPage::Description d;
    d.ListName = QString::fromLatin1(ListName);
    d.GridName = QStringLiteral("grdTask");
    d.MenuName = QStringLiteral("pmTask");
    // The company, project and campaign lists pass the same key and the contact list its own, so a
    // change to the shared key touches three lists.
    d.LayoutKey = QString::fromLatin1(LayoutKey);
    d.Columns = std::move(Columns);
    d.DateFields = {QStringLiteral("StartDateTime"), QStringLiteral("EndDateTime"),
                    QStringLiteral("CompletedDateTime")};
    d.Statement = std::move(Statement);
    d.Paint = [](const CustomGrid& grid, GridCellStyle& cell) { DrawTaskGridCell(grid, cell); };
    d.GoTos = std::move(GoTos);
    return d;
}

// The caller gives a function and not a finished description, so that nothing is built until a
// page is needed.
void registerPage(int SectionId, const char* Caption, int Order, std::function<TRecordListPage::Description()> Make)
{
    TDetailPageFactory page;
    page.SectionId = SectionId;
    page.Key = QStringLiteral("tsTask");
    page.Caption = QString::fromLatin1(Caption);
    page.Order = Order;
    // Make is copied into the factory because registerPage has returned by the time a page is
    // made. It runs once for a page, which gets a description of its own.
    page.Create = [Make](TWebTabSheet& Sheet) -> IDetailPage* { return new TRecordListPage(Sheet, Make()); };
    RegisterDetailPage(page);
}

} // namespace

TSQLBoundText ContactTasksStatement(qint64 ContactId, qint64 UserId, bool IsAdmin)
{
    return tasksWhere(
        QStringLiteral("((cm_ContactInTask.Contact_id = :Contact_id) OR (cm_Task.Manager_ID = :Contact_id))"),
        {{QStringLiteral("Contact_id"), ContactId}}, UserId, IsAdmin);
}

// A task holds its project in one column, so a plain comparison is enough and no contacts are
// looked at.
TSQLBoundText SaleTasksStatement(qint64 SaleId, qint64 UserId, bool IsAdmin)
{
    return tasksWhere(QStringLiteral("(cm_Task.Sale_id = :Sale_id)"), {{QStringLiteral("Sale_id"), SaleId}}, UserId,
                      IsAdmin);
}

// The parameter is Event_id although the column is MarketingEvent_id; what counts is that the name
// in the text and the one in the list agree.
TSQLBoundText EventTasksStatement(qint64 EventId, qint64 UserId, bool IsAdmin)
{
    return tasksWhere(QStringLiteral("(cm_Task.MarketingEvent_id = :Event_id)"),
                      {{QStringLiteral("Event_id"), EventId}}, UserId, IsAdmin);
}

TSQLBoundText CompanyTasksStatement(qint64 CompanyId, qint64 UserId, bool IsAdmin)
{
    // A task belongs to the company in three ways: one of its contacts takes part, one of its
    // contacts is responsible, or the task names the company itself. For company 7, a task without
    // a Company_id is still listed when its manager has company_id 7. The subqueries look at the
    // contacts as they are now, so a contact moved to another company takes such tasks along. The
    // outer brackets keep the rights condition on all three.
    return tasksWhere(
        QStringLiteral("((cm_ContactInTask.contact_id IN (SELECT ID FROM cm_contact where company_id = :company_id))"
                       " or (cm_Task.manager_id IN (SELECT ID FROM cm_contact where company_id = :company_id))"
                       " or (cm_Task.Company_id = :company_id))"),
        {{QStringLiteral("company_id"), CompanyId}}, UserId, IsAdmin);
}

void RegisterRecordTasksPages()
{
    // The statement function reads CurrentUserID and CurrentUserIsAdmin when it is called, not at
    // registration, so it goes by the user of that moment. The same holds for the three pages
    // below.
    registerPage(kCompaniesSection, "dTasks", 20, [] {
        return tasksList("qrTaskInCompany", "fmSales\\grdTask",
                         {technical("ID"), column("ResponsibleName", "Responsible"), column("PriorityName", "Priority"),
                          column("TypeName", "Type"), column("Name", "TaskName"), column("EndDateTime", "End", true, 1),
                          column("CompletedDateTime", "Completed", false, 1), column("DonePercent", "Done %"),
                          column("ResultName", "Result"), column("SaleName", "Project"),
                          column("StateName", "State"), technical("isFinish"), technical("isStart"),
                          technical("Color"), column("DepartmentName", "Department", false),
                          column("StartDateTime", "Start", true, 1), technical("StartCounter")},
                         [](qint64 id) { return CompanyTasksStatement(id, CurrentUserID, CurrentUserIsAdmin); },
                         {goToTask(), goToCreator(), goToResponsible(), goToProject(), goToEvent(), goToProcess()});
    });
    registerPage(kContactsSection, "dTask", 10, [] {
        // his own tasks need no way to himself
        GoTo responsible = goToResponsible();
        // The second argument is the contact whose page is shown. On the page of contact 12, a row
        // with Manager_ID 12 turns the command off and one with 15 leaves it on. A row without a
        // responsible counts as 0, which differs from a real contact's id.
        responsible.Enabled = [](const DataSet& row, qint64 contact) { return idOf(row, "Manager_ID") != contact; };
        return tasksList("qrContactInTask", "fmContact\\grdTask",
                         {column("Name", "TaskName"), column("TypeName", "Type"), column("StateName", "State"),
                          column("EndDateTime", "End", true, 1), column("ResponsibleName", "Responsible"),
                          column("PriorityName", "Priority"), column("ResultName", "Result"),
                          column("SaleName", "Project")},
                         [](qint64 id) { return ContactTasksStatement(id, CurrentUserID, CurrentUserIsAdmin); },
                         {goToTask(), responsible, goToCompany(), goToProject(), goToProcess()});
    });
    // The rows all carry the Sale_id of the project shown, so the project column starts hidden and
    // there is no command to go to the project.
    registerPage(kProjectsSection, "dTask", 10, [] {
        return tasksList("qrTaskBySale", "fmSales\\grdTask",
                         {technical("ID"), column("ResponsibleName", "Responsible"), column("PriorityName", "Priority"),
                          column("TypeName", "Type"), column("Name", "TaskName"), column("EndDateTime", "End", true, 1),
                          column("CompletedDateTime", "Completed", true, 1), column("DonePercent", "Done %"),
                          column("ResultName", "Result"), column("SaleName", "Project", false),
                          column("StateName", "State"), technical("isFinish"), technical("isStart"),
                          technical("Color"), column("DepartmentName", "Department", false),
                          column("StartDateTime", "Start", true, 1), technical("StartCounter")},
                         [](qint64 id) { return SaleTasksStatement(id, CurrentUserID, CurrentUserIsAdmin); },
                         {goToTask(), goToCompany(), goToResponsible(), goToProcess()});
    });
    // The rows all belong to the event shown, so there is no command to go to it. Type, result,
    // project and state start hidden here, but unlike the technical columns they can be brought
    // back in the column chooser.
    registerPage(kCampaignsSection, "dTask", 50, [] {
        return tasksList("qrTaskByEvent", "fmSales\\grdTask",
                         {technical("ID"), column("ResponsibleName", "Responsible"), column("PriorityName", "Priority"),
                          column("TypeName", "Type", false), column("Name", "TaskName"),
                          column("EndDateTime", "End", true, 1), column("CompletedDateTime", "Completed", false, 1),
                          column("DonePercent", "Done %"), column("ResultName", "Result", false),
                          column("SaleName", "Project", false), column("StateName", "State", false),
                          technical("isFinish"), technical("isStart"), technical("Color"),
                          column("DepartmentName", "Department", false), column("StartDateTime", "Start", true, 1),
                          technical("StartCounter")},
                         [](qint64 id) { return EventTasksStatement(id, CurrentUserID, CurrentUserIsAdmin); },
                         {goToTask(), goToResponsible(), goToCompany(), goToProject(), goToProcess()});
    });
}

} // namespace vcrm

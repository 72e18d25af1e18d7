/*
 * Shows the tasks tied to a contact in a grid on a detail page. Registration hands over a factory;
 * the page it makes sets up its grid once, and ShowRecord then reads the list anew for the contact
 * it is given, with the text and values from ContactTasksStatement. The grid and the double click
 * share one data set, so its current row decides which task is opened.
 */
#include "tasks/ContactTasksPage.h"

#include "controls/TWebTabSheet.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/services/IMainWindow.h"
#include "core/sql/TSQLRightsCondition.h"
#include "forms/GridRoutines.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/IDetailPage.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "tasks/TdmTask.h"

#include <QAbstractItemView>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kContactsSection = 2;

class TContactTasksPage : public QWidget, public IDetailPage
{
public:
    // The sheet is the page's parent, and the page is the parent of its list, query and grid, so
    // they go together. Without dmConnection there is no query, and ShowRecord leaves the list
    // closed.
    explicit TContactTasksPage(TWebTabSheet& Sheet)
        : QWidget(&Sheet)
        , m_list(new ClientDataSet(this))
        , m_query(dmConnection ? new SqlQuery(&dmConnection->ADOConnection(), this) : nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_list->setObjectName(QStringLiteral("qrContactInTask"));
        if (m_query)
            m_list->setProvider(m_query);
        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("grdTask"));
        m_grid->setKeyField(QStringLiteral("ID"));
        const struct
        {
            const char* field;
            const char* caption;
            int tag;
        } fields[] = {{"Name", "TaskName", 0},        {"TypeName", "Type", 0},
                      {"StateName", "State", 0},      {"EndDateTime", "End", 1},
                      {"ResponsibleName", "Responsible", 0}, {"PriorityName", "Priority", 0},
                      {"ResultName", "Result", 0},    {"SaleName", "Project", 0}};
        for (const auto& f : fields) {
            GridColumn c;
            c.fieldName = QString::fromLatin1(f.field);
            c.caption = TranslateText(QString::fromLatin1(f.caption));
            c.width = 140;
            c.tag = f.tag;
            m_grid->addColumn(c);
        }
        m_grid->setDataSet(m_list);
        m_grid->setCellStyleHook([this](GridCellStyle& cell) { DrawTaskGridCell(*m_grid, cell); });
        layout->addWidget(m_grid);
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
            // Goes by the data set's current row, not by the clicked index; a closed or empty list
            // has no row to take an ID from.
            if (IMainWindow* window = MainWindow(); window && m_list->isActive() && !m_list->isEmpty()) {
                TSectionRequest request;
                request.id = int(m_list->fieldByName(QStringLiteral("ID")).asInteger());
                window->OpenSection(QStringLiteral("bTask"), request);
            }
        });
    }
    QWidget* Widget() override { return this; }
    void ShowRecord(bool, qint64 Id) override
    {
        // Closed before the check, so that a record without an id shows an empty list and not the
        // tasks of the contact before.
        m_list->close();
        if (!m_query || Id <= 0)
            return;
        const TSQLBoundText statement = ContactTasksStatement(Id, CurrentUserID, CurrentUserIsAdmin);
        m_query->setSql(statement.Text);
        BindSQLParams(*m_query, statement.Params);
        m_list->open();
    }

private:
    ClientDataSet* m_list;
    SqlQuery* m_query;
    DataGrid* m_grid;
};

} // namespace

TSQLBoundText ContactTasksStatement(qint64 ContactId, qint64 UserId, bool IsAdmin)
{
    TSQLBoundText s;
    // The outer brackets hold the OR together. Without them the AND added below would bind to the
    // Manager_ID half alone, and tasks found through cm_ContactInTask would be listed without the
    // rights condition.
    s.Text = TdmTask::TaskSelect()
        + QStringLiteral("\r\nWHERE ((cm_ContactInTask.Contact_id = :Contact_id) OR (cm_Task.Manager_ID = :Contact_id))");
    s.Params = {{QStringLiteral("Contact_id"), ContactId}};
    const TSQLBoundText rights = RightsCondition(QStringLiteral("cm_Task.id"), QStringLiteral("cm_admTaskRight"),
                                                 UserId, IsAdmin);
    // An empty condition must add nothing, or the statement would end in a bare AND.
    if (!rights.IsEmpty()) {
        s.Text += QStringLiteral(" AND ") + rights.Text;
        AppendSQLParams(s.Params, rights.Params);
    }
    return s;
}

void RegisterContactTasksPage()
{
    TDetailPageFactory page;
    page.SectionId = kContactsSection;
    page.Key = QStringLiteral("tsTask");
    page.Caption = QStringLiteral("dTask");
    page.Order = 10;
    // The page is made with the sheet as its Qt parent, which deletes it in the end.
    page.Create = [](TWebTabSheet& Sheet) -> IDetailPage* { return new TContactTasksPage(Sheet); };
    RegisterDetailPage(page);
}

} // namespace vcrm

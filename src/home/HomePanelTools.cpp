/*
 * Shared parts for the home page's list panels: grid columns, menu commands that open the current
 * row's record, and reopening a query. AddGoTo stores a column name on each menu item, UpdateGoTo
 * reads it back to enable or disable the item, and HookGrid ties both to the grid's row changes
 * and clicks. The data set is captured by reference in these handlers, so it must live as long as
 * the menu and the grid can still call them.
 */
#include "home/HomePanelTools.h"

#include "core/CommandGuard.h"
#include "core/SectionOpeners.h"
#include "core/services/IMainWindow.h"
#include "core/sql/TSQLBoundText.h"
#include "framework/home/TfmHPGridTemplate.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>

namespace vcrm::HomePanelTools {

namespace {

// Runs its handler when the left button is released over a row of the view
// (the grid's own mouse handling keeps the view from reporting clicks).
class RowClickFilter : public QObject
{
public:
    // The view is also the parent, so the filter is deleted with it and m_view stays valid for the
    // filter's life.
    RowClickFilter(QTreeView* View, std::function<void()> Handler)
        : QObject(View)
        , m_view(View)
        , m_handler(std::move(Handler))
    {
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(Event);
            // The filter sits on the viewport, so the mouse position is already in the coordinates
            // indexAt expects. A release over empty space gives an invalid index and does nothing.
            if (mouse->button() == Qt::LeftButton && m_view->indexAt(mouse->position().toPoint()).isValid())
                m_handler();
        }
        // The event is not consumed, so the view still handles the release itself.
        return QObject::eventFilter(Watched, Event);
    }

private:
    QTreeView* m_view; // not owned: the filter's parent
    std::function<void()> m_handler;
};

} // namespace

GridColumn Column(const char* Field, const char* Caption, bool Visible, bool Fixed)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(Field);
    c.caption = TranslateText(QString::fromLatin1(Caption));
    c.visible = Visible;
    c.customizable = !Fixed;
    return c;
}

qint64 IdOf(const DataSet& Data, const char* Field)
{
    if (!HasRows(Data))
        return 0;
    // The parameter Field hides the class of that name, hence the qualified type. A column the
    // data set does not have gives 0, just as Null does.
    const vcrm::Field* f = Data.findField(QString::fromLatin1(Field));
    return f && !f->isNull() ? f->asInteger() : 0;
}

bool HasRows(const DataSet& Data)
{
    return Data.isActive() && !Data.isEmpty();
}

QAction* AddGoTo(QMenu* Menu, DataSet& Data, const char* Name, const char* Caption, const char* Field,
                 std::function<void(qint64)> Open, bool Always)
{
    QAction* action = Menu->addAction(TranslateText(QString::fromLatin1(Caption)));
    action->setObjectName(QString::fromLatin1(Name));
    action->setProperty("field", QString::fromLatin1(Field));
    action->setProperty("always", Always);
    // Field is captured as a bare pointer, so it must point to text that lasts, such as a literal;
    // the "field" property holds its own copy. With Menu as the context object the connection ends
    // when the menu is deleted.
    QObject::connect(action, &QAction::triggered, Menu, [&Data, Field, Open = std::move(Open), Menu] {
        runCommand(Menu->parentWidget(), [&] {
            // The id is read when the command runs, not when the item was enabled, so it belongs
            // to the row that is current then.
            const qint64 id = IdOf(Data, Field);
            if (HasRows(Data) && id > 0)
                Open(id);
        });
    });
    return action;
}

void UpdateGoTo(QMenu* Menu, const DataSet& Data)
{
    const bool rows = HasRows(Data);
    for (QAction* a : Menu->actions()) {
        const QByteArray field = a->property("field").toString().toLatin1();
        // Each item is judged by its own column, so a row with a Null in one of them disables that
        // command and leaves the others usable.
        a->setEnabled(rows && (a->property("always").toBool() || IdOf(Data, field.constData()) > 0));
    }
}

void OpenInSection(const char* Button, qint64 Id)
{
    if (IMainWindow* main = MainWindow()) {
        TSectionRequest r;
        r.id = int(Id);
        main->OpenSection(QString::fromLatin1(Button), r);
    }
}

void OpenContact(qint64 Id, int DetailPage)
{
    if (IMainWindow* main = MainWindow())
        main->OpenContacts(int(Id), DetailPage);
}

void Reopen(SqlQuery& Query, const QString& Sql, const QList<QPair<QString, QVariant>>& Params)
{
    // The order matters: the old result is closed before the statement changes, and the values are
    // bound after setSql, since they belong to the new statement's parameters.
    Query.close();
    Query.setConnection(&TemplateConnection());
    Query.setSql(Sql);
    BindSQLParams(Query, Params);
    Query.open();
}

void HookGrid(TfmHPGridTemplate& Panel, DataSet& Data, QAction* Default)
{
    QMenu* menu = Panel.pmGrid();
    menu->setDefaultAction(Default);
    DataGrid* grid = Panel.grdData();
    QObject::connect(grid, &CustomGrid::focusedRowChanged, menu, [menu, &Data] { UpdateGoTo(menu, Data); });
    // a single click on a row goes to its record, as the default command does
    grid->view()->viewport()->installEventFilter(new RowClickFilter(grid->view(), [menu, &Data, Default] {
        if (!HasRows(Data))
            return;
        // The items are updated again here, so the check below fits the current row even if no
        // focusedRowChanged came before the click.
        UpdateGoTo(menu, Data);
        if (Default->isEnabled())
            Default->trigger();
    }));
}

} // namespace vcrm::HomePanelTools

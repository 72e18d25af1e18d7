/*
 * Builds a list, a grid and a menu from a Description once, then reloads the list for each record
 * it is told. ShowRecord binds and opens the statement, and scrolling in the list recomputes which
 * items are enabled. Menu items and double clicks both end in run, which asks allows again before
 * it opens anything. Menu item i and go-to i of the description share their index, so the two
 * lists must stay in step.
 */
#include "framework/templates/TRecordListPage.h"

#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/TdmConnection.h"
#include "forms/EditFormRoutines.h"
#include "forms/menus/dxGridMenus.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "framework/templates/SectionTemplateTools.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

TRecordListPage::TRecordListPage(TWebTabSheet& Sheet, Description Description)
    : QWidget(&Sheet)
    , m_description(std::move(Description))
    , m_list(new ClientDataSet(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list->setObjectName(m_description.ListName);
    for (const QString& name : m_description.DateFields)
        m_list->addField({name, FieldType::DateTime});
    // Without a connection m_query stays null, so ShowRecord opens nothing and the menu items stay
    // disabled.
    if (dmConnection) {
        m_query = new SqlQuery(&dmConnection->ADOConnection(), this);
        m_list->setProvider(m_query);
    }

    m_grid = new DataGrid(this);
    m_grid->setObjectName(m_description.GridName);
    m_grid->setKeyField(m_description.KeyField);
    m_grid->setMultiSelect(true);
    for (const Column& c : m_description.Columns) {
        GridColumn column;
        column.fieldName = c.Field;
        column.caption = TranslateText(c.Caption);
        column.visible = c.Visible;
        column.customizable = c.Customizable;
        column.tag = c.Tag;
        column.width = c.Width;
        if (!c.Pictures.empty()) {
            column.kind = ColumnKind::ValueList;
            column.valueList = c.Pictures;
            column.valueListShowsCaption = false;
        }
        m_grid->addColumn(column);
    }
    m_grid->setDataSet(m_list);
    if (m_description.Paint)
        m_grid->setCellStyleHook([this](GridCellStyle& cell) { m_description.Paint(*m_grid, cell); });
    if (!m_description.LayoutKey.isEmpty())
        m_grid->restoreLayout(m_description.LayoutKey);
    layout->addWidget(m_grid);
    // Key presses go to the grid's inner view, not to this page, so eventFilter has to watch the
    // view.
    m_grid->view()->installEventFilter(this);

    if (!m_description.GoTos.isEmpty()) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(m_description.MenuName);
        for (int i = 0; i < m_description.GoTos.size(); ++i) {
            const GoTo& g = m_description.GoTos.at(i);
            QAction* item = m_menu->addAction(TranslateText(g.Caption));
            item->setObjectName(g.Name);
            connect(item, &QAction::triggered, this, [this, i] { runCommand(this, [this, i] { run(i); }); });
            m_items << item;
        }
        // The default item is go-to 0, the same one a double click runs.
        m_menu->setDefaultAction(m_items.constFirst());
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this,
                [this] { runCommand(this, [this] { run(0); }); });
        connect(m_list, &DataSet::afterScroll, this, &TRecordListPage::UpdateItems);
    }
    AttachGridPopupMenu(m_grid, m_menu, [this] { UpdateItems(); });
    UpdateItems();
}

TRecordListPage::GoTo TRecordListPage::GoTo::ById(const char* Name, const char* Caption, const char* Field,
                                                  std::function<void(qint64 Id)> Open)
{
    GoTo g;
    g.Name = QString::fromLatin1(Name);
    g.Caption = QString::fromLatin1(Caption);
    g.Field = QString::fromLatin1(Field);
    // The function outlives g, so it keeps its own copy of the field name. It ignores the record
    // id: for a row whose Field is 42, Open gets 42 whatever record the page shows.
    g.Open = [field = g.Field, Open = std::move(Open)](const DataSet& row, qint64) {
        if (const vcrm::Field* f = row.findField(field); f && Open)
            Open(f->asInteger());
    };
    return g;
}

TRecordListPage::~TRecordListPage()
{
    // The grid is a child widget and is deleted only after this body, so its layout can still be
    // read here.
    if (!m_description.LayoutKey.isEmpty())
        m_grid->storeLayoutOnClose(m_description.LayoutKey);
}

QAction* TRecordListPage::Item(const QString& Name) const
{
    for (QAction* item : m_items)
        if (item->objectName() == Name)
            return item;
    return nullptr;
}

void TRecordListPage::ShowRecord(bool, qint64 Id)
{
    // The id is set first because opening the list can scroll it, and UpdateItems then hands m_id
    // to the Enabled functions. Closing before the checks means that id 0, or a statement that
    // fails, leaves no rows of the previous record behind.
    m_id = Id;
    m_list->close();
    if (m_query && Id > 0 && m_description.Statement) {
        const TSQLBoundText statement = m_description.Statement(Id);
        m_query->setSql(statement.Text);
        BindSQLParams(*m_query, statement.Params);
        m_list->open();
    }
    UpdateItems();
}

void TRecordListPage::UpdateItems()
{
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setEnabled(allows(i));
}

bool TRecordListPage::allows(int Index) const
{
    // Enabled is asked only when there is a current row, and only after a Field that is missing,
    // Null, 0 or negative has refused the item.
    if (!m_list->isActive() || m_list->isEmpty())
        return false;
    const GoTo& g = m_description.GoTos.at(Index);
    if (!g.Field.isEmpty()) {
        const Field* f = m_list->findField(g.Field);
        if (!f || f->isNull() || f->asInteger() <= 0)
            return false;
    }
    return !g.Enabled || g.Enabled(*m_list, m_id);
}

void TRecordListPage::run(int Index)
{
    // A double click does not pass through a menu item, whose disabled state would stop it, so the
    // check is made here.
    if (Index < 0 || Index >= m_description.GoTos.size() || !allows(Index))
        return;
    if (const auto& open = m_description.GoTos.at(Index).Open)
        open(*m_list, m_id);
}

bool TRecordListPage::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == m_grid->view() && Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        // The keypad flag is dropped so that it does not spoil the exact comparisons below;
        // Ctrl+Shift+A still goes on to the view.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_A && mods == Qt::ControlModifier) {
            m_grid->selectAll();
            return true;
        }
        if (key->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
            runCommand(this, [this] {
                RefreshPageListKeepPosition(*m_grid);
                UpdateItems();
            });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace vcrm

#include "moc_TRecordListPage.cpp"

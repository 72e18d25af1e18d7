/*
 * Puts a tree of groups to the left of the dictionary's grid and ties the two together. Focusing a
 * node passes its key to FilterByGroup, and dropping grid rows on a node passes each row's key to
 * MoveItemToGroup; both are empty at this level. Tree events and menu commands run through
 * runCommand. The handlers that write groups check for a read-only window themselves, while
 * UpdateButtons keeps the menu and buttons in step with the focused node. OpenTree resets
 * RootAcceptsItems, which then decides whether New and Copy are offered and whether the root takes
 * dropped rows.
 */
#include "framework/dictionaries/TdictTreeTemplate.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DatabaseHelpers.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/groups/SectionConnection.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModelBase.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>

namespace vcrm {

namespace {

// One option shared by every tree dictionary, built at its first use. Until SetExpandTreeOption
// replaces it, the answer is true.
std::function<bool()>& expandTreeOption()
{
    static std::function<bool()> option = [] { return true; };
    return option;
}

// The shortcut works only while the focus is in a widget that holds the action, or in one of its
// children, so Insert and Delete here do not take those keys from the grid.
QAction* menuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key)
{
    QAction* item = menu->addAction(TranslateText(QLatin1String(caption)));
    item->setObjectName(QLatin1String(name));
    item->setShortcut(key);
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return item;
}

} // namespace

TdictTreeTemplate::TdictTreeTemplate(QWidget* parent)
    : TdictTemplate(parent)
{
    setMinimumWidth(712);
    resize(760, height());

    // the tree goes left of the grid, with a splitter between them
    auto* items = static_cast<QHBoxLayout*>(pnlItems()->layout());
    // This only takes the grid out of the layout; its parent changes further down, when the
    // splitter adopts it. The cast above is unchecked, so pnlItems must keep a QHBoxLayout.
    items->removeWidget(grdData());
    m_sptGroup = new QSplitter(Qt::Horizontal, pnlItems());
    m_sptGroup->setObjectName(QStringLiteral("sptGroup"));
    m_tlGroup = new TreeList(m_sptGroup);
    m_tlGroup->setObjectName(QStringLiteral("tlGroup"));
    m_groupsNotice = new TUnreadListNotice(this, [this]() -> TMessageStrip& { return pnlMessage(); });
    m_tlGroup->setKeyField(QStringLiteral("ID"));
    m_tlGroup->setParentField(QStringLiteral("parent_id"));
    m_tlGroup->setHeaderVisible(false);
    m_tlGroup->setAutoWidth(true);
    GridColumn id;
    id.fieldName = QStringLiteral("ID");
    id.visible = false;
    id.customizable = false;
    GridColumn name;
    name.fieldName = QStringLiteral("Name");
    GridColumn root;
    root.fieldName = QStringLiteral("isroot");
    root.visible = false;
    root.customizable = false;
    // the name first: the tree's lines and indentation live in the first column
    m_tlGroup->setColumns({name, id, root});
    m_tlGroup->setDragEnabled(true);
    // The answer starts as false, so a check that ends without a result refuses the drop.
    m_tlGroup->setDropFilter([this](const TreeDropInfo& info) {
        bool accepted = false;
        runCommand(this, [&] { accepted = tlGroupDragOver(info); });
        return accepted;
    });
    // The common row colours come first, so that the root's navy bold text is laid over them. The
    // sourceRow test must precede isRootRow, which reads the tree at that row.
    m_tlGroup->setCellStyleHook([this](GridCellStyle& cell) {
        GetTreeListRowColor(*m_tlGroup, cell, cell.background);
        if (cell.sourceRow >= 0 && isRootRow(cell.sourceRow)) {
            cell.textColor = QColor(0, 0, 128);
            cell.font.setBold(true);
        }
    });
    m_sptGroup->addWidget(m_tlGroup);
    grdData()->setParent(m_sptGroup);
    m_sptGroup->addWidget(grdData());
    m_sptGroup->setSizes({193, 520});
    // Extra width goes to the grid when the window grows; the tree keeps its own.
    m_sptGroup->setStretchFactor(1, 1);
    items->addWidget(m_sptGroup, 1);
    // grid rows are dragged onto groups
    grdData()->view()->setDragEnabled(true);

    // UpdateButtons takes a set m_dsTree as the sign that the window is built, so nothing from
    // here until the three group actions exist may call it.
    m_dsTree = new DataSource(this);
    m_dsTree->setObjectName(QStringLiteral("dsTree"));

    m_pmGroup = new QMenu(this);
    m_pmGroup->setObjectName(QStringLiteral("pmGroup"));
    m_miNewGroup = menuItem(m_pmGroup, "miNewGroup", "Add group", QKeySequence(Qt::Key_Insert));
    m_miDeleteGroup = menuItem(m_pmGroup, "miDeleteGroup", "Delete group", QKeySequence(Qt::Key_Delete));
    m_miEditGroup = menuItem(m_pmGroup, "miEditGroup", "Edit group", QKeySequence(Qt::ALT | Qt::Key_Return));
    m_pmGroup->addSeparator()->setObjectName(QStringLiteral("N5"));
    m_miRefresh = menuItem(m_pmGroup, "miRefresh", "Refresh", QKeySequence(Qt::CTRL | Qt::Key_F5));
    // Membership of the menu alone would not make the shortcuts work from the tree; the tree has
    // to hold the actions too.
    m_tlGroup->addActions({m_miNewGroup, m_miDeleteGroup, m_miEditGroup, m_miRefresh});

    // The enabled state is tested again when the signal arrives, so a disabled item does not reach
    // its handler.
    const auto command = [this](QAction* item, void (TdictTreeTemplate::*handler)()) {
        connect(item, &QAction::triggered, this, [this, item, handler] {
            if (item->isEnabled())
                runCommand(this, [this, handler] { (this->*handler)(); });
        });
    };
    command(m_miNewGroup, &TdictTreeTemplate::miNewGroupClick);
    command(m_miEditGroup, &TdictTreeTemplate::miEditGroupClick);
    command(m_miDeleteGroup, &TdictTreeTemplate::miDeleteGroupClick);
    command(m_miRefresh, &TdictTreeTemplate::miRefreshClick);
    connect(m_tlGroup, &CustomGrid::popupRequested, this, [this](const GridHitInfo&, const QPoint& at) {
        UpdateButtons();
        m_pmGroup->popup(at);
    });
    connect(m_tlGroup, &CustomGrid::focusedRowChanged, this,
            [this](int) { runCommand(this, [this] { tlGroupChangeNode(); }); });
    connect(m_tlGroup, &TreeList::dropped, this, [this](const TreeDropInfo& info) {
        runCommand(this, [&] { tlGroupDragDrop(info); });
    });
}

TdictTreeTemplate::~TdictTreeTemplate() = default;

// Affects windows not yet shown for the first time, as FormShow asks only then. An empty function
// is accepted and leaves the tree unexpanded.
void TdictTreeTemplate::SetExpandTreeOption(std::function<bool()> option)
{
    expandTreeOption() = std::move(option);
}

DataSet* TdictTreeTemplate::TreeDataSet() const
{
    return m_dsTree->dataSet();
}

void TdictTreeTemplate::SetTreeDataSet(DataSet* data)
{
    m_dsTree->setDataSet(data);
    m_tlGroup->setDataSet(data);
}

// Null when the dataset is missing, closed or empty, or lacks the field. Converted to a number
// that null reads as 0, the same as "not root", so callers for whom this matters test for an empty
// tree first.
QVariant TdictTreeTemplate::groupValue(const QString& name) const
{
    const DataSet* data = TreeDataSet();
    if (!data || !data->isActive() || data->isEmpty())
        return QVariant();
    const Field* field = data->findField(name);
    return field ? field->value() : QVariant();
}

// Reads the given row of the tree, not the dataset's current record, so it also serves for drop
// targets and rows being painted.
bool TdictTreeTemplate::isRootRow(int sourceRow) const
{
    return m_tlGroup->valueAt(sourceRow, QStringLiteral("isRoot")).toInt() == 1;
}

// The test must come before the base call. A repeated call must not set FirstShow again, or the
// next show would expand the tree once more.
void TdictTreeTemplate::FormCreate()
{
    if (IsCreated())
        return;
    TdictTemplate::FormCreate();
    FirstShow = true;
}

// Enables what FormClose disabled and binds the tree again before expanding it. FirstShow is
// cleared even when the option says no, so later shows do not expand the tree.
void TdictTreeTemplate::FormShow()
{
    TdictTemplate::FormShow();
    m_dsTree->setEnabled(true);
    m_tlGroup->setDataSet(m_dsTree->dataSet());
    SetSourceEnabled(true);
    if (FirstShow && expandTreeOption() && expandTreeOption()())
        ExpandTreeList(m_tlGroup, 2);
    FirstShow = false;
    FitColumns(m_tlGroup);
    UpdateButtons();
}

void TdictTreeTemplate::FormClose()
{
    TdictTemplate::FormClose();
    m_dsTree->setEnabled(false);
    SetSourceEnabled(false);
}

// Receives the focused group's key and its isRoot value, on each focus change in a tree with rows
// and again after a drop of grid rows.
void TdictTreeTemplate::FilterByGroup(qint64, int) {}

// Receives the item's key first, then the group's. It is called once for each dropped row, with
// the list's controls disabled.
void TdictTreeTemplate::MoveItemToGroup(qint64, qint64) {}

// RootAcceptsItems is reset even when there is no dataset, so a window that wants it true must set
// it after this call. An open dataset is not read again, only moved to the root row. Controls are
// enabled again on failure too, before the exception goes on.
void TdictTreeTemplate::OpenTree()
{
    RootAcceptsItems = false;
    DataSet* data = TreeDataSet();
    if (!data)
        return;
    data->disableControls();
    try {
        if (!data->isActive())
            data->open();
        data->locate(QStringLiteral("isRoot"), 1);
    } catch (...) {
        data->enableControls();
        throw;
    }
    data->enableControls();
}

// The base must run first: New and Copy are narrowed from the state it has just set, and without
// it they could never be enabled again. On the root, IsRoot is 1, so Edit and Delete group are off
// while New group stays on; an open but empty tree gives the same result.
void TdictTreeTemplate::UpdateButtons()
{
    TdictTemplate::UpdateButtons();
    if (!m_dsTree) // still building
        return;
    const DataSet* groups = TreeDataSet();
    const bool open = groups && groups->isActive();
    const bool onGroup = open && !groups->isEmpty() && groupValue(QStringLiteral("IsRoot")).toInt() == 0;
    m_miEditGroup->setEnabled(onGroup && !ReadOnly());
    m_miDeleteGroup->setEnabled(onGroup && !ReadOnly());
    m_miNewGroup->setEnabled(open && !ReadOnly());
    const bool itemsHere = RootAcceptsItems && !ReadOnly();
    btnNew()->setEnabled(btnNew()->isEnabled() && itemsHere);
    btnCopy()->setEnabled(btnCopy()->isEnabled() && itemsHere);
    // renaming a group in place writes it too
    m_tlGroup->setEditable(!ReadOnly());
}

// With an empty tree the filter is not called. UpdateButtons comes last, so it sees whatever
// FilterByGroup changed.
void TdictTreeTemplate::tlGroupChangeNode()
{
    if (TreeDataSet() && TreeDataSet()->isActive() && !TreeDataSet()->isEmpty())
        FilterByGroup(groupValue(QStringLiteral("id")).toLongLong(), groupValue(QStringLiteral("isRoot")).toInt());
    UpdateButtons();
}

void TdictTreeTemplate::miNewGroupClick()
{
    if (!CheckCanWrite())
        return;
    DataSet* groups = TreeDataSet();
    if (!groups || !groups->isActive())
        return;
    // Read before append, which moves the dataset to the new record. In an empty tree it is null,
    // and the new group gets no parent.
    const QVariant parentId = groupValue(QStringLiteral("id"));
    groups->append();
    groups->fieldByName(QStringLiteral("Name")).setAsString(TranslateText(QStringLiteral("New group")));
    groups->fieldByName(QStringLiteral("Parent_id")).setValue(parentId);
    groups->post(); // the group exists before its dialog opens
    // Kept so that a cancelled dialog deletes exactly this group: the dialog may leave another row
    // current, so the key is located again, and nothing is deleted if it is null or not found.
    const QVariant newId = groupValue(QStringLiteral("id"));
    if (!EditWithEditForm(GroupEditForm, AddGroupCaption, m_tlGroup, [this] { UpdateButtons(); }, false)) {
        // cancelled: the saved new group goes again
        if (groups->state() == DataSet::State::Browse && !newId.isNull()
            && groups->locate(QStringLiteral("id"), newId))
            groups->deleteRecord();
    }
    UpdateButtons();
}

void TdictTreeTemplate::miEditGroupClick()
{
    if (!CheckCanWrite())
        return;
    EditWithEditForm(GroupEditForm, EditGroupCaption, m_tlGroup, [this] { UpdateButtons(); }, false);
}

void TdictTreeTemplate::miDeleteGroupClick()
{
    if (!CheckCanWrite())
        return;
    // The deletion can empty the tree or move the focus to the root, hence the update after it.
    DeleteGridRecords(m_tlGroup, DeleteGroupText);
    UpdateButtons();
}

void TdictTreeTemplate::miRefreshClick()
{
    RefreshListKeepPosition(*m_tlGroup, *m_groupsNotice);
}

// Called while dragging and again at the drop. Within the tree, every node but the root may be
// moved. Grid rows go onto the root only if RootAcceptsItems is set, and onto another group only
// while the Delete button is enabled. Other sources are refused.
bool TdictTreeTemplate::tlGroupDragOver(const TreeDropInfo& info)
{
    if (ReadOnly() || info.targetRow < 0)
        return false;
    if (info.fromSelf)
        return info.draggedRow >= 0 && !isRootRow(info.draggedRow);
    if (info.source == grdData()) {
        if (isRootRow(info.targetRow))
            return RootAcceptsItems;
        return btnDelete()->isEnabled();
    }
    return false;
}

// An empty GroupsTable turns off both checks, even when ItemsTable is set; an empty ItemsTable
// skips only the items. The group is checked first, and if it is gone the items are not asked
// about.
bool TdictTreeTemplate::droppedRowsStillStored(qint64 GroupId, const QList<qint64>& Items)
{
    // the tree and the list show the rows as read: a group or an item another
    // user deleted since takes nothing and goes nowhere
    if (GroupsTable.isEmpty())
        return true;
    const auto readAgain = [this] {
        miRefreshClick();
        Refresh();
    };
    Connection& connection = GroupsConnection();
    return RowsStillStored(connection, GroupsTable, {GroupId}, TranslateText(QStringLiteral("msgGroupDeletedMeanwhile")),
                           readAgain)
           && (ItemsTable.isEmpty()
               || RowsStillStored(connection, ItemsTable, Items,
                                  TranslateText(QStringLiteral("msgDroppedRecordsDeletedMeanwhile")), readAgain));
}

void TdictTreeTemplate::tlGroupDragDrop(const TreeDropInfo& info)
{
    if (info.fromSelf) {
        if (info.targetRow < 0 || !tlGroupDragOver(info)
            || !droppedRowsStillStored(m_tlGroup->valueAt(info.targetRow, QStringLiteral("ID")).toLongLong(), {}))
            return;
        m_tlGroup->moveNode(info.draggedRow, info.targetRow);
        return;
    }
    if (info.source != grdData() || info.targetRow < 0 || !tlGroupDragOver(info))
        return;
    DataSet* items = grdData()->dataSet();
    if (!items)
        return;
    const qint64 groupId = m_tlGroup->valueAt(info.targetRow, QStringLiteral("ID")).toLongLong();
    // the dragged rows, a grouping row standing for the rows inside it
    QVariantList keys = info.draggedKeys;
    // A drag that carries no keys stands for the current row: with key 42 current, keys becomes
    // {42}. With no current row it stays empty and nothing is moved.
    if (keys.isEmpty() && !CurrentKey().isNull())
        keys.append(CurrentKey());
    QList<qint64> ids;
    for (const QVariant& key : keys)
        ids << key.toLongLong();
    // A failed check drops the whole batch, not just the missing rows.
    if (!droppedRowsStillStored(groupId, ids))
        return;
    items->disableControls();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs after success and failure alike. Filtering again comes last, with the controls back on,
    // so the list reflects the rows already moved.
    const auto restore = [&] {
        items->enableControls();
        QApplication::restoreOverrideCursor();
        tlGroupChangeNode();
    };
    try {
        // An exception stops the loop at that row; moves made before it are not undone here.
        for (const QVariant& key : keys)
            MoveItemToGroup(key.toLongLong(), groupId);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace vcrm

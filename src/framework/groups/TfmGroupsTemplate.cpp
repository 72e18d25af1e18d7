/*
 * Shows the groups of one section as a tree, over either its own query or a list handed in from
 * outside, and carries out the menu commands and drops made on it. Whichever list is shown sits
 * behind one dataset pointer, and a shared rules object decides what may be changed, added to or
 * dropped on. A command checks the current row against those rules, works on the dataset, whose
 * own hooks write to the database, and then tells the section through the event dispatcher. Rules
 * and list are bound before anything is read, and change events are held back while the list is
 * reloaded or edited.
 */
#include "framework/groups/TfmGroupsTemplate.h"

#include "controls/ControlTypes.h"
#include "core/CommandGuard.h"
#include "core/DataHelpers.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/DataChain.h"
#include "core/TdmModify.h"
#include "framework/groups/SectionConnection.h"
#include "framework/groups/TfrmSectionGroupEdit.h"
#include "framework/groups/TfrmSelectGroup.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListModel.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QMenu>
#include <QTreeView>
#include <QPainter>
#include <QPixmap>
#include <QMultiHash>
#include <QScopeGuard>
#include <QSet>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// BuildSQL writes this name into the statement and Refresh sets its value, so both have to use the
// same constant.
const QString kContactParam = QStringLiteral("GroupsContactID");

// The # marks are filled in by BuildSQL. The subquery counts the rows linked to each group, and
// the where clause lets through public groups and those owned by the contact given as parameter,
// so other users' private groups are not loaded.
const char* const kGroupsTemplate =
    "select#ET##GroupsTableName#.*,#ET#( select count(*)#ET#  from #ItemsTableName##ET#  where "
    "#ItemsTableName#.#GroupsLinkFieldName# = #GroupsTableName#.id ) as ItemsCount#E#from #GroupsTableName##E#"
    "where#ET#( (#GroupsTableName#.IsPrivate = 0) or#ET#  (#GroupsTableName#.Owner_id = #ContactID#) )#E#"
    "order by#ET#  #GroupsTableName#.Name";

// Columns that setWrittenFields marks for writing. ItemsCount is left out because it comes from
// the subquery and is no column of the table.
const char* const kWrittenFields[] = {"Name", "Parent_id", "IsRoot", "Owner_id",
                                      "IsPrivate", "Filter", "IsFiltered", "Description"};

// A database null arrives as a valid but null variant and a missing field as an invalid one; both
// count as no value here.
bool hasValue(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

QIcon drawGroupIcon(bool dynamic)
{
    // a folder for a plain group; a funnel for a group that stands for a filter
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (dynamic) {
        p.setBrush(QColor(0x3a, 0x7b, 0xd5));
        p.setPen(QColor(0x1d, 0x4f, 0x91));
        const QPointF funnel[] = {{2, 3}, {14, 3}, {9.5, 8.5}, {9.5, 13}, {6.5, 14}, {6.5, 8.5}};
        p.drawPolygon(funnel, 6);
    } else {
        p.setBrush(QColor(0xf2, 0xc8, 0x4b));
        p.setPen(QColor(0xb0, 0x86, 0x1a));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
    }
    return QIcon(pixmap);
}

// Drawn once: every section with groups makes a tree at each opening.
QIcon groupIcon(bool dynamic)
{
    // A local static is built at the first call, when the application object a pixmap needs
    // already exists. The order matters: index 0 is the plain icon and 1 the dynamic one.
    static const QIcon icons[] = {drawGroupIcon(false), drawGroupIcon(true)};
    return icons[dynamic ? 1 : 0];
}

// An administrator may rename the root (its name is data, in the database's
// language); it is never moved or deleted.
bool renamableRoot(bool readOnly, const TGroupRow& row)
{
    return !readOnly && CurrentUserIsAdmin && row.isRoot() && row.Id.isValid() && !row.Id.isNull();
}

} // namespace

// The order of the setup matters: the datasets and their hooks come first, then the tree, then
// default rules and the binding, and the menu last, because its first update already reads the
// bound list and the rules.
TfmGroupsTemplate::TfmGroupsTemplate(QWidget* Panel)
    : QWidget(Panel)
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
{
    setObjectName(QStringLiteral("fmGroups"));
    m_qrGroups = new SqlQuery(this);
    m_qrGroups->setObjectName(QStringLiteral("qrGroups"));
    m_cdGroups = new ClientDataSet(this);
    m_cdGroups->setObjectName(QStringLiteral("cdGroups"));
    m_cdGroups->setProvider(m_qrGroups);
    // The tags belong to the field objects, so they are set after each opening and not just once.
    m_cdGroups->setAfterOpen([this](DataSet&) { setWrittenFields(); });
    // Posting a row of the built-in list is what stores it: the hook hands the row to the record
    // writer, and without a writer the exception stops the post instead of losing the change
    // silently.
    m_cdGroups->setBeforePost([this](DataSet& d) {
        if (!dmModify)
            throw Error(QStringLiteral("The groups have no record writer"));
        dmModify->SaveRecord(m_groupsTable, d);
    });
    m_cdGroups->setBeforeDelete([this](DataSet& d) {
        if (!dmModify)
            throw Error(QStringLiteral("The groups have no record writer"));
        dmModify->DeleteRecord(m_groupsTable, d, TranslateText(QStringLiteral("msgDeleteGroupError")));
    });

    m_tlGroup = new TreeList(this);
    m_tlGroup->setObjectName(QStringLiteral("tlGroup"));
    m_tlGroup->setKeyField(QStringLiteral("id"));
    m_tlGroup->setParentField(QStringLiteral("Parent_id"));
    GridColumn name;
    name.fieldName = QStringLiteral("Name");
    name.width = 250;
    m_tlGroup->setColumns({name});
    m_tlGroup->setHeaderVisible(false);
    // the one column fills the panel, however narrow: no scroll bar for
    // names that fit
    m_tlGroup->setAutoWidth(true);
    m_tlGroup->setPreviewField(QStringLiteral("Description"));
    m_tlGroup->setImages({groupIcon(false), groupIcon(true)});
    // The comparison yields 0 or 1, which is the index into the two images set just above.
    m_tlGroup->setImageIndexHook([this](int row) { return rowValue(row, QStringLiteral("IsFiltered")).toInt() == 1; });
    m_tlGroup->setCellPaintHook([this](QPainter& p, const QRect& r, const GridCellStyle& style,
                                       const std::function<void()>& paintDefault) {
        paintNode(p, r, style.sourceRow, paintDefault);
    });
    // The root is shown in dark blue and bold, the user's own private groups in bold only.
    // paintNode repeats this bold rule to measure the name, so the two have to be changed
    // together.
    m_tlGroup->setCellStyleHook([this](GridCellStyle& style) {
        if (style.sourceRow < 0)
            return;
        const bool root = rowValue(style.sourceRow, QStringLiteral("IsRoot")).toInt() == 1;
        const bool own = rowValue(style.sourceRow, QStringLiteral("IsPrivate")).toInt() == 1
                         && rowValue(style.sourceRow, QStringLiteral("Owner_id")).toLongLong() == CurrentUserID;
        if (root)
            style.textColor = QColor(0, 0, 128);
        style.font.setBold(root || own);
    });
    m_tlGroup->setDropFilter([this](const TreeDropInfo& info) { return acceptDrop(info); });
    m_tlGroup->setDragEnabled(true);
    m_groups = m_cdGroups;
    // Plain default rules stand in until a section or a list is set, since bindGroups and the menu
    // checks read m_rules without testing it for null.
    m_rules = std::make_shared<TGroupTreeRules>();
    bindGroups(m_cdGroups);
    connect(m_tlGroup, &TreeList::dropped, this, [this](const TreeDropInfo& info) {
        runCommand(this, [&] { rowsDropped(info); });
    });

    buildMenu();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tlGroup);
    // The panel gets a layout only if it has none, so widgets already laid out there keep their
    // place.
    if (Panel) {
        if (!Panel->layout())
            new QVBoxLayout(Panel);
        Panel->layout()->addWidget(this);
    }
}

TfmGroupsTemplate::~TfmGroupsTemplate()
{
    // the tree must not read the dataset while both go
    disconnect(m_scrollConnection);
    // The tree and the built-in dataset are children of this widget and are deleted in the base
    // destructor, after members such as the dispatcher are already gone. Cutting the links here
    // keeps a late scroll from reaching them.
    m_tlGroup->setDataSet(nullptr);
}

void TfmGroupsTemplate::buildMenu()
{
    m_pmnuGroups = new QMenu(this);
    // Makes one menu entry whose text is translated and whose action runs through runCommand. The
    // action is captured by copy, because the reference passed in ends with the call while the
    // connection lives on.
    const auto add = [this](const char* text, const std::function<void()>& action) {
        QAction* a = m_pmnuGroups->addAction(TranslateText(QString::fromLatin1(text)));
        connect(a, &QAction::triggered, this, [this, action] { runCommand(this, action); });
        return a;
    };
    m_pmiAddGroup = add("Add group...", [this] { AddGroup(); });
    m_pmiAddDynamicGroup = add("Add dynamic group...", [this] { AddDynamicGroup(); });
    m_pmiEditGroup = add("Edit group...", [this] { EditGroup(); });
    m_pmiMoveGroup = add("Move group...", [this] { MoveGroupDialog(); });
    m_pmiDeleteGroup = add("Delete group", [this] { DeleteGroup(); });
    m_pmnuGroups->addSeparator();
    m_pmiExpand = add("Expand tree", [this] { FullExpand(); });
    m_pmiCollapse = add("Collapse tree", [this] { FullCollapse(); });
    m_pmnuGroups->addSeparator();
    m_pmiRefresh = add("Refresh tree", [this] { Refresh(); });
    // The rights depend on the current row and on any pending edit, so they are worked out again
    // just before the menu appears.
    connect(m_pmnuGroups, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
    connect(m_tlGroup, &CustomGrid::popupRequested, this,
            [this](const GridHitInfo&, const QPoint& globalPos) { m_pmnuGroups->popup(globalPos); });
    UpdateMenu();
}

TSectionInfo TfmGroupsTemplate::GetSectionInfo() const
{
    return FindSection(m_sectionId);
}

// Switches to the built-in list of a section. The rules come before bindGroups, which reads their
// parent field, and the connection and statement before Refresh, which opens the query. An id
// equal to the current one changes nothing, even if SetGroupList stored it.
void TfmGroupsTemplate::SetSectionId(int Id)
{
    if (Id == m_sectionId)
        return;
    m_sectionId = Id;
    m_groupsTable = GetSectionInfo().GroupsTable;
    m_rules = TGroupTreeRules::ForSection(Id);
    bindGroups(m_cdGroups);
    // With the list closed, Refresh finds no current id to return to; otherwise it would look for
    // an id of the previous section's table in the new one.
    m_cdGroups->close();
    m_qrGroups->setConnection(&GroupsConnection());
    m_qrGroups->setSql(BuildSQL());
    Refresh();
    FullExpand();
    LocateRoot();
}

// Shows a list made by the caller instead of the built-in query. Only its address is kept, so the
// caller has to keep it alive as long as the tree shows it. The rules are required, because they
// name the parent field, the tables and the rights.
void TfmGroupsTemplate::SetGroupList(ClientDataSet& Groups, std::shared_ptr<TGroupTreeRules> Rules, int SectionId,
                                     const std::function<void()>& WhileReading)
{
    if (!Rules)
        throw Error(QStringLiteral("A group list needs its rules"));
    m_cdGroups->close();
    m_rules = std::move(Rules);
    m_sectionId = SectionId;
    m_groupsTable = m_rules->GroupsTable;
    bindGroups(&Groups);
    Groups.openWhile(WhileReading);
    FullExpand();
    LocateRoot();
    // bindGroups forgot the announced group, so this reports the one now current unless a scroll
    // during opening or locating has already done so.
    focusChanged();
}

// Moves the tree and the scroll handler to another list. The tree is detached while the parent
// field changes, so it does not build nodes from the old list with the new field name; m_rules
// must already be the new rules.
void TfmGroupsTemplate::bindGroups(ClientDataSet* Groups)
{
    disconnect(m_scrollConnection);
    m_groups = Groups;
    // Ids from different tables can be equal: with group 1 current in both the old and the new
    // list, the remembered 1 would suppress the change event.
    m_announcedGroup = QVariant();
    m_tlGroup->setDataSet(nullptr);
    m_tlGroup->setParentField(m_rules->ParentField);
    m_tlGroup->setDataSet(m_groups);
    m_scrollConnection = connect(m_groups, &DataSet::afterScroll, this, [this] { focusChanged(); });
}

// Fills the template from the section's description. Kind 1 counts rows in the section's own table
// and kind 2 rows in its entering table; other kinds have no groups and raise an error. The
// contact mark becomes the parameter :GroupsContactID, so the user's id is bound and not written
// into the text.
QString TfmGroupsTemplate::BuildSQL() const
{
    const TSectionInfo section = GetSectionInfo();
    QString items;
    if (section.GroupKind == 1)
        items = section.TableName;
    else if (section.GroupKind == 2)
        items = section.EnteringTable;
    else
        throw Error(TranslateText(QStringLiteral("Error creating groups for section")));
    return ReplaceStrings(QString::fromLatin1(kGroupsTemplate),
                          {QStringLiteral("#GroupsTableName#"), QStringLiteral("#ItemsTableName#"),
                           QStringLiteral("#GroupsLinkFieldName#"), QStringLiteral("#ContactID#"),
                           QStringLiteral("#ET#"), QStringLiteral("#E#"), QStringLiteral("#T#")},
                          {section.GroupsTable, items, section.GroupsLinkField, u':' + kContactParam,
                           QStringLiteral("\r\n\t"), QStringLiteral("\r\n"), QStringLiteral("\t")});
}

// Works on the built-in list only; a list given to SetGroupList has to bring its own marks.
void TfmGroupsTemplate::setWrittenFields()
{
    for (const char* name : kWrittenFields) {
        // Columns the table lacks are skipped, and the bit is added with or, so other bits in the
        // tag survive.
        if (Field* field = m_cdGroups->findField(QString::fromLatin1(name)))
            field->setTag(field->tag() | kWrittenFieldTag);
    }
    // the count is computed by the statement; the editors may still set the rest
    ClearFieldsReadOnly(this, *m_cdGroups);
}

DataSet* TfmGroupsTemplate::GetDataSet()
{
    return m_groups;
}

// Reads from the current row and gives an invalid variant when the list is closed or empty, or the
// field is missing or null. The typed getters build on this: their toInt or toLongLong then gives
// 0, so the flags read as false.
QVariant TfmGroupsTemplate::GetGroupFieldValue(const QString& Name) const
{
    if (!m_groups->isActive() || m_groups->isEmpty())
        return QVariant();
    const Field* field = m_groups->findField(Name);
    if (!field || field->isNull())
        return QVariant();
    return field->value();
}

QVariant TfmGroupsTemplate::GetGroupIdValue() const
{
    return GetGroupFieldValue(QStringLiteral("id"));
}

// Gives -1 when there is no current group or it has no id; addGroup relies on this with its test
// for an id above 0.
qint64 TfmGroupsTemplate::GetGroupId() const
{
    const QVariant id = GetGroupIdValue();
    return hasValue(id) ? id.toLongLong() : -1;
}

QString TfmGroupsTemplate::GetGroupName() const
{
    return GetGroupFieldValue(QStringLiteral("Name")).toString();
}

bool TfmGroupsTemplate::GetIsRoot() const
{
    return GetGroupFieldValue(QStringLiteral("IsRoot")).toInt() == 1;
}

bool TfmGroupsTemplate::GetIsPrivate() const
{
    return GetGroupFieldValue(QStringLiteral("IsPrivate")).toInt() == 1;
}

qint64 TfmGroupsTemplate::GetOwnerId() const
{
    return GetGroupFieldValue(QStringLiteral("Owner_id")).toLongLong();
}

bool TfmGroupsTemplate::GetIsFiltered() const
{
    return GetGroupFieldValue(QStringLiteral("IsFiltered")).toInt() == 1;
}

// Reads the list again and returns to the group that was current. If that group is gone, the
// position is left where the opening put it.
void TfmGroupsTemplate::Refresh()
{
    const QVariant current = m_groups->isActive() ? GetGroupIdValue() : QVariant();
    // Closing, opening and locating all move the position; with the flag set, focusChanged ignores
    // these steps and the section sees at most one change at the end.
    m_refreshing = true;
    m_groups->disableControls();
    {
        // Runs even if the opening fails, so the tree is not left frozen. The flag is cleared
        // after the controls are enabled, so a scroll caused by enabling them is still ignored.
        const auto enable = qScopeGuard([this] {
            m_groups->enableControls();
            m_refreshing = false;
        });
        m_groups->close();
        // A list from SetGroupList has its own source, so the contact parameter is set only for
        // the built-in query.
        if (m_groups == m_cdGroups)
            m_qrGroups->paramByName(kContactParam).setAsInteger(CurrentUserID);
        m_groups->open();
        if (hasValue(current))
            Locate(QStringLiteral("id"), current);
    }
    // the group shown may be another one now (the old one was deleted elsewhere)
    focusChanged();
    m_dispatcher->DispatchEvent(seGroupsRefreshed, QVariant(), nullptr);
}

// Asks the database and not the loaded rows, since another user may have deleted the group after
// the tree was read. The message and the refresh are handed to RowsStillStored for the case that
// it is gone.
bool TfmGroupsTemplate::GroupStillStored(qint64 GroupId)
{
    return RowsStillStored(GroupsConnection(), m_rules->GroupsTable, {GroupId},
                           TranslateText(QStringLiteral("msgGroupDeletedMeanwhile")), [this] { Refresh(); });
}

// Keys without a value are left out of the check, and a section that names no table passes without
// one.
bool TfmGroupsTemplate::DroppedRecordsStillStored(const QVariantList& Keys)
{
    const QString table = GetSectionInfo().TableName;
    QList<qint64> ids;
    for (const QVariant& key : Keys)
        if (hasValue(key))
            ids << key.toLongLong();
    // the section reads its list, and with it the tree, again
    return table.isEmpty()
           || RowsStillStored(GroupsConnection(), table, ids,
                              TranslateText(QStringLiteral("msgDroppedRecordsDeletedMeanwhile")),
                              [this] { m_dispatcher->DispatchEvent(seDataRefresh, QVariant(), nullptr); });
}

bool TfmGroupsTemplate::Locate(const QString& FieldName, const QVariant& Value)
{
    return m_groups->isActive() && m_groups->locate(FieldName, Value);
}

void TfmGroupsTemplate::LocateId(qint64 GroupId)
{
    Locate(QStringLiteral("id"), GroupId);
}

void TfmGroupsTemplate::LocateRoot()
{
    Locate(QStringLiteral("IsRoot"), 1);
}

void TfmGroupsTemplate::FullExpand()
{
    m_tlGroup->fullExpand();
}

void TfmGroupsTemplate::FullCollapse()
{
    m_tlGroup->fullCollapse();
}

bool TfmGroupsTemplate::GetDragEnabled() const
{
    return m_tlGroup->dragEnabled();
}

void TfmGroupsTemplate::SetDragEnabled(bool Value)
{
    m_tlGroup->setDragEnabled(Value);
}

void TfmGroupsTemplate::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateMenu();
}

// Reads a field by row index without moving the current position, so the paint and style hooks can
// ask for other rows without causing scroll events. A row outside the list or an unknown field
// gives an invalid variant.
QVariant TfmGroupsTemplate::rowValue(int Row, const QString& Field) const
{
    if (Row < 0 || !m_groups->isActive())
        return QVariant();
    // The parameter is also called Field and hides the type, hence the qualified name.
    const ::vcrm::Field* field = m_groups->findField(Field);
    if (!field || Row >= m_groups->recordCount())
        return QVariant();
    return m_groups->storedValue(Row, field->index());
}

// Gives -1 during an edit as well as for a closed or empty list, so the checks built on it refuse
// to change or add groups until the edit has ended.
int TfmGroupsTemplate::currentRow() const
{
    if (!m_groups->isActive() || m_groups->isEmpty() || m_groups->isEditing())
        return -1;
    return m_groups->currentIndex();
}

// Collects what the rules need to judge a row. The parent field's name comes from the rules,
// because it differs between lists.
TGroupRow TfmGroupsTemplate::groupRow(int Row) const
{
    TGroupRow row;
    row.Id = rowValue(Row, QStringLiteral("id"));
    row.ParentId = rowValue(Row, m_rules->ParentField);
    row.IsRoot = rowValue(Row, QStringLiteral("IsRoot"));
    row.IsPrivate = rowValue(Row, QStringLiteral("IsPrivate")).toInt() == 1;
    row.OwnerId = rowValue(Row, QStringLiteral("Owner_id"));
    row.IsFiltered = rowValue(Row, QStringLiteral("IsFiltered")).toInt() == 1;
    return row;
}

// Combines the read-only switch, the need for an id and the rules' own verdict. The menu, the
// commands and the drop check all go through here, so a new restriction belongs in this place.
bool TfmGroupsTemplate::CanChangeNode(int Row) const
{
    if (m_readOnly || Row < 0 || !hasValue(rowValue(Row, QStringLiteral("id"))))
        return false;
    return m_rules->CanChange(groupRow(Row));
}

bool TfmGroupsTemplate::CanChangeGroup() const
{
    return CanChangeNode(currentRow());
}

bool TfmGroupsTemplate::CanAddGroup() const
{
    const int row = currentRow();
    return !m_readOnly && row >= 0 && m_rules->CanAddBelow(groupRow(row));
}

bool TfmGroupsTemplate::CanDropOn(int Row) const
{
    return !m_readOnly && Row >= 0 && m_rules->CanDropRowsOn(groupRow(Row));
}

// Example: with 7 below 3 and 3 below 1, asking whether 7 is under 1 first finds parent 3, goes on
// from there, finds parent 1 and answers true. A group is not its own descendant, and a parent
// that is not loaded ends the walk with false.
bool TfmGroupsTemplate::IsDescendantById(const QVariant& Id, const QVariant& AncestorId) const
{
    // walks the parent chain over the loaded rows; a cycle in damaged data ends the walk
    QVariant at = Id;
    // A chain without a cycle cannot be longer than the number of rows, so this limit does not cut
    // off a valid one.
    for (int steps = 0; steps <= m_groups->recordCount(); ++steps) {
        const int row = m_tlGroup->model()->rowOfKey(at);
        if (row < 0)
            return false;
        const QVariant parent = rowValue(row, m_rules->ParentField);
        if (!hasValue(parent))
            return false;
        if (parent.toLongLong() == AncestorId.toLongLong())
            return true;
        at = parent;
    }
    return false;
}

// Returns 0 if the move is possible, otherwise the code GetMoveErrorText turns into a message.
// With 7 somewhere below 3, moving 3 under 7 gives 4, as it would cut the branch off from the root
// in a ring.
int TfmGroupsTemplate::CheckMoveById(const QVariant& GroupId, const QVariant& NewParentId) const
{
    if (!hasValue(GroupId))
        return 1;
    if (!hasValue(NewParentId))
        return 2;
    if (GroupId.toLongLong() == NewParentId.toLongLong())
        return 3;
    if (IsDescendantById(NewParentId, GroupId))
        return 4;
    return 0;
}

QString TfmGroupsTemplate::GetMoveErrorText(int Code)
{
    switch (Code) {
    case 1: return TranslateText(QStringLiteral("Can't move undefined group"));
    case 2: return TranslateText(QStringLiteral("Can't move group into undefined group"));
    case 3: return TranslateText(QStringLiteral("Can't move group into itself"));
    case 4: return TranslateText(QStringLiteral("Can't move group into child group"));
    default: return QString();
    }
}

// Editing is open to an administrator on the root too, while moving and deleting follow
// CanChangeGroup alone. EditGroup repeats the same condition, so both have to stay in step.
void TfmGroupsTemplate::UpdateMenu()
{
    const bool add = CanAddGroup();
    const bool change = CanChangeGroup();
    m_pmiAddGroup->setEnabled(add);
    m_pmiAddDynamicGroup->setEnabled(add);
    m_pmiEditGroup->setEnabled(change || (currentRow() >= 0 && renamableRoot(m_readOnly, groupRow(currentRow()))));
    m_pmiMoveGroup->setEnabled(change);
    m_pmiDeleteGroup->setEnabled(change);
}

// Called for each scroll and also directly after commands. During a reload or an edit the position
// is only passing through, so nothing is announced; the code that ends that state calls this again
// where the current group may have changed.
void TfmGroupsTemplate::focusChanged()
{
    if (m_refreshing || m_groups->isEditing())
        return;
    UpdateMenu();
    const QVariant id = GetGroupIdValue();
    // one event per change of the current group, carrying its id
    if (id == m_announcedGroup)
        return;
    m_announcedGroup = id;
    m_dispatcher->DispatchEvent(seGroupChanged, id, nullptr);
}

// Appends an unsaved row below the current group and fills its defaults. The row stays in insert
// state for the dialog; storing or cancelling it is left to ShowGroupEditForm and addGroup.
void TfmGroupsTemplate::NewGroup(bool Dynamic)
{
    m_groups->checkBrowseMode();
    // Read before the append, because afterwards the current row is the new one and has no parent
    // to offer.
    const QVariant parent = GetGroupIdValue();
    m_groups->append();
    m_groups->fieldByName(QStringLiteral("IsRoot")).setValue(0);
    m_groups->fieldByName(m_rules->ParentField).setValue(parent);
    m_groups->fieldByName(QStringLiteral("Name")).setValue(TranslateText(QStringLiteral("New group")));
    m_groups->fieldByName(QStringLiteral("IsPrivate")).setValue(m_rules->NewGroupIsPrivate() ? 1 : 0);
    m_groups->fieldByName(QStringLiteral("Owner_id")).setValue(CurrentUserID);
    m_groups->fieldByName(QStringLiteral("IsFiltered")).setValue(Dynamic ? 1 : 0);
}

// Shows the dialog for a row already in edit or insert state. True means the dialog reported
// success; otherwise an edit still open is cancelled, which also drops a row just appended.
bool TfmGroupsTemplate::ShowGroupEditForm(const QString& Caption)
{
    // of the root only the name and the description change: it stays the
    // public, plain root every visibility rule counts on
    const bool root = m_groups->state() == DataSet::State::Edit && GetIsRoot();
    QStringList rootFields{QStringLiteral("IsRoot"), QStringLiteral("IsPrivate"), QStringLiteral("Owner_id"),
                           QStringLiteral("IsFiltered"), m_rules->ParentField};
    // Runs parallel to rootFields: a missing field gets an empty entry, so that index i means the
    // same field in both lists when the callback puts the values back.
    QVariantList kept;
    for (const QString& name : rootFields)
        if (const Field* field = root ? m_groups->findField(name) : nullptr)
            kept << field->value();
        else
            kept << QVariant();
    // written while the dialog is open: a change another user made
    // meanwhile is asked about there, and a group he deleted closes it
    if (m_rules->ShowEditDialog(*m_groups, Caption, this, [&] {
            for (qsizetype i = 0; root && i < rootFields.size(); ++i)
                if (Field* field = m_groups->findField(rootFields[i]))
                    field->setValue(kept[i]);
        }))
        return true;
    if (m_groups->isEditing())
        m_groups->cancel();
    return false;
}

// Common path of both add commands. The tree stands still while the new row is filled in, and the
// events follow only after the controls are enabled again.
bool TfmGroupsTemplate::addGroup(bool Dynamic, const QString& Caption)
{
    // the new group goes under the current one, which another user may
    // have deleted since the tree was read
    if (const qint64 parent = GetGroupId(); parent > 0 && !GroupStillStored(parent))
        return false;
    bool ok = false;
    {
        m_groups->disableControls();
        // If filling the row or the dialog throws, the half-made row is cancelled before the tree
        // is allowed to draw again.
        const auto enable = qScopeGuard([this] {
            if (m_groups->isEditing())
                m_groups->cancel();
            m_groups->enableControls();
        });
        NewGroup(Dynamic);
        ok = ShowGroupEditForm(Caption);
    }
    if (ok) {
        // Scrolls were ignored while the row was being edited, so the new group is announced as
        // current here, before the event that says it was added.
        focusChanged();
        m_dispatcher->DispatchEvent(seGroupAdded, GetGroupIdValue(), nullptr);
    }
    return ok;
}

bool TfmGroupsTemplate::AddGroup()
{
    if (!CanAddGroup())
        return false;
    return addGroup(false, TranslateText(QStringLiteral("Add group")));
}

bool TfmGroupsTemplate::AddDynamicGroup()
{
    if (!CanAddGroup())
        return false;
    return addGroup(true, TranslateText(QStringLiteral("Add dynamic group")));
}

bool TfmGroupsTemplate::EditGroup()
{
    // A pending edit has to be ended first: currentRow gives -1 during one, and the check below
    // would then refuse.
    m_groups->checkBrowseMode();
    if (!CanChangeGroup() && !(currentRow() >= 0 && renamableRoot(m_readOnly, groupRow(currentRow()))))
        return false;
    m_groups->edit();
    if (!ShowGroupEditForm(TranslateText(QStringLiteral("Edit group"))))
        return false;
    m_dispatcher->DispatchEvent(seGroupEdited, GetGroupIdValue(), nullptr);
    return true;
}

// Gives a group a new parent and returns whether the row was found and stored. The position is
// only borrowed: the list goes to the group, posts the change and returns to the row that was
// current before.
bool TfmGroupsTemplate::MoveGroup(qint64 GroupId, qint64 NewParentId)
{
    const int code = CheckMoveById(GroupId, NewParentId);
    if (code != 0) {
        ShowMessageDlg(GetMoveErrorText(code), mtWarning, MsgButtons::OK, 0, mbOK);
        return false;
    }
    m_groups->checkBrowseMode();
    const Bookmark mark = m_groups->bookmark();
    bool found = false;
    {
        m_groups->disableControls();
        // Also runs when the post throws; the open edit is cancelled first, since leaving the row
        // with an edit pending could try to post it again.
        const auto back = qScopeGuard([&] {
            if (m_groups->isEditing())
                m_groups->cancel();
            m_groups->gotoBookmark(mark);
            m_groups->enableControls();
        });
        found = m_groups->locate(QStringLiteral("id"), GroupId);
        if (found) {
            m_groups->edit();
            m_groups->fieldByName(m_rules->ParentField).setValue(NewParentId);
            m_groups->post();
        }
    }
    if (found)
        m_dispatcher->DispatchEvent(seGroupEdited, GetGroupIdValue(), nullptr);
    return found;
}

bool TfmGroupsTemplate::SelectGroup(const QString& Caption, const QVariant& CurrentId, QVariant& GroupId)
{
    return SelectGroupDialog(Caption, m_sectionId, CurrentId, GroupId, this);
}

void TfmGroupsTemplate::MoveGroupDialog()
{
    m_groups->checkBrowseMode();
    if (!CanChangeGroup())
        return;
    const QString caption = TranslateText(QStringLiteral("Select new parent group for %1")
                                              .arg(u'\'' + GetGroupName().replace(u'\'', QStringLiteral("''")) + u'\''));
    QVariant chosen;
    // Remembered before the dialog opens, so the group moved is the one the command was started
    // for.
    const qint64 current = GetGroupId();
    // The dialog can stay open for a while, so the chosen parent is looked up in the database
    // again. MoveGroup itself rejects the group or one of its subgroups as target.
    if (SelectGroup(caption, current, chosen) && hasValue(chosen) && GroupStillStored(chosen.toLongLong()))
        MoveGroup(current, chosen.toLongLong());
}

// Checks all subgroups first, then counts what would go, then asks, and only then deletes. The
// list read here is also the one handed to the deletion, so what is deleted is what the question
// counted.
bool TfmGroupsTemplate::DeleteGroup()
{
    m_groups->checkBrowseMode();
    if (!CanChangeGroup())
        return false;
    const QString name = u'\'' + GetGroupName() + u'\'';
    const QList<TGroupRow> subgroups = SubgroupsInDatabase(GetGroupId());
    // a subgroup the user may not delete (another user's private group, a
    // public group below a private one) keeps the whole tree
    for (const TGroupRow& group : subgroups) {
        if (!m_rules->CanChange(group)) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgCantDeleteGroupWithOthersSubgroups"), name),
                           mtWarning, MsgButtons::OK, 0, mbOK);
            return false;
        }
    }
    // The question names all that goes with the group, the subgroups the
    // user does not see in the tree (other users' private ones, which an
    // administrator may delete) included; only a Yes deletes.
    QString question = TranslateText(QStringLiteral("Are you sure you want to delete group %1?")).arg(name);
    // The group itself comes first, then its subgroups: for group 5 with 8 and 9 below it, the
    // condition reads in (5, 8, 9).
    QStringList ids = {QString::number(GetGroupId())};
    int othersPrivate = 0;
    for (const TGroupRow& group : subgroups) {
        ids << QString::number(group.Id.toLongLong());
        if (group.IsPrivate && !group.ownedByCurrentUser())
            ++othersPrivate;
    }
    SqlQuery members(&GroupsConnection());
    // Counts rows of the items table, so where memberships are kept as link rows, a record that is
    // in two of these groups counts twice.
    members.setSql(QStringLiteral("select count(*) from %1 where %2 in (%3)")
                       .arg(m_rules->ItemsTable, m_rules->GroupsLinkField, ids.join(QStringLiteral(", "))));
    members.open();
    const qint64 memberships = members.isEmpty() ? 0 : members.field(0).asInteger();
    members.close();
    if (!subgroups.isEmpty() || memberships > 0)
        question += u'\n' + TranslateText(QStringLiteral("msgDeleteGroupWhatGoes"), subgroups.size(), memberships);
    if (othersPrivate > 0)
        question += u'\n' + TranslateText(QStringLiteral("msgDeleteGroupOthersPrivate"), othersPrivate);
    // No is the default button, and closing the dialog in any way other than Yes leaves everything
    // as it was.
    if (ShowMessageDlg(question, mtConfirmation, MsgButtons::YesNo, 0, mbNo) != ModalResult::mrYes)
        return false;
    DeleteCurrentGroupTree(subgroups);
    focusChanged();
    // Carries no id, because the group no longer exists.
    m_dispatcher->DispatchEvent(seGroupDeleted, QVariant(), nullptr);
    return true;
}

// Reads the groups table once, sorts the rows by parent and then collects the subtree level by
// level. Parents therefore come before their children, an order DeleteCurrentGroupTree depends on.
// With 8 and 9 below 5 and 12 below 8, the result holds 8 and 9 first and 12 last.
QList<TGroupRow> TfmGroupsTemplate::SubgroupsInDatabase(qint64 GroupId) const
{
    // every user's groups: the tree lists only the public and the user's own
    SqlQuery query(&GroupsConnection());
    // The fields are read by position below, so the order of the columns here must match.
    query.setSql(QStringLiteral("select id, %1, IsRoot, IsPrivate, Owner_id, IsFiltered from %2")
                     .arg(m_rules->ParentField, m_rules->GroupsTable));
    query.open();
    QMultiHash<qint64, TGroupRow> children;
    for (query.first(); !query.eof(); query.next()) {
        TGroupRow row;
        row.Id = query.field(0).value();
        row.ParentId = query.field(1).value();
        row.IsRoot = query.field(2).value();
        row.IsPrivate = query.field(3).value().toInt() == 1;
        row.OwnerId = query.field(4).value();
        row.IsFiltered = query.field(5).value().toInt() == 1;
        // A row without a parent cannot lie below any group, so it is not kept.
        if (hasValue(row.ParentId))
            children.insert(row.ParentId.toLongLong(), row);
    }
    QList<TGroupRow> subtree;
    // Starting with the group itself keeps it out of the result even if a ring in the data leads
    // back to it.
    QSet<qint64> seen = {GroupId};
    QList<qint64> level = {GroupId};
    while (!level.isEmpty()) {
        QList<qint64> next;
        for (qint64 parent : level) {
            for (const TGroupRow& row : children.values(parent)) {
                const qint64 id = row.Id.toLongLong();
                if (seen.contains(id))
                    continue; // a cycle in damaged data ends here
                seen.insert(id);
                subtree << row;
                next << id;
            }
        }
        level = next;
    }
    return subtree;
}

void TfmGroupsTemplate::removeMembers(qint64 GroupId)
{
    // through the record writer, so each removal has its change-log row
    const bool linkTable = m_rules->GroupKind == 2;
    SqlQuery query(&GroupsConnection());
    query.setSql(QStringLiteral("select id, %1 from %2 where %1 = :Group_id")
                     .arg(m_rules->GroupsLinkField, m_rules->ItemsTable));
    query.paramByName(QStringLiteral("Group_id")).setAsInteger(GroupId);
    // Declared after the query it reads from, so it is destroyed first and does not outlive its
    // provider.
    ClientDataSet members;
    members.setProvider(&query);
    // a link row goes; a record whose column names the group stays, without it
    WireRecordWriter(members, m_rules->ItemsTable, {m_rules->GroupsLinkField},
                     QStringLiteral("msgDeleteGroupError"));
    members.open();
    if (linkTable) {
        // Each deletion shortens the list, so the loop takes the first row until none is left;
        // stepping with next could skip rows.
        while (!members.isEmpty()) {
            members.first();
            members.deleteRecord();
        }
        return;
    }
    // Clearing the link means the row no longer meets the query's condition, but the loop works on
    // rows already loaded, and next simply goes on to the following one.
    for (members.first(); !members.eof(); members.next()) {
        members.edit();
        members.fieldByName(m_rules->GroupsLinkField).clear();
        members.post();
    }
}

// Deletes the current group and the given subgroups, each with its memberships, in one
// transaction. Subgroups must list parents before children, as SubgroupsInDatabase delivers them,
// and the position must still be on the group the user confirmed.
void TfmGroupsTemplate::DeleteCurrentGroupTree(const QList<TGroupRow>& Subgroups)
{
    Connection& connection = GroupsConnection();
    const qint64 group = GetGroupId();
    SqlQuery query(&connection);
    query.setSql(QStringLiteral("select id from %1").arg(m_rules->GroupsTable));
    ClientDataSet rows;
    // A second list over the whole groups table, because the tree's own list lacks other users'
    // private groups, which may be among the subgroups.
    rows.setProvider(&query);
    WireRecordWriter(rows, m_rules->GroupsTable, {}, QStringLiteral("msgDeleteGroupError"));
    Transaction transaction(connection);
    if (!Subgroups.isEmpty())
        rows.open();
    // children before their parents, so no row is left pointing at a deleted one
    for (auto it = Subgroups.crbegin(); it != Subgroups.crend(); ++it) {
        // Memberships go before the group they point at. A subgroup no longer found in the table
        // is passed over without an error.
        const qint64 id = it->Id.toLongLong();
        removeMembers(id);
        if (rows.locate(QStringLiteral("id"), id))
            rows.deleteRecord();
    }
    removeMembers(group);
    // the group's own row through its list: its writer and hooks
    m_groups->deleteRecord();
    // Reached only if every deletion went through; an exception on the way skips it.
    transaction.commit();
    // The subgroups were deleted through the other list, so the tree still holds their rows until
    // it is read again. Without subgroups, deleting the current row has already updated it.
    if (!Subgroups.isEmpty())
        Refresh();
}

// Names the one list outside the tree whose rows may be dropped on groups; with null, acceptDrop
// refuses such drops.
void TfmGroupsTemplate::SetDropSource(CustomGrid* Grid)
{
    m_dropSource = Grid;
    // the section's records are dragged from its list onto a group
    if (Grid)
        Grid->view()->setDragEnabled(true);
}

// Decides both while the user drags and once more at the drop. A group dragged within the tree
// must be changeable and the move valid; rows from the registered list only need a target the
// rules accept.
bool TfmGroupsTemplate::acceptDrop(const TreeDropInfo& Info) const
{
    if (Info.fromSelf) {
        const QVariant target = Info.targetKey;
        return Info.draggedRow >= 0 && hasValue(target) && CanChangeNode(Info.draggedRow)
               && CheckMoveById(rowValue(Info.draggedRow, QStringLiteral("id")), target) == 0;
    }
    return m_dropSource && Info.source == m_dropSource && CanDropOn(Info.targetRow);
}

// The conditions run from cheap to costly: the loaded rows first, then the database, which is
// asked about the records only when they come from another list.
void TfmGroupsTemplate::rowsDropped(const TreeDropInfo& Info)
{
    // the tree may show a group another user deleted since it was read, the
    // list a record: nothing is put into the group, nor moved under it
    if (!acceptDrop(Info) || !GroupStillStored(Info.targetKey.toLongLong())
        || (!Info.fromSelf && !DroppedRecordsStillStored(Info.draggedKeys)))
        return;
    if (Info.fromSelf) {
        const qint64 dragged = rowValue(Info.draggedRow, QStringLiteral("id")).toLongLong();
        MoveGroup(dragged, Info.targetKey.toLongLong());
        // MoveGroup returns to the row that was current before, so the moved group is made current
        // here.
        LocateId(dragged);
        return;
    }
    // lists whose rules keep the memberships take the rows themselves; the
    // event then only tells the section that its records changed groups
    if (m_rules->PutDroppedRows(Info.targetKey.toLongLong(), Info.draggedKeys)) {
        // The reload brings the new item counts; afterwards the target group is made current, so
        // the user sees where the rows went.
        Refresh();
        LocateId(Info.targetKey.toLongLong());
    }
    m_dispatcher->DispatchEvent(seItemsDropped, Info.targetKey, nullptr);
}

// Draws the node as usual and then adds the number of items in brackets. Nothing is added when
// counts are switched off, when the count is zero or missing, or on the root if the rules hide it
// there.
void TfmGroupsTemplate::paintNode(QPainter& Painter, const QRect& Rect, int Row,
                                  const std::function<void()>& PaintDefault) const
{
    PaintDefault();
    if (!m_showItemCounts || Row < 0)
        return;
    const qint64 count = rowValue(Row, m_rules->CountField).toLongLong();
    if (count == 0)
        return;
    if (!m_rules->RootShowsCount && rowValue(Row, QStringLiteral("IsRoot")).toInt() == 1)
        return;
    // the count follows the name, in blue and never bold
    QFont bold = m_tlGroup->font();
    const bool root = rowValue(Row, QStringLiteral("IsRoot")).toInt() == 1;
    const bool own = rowValue(Row, QStringLiteral("IsPrivate")).toInt() == 1
                     && rowValue(Row, QStringLiteral("Owner_id")).toLongLong() == CurrentUserID;
    bold.setBold(root || own);
    const int nameWidth = QFontMetrics(bold).horizontalAdvance(rowValue(Row, QStringLiteral("Name")).toString());
    const int iconWidth = 20;
    // on the name's line, which is the top line when a description is shown below
    const int lineHeight = qMin(Rect.height(), QFontMetrics(bold).height() + 4);
    // Left edge, icon, gap, name and gap added up: in a cell starting at 10 with a name 60 wide,
    // the count starts at 10 + 20 + 2 + 60 + 7 = 99.
    const QRect textRect(Rect.left() + iconWidth + 2 + nameWidth + 7, Rect.top(), Rect.width(), lineHeight);
    // The painter belongs to the grid, so its font and pen are put back for whatever is drawn
    // next.
    Painter.save();
    Painter.setFont(m_tlGroup->font());
    Painter.setPen(Qt::blue);
    Painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("(%1)").arg(count));
    Painter.restore();
}

} // namespace vcrm

#include "moc_TfmGroupsTemplate.cpp"

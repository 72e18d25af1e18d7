/*
 * Lists the groups that one record of a section belongs to and lets the user take the record out
 * of them. The section id chooses the tables written into the statement, and the subject id is
 * bound as its parameter each time the list is reopened. A removal goes row by row through the
 * client dataset, whose before-delete hook passes the row to the record writer. The section must
 * therefore be set before a subject is shown, because the statement with the parameter does not
 * exist until then.
 */
#include "framework/groups/TfmItemGroups.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "forms/GridRoutines.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmModify.h"
#include "framework/groups/SectionConnection.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeListModel.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The ID column comes from the link table, not from the groups table, so deleting a listed row
// ends a membership and leaves the group itself alone. #ET#, #E# and #T# stand for layout only: a
// line break with a tab, a line break and a tab, so "from#T##GroupsTable##E#" becomes "from", a
// tab, the table name and a new line.
const char* const kItemGroupsTemplate =
    "select#ET##GroupsTable#.id as GroupID,#ET##GroupsTable#.Name as GroupName,#ET##GroupsTable#.IsPrivate as "
    "GroupIsPrivate,#ET##GroupsTable#.IsFiltered as GroupIsFiltered,#ET##EnteringTable#.id as ID#ET#from#T#"
    "#GroupsTable##E#inner join #EnteringTable# on#ET##EnteringTable#.#GroupsLinkField# = #GroupsTable#.id#E#"
    "where#T##EnteringTable#.#ItemsLinkField# = :Subject_id#E#order by #GroupsTable#.Name";

QIcon dot(const QColor& color)
{
    QPixmap pixmap(12, 12);
    // A new pixmap has undefined contents, so it is filled before painting. The circle runs from
    // 1.5 to 10.5 of the 12 pixels, which leaves room for its smoothed outline.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(color.darker());
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return QIcon(pixmap);
}

} // namespace

TfmItemGroups::TfmItemGroups(QWidget* Owner)
    : QWidget(Owner)
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
{
    setObjectName(QStringLiteral("fmItemGroups"));
    m_qrData = new SqlQuery(this);
    m_cdData = new ClientDataSet(this);
    m_cdData->setProvider(m_qrData);
    // Runs before a row leaves the dataset, so without a record writer the throw stops the
    // removal. The section is looked up at that moment, which makes the hook follow a later
    // SetSectionId.
    m_cdData->setBeforeDelete([this](DataSet& d) {
        if (!dmModify)
            throw Error(QStringLiteral("The groups have no record writer"));
        dmModify->DeleteRecord(FindSection(m_sectionId).EnteringTable, d,
                               TranslateText(QStringLiteral("msgErrorDeletingItemFromGroup")));
    });

    m_grdData = new DataGrid(this);
    m_grdData->setObjectName(QStringLiteral("grdData"));
    // Selection and focus are reported as link row ids, the same values RemoveRow looks for.
    m_grdData->setKeyField(QStringLiteral("ID"));
    m_grdData->setMultiSelect(true);
    GridColumn id;
    id.fieldName = QStringLiteral("ID");
    id.visible = false;
    GridColumn groupId;
    groupId.fieldName = QStringLiteral("GroupID");
    groupId.visible = false;
    GridColumn filtered;
    filtered.fieldName = QStringLiteral("GroupIsFiltered");
    filtered.caption = QStringLiteral(" ");
    filtered.width = 20;
    filtered.fixedWidth = true;
    filtered.kind = ColumnKind::ValueList;
    filtered.valueListShowsCaption = false;
    // Ordinary groups (0) get the yellow dot, groups with GroupIsFiltered 1 the blue one.
    filtered.valueList = {{qlonglong(0), QString(), dot(QColor(0xf2, 0xc8, 0x4b))},
                          {qlonglong(1), QString(), dot(QColor(0x3a, 0x7b, 0xd5))}};
    GridColumn name;
    name.fieldName = QStringLiteral("GroupName");
    name.caption = TranslateText(QStringLiteral("Group"));
    name.width = 220;
    GridColumn isPrivate;
    isPrivate.fieldName = QStringLiteral("GroupIsPrivate");
    isPrivate.visible = false;
    m_grdData->setColumns({id, groupId, filtered, name, isPrivate});
    m_grdData->setDataSet(m_cdData);
    // Private groups are shown in bold; a negative source row has no data behind it and keeps the
    // plain style.
    m_grdData->setCellStyleHook([this](GridCellStyle& style) {
        if (style.sourceRow >= 0
            && m_grdData->valueAt(style.sourceRow, QStringLiteral("GroupIsPrivate")).toInt() == 1)
            style.font.setBold(true);
    });

    m_btnDelete = new TWebStyleButton(this);
    m_btnDelete->setObjectName(QStringLiteral("btnDelete"));
    m_btnDelete->setCaption(TranslateText(QStringLiteral("Delete...")));
    m_pmnuData = new QMenu(this);
    m_pmiDelete = m_pmnuData->addAction(TranslateText(QStringLiteral("Delete...")));
    m_pmiDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    m_pmnuData->addSeparator();
    m_pmiRefresh = m_pmnuData->addAction(TranslateText(QStringLiteral("Refresh")));
    m_pmiRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_pmiSelectAll = m_pmnuData->addAction(TranslateText(QStringLiteral("Select all")));
    m_pmiSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    for (QAction* a : {m_pmiDelete, m_pmiRefresh, m_pmiSelectAll}) {
        // The keys work only while the focus is inside this panel, so Delete or F5 elsewhere in
        // the window is not caught. For that the actions must also be added to the panel itself,
        // not just to the menu.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { runCommand(this, [this] { DeleteSelected(); }); });
    connect(m_pmiDelete, &QAction::triggered, this, [this] { runCommand(this, [this] { DeleteSelected(); }); });
    connect(m_pmiRefresh, &QAction::triggered, this, [this] { runCommand(this, [this] { Refresh(); }); });
    connect(m_pmiSelectAll, &QAction::triggered, this, [this] { m_grdData->selectAll(); });
    connect(m_grdData, &CustomGrid::popupRequested, this, [this](const GridHitInfo&, const QPoint& at) {
        UpdateButtons();
        m_pmnuData->popup(at);
    });
    connect(m_grdData, &CustomGrid::focusedRowChanged, this, [this] { UpdateButtons(); });
    connect(m_grdData, &CustomGrid::selectionChanged, this, [this] { UpdateButtons(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grdData, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnDelete);
    buttons->addStretch();
    layout->addLayout(buttons);
    UpdateButtons();
}

TfmItemGroups::~TfmItemGroups()
{
    // Both are children, and the dataset was created first, so it can be destroyed before the
    // grid; detaching it here keeps the grid from holding a dead dataset.
    m_grdData->setDataSet(nullptr);
}

void TfmItemGroups::Initialize(int SectionId)
{
    SetSectionId(SectionId);
    UpdateButtons();
}

// Leaves the list closed: the new statement is not run until Refresh or SetSubjectId. The subject
// id is kept.
void TfmItemGroups::SetSectionId(int Id)
{
    m_sectionId = Id;
    m_cdData->close();
    m_qrData->setConnection(&GroupsConnection());
    m_qrData->setSql(BuildSQL());
    UpdateButtons();
}

QString TfmItemGroups::BuildSQL() const
{
    const TSectionInfo section = FindSection(m_sectionId);
    // Table and field names cannot be query parameters, so they are put in as text, while the
    // subject stays the parameter :Subject_id. Markers and values are paired by position: a marker
    // added to one list needs its value at the same place in the other.
    return ReplaceStrings(QString::fromLatin1(kItemGroupsTemplate),
                          {QStringLiteral("#GroupsTable#"), QStringLiteral("#EnteringTable#"),
                           QStringLiteral("#GroupsLinkField#"), QStringLiteral("#ItemsLinkField#"),
                           QStringLiteral("#ET#"), QStringLiteral("#E#"), QStringLiteral("#T#")},
                          {section.GroupsTable, section.EnteringTable, section.GroupsLinkField,
                           section.ItemsLinkField, QStringLiteral("\r\n\t"), QStringLiteral("\r\n"),
                           QStringLiteral("\t")});
}

void TfmItemGroups::SetSubjectId(qint64 Id)
{
    m_subjectId = Id;
    Refresh();
}

void TfmItemGroups::Refresh()
{
    RefreshPageList(*m_grdData, [this] {
        // The parameter counts only for the next open, hence the order close, set, open.
        m_cdData->close();
        m_qrData->paramByName(QStringLiteral("Subject_id")).setAsInteger(m_subjectId);
        m_cdData->open();
    });
    UpdateButtons();
}

void TfmItemGroups::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateButtons();
}

int TfmItemGroups::GetSelectedCount() const
{
    if (!m_cdData->isActive() || m_cdData->isEmpty())
        return 0;
    return GetGridSelectedCount(m_grdData);
}

bool TfmItemGroups::CanDelete() const
{
    return !m_readOnly && GetSelectedCount() >= 1;
}

void TfmItemGroups::UpdateButtons()
{
    m_btnDelete->setEnabled(CanDelete());
    // A disabled action also ignores its shortcut, so the Delete key obeys the same rule as the
    // button.
    m_pmiDelete->setEnabled(m_btnDelete->isEnabled());
}

// An id no longer in the list is passed over. deleteRecord triggers the before-delete hook, which
// does the stored removal.
void TfmItemGroups::RemoveRow(const QVariant& Id)
{
    if (m_cdData->locate(QStringLiteral("ID"), Id))
        m_cdData->deleteRecord();
}

void TfmItemGroups::DeleteSelected()
{
    if (GetSelectedCount() <= 0 || m_readOnly)
        return;
    if (ShowMessageDlg(TranslateText(QStringLiteral("Are you sure you want to delete item from selected groups?")),
                       mtConfirmation, MsgButtons::YesNo, 0, mbOK)
        != ModalResult::mrYes)
        return;
    // The keys are copied before the first removal, since the selection and the focused row change
    // as rows disappear. With nothing selected, the focused row is the one removed.
    QVariantList ids = m_grdData->selectedKeyValues();
    if (ids.isEmpty())
        ids << m_grdData->focusedKeyValue();
    {
        m_cdData->disableControls();
        // the list is read again and the section told, also when a removal failed
        const auto done = qScopeGuard([this] {
            m_cdData->enableControls();
            m_dispatcher->DispatchEvent(seItemGroupsChanged, QVariant(), nullptr);
        });
        // Goes from the last key to the first, so 5, 7, 9 is removed as 9, 7, 5. The test skips
        // the empty key a grid without a focused row may give.
        for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
            if (it->isValid() && !it->isNull())
                RemoveRow(*it);
        }
        // Comes before the guard ends, so listeners told of the change find the list already read
        // again.
        Refresh();
    }
}

} // namespace vcrm

#include "moc_TfmItemGroups.cpp"

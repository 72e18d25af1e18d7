/*
 * Lists the groups one contact belongs to and takes the contact out of the chosen ones.
 * ShowContact stores the contact and the edit right, then reopens the dataset that the grid
 * displays; a reload and a move of the focused row both decide the Delete button anew.
 * DeleteSelected gathers group ids, asks, lets RemoveContactFromGroups do the removal, and goes
 * back through ShowContact with the stored values before it emits membershipsChanged.
 */
#include "customers/TfmContactGroups.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "customers/ContactRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/groups/SectionConnection.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The privacy test sits in the statement, so another user's private groups reach neither the grid
// nor the ids collected for deletion.
const char kContactGroups[] = "select g.id as ID, g.Name, g.IsPrivate\r\n"
                              "from cm_Group g, cm_ContactInGroup pg\r\n"
                              "where pg.group_id = g.id\r\n"
                              "and pg.Contact_id = :Contact_id\r\n"
                              "and ((g.IsPrivate = 0) or\r\n"
                              "  (g.Owner_id = :User_id))\r\n"
                              "order by g.Name";

} // namespace

TfmContactGroups::TfmContactGroups(QWidget* Owner)
    : QWidget(Owner)
{
    setObjectName(QStringLiteral("fmContactGroups"));
    m_qrGroups = new SqlQuery(this);
    m_qrGroups->setConnection(&GroupsConnection());
    m_qrGroups->setSql(QString::fromLatin1(kContactGroups));
    m_cdGroups = new ClientDataSet(this);
    m_cdGroups->setProvider(m_qrGroups);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdGroupMember"));
    m_grid->setKeyField(QStringLiteral("ID"));
    m_grid->setMultiSelect(true);
    GridColumn isPrivate;
    isPrivate.fieldName = QStringLiteral("IsPrivate");
    isPrivate.caption = QStringLiteral(" ");
    isPrivate.width = 20;
    isPrivate.fixedWidth = true;
    isPrivate.kind = ColumnKind::Check;
    // Hidden, but it carries the grid's key field: the selected key values are therefore group
    // ids, which DeleteSelected passes on.
    GridColumn id;
    id.fieldName = QStringLiteral("ID");
    id.visible = false;
    GridColumn name;
    name.fieldName = QStringLiteral("Name");
    name.caption = TranslateText(QStringLiteral("Group"));
    name.width = 260;
    m_grid->setColumns({isPrivate, id, name});
    m_grid->setDataSet(m_cdGroups);
    // Private groups are drawn bold. A negative sourceRow has no record behind it, so the index is
    // tested before the value is read.
    m_grid->setCellStyleHook([this](GridCellStyle& style) {
        if (style.sourceRow >= 0 && m_grid->valueAt(style.sourceRow, QStringLiteral("IsPrivate")).toInt() == 1)
            style.font.setBold(true);
    });

    m_btnDelete = new TWebStyleButton(this);
    m_btnDelete->setObjectName(QStringLiteral("btnDeleteGroupMember"));
    m_btnDelete->setCaption(TranslateText(QStringLiteral("Delete...")));
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { runCommand(this, [this] { DeleteSelected(); }); });
    // UpdateButtons reads IsPrivate from the current row, so its answer can change with each move
    // of the focus.
    connect(m_grid, &CustomGrid::focusedRowChanged, this, [this] { UpdateButtons(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnDelete);
    buttons->addStretch();
    layout->addLayout(buttons);
    UpdateButtons();
}

TfmContactGroups::~TfmContactGroups()
{
    // Both objects are children that the base class deletes after this body, and the dataset was
    // created before the grid. Detaching here keeps the grid from holding a dataset that is
    // already gone.
    m_grid->setDataSet(nullptr);
}

void TfmContactGroups::ShowContact(bool Editable, qint64 ContactId)
{
    m_editable = Editable;
    m_contactId = ContactId;
    // Closed before the id is tested, so the previous contact's rows disappear even when there is
    // no new contact to read. The parameters set below take effect with the next open.
    m_cdGroups->close();
    if (ContactId <= 0) {
        // no contact (an empty or unopened list): no groups to read
        UpdateButtons();
        return;
    }
    m_qrGroups->paramByName(QStringLiteral("Contact_id")).setAsInteger(ContactId);
    m_qrGroups->paramByName(QStringLiteral("User_id")).setAsInteger(CurrentUserID);
    m_cdGroups->open();
    UpdateButtons();
}

void TfmContactGroups::UpdateButtons()
{
    // a private group of the user's own is his to change even when the
    // contact is not
    const bool hasRows = m_cdGroups->isActive() && !m_cdGroups->isEmpty();
    // hasRows comes first so that no field is read from a closed or empty list. Without the edit
    // right, a focused row with IsPrivate 1 enables Delete and one with IsPrivate 0 leaves it
    // disabled.
    const bool ownPrivate = hasRows && m_cdGroups->fieldByName(QStringLiteral("IsPrivate")).asInteger() == 1;
    m_btnDelete->setEnabled(hasRows && (m_editable || ownPrivate));
}

void TfmContactGroups::DeleteSelected()
{
    // This method is public, so the button's state is tested again for calls that do not come from
    // a click. An enabled button also means that the list has a current row, which the fallback
    // below relies on.
    if (!m_btnDelete->isEnabled())
        return;
    QList<qint64> groups;
    for (const QVariant& id : m_grid->selectedKeyValues())
        groups << id.toLongLong();
    // With nothing selected, the current row stands in: no selection and focus on group 7 gives
    // the list {7}.
    if (groups.isEmpty())
        groups << m_cdGroups->fieldByName(QStringLiteral("ID")).asInteger();
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgDoYouWantToDelContactFromGroup")), mtConfirmation,
                       MsgButtons::YesNo, 0)
        != ModalResult::mrYes)
        return;
    // the rule is checked on every chosen group where the rows are written
    if (!RemoveContactFromGroups(m_contactId, groups)) {
        // After a refusal the selection and the rows stay as they were, and membershipsChanged is
        // not emitted.
        ShowMessageDlg(TranslateText(QStringLiteral("msgOnlyAdminCanRemoveWorkersFromSharedGroups")), mtWarning,
                       MsgButtons::OK, 0);
        return;
    }
    // The selected keys name groups the contact has just left, so they are dropped before the
    // reload. The signal comes last, when this list is already up to date for whoever handles it.
    m_grid->clearSelection();
    ShowContact(m_editable, m_contactId);
    Q_EMIT membershipsChanged();
}

} // namespace vcrm

#include "moc_TfmContactGroups.cpp"

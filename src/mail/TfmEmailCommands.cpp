// The commands of the E-mail section: groups, messages, marks, drops and the
// section's routines for scripts.
#include "mail/TfmEmail.h"

#include "controls/ControlTypes.h"
#include "core/FunctionUnavailable.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/registry/NewRecordRegistry.h"
#include "forms/EditFormRoutines.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "mail/MailRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/TfmEmailContent.h"
#include "mail/TfrmMailGroupEdit.h"
#include "platform/data/AutoEdit.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <QScopeGuard>
#include <QStringList>

#include <memory>

namespace vcrm {

namespace {

// Turns the global mail module into a reference its callers can use without a null test. When the
// module is not there the call throws, so a command stops at its first use of the module, before
// it has changed anything through it.
TdmEmail& module()
{
    if (!dmEmail)
        throw Error(TranslateText(QStringLiteral("E-mail is not available")));
    return *dmEmail;
}

// Translates the question itself, so callers pass the raw text or message key and not a translated
// string. Anything but Yes counts as a refusal, closing the dialog included.
bool confirmed(const QString& Question)
{
    return ShowMessageDlg(TranslateText(Question), mtConfirmation, MsgButtons::YesNo, 0) == ModalResult::mrYes;
}

} // namespace

// --- keys of the tree

bool TfmEmail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tlGroup && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt adds the keypad modifier to keys of the numeric block. Without masking it off, Alt
        // with the keypad's Enter would not equal Qt::AltModifier and Insert from the keypad would
        // not equal Qt::NoModifier.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        QAction* action = nullptr;
        if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier)
            action = Action(QStringLiteral("miAddGroup"));
        else if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier)
            action = Action(QStringLiteral("miDeleteGroup"));
        else if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::AltModifier)
            action = Action(QStringLiteral("miEditGroup"));
        if (action) {
            // QAction::trigger does nothing on a disabled action, so the enabled states are
            // brought up to date before it is used. The key is consumed either way and does not
            // reach the tree.
            UpdateButtons();
            action->trigger();
            return true;
        }
    }
    return TfmInnerTemplate::eventFilter(watched, event);
}

// --- groups

void TfmEmail::AddGroup()
{
    TdmEmail& dm = module();
    if (!dm.cdMailGroup.isActive())
        return;
    // A negative group id, meaning no group, becomes 0 and is then stored as a null parent, which
    // puts the new group at the top: -1 gives null, 7 gives 7.
    const qint64 parent = qMax<qint64>(GetGroupId(), 0);
    // The edit frame is built before the insert, so a failure to build it leaves no half-made
    // record in the data set. The unique_ptr deletes the frame again on every way out.
    const auto edit = std::make_unique<TfrmMailGroupEdit>(this);
    dm.cdMailGroup.insert();
    dm.cdMailGroup.fieldByName(QStringLiteral("Parent_id")).setValue(parent > 0 ? QVariant(parent) : QVariant());
    dm.cdMailGroup.fieldByName(QStringLiteral("Name")).setValue(TranslateText(QStringLiteral("New group")));
    dm.cdMailGroup.fieldByName(QStringLiteral("SysCode")).setValue(MailGroupUser);
    dm.cdMailGroup.fieldByName(QStringLiteral("UnRead")).setValue(0);
    // the new group is written on OK only: a cancel leaves nothing behind
    const bool posted = EditWithEditForm(edit.get(), TranslateText(QStringLiteral("Add group")), m_tlGroup,
                                         [this] { UpdateButtons(); }, false);
    // Relies on the posted record still being the current one, so the id has to be taken before
    // ReloadGroups reads the folders again. After a cancel the former parent is remembered in its
    // place.
    const qint64 added = posted ? GetGroupId() : -1;
    m_dragStartGroup = posted ? added : parent;
    ReloadGroups();
}

void TfmEmail::EditGroup()
{
    TdmEmail& dm = module();
    // System folders are refused here as well as wherever the menu is enabled, because the tree's
    // key handler and direct calls also lead to this method.
    if (!dm.cdMailGroup.isActive() || dm.cdMailGroup.isEmpty() || IsSystemMailGroup(GetGroupSysCode()))
        return;
    const auto edit = std::make_unique<TfrmMailGroupEdit>(this);
    EditWithEditForm(edit.get(), TranslateText(QStringLiteral("Edit group")), m_tlGroup, [this] { UpdateButtons(); },
                     false);
    ReloadGroups();
    // a dynamic group's filter may have been renamed with it
    ++m_groupChanging;
    {
        // The guard lowers the counter even when LoadGroupFilter throws. Left raised, it would
        // keep telling later code that a group change is still under way.
        const auto done = qScopeGuard([this] { --m_groupChanging; });
        m_filter->LoadGroupFilter();
    }
    RefreshMessageList();
}

void TfmEmail::DeleteGroup()
{
    TdmEmail& dm = module();
    ClientDataSet& groups = dm.cdMailGroup;
    // A negative id means there is no Deleted folder for this user. Nothing is removed then, since
    // there would be nowhere to move the group to.
    const qint64 deleted = dm.GetSystemFolderId(MailGroupDeleted);
    if (!groups.isActive() || groups.isEmpty() || deleted < 0 || IsSystemMailGroup(GetGroupSysCode()))
        return;
    if (!confirmed(QStringLiteral("msgDelGroup")))
        return;
    // Deleting has two stages, decided by the direct parent alone. With Deleted as 5, a group
    // whose Parent_id is 5 is removed from the store, while one whose Parent_id is 2 gets
    // Parent_id 5. A group nested deeper inside Deleted is therefore first lifted to stand
    // directly under it.
    const QVariant parent = GetGroupFieldValue(QStringLiteral("Parent_id"));
    if (parent.isValid() && parent.toLongLong() == deleted) {
        // in Deleted already: gone for good (the store refuses another's group)
        groups.deleteRecord();
    } else {
        AutoEdit change(groups);
        groups.fieldByName(QStringLiteral("Parent_id")).setValue(deleted);
        change.post();
    }
    // Uses the parent read before the change; after the post the field would already hold the id
    // of Deleted. A top-level group has no usable parent in the invalid case and leaves -1.
    m_dragStartGroup = parent.isValid() ? parent.toLongLong() : -1;
    ReloadGroups();
}

void TfmEmail::DeleteGroupMessages()
{
    TdmEmail& dm = module();
    const qint64 deleted = dm.GetSystemFolderId(MailGroupDeleted);
    if (!HasRows() || deleted < 0)
        return;
    if (GetGroupId() == deleted) {
        // DeleteGridRecords is given the grid and no ids, so the rows are selected beforehand.
        // When it returns false the method leaves at once and neither the tree nor the list is
        // read again.
        grdData()->selectAll();
        if (!DeleteGridRecords(grdData(), TranslateText(QStringLiteral(
                                              "Are you sure you want to permanently delete contents of the 'Deleted' group?"))))
            return;
    } else {
        if (!confirmed(QStringLiteral("Are you sure you want to move all group messages to 'Deleted' group?")))
            return;
        // The ids are gathered from the rows the list holds before the statement runs, and go to
        // MoveMessages in one piece, so a single update moves them together.
        QList<qint64> ids;
        ClientDataSet& list = dm.cdMailList;
        for (int row = 0; row < list.recordCount(); ++row)
            ids << grdData()->keyValueAt(row).toLongLong();
        MoveMessages(ids, deleted);
    }
    // Zero tells afterMove that there is no message to return to, as the rows that were listed
    // have just gone.
    afterMove(0);
}

// --- messages

void TfmEmail::AddRecord()
{
    if (!HasAccounts())
        return;
    // The signature ends as 0, meaning none, in three cases: no default account, an account
    // without a signature, or a signature template that CanUseTemplate refuses to this user.
    const std::optional<TDefaultAccount> account = module().GetDefaultAccount();
    const qint64 signature = account ? account->SignatureId : 0;
    ShowMessageEditor(0, signature > 0 && CanUseTemplate(signature) ? signature : 0, false, false, 0);
}

// Reads the template's row at each call, so a change made elsewhere counts at once. A missing row
// means no. A null or 0 IsPrivate opens it to everyone; otherwise the owner alone may use it: with
// IsPrivate 1 and Owner_id 7, user 7 gets true and user 8 false.
bool TfmEmail::CanUseTemplate(qint64 TemplateId) const
{
    SqlQuery query(&module().connection());
    query.setSql(QStringLiteral("select IsPrivate, Owner_id from cm_MailMessageTemplate where id = :id"));
    query.paramByName(QStringLiteral("id")).setAsInteger(TemplateId);
    query.open();
    if (query.isEmpty())
        return false;
    const QVariant isPrivate = query.fieldByName(QStringLiteral("IsPrivate")).value();
    return isPrivate.isNull() || isPrivate.toInt() == 0
           || query.fieldByName(QStringLiteral("Owner_id")).value().toLongLong() == GetCurrentUserID();
}

void TfmEmail::EditRecord()
{
    if (!HasRows() || !CurrentRecordStillStored())
        return;
    const bool composed = GetFieldValue(QStringLiteral("messagetype")).toInt() == MessageComposed;
    ShowMessageEditor(GetCurrentId(), 0, !composed, false, 0);
}

// Ends each address with a semicolon, so two rows give "A;B;" and no rows give an empty string.
// Reply tests the result for blankness to learn whether there is anyone besides the sender to ask
// about.
QString TfmEmail::copyRecipients(qint64 MessageId) const
{
    SqlQuery query(&module().connection());
    query.setSql(QStringLiteral("select emailaddress from cm_MailMessageRecipient "
                                "where mailmessage_id = :id and recipttype = 2 order by id"));
    query.paramByName(QStringLiteral("id")).setAsInteger(MessageId);
    query.open();
    QString copies;
    for (query.first(); !query.eof(); query.next())
        copies += query.fieldByName(QStringLiteral("emailaddress")).asString() + u';';
    return copies;
}

void TfmEmail::Reply()
{
    if (!HasRows() || !CurrentRecordStillStored())
        return;
    const qint64 id = GetCurrentId();
    // The mode passed to the editor is 1 for the sender alone, 2 for everyone and 3 for a forward,
    // as the three commands here show. Answering No to the question still opens a reply, with mode
    // 1.
    int mode = 1;
    if (IsNotBlank(copyRecipients(id)))
        mode = confirmed(QStringLiteral("msgReplyOrReplyToAll")) ? 2 : 1;
    ShowMessageEditor(id, 0, false, false, mode);
}

void TfmEmail::ReplyToAll()
{
    if (HasRows() && CurrentRecordStillStored())
        ShowMessageEditor(GetCurrentId(), 0, false, false, 2);
}

void TfmEmail::Forward()
{
    if (HasRows() && CurrentRecordStillStored())
        ShowMessageEditor(GetCurrentId(), 0, false, false, 3);
}

void TfmEmail::DeleteRecord()
{
    DeleteSelectedMessages();
}

// Picks the message to stand on once the selected ones have left the list, so it has to run before
// they go. Take five rows, 0 to 4, with 1 and 3 selected and row 1 current. Without
// AfterLastSelected the search starts at 1 and gives row 2; with it the search starts at 3 and
// gives row 4.
qint64 TfmEmail::neighbourMessage(bool AfterLastSelected) const
{
    const ClientDataSet& list = module().cdMailList;
    if (!list.isActive() || list.isEmpty())
        return 0;
    const QVariantList selected = grdData()->selectedKeyValues();
    // recNo counts from 1 and grid rows from 0, hence the subtraction.
    int from = list.recNo() - 1;
    if (AfterLastSelected) {
        for (int row = 0; row < list.recordCount(); ++row)
            if (selected.contains(grdData()->keyValueAt(row)))
                from = row;
    }
    // The row below is preferred to the row above, and no others are tried. With rows 3 and 4 of
    // five selected and the start at 4, row 5 does not exist and row 3 is leaving too, so the
    // result is 0.
    for (const int row : {from + 1, from - 1}) {
        if (row < 0 || row >= list.recordCount())
            continue;
        const QVariant key = grdData()->keyValueAt(row);
        if (!selected.contains(key))
            return key.toLongLong();
    }
    return 0;
}

void TfmEmail::DeleteSelectedMessages()
{
    TdmEmail& dm = module();
    const qint64 deleted = dm.GetSystemFolderId(MailGroupDeleted);
    if (!HasRows() || GetGroupId() <= 0 || deleted < 0)
        return;
    // Has to be worked out while the rows are still in the list and still selected.
    const qint64 goTo = neighbourMessage(false);
    if (GetGroupId() == deleted) {
        if (!DeleteGridRecords(grdData(), TranslateText(QStringLiteral("Delete selected messages?"))))
            return;
    } else {
        MoveMessages(GetSelectedValues(), deleted);
    }
    afterMove(goTo);
}

// Common end of the moves and deletes. The counts in the tree come first, then the list, because a
// message can be located only in the list as newly read. The details are refreshed last, so that
// they belong to the row finally current.
void TfmEmail::afterMove(qint64 GoTo)
{
    RefreshGroupTree();
    RefreshMessageList();
    if (GoTo > 0)
        grdData()->locateKey(GoTo);
    // With no row selected, GetSelectedValues falls back to the focused row, so the next command
    // works on the message just located and not on a selection left from before.
    grdData()->clearSelection();
    RefreshDetails();
}

QList<qint64> TfmEmail::GetSelectedValues()
{
    if (!HasRows())
        return {};
    QVariantList keys = grdData()->selectedKeyValues();
    // The focused row stands in for an empty selection. Null and non-positive keys are dropped
    // below, so the result can be empty even though the list has rows; callers have to allow for
    // that.
    if (keys.isEmpty())
        keys << grdData()->focusedKeyValue();
    QList<qint64> ids;
    for (const QVariant& key : keys)
        if (key.isValid() && !key.isNull() && key.toLongLong() > 0)
            ids << key.toLongLong();
    return ids;
}

void TfmEmail::MoveMessages(const QList<qint64>& Ids, qint64 GroupId)
{
    // An empty list would produce "id in ()", which is not valid SQL. Ids 4 and 9 produce "id in
    // (4,9)".
    if (Ids.isEmpty() || GroupId <= 0)
        return;
    QStringList numbers;
    for (const qint64 id : Ids)
        numbers << QString::number(id); // integers only: nothing the user typed reaches the text
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Gives the cursor back when execSql throws as well; the override cursors form a stack, and
    // one left on it would keep the wait cursor up.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    SqlQuery& move = module().DragAndDrop;
    // the user's own messages only, whatever ids come in
    move.setSql(QStringLiteral("update cm_MailMessage set group_id = :group where owner_id = :user and id in (")
                + numbers.join(u',') + u')');
    move.paramByName(QStringLiteral("group")).setAsInteger(GroupId);
    move.paramByName(QStringLiteral("user")).setAsInteger(GetCurrentUserID());
    move.execSql();
}

void TfmEmail::MarkSelected(bool Read)
{
    const QList<qint64> ids = GetSelectedValues();
    if (ids.isEmpty())
        return;
    if (Read)
        module().MarkMessagesRead(ids);
    else
        module().MarkMessagesUnread(ids);
    RefreshGroupTree();
}

void TfmEmail::MarkGroup(bool Read)
{
    const qint64 group = GetGroupId();
    if (group <= 0 || !confirmed(Read ? QStringLiteral("msgMarkReadAll") : QStringLiteral("msgMarkUnreadAll")))
        return;
    if (Read)
        module().MarkGroupRead(group);
    else
        module().MarkGroupUnread(group);
    RefreshGroupTree();
    RefreshMessageList();
}

// --- dropping onto the tree

bool TfmEmail::tlGroupDragOver(const TreeDropInfo& Info)
{
    if (Info.source == grdData())
        return CanDropMessages(Info.targetRow);
    if (Info.fromSelf)
        return CanDropGroup(Info.draggedRow, Info.targetRow);
    return false;
}

bool TfmEmail::CanDropMessages(int TargetRow) const
{
    if (!HasRows() || TargetRow < 0)
        return false;
    // The group of the current message stands for the whole drag; the selected rows are not
    // compared one by one.
    const qint64 messageGroup = GetFieldValue(QStringLiteral("group_id")).toLongLong();
    if (messageGroup <= 0)
        return false;
    // not onto the group the messages are in, nor onto the top of the tree
    return groupValueAt(TargetRow, "id").toLongLong() != messageGroup && !groupValueAt(TargetRow, "Parent_id").isNull();
}

// A folder may not be dropped on itself, on the parent it already has, or on Sent, and a system
// folder may not be moved at all. Other system folders are allowed as targets, so a user's folder
// can go under them.
bool TfmEmail::CanDropGroup(int DraggedRow, int TargetRow) const
{
    if (DraggedRow < 0 || TargetRow < 0 || DraggedRow == TargetRow)
        return false;
    const QVariant target = groupValueAt(TargetRow, "id");
    const QVariant parent = groupValueAt(DraggedRow, "Parent_id");
    if (!parent.isNull() && parent.toLongLong() == target.toLongLong())
        return false;
    if (IsSystemMailGroup(groupValueAt(DraggedRow, "SysCode").toInt()))
        return false;
    return groupValueAt(TargetRow, "SysCode").toInt() != MailGroupSent;
}

bool TfmEmail::FolderStillStored(qint64 Id)
{
    return RowsStillStored(module().connection(), QStringLiteral("cm_MailGroup"), {Id},
                           TranslateText(QStringLiteral("msgGroupDeletedMeanwhile")), [this] {
                               ReloadGroups();
                               RefreshMessageList();
                           });
}

void TfmEmail::DropGroup(int DraggedRow, int TargetRow)
{
    // the tree shows the folders as read: one another program deleted since
    // takes no folder under it
    if (!CanDropGroup(DraggedRow, TargetRow) || !FolderStillStored(groupValueAt(TargetRow, "id").toLongLong()))
        return;
    // the moved folder's new place, the tree back on its folder; a refused
    // move shows the folders as stored
    try {
        m_tlGroup->moveNode(DraggedRow, TargetRow);
    } catch (...) {
        ReloadGroups();
        throw;
    }
    ReloadGroups();
}

void TfmEmail::DropMessages(int TargetRow)
{
    if (!CanDropMessages(TargetRow))
        return;
    const qint64 target = groupValueAt(TargetRow, "id").toLongLong();
    // the folder and the messages as read: those another program deleted
    // since take nothing, and no message goes
    const QList<qint64> messages = GetSelectedValues();
    if (!FolderStillStored(target)
        || !RowsStillStored(module().connection(), QStringLiteral("cm_MailMessage"), messages,
                            TranslateText(QStringLiteral("msgDroppedRecordsDeletedMeanwhile")), [this] {
                                RefreshGroupTree();
                                RefreshMessageList();
                            }))
        return;
    grdData()->setEnabled(false);
    const auto enable = qScopeGuard([this] { grdData()->setEnabled(true); });
    // Raised while afterMove reads the tree again, so a change of the current node during that
    // reading is not handled as the user choosing another group. The guards run in reverse order:
    // this flag is lowered before the grid is enabled.
    m_skipGroupChange = true;
    const auto unskip = qScopeGuard([this] { m_skipGroupChange = false; });
    try {
        // Starts from the last selected row, not the current one as in DeleteSelectedMessages, so
        // the cursor lands just below the dragged block wherever in it the drag began.
        const qint64 goTo = neighbourMessage(true);
        MoveMessages(messages, target);
        afterMove(goTo);
    } catch (const Error&) {
        // a drop that fails leaves the messages where they were
    }
}

// --- routines for scripts

void TfmEmail::SendReceiveMail()
{
    // The second argument asks for receiving and the third for sending, as the two methods below
    // show by setting one of them each.
    if (HasAccounts())
        StartSendReceive(false, true, true);
}

void TfmEmail::SendMail()
{
    if (HasAccounts())
        StartSendReceive(false, false, true);
}

void TfmEmail::ReceiveMail()
{
    if (HasAccounts())
        StartSendReceive(false, true, false);
}

void TfmEmail::CreateMessageFromTemplate()
{
    if (!HasAccounts())
        return;
    const int chosen = ShowDictionary(54, nullptr, QString(), QString(), true, false, false, 0);
    if (chosen > 0)
        ShowMessageEditor(0, chosen, false, false, 0);
}

void TfmEmail::PrintMessage()
{
    if (!HasRows())
        return;
    // The detail page is looked up among the child widgets at the time of the call; when there is
    // none, nothing is printed.
    if (auto* view = findChild<TfmEmailContent*>())
        view->PrintContent();
}

void TfmEmail::AddSenderToContacts()
{
    if (!HasRows() || !confirmed(QStringLiteral("msgDoYouWishToAddSenderToContacts")))
        return;
    // The handler is found by name at run time, so this section needs no direct knowledge of the
    // contacts section. When none is registered the user is told that the function is unavailable.
    const TNewRecordHandler add = FindNewRecordHandler(QStringLiteral("Contact"));
    if (!add) {
        ShowFunctionUnavailable(TranslateText(QStringLiteral("Contacts")));
        return;
    }
    add({{QStringLiteral("Name"), GetFieldValue(QStringLiteral("sendername"))},
         {QStringLiteral("EMailAddress1"), GetFieldValue(QStringLiteral("senderaddress"))}});
}

void TfmEmail::CustomizeMailAccounts()
{
    // There is no HasAccounts test here, unlike the commands below, because this is where a first
    // account can be made. The guard refreshes the buttons after the dictionary closes, even if it
    // throws, since the accounts may have changed.
    const auto buttons = qScopeGuard([this] { UpdateButtons(); });
    ShowDictionary(28, nullptr, QString(), QString(), false, true, true, 0);
}

void TfmEmail::CustomizeMailRules()
{
    if (HasAccounts())
        ShowDictionary(56, nullptr, QString(), QString(), false, false, true, 0);
}

void TfmEmail::CustomizeMailTemplates()
{
    if (HasAccounts())
        ShowDictionary(54, nullptr, QString(), QString(), false, true, false, 0);
}

} // namespace vcrm

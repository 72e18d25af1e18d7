// The section list's record commands: add, copy, edit and delete through the
// section's edit dialog and the record writer, group membership, the go-to
// menu.
#include "framework/TfmSectionData.h"

#include "core/CommandGuard.h"
#include "core/DataHelpers.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/SectionOpeners.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "forms/EditFormRoutines.h"
#include "framework/FormatText.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "controls/ControlTypes.h"
#include "framework/ISectionParts.h"
#include "core/sql/TSQLEngine.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

namespace vcrm {

namespace {

// The mode goes from AddRecord or EditRecord through ShowEditForm to PrepareEditForm and on to the
// form's Open. Of the three, only copy changes the preparation: it fills in the loaded values
// first.
constexpr int kModeInsert = 0;
constexpr int kModeEdit = 1;
constexpr int kModeCopy = 2;

// Throws instead of handing out a reference through a null dmConnection, so callers can build
// queries and transactions on the result without a check of their own.
Connection& sharedConnection()
{
    if (!dmConnection)
        throw Error(QStringLiteral("The section list has no database connection"));
    return dmConnection->ADOConnection();
}

// Called once a write has succeeded; adding and editing do so before the row is read again, so the
// change counts even when that reading throws. Without a DatasetsChangeTimes object it does
// nothing.
void markChanged(const DataSet& data)
{
    if (DatasetsChangeTimes)
        DatasetsChangeTimes->DatasetChanged(&data);
}

} // namespace

// --- the edit dialog ----------------------------------------------------------

std::unique_ptr<TfrmSectionEditItemTemplate> TfmSectionData::CreateEditForm()
{
    // ShowEditForm dereferences the result at once, so a section that set no EditFormClass ends
    // here with a readable error.
    if (!EditFormClass)
        throw Error(QStringLiteral("The section has no edit dialog"));
    return EditFormClass(this);
}

// Runs as the callback ShowEditForm hands to ShowEditItemForm. The order matters: the section and
// the OnPrepareEditForm hook come first, then the copied defaults, the statement, its parameters
// and the record id, all before Open uses them; read-only is applied to the opened form.
void TfmSectionData::PrepareEditForm(TfrmSectionEditItemTemplate& Form, int Mode, qint64 Id, bool ReadOnly)
{
    Form.SetSection(m_sectionId, m_engine.get());
    EditFormPrepared(Form);
    if (Mode == kModeCopy)
        ApplyCopyValues(Form);
    Form.SetSQL(BuildSQL(skEditRecord));
    // Must directly follow BuildSQL: the filter values bound here belong to the statement BuildSQL
    // wrote last, so another BuildSQL call in between would pair this text with other parameters.
    BindStatementParameters(Form.GetQuery());
    Form.SetRecordId(Id);
    Form.Open(Mode);
    Form.SetReadOnly(ReadOnly);
}

void TfmSectionData::EditFormPrepared(TfrmSectionEditItemTemplate& Form)
{
    DoPrepareEditForm(Form);
}

void TfmSectionData::DoPrepareEditForm(TfrmSectionEditItemTemplate& Form)
{
    if (OnPrepareEditForm)
        OnPrepareEditForm(Form);
}

// Id works both ways: it names the record to open and, only when the result is true, receives the
// form's record id. An insert enters with -1 and leaves with the new id; after false the caller's
// value is unchanged.
bool TfmSectionData::ShowEditForm(int Mode, bool ReadOnly, qint64& Id)
{
    const std::unique_ptr<TfrmSectionEditItemTemplate> form = CreateEditForm();
    // a record another user deleted: the list and its groups' counts follow
    if (!ShowEditItemForm(*form, [&] { PrepareEditForm(*form, Mode, Id, ReadOnly); }, [this] { RefreshData(); }))
        return false;
    Id = form->RecordId();
    return true;
}

// Reads the current row through the edit dialog's own statement, so the copy covers the fields the
// dialog works with and not just the grid's columns. It has to run while the source row is still
// current.
void TfmSectionData::LoadCopyValues()
{
    m_copyValues.clear();
    SqlQuery query(&sharedConnection());
    query.setSql(BuildSQL(skEditRecord));
    BindStatementParameters(query);
    query.open();
    if (!query.isEmpty()) {
        for (int i = 0; i < query.fieldCount(); ++i) {
            const Field& field = query.field(i);
            // The source's id is left out, otherwise the copy would carry the identity of the
            // record it was made from.
            if (field.fieldName() != QLatin1String("id"))
                m_copyValues.append({field.fieldName(), field.value()});
        }
    }
    LoadAddInfoValues();
}

void TfmSectionData::LoadAddInfoValues()
{
    // Cleared before the table test, so a section without an additional-information table ends
    // with an empty list and not with the values of an earlier copy.
    m_addInfoValues.clear();
    const QString t = GetSectionInfo().AddInfoTable;
    if (t.isEmpty())
        return;
    // the table name comes from the section table; the record is a parameter
    SqlQuery query(&sharedConnection());
    // QString::arg replaces every occurrence of %1, so the single argument fills in the table name
    // throughout the statement. Ordering by id keeps the values in a stable sequence.
    query.setSql(QStringLiteral("select %1.InfoType_id, %1.StringValue, %1.FloatValue, %1.IntValue, %1.DateValue, "
                                "%1.DictValue_id, cm_AddInfoType.FieldDataType from %1 inner join cm_AddInfoType "
                                "on cm_AddInfoType.id = %1.InfoType_id where %1.Subj_id = :Subj_id order by %1.id")
                     .arg(t));
    SetParamValue(query.paramByName(QStringLiteral("Subj_id")), GetCurrentId(), FieldType::Integer);
    query.open();
    for (query.first(); !query.eof(); query.next())
        AddAddInfoValue(query);
}

void TfmSectionData::AddAddInfoValue(const DataSet& Values)
{
    TAddInfoValue value;
    value.InfoTypeId = Values.fieldByName(QStringLiteral("InfoType_id")).value().toInt();
    const char* column = nullptr;
    // The type number chooses the column that holds the value: 4 reads DateValue, while 2 and 6
    // both read IntValue. An unlisted number leaves column null, and the entry is still appended
    // with its InfoTypeId and a default Value.
    switch (Values.fieldByName(QStringLiteral("FieldDataType")).value().toInt()) {
    case 1: column = "StringValue"; break;
    case 2: column = "IntValue"; break;
    case 3: column = "FloatValue"; break;
    case 4: column = "DateValue"; break;
    case 5: column = "DictValue_id"; break;
    case 6: column = "IntValue"; break;
    default: break;
    }
    if (column)
        value.Value = Values.fieldByName(QString::fromLatin1(column)).value();
    m_addInfoValues.append(value);
}

void TfmSectionData::ApplyCopyValues(TfrmSectionEditItemTemplate& Form)
{
    // Splits the pairs into two parallel lists in which position i of names belongs to position i
    // of values, so both must be appended to together.
    QStringList names;
    QVariantList values;
    for (const auto& [name, value] : m_copyValues) {
        names.append(name);
        values.append(value);
    }
    Form.SetDefaultValues(names, values);
    ApplyAddInfoValues(Form);
}

void TfmSectionData::ApplyAddInfoValues(TfrmSectionEditItemTemplate& Form)
{
    Form.SetAddInfoValues(m_addInfoValues);
}

// --- commands -------------------------------------------------------------------

void TfmSectionData::AddRecord(bool Copy)
{
    if (!CanAdd() || (Copy && !HasSelection()))
        return;
    // -1 stands for "nothing saved yet"; the test after the dialog relies on it.
    qint64 id = -1;
    // The script runs before the source is read, so LoadCopyValues takes whichever row is current
    // once the script has finished.
    RunScriptMethod(Copy ? QStringLiteral("OnBeforeCopy") : QStringLiteral("OnBeforeInsert"));
    m_copyValues.clear();
    m_addInfoValues.clear();
    const int mode = Copy ? kModeCopy : kModeInsert;
    if (Copy)
        LoadCopyValues(); // from the current row, before the new row hides it
    // From here the dataset holds an unsaved row, and every way out must either complete it or
    // cancel it: a dialog that throws, one that is not accepted, and a refresh that fails each
    // have their own cancel below.
    m_cdData->append();
    bool saved = false;
    try {
        saved = ShowEditForm(mode, false, id) && id != -1;
    } catch (...) {
        m_cdData->cancel();
        throw;
    }
    if (!saved) {
        m_cdData->cancel(); // back on the row the new one hid, which nothing scrolled to
        DataChanged();
        return;
    }
    markChanged(*m_cdData);
    try {
        // The appended row gets the saved id before the refresh, which needs it to tell which
        // record to read.
        m_cdData->fieldByName(QStringLiteral("id")).setValue(id);
        RefreshCurrentRecord();
    } catch (...) {
        // the record is saved; the list shows it after its next refresh
        if (m_cdData->isEditing())
            m_cdData->cancel();
        throw;
    }
    // the new row was posted, not scrolled to: the buttons and the details
    // learn of it here
    DataChanged();
    RunScriptMethod(Copy ? QStringLiteral("OnAfterCopy") : QStringLiteral("OnAfterInsert"));
    askToPutInGroup(id);
}

// Asks only when the tree shows one particular group: with no tree, at the root, under a filter or
// when the record is already a member, it returns without a question or a tree refresh.
void TfmSectionData::askToPutInGroup(qint64 Id)
{
    if (!GroupsFrame || GroupsFrame->GetIsRoot() || GroupsFrame->GetIsFiltered())
        return;
    const qint64 group = GroupsFrame->GetGroupId();
    if (IsInGroup(sharedConnection(), Id, group, m_sectionId))
        return;
    // The two placeholders take the quoted group name and a line break, in that order. For a group
    // named Partners the untranslated text reads "Created item is not in group 'Partners'.", then
    // the question on a new line.
    const QString question = FormatPercentS(
        TranslateText(QStringLiteral("Created item is not in group %s.%sDo you want to set item member of this group?")),
        {u'\'' + GroupsFrame->GetGroupName() + u'\'', QStringLiteral("\r\n")});
    if (ShowMessageDlg(question, mtConfirmation, MsgButtons::YesNo, 0, mbOK) == msgDlgModalResult(mbYes))
        PutInGroup(sharedConnection(), Id, group, m_sectionId);
    // Reached after either answer, so the tree is read again even when the user declines.
    GroupsFrame->Refresh();
}

void TfmSectionData::EditRecord()
{
    if (!CanEdit())
        return;
    // the section's list hears of a record gone and reads itself again; the
    // script runs only for a record still stored
    qint64 id = GetCurrentId();
    if (!ListedRecordStillStored(GetSectionInfo().TableName, id, {}))
        return;
    RunScriptMethod(QStringLiteral("OnBeforeUpdate"));
    // the dialog opens on the record current once the script has run, with
    // that record's rights: one it moved to is asked about in its turn
    if (!CanEdit())
        return;
    // If the script moved the list from record 7 to record 9, id becomes 9 and the stored check is
    // repeated for it; if 7 is still current, it is not asked about twice.
    if (const qint64 current = GetCurrentId(); current != id) {
        id = current;
        if (!ListedRecordStillStored(GetSectionInfo().TableName, id, {}))
            return;
    }
    // The delete right decides whether the dialog can write: a record the user may open but not
    // delete is shown read-only. When the dialog returns false, OnAfterUpdate does not run
    // although OnBeforeUpdate has.
    if (!ShowEditForm(kModeEdit, !CanDelete(), id))
        return;
    markChanged(*m_cdData);
    RefreshCurrentRecord();
    DataChanged();
    RunScriptMethod(QStringLiteral("OnAfterUpdate"));
}

void TfmSectionData::DeleteSelected()
{
    if (!CanDelete())
        return;
    // The ids are copied up front because DeleteRecord moves the current row and removes rows, so
    // the loop must not depend on the live selection.
    const QList<qint64> ids = GetSelectedIds();
    // every selected record, not only the focused one, must be writable
    for (qint64 id : ids) {
        if (!canWriteRecord(id)) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgNoRightsToDeleteSelected")), mtWarning, MsgButtons::OK, 0,
                           mbOK);
            return;
        }
    }
    if (ShowMessageDlg(TranslateText(QStringLiteral("Are you sure you want to delete selected records?")),
                       mtConfirmation, MsgButtons::YesNo, 0, mbOK)
        != msgDlgModalResult(mbYes))
        return;
    m_cdData->disableControls();
    BeginUpdate();
    // Undoes both locks in reverse order on every exit, including an exception from DeleteRecord;
    // otherwise the update lock would stay raised and the controls disabled. The groups are
    // refreshed while the locks are still held.
    const auto done = qScopeGuard([this] {
        EndUpdate();
        m_cdData->enableControls();
    });
    // Works backwards through the selection order: ids selected as 3, 5, 8 are deleted as 8, 5, 3.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it)
        DeleteRecord(*it);
    if (GroupsFrame)
        GroupsFrame->Refresh();
}

void TfmSectionData::DeleteRecord(qint64 Id)
{
    // Checked here as well as in DeleteSelected, since this method is public and can be called for
    // a single id. A refusal stops before OnBeforeDelete runs.
    if (!canWriteRecord(Id)) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNoRightsToDeleteSelected")), mtWarning, MsgButtons::OK, 0,
                       mbOK);
        abortOperation();
    }
    RunScriptMethod(QStringLiteral("OnBeforeDelete"));
    // the writer deletes the list's current row: its change log, the automation
    // event and the rows that belong to the record (links, rights, values) go
    // with it; a refusal has been shown and ends the command with the row kept
    if (!m_cdData->locate(QStringLiteral("id"), Id))
        throw Error(QStringLiteral("Record %1 is not in the list").arg(Id));
    dmModify->DeleteRecord(GetSectionInfo().TableName, *m_cdData,
                           TranslateText(QStringLiteral("msgRecordNotDeleted")));
    m_cdData->deleteRecord(); // no write handler: only the list's row
    markChanged(*m_cdData);
    RunScriptMethod(QStringLiteral("OnAfterDelete"));
}

void TfmSectionData::PutSelectedInGroup(qint64 GroupId)
{
    if (m_readOnly)
        return;
    m_cdData->disableControls();
    BeginUpdate();
    const auto done = qScopeGuard([this] {
        EndUpdate();
        m_cdData->enableControls();
    });
    {
        // the dropped records join the group together, or none of them does
        Connection& connection = sharedConnection();
        // The inner block ends the transaction before the tree is refreshed, so the groups are
        // read after the memberships are committed. An exception in the loop skips the commit.
        Transaction transaction(connection);
        for (qint64 id : GetSelectedIds())
            PutInGroup(connection, id, GroupId, m_sectionId);
        transaction.commit();
    }
    if (GroupsFrame)
        GroupsFrame->Refresh();
}

// Prepares the list to include the record by clearing the filter and choosing its group; selecting
// the row is not done here. Ids of zero or below, such as the -1 of a row without an id, are
// ignored.
void TfmSectionData::GoToRecord(qint64 Id)
{
    if (Id <= 0)
        return;
    BeginUpdate();
    const auto done = qScopeGuard([this] { EndUpdate(); });
    if (FilterFrame)
        FilterFrame->ClearConditions();
    if (GroupsFrame && !GroupsFrame->GetIsRoot()) {
        const qint64 group = GetRecordGroup(sharedConnection(), Id, m_sectionId);
        // Zero counts as a group; only a negative result means the record has none, and then the
        // root is shown. A tree already at the root is left there.
        if (group >= 0)
            GroupsFrame->LocateId(group);
        else
            GroupsFrame->LocateRoot();
    }
}

// --- go-to menu -------------------------------------------------------------------

void TfmSectionData::ClearGoToMenu()
{
    // Deleting a QAction also removes it from the menu. The list must be cleared with it, as
    // qDeleteAll leaves the dangling pointers in place.
    qDeleteAll(m_goToItems);
    m_goToItems.clear();
}

void TfmSectionData::BuildGoToMenu()
{
    ClearGoToMenu();
    if (!m_engine)
        return;
    const QList<QAction*> actions = m_pmnuData->actions();
    const int separator = int(actions.indexOf(m_pmiReferenceSeparator));
    // With the separator at index 5 of 9 actions, items go in before action 6. If the separator is
    // last, before is null and insertAction appends. Inserting each item before the same action
    // keeps them in field order.
    QAction* before = separator + 1 < actions.size() ? actions.at(separator + 1) : nullptr;
    const auto addItems = [&](const TSQLFields& fields) {
        for (const auto& field : fields) {
            if (field->RefSection == -1 || !(field->Flags & ffAlwaysSelected))
                continue;
            auto* item = new QAction(
                FormatPercentS(TranslateText(QStringLiteral("Go to %s")), {u'\'' + field->Caption + u'\''}), m_pmnuData);
            // The item keeps a bare pointer to a field the engine owns, so the menu has to be
            // cleared or rebuilt before the engine's fields are freed.
            item->setData(QVariant::fromValue(static_cast<void*>(field.get())));
            m_pmnuData->insertAction(before, item);
            connect(item, &QAction::triggered, this,
                    [this, item] { runCommand(this, [this, item] { GoToMenuItemClick(item); }); });
            m_goToItems.append(item);
        }
    };
    for (const auto& from : m_engine->From())
        addItems(from->Fields);
    for (const auto& join : m_engine->Joins())
        addItems(join->Fields);
}

void TfmSectionData::UpdateGoToMenu()
{
    for (QAction* item : m_goToItems)
        UpdateGoToMenuItem(item);
}

void TfmSectionData::UpdateGoToMenuItem(QAction* Item)
{
    const auto* field = static_cast<const TSQLFieldItem*>(Item->data().value<void*>());
    // The field lookup comes before the value is read, so an alias absent from the dataset simply
    // disables the item.
    Item->setEnabled(CanEdit() && field && m_cdData->findField(field->Alias)
                     && HasValue(GetFieldValue(field->Alias)));
}

void TfmSectionData::GoToMenuItemClick(QAction* Item)
{
    // The conditions of UpdateGoToMenuItem are tested again, because the current row or the rights
    // may have changed since the item was last enabled.
    if (!CanEdit() || !Item)
        return;
    const auto* field = static_cast<const TSQLFieldItem*>(Item->data().value<void*>());
    if (!field || !m_cdData->findField(field->Alias))
        return;
    const QVariant value = GetFieldValue(field->Alias);
    if (!HasValue(value))
        return;
    // A handler set by the main window takes precedence; GoToSection is the fallback when none is
    // set.
    if (OnGoToSection)
        OnGoToSection(field->RefSection, value);
    else
        GoToSection(field->RefSection, value);
}

} // namespace vcrm

/*
 * Takes a record from its section's statement into a local, editable copy and writes that copy
 * back into the section's main table. Open runs the statement and copies its rows while m_loading
 * is set; once it is cleared, a post of the copy goes through cdMainEditBeforePost to the record
 * writer. ShowModal readies the editors, and OK leads through FormCloseQuery to SaveRecord, whose
 * false result keeps the dialog open. m_mode separates a new row from a change of a stored one.
 * ShowEditItemForm wraps such a run and has the caller's list read again when the record turned
 * out to be deleted.
 */
#include "framework/TfrmSectionEditItemTemplate.h"

#include "controls/TWebStyleButton.h"
#include "core/DataHelpers.h"
#include "forms/EditFormRoutines.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

namespace vcrm {

namespace {

// Sets Loading for the time of a local change and clears it again, also when
// the change fails.
struct LoadingScope
{
    // A reference to the caller's flag, which has to outlive the scope.
    bool& loading;
    explicit LoadingScope(bool& flag)
        : loading(flag)
    {
        loading = true;
    }
    // Leaves the flag false, not at its former value. m_loading starts as true, so the first
    // CreateFields also ends that initial state. Two scopes on one flag do not nest: the inner one
    // would clear it for the rest of the outer.
    ~LoadingScope() { loading = false; }
};

} // namespace

TfrmSectionEditItemTemplate::TfrmSectionEditItemTemplate(QWidget* parent)
    : TfrmEditTemplate(parent)
    , m_qrMainEdit(new SqlQuery(this))
    , m_cdMainEdit(new ClientDataSet(this))
{
    setObjectName(QStringLiteral("frmSectionEditItemTemplate"));
    m_qrMainEdit->setObjectName(QStringLiteral("qrMainEdit"));
    m_cdMainEdit->setObjectName(QStringLiteral("cdMainEdit"));
    // The posts made by CopyRow pass through this handler as well as the save; m_loading tells
    // them apart.
    m_cdMainEdit->setBeforePost([this](DataSet&) { cdMainEditBeforePost(); });
    dsMainEdit()->setDataSet(m_cdMainEdit);
    resize(692, height());
}

TfrmSectionEditItemTemplate::~TfrmSectionEditItemTemplate() = default;

TSectionInfo TfrmSectionEditItemTemplate::GetSectionInfo() const
{
    // Looked up at each call and not kept. The save and the rights both take their table names
    // from here, so an override redirects them together.
    return FindSection(m_sectionId);
}

QString TfrmSectionEditItemTemplate::GetSQL() const
{
    return m_qrMainEdit->sql();
}

void TfrmSectionEditItemTemplate::SetSQL(const QString& Text)
{
    // The new statement is not run here: Open gives the query its connection and opens it.
    m_qrMainEdit->close();
    m_qrMainEdit->setSql(Text);
}

void TfrmSectionEditItemTemplate::SetSection(int SectionId, TSQLEngine* Engine)
{
    m_sectionId = SectionId;
    // Set before SectionChanged, so that an override finds both the id and the engine in place.
    // The engine may be null; PrepareFields and GetControlCaption test for it.
    m_engine = Engine;
    SectionChanged();
}

void TfrmSectionEditItemTemplate::SetRecordId(qint64 Id)
{
    // Keeps the dialog and the additional-information frame on the same id. A frame that does not
    // exist yet is not told, which is why SaveRecord hands the id over again before it saves the
    // frame alone.
    m_recordId = Id;
    if (IAddInfoFrame* frame = TypeFrame())
        frame->SetRecordId(Id);
}

void TfrmSectionEditItemTemplate::SetDefaultValues(const QStringList& Names, const QVariantList& Values)
{
    // Checked before the loop, so a call with unequal lists changes nothing.
    if (Names.size() != Values.size())
        throw Error(TranslateText(QStringLiteral("Illegal number of values")));
    for (int i = 0; i < Names.size(); ++i) {
        // Merges by name, case-sensitive: a known name takes the new value in its old place, a new
        // one is appended. With A=1 kept, the names A, B and the values 2, 3 leave A=2, B=3.
        const auto known = std::find_if(m_copyValues.begin(), m_copyValues.end(),
                                        [&](const QPair<QString, QVariant>& p) { return p.first == Names[i]; });
        if (known != m_copyValues.end())
            known->second = Values[i];
        else
            m_copyValues.append({Names[i], Values[i]});
    }
}

void TfrmSectionEditItemTemplate::SetAddInfoValues(const TAddInfoValues& Values)
{
    m_addInfoValues = Values;
}

void TfrmSectionEditItemTemplate::SetFieldValue(const QString& Name, const QVariant& Value)
{
    if (Field* field = m_cdMainEdit->findField(Name))
        field->setValue(Value);
}

// ---- opening ----

void TfrmSectionEditItemTemplate::Open(int Mode)
{
    m_mode = Mode;
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for qrMainEdit"));
    // An earlier run is closed first, so that a second Open reads the rows afresh.
    m_qrMainEdit->close();
    m_qrMainEdit->setConnection(&dmConnection->ADOConnection());
    m_qrMainEdit->open();
    // Needed for a new record too: the local set gets its fields from the definitions of the
    // opened query.
    CreateFields();
    if (Mode == emInsert || Mode == emCopy) {
        // Leaves the set in the Insert state, which cdMainEditBeforePost later reads as a new
        // record; edit() below makes it a change of a stored one.
        m_cdMainEdit->append();
        ApplyDefaults();
    } else if (m_cdMainEdit->isEmpty()) {
        // another user deleted the record after the list read it: no empty
        // card is shown for it
        m_recordDeleted = true;
        ShowMessageDlg(TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")), mtWarning, MsgButtons::OK, 0,
                       mbOK);
        throw RecordDeletedMeanwhile();
    } else {
        m_cdMainEdit->edit();
    }
}

void TfrmSectionEditItemTemplate::CreateFields()
{
    // Without this, each post in CopyRow would write the row just read back to the database. The
    // order below matters: the fields have to exist before they are marked and filled.
    LoadingScope loading(m_loading);
    // A copy of the definitions, so the change to the id leaves the query's own alone.
    QList<FieldDef> defs = m_qrMainEdit->fieldDefs();
    for (FieldDef& def : defs) {
        // the local copy numbers nothing itself: ids come from the database
        if (def.name.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0) {
            def.type = FieldType::Integer;
            def.autoIncrement = false;
        }
    }
    m_cdMainEdit->createDataSet(defs);
    ClearFieldsReadOnly(this, *m_cdMainEdit);
    PrepareFields();
    CopyRows();
}

void TfrmSectionEditItemTemplate::PrepareFields()
{
    // Marks the fields that belong to the row. Without an engine nothing is known as shown only,
    // so each field but the id is marked. The name is compared in upper case, so Id and id are
    // left out alike.
    for (int i = 0; i < m_cdMainEdit->fieldCount(); ++i) {
        Field& field = m_cdMainEdit->field(i);
        // what the list reads beside the row (a joined table's name, a
        // sub-select) is shown in the dialog, never written into the row
        if (field.fieldName().toUpper() != QStringLiteral("ID")
            && !(m_engine && m_engine->IsShownOnly(field.fieldName())))
            field.setTag(kWrittenFieldTag);
    }
}

void TfrmSectionEditItemTemplate::CopyRows()
{
    // An empty result copies nothing; in edit mode Open takes the empty local set as a deleted
    // record.
    for (m_qrMainEdit->first(); !m_qrMainEdit->eof(); m_qrMainEdit->next())
        CopyRow();
}

void TfrmSectionEditItemTemplate::CopyRow()
{
    m_cdMainEdit->append();
    for (int i = 0; i < m_qrMainEdit->fieldCount(); ++i) {
        const Field& source = m_qrMainEdit->field(i);
        // Matched by name and not by position, so the local set may order its fields differently
        // or lack some; a column without a local field is skipped.
        if (Field* target = m_cdMainEdit->findField(source.fieldName()))
            target->setValue(source.value());
    }
    m_cdMainEdit->post(); // local only: Loading is set
}

void TfrmSectionEditItemTemplate::ApplyDefaults()
{
    // Needs a row in the Insert state, hence the call right after append. An empty value in the
    // list is set like the others, not skipped.
    for (const auto& [name, value] : m_copyValues)
        m_cdMainEdit->fieldByName(name).setValue(value);
}

// ---- read-only state and showing ----

void TfrmSectionEditItemTemplate::SetReadOnly(bool Value)
{
    // Remembered as well as applied, because ShowModal applies it once more before the dialog
    // appears.
    m_readOnly = Value;
    SetControlsEditable(pnlControls(), !Value);
    // The subject type opens only when the frame permits it and the dialog is editable; either one
    // alone leaves it locked.
    if (IAddInfoFrame* frame = TypeFrame())
        frame->SetSubjTypeEditable(frame->CanEditSubjType() && !Value);
    btnOK()->setEnabled(!Value);
}

int TfrmSectionEditItemTemplate::ShowModal()
{
    // the windows behind take no input until the dialog is modal
    const DialogInProgress pending(this);
    // m_readOnly starts as true, so a dialog whose caller sets nothing is shown read-only.
    SetReadOnly(m_readOnly);
    RefreshLookupLists();
    IAddInfoFrame* frame = TypeFrame();
    // The editors are built before SetValues below hands over the values meant for them.
    if (frame)
        frame->BuildFieldEditors();
    // The preset values go in at the first showing of a new or copied record only; a second
    // showing would otherwise replace what the user has entered.
    if (!typeFrameInitialized() && (m_mode == emInsert || m_mode == emCopy) && frame)
        frame->SetValues(m_addInfoValues);
    setTypeFrameInitialized(true);
    HookControls();
    return exec();
}

// ---- closing with OK ----

bool TfrmSectionEditItemTemplate::FormCloseQuery(int Result)
{
    // Closing in another way than OK needs neither check nor save. With OK, the row is not written
    // until the required controls have passed.
    if (Result != ModalResult::mrOk)
        return true;
    return CheckRequiredFields() && SaveRecord();
}

bool TfrmSectionEditItemTemplate::CheckRequiredFields()
{
    // Stops at the first empty control, so the user gets one message at a time. A control
    // destroyed since it was listed has turned its QPointer null and is passed over.
    for (const QPointer<QWidget>& control : m_requiredControls)
        if (control && !CheckControl(control))
            return false;
    return true;
}

bool TfrmSectionEditItemTemplate::CheckControl(QWidget* Control)
{
    if (IsControlFilled(Control))
        return true;
    ReportEmptyField(Control);
    return false;
}

bool TfrmSectionEditItemTemplate::IsControlFilled(const QWidget* Control) const
{
    // The first of these properties the widget has decides: a line edit answers to text, a combo
    // box to currentText, a text edit to plainText. What is on the screen counts, even before it
    // reaches the data set, and a blank counts as filled.
    for (const char* property : {"text", "currentText", "plainText"}) {
        const QVariant text = Control->property(property);
        if (text.isValid())
            return !text.toString().isEmpty();
    }
    // Other widgets are judged by their data field; one bound to no field of the set counts as
    // empty.
    const Field* field = m_cdMainEdit->findField(GetDataFieldName(Control));
    return field && !field->isNull() && !field->asString().isEmpty();
}

QString TfrmSectionEditItemTemplate::GetControlCaption(const QWidget* Control) const
{
    const QString dataField = GetDataFieldName(Control);
    if (!dataField.isEmpty() && m_engine)
        if (const TSQLFieldItem* column = m_engine->FindField(dataField))
            return column->Caption;
    return TranslateText(QStringLiteral("UNKNOWN FIELD"));
}

void TfrmSectionEditItemTemplate::ReportEmptyField(QWidget* Control)
{
    Control->setFocus(Qt::OtherFocusReason);
    ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("Field %s can not be empty")),
                                  {QStringLiteral("'") + GetControlCaption(Control) + QStringLiteral("'")}),
                   mtWarning, MsgButtons::OK, 0);
}

void TfrmSectionEditItemTemplate::SetAuditFields()
{
    // Taken once, so a new record's CreateDate and EditDate are equal. An edit leaves creator and
    // creation date as they are, and SetFieldValue passes over audit columns the statement does
    // not read.
    const QString now = dateTimeToStored(QDateTime::currentDateTime());
    if (m_mode == emEdit) {
        SetFieldValue(QStringLiteral("RecordModifier_id"), CurrentUserID);
        SetFieldValue(QStringLiteral("EditDate"), now);
    } else if (m_mode == emInsert || m_mode == emCopy) {
        SetFieldValue(QStringLiteral("RecordCreator_id"), CurrentUserID);
        SetFieldValue(QStringLiteral("RecordModifier_id"), CurrentUserID);
        SetFieldValue(QStringLiteral("CreateDate"), now);
        SetFieldValue(QStringLiteral("EditDate"), now);
    }
}

void TfrmSectionEditItemTemplate::cdMainEditBeforePost()
{
    if (m_loading)
        return;
    // Read before the save, while the state still tells a new row from a changed one; the rights
    // step gets this copy.
    const bool isNew = m_cdMainEdit->state() == DataSet::State::Insert;
    const TSectionInfo section = GetSectionInfo();
    if (dmAdmin && !section.RightsTable.isEmpty())
        dmAdmin->AskRightsBeforeSave(isNew, section.RightsTable, m_recordId, CurrentUserID);
    // the record and its rights are saved whole or not at all
    dmModify->SaveRecord(section.TableName, *m_cdMainEdit, {}, [this, isNew] {
        // The id comes from the row and not from m_recordId, which for a new record is set only
        // after the post, in SaveRecord.
        SetRecordRights(m_cdMainEdit->fieldByName(QStringLiteral("id")).asInteger(), isNew);
    });
}

void TfrmSectionEditItemTemplate::SetRecordRights(qint64 Id, bool IsNew)
{
    const TSectionInfo section = GetSectionInfo();
    if (section.RightsTable.isEmpty() || !dmAdmin)
        return;
    // Stays 0 unless the section keeps its rights by subject type and the row holds a value in
    // that field.
    int type = 0;
    if (section.RightsBySubjType && !section.SubjTypeField.isEmpty()) {
        const Field* field = m_cdMainEdit->findField(section.SubjTypeField);
        if (field && HasValue(field->value()))
            type = int(field->asInteger());
    }
    dmAdmin->SetRightsAfterPost(IsNew, section.RightsTable, Id, CurrentUserID, m_sectionId, type);
}

bool TfrmSectionEditItemTemplate::SaveRecord()
{
    try {
        // the row and the additional values the user changed go in one
        // transaction, whole or not at all
        IAddInfoFrame* frame = TypeFrame();
        // A set out of its edit state has no row to post; then the frame's values alone are saved,
        // under the current id.
        if (m_cdMainEdit->isEditing()) {
            SetAuditFields();
            PostWithAddInfo(*m_cdMainEdit, frame);
        } else if (frame) {
            frame->SetRecordId(m_recordId);
            frame->SaveValues();
        }
        if (m_mode == emInsert || m_mode == emCopy) {
            // the writer's own insert put the new id into the row
            const Field* id = m_cdMainEdit->findField(QStringLiteral("id"));
            // Goes through SetRecordId so that the frame learns the new id too; -1 stands for a
            // row without one.
            SetRecordId(id && !id->isNull() ? id->asInteger() : -1);
        }
        return true;
    } catch (const RecordDeletedMeanwhile&) {
        // the writer has said so: the card of a record that is gone closes
        m_recordDeleted = true;
        // Queued, because this runs inside the close query of OK: the dialog is rejected once
        // control is back in the event loop. The QPointer covers a dialog destroyed before then.
        QMetaObject::invokeMethod(
            this, [card = QPointer<TfrmSectionEditItemTemplate>(this)] { if (card) card->reject(); },
            Qt::QueuedConnection);
        return false;
    } catch (const ReferenceDeletedMeanwhile& gone) {
        // the record it belongs to is gone: the card closes as above; a
        // value chosen in it is gone: the user chooses another
        if (TellReferenceGone(gone, *m_cdMainEdit, *this)) {
            m_recordDeleted = true;
            QMetaObject::invokeMethod(
                this, [card = QPointer<TfrmSectionEditItemTemplate>(this)] { if (card) card->reject(); },
                Qt::QueuedConnection);
        }
        return false;
    } catch (const Abort&) {
        // the writer has told the user why; when he chose the stored row over
        // his, the card shows that row and edits it
        if (m_cdMainEdit->isActive() && !m_cdMainEdit->isEditing() && !m_cdMainEdit->isEmpty())
            m_cdMainEdit->edit();
        return false;
    } catch (const Error& error) {
        // Both places are filled by one arg call, so a percent sign with a digit in the error's
        // own text is not taken for another place.
        ShowMessageDlg(QStringLiteral("Error writing record into database: %1%2")
                           .arg(QStringLiteral("\r\n"), error.message()),
                       mtError, MsgButtons::OK, 0);
        return false;
    }
}

bool ShowEditItemForm(TfrmSectionEditItemTemplate& Form, const std::function<void()>& Prepare,
                      const std::function<void()>& ReadAgain)
{
    try {
        // Expected to reach Form.Open, which throws when the record is gone. Other exceptions pass
        // on to the caller.
        Prepare();
    } catch (const RecordDeletedMeanwhile&) {
        ReadAgain(); // the user has been told
        return false;
    }
    if (Form.ShowModal() != ModalResult::mrOk) {
        // Tells a card that SaveRecord closed because its record is gone from a plain cancel,
        // after which the list is not read again.
        if (Form.RecordDeleted())
            ReadAgain();
        return false;
    }
    return true;
}

} // namespace vcrm

#include "moc_TfrmSectionEditItemTemplate.cpp"

/*
 * Runs the document card: it ties the controls to one row, fills the type and state lists, and
 * saves the row together with its signature rows. Choosing a type narrows the offered states to
 * that type and then puts its start state into the row. On OK, SaveRecord lets the template write
 * the row inside its own transaction; signatures of a changed document are cleared before that
 * write, those of a new one are added after it, when the id is known. If saving a new document
 * throws, the local row is rebuilt as an unsaved one, so OK can be pressed again.
 */
#include "documents/TfrmDocumentEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DataHelpers.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "documents/TdmDocuments.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "sales/TdmSales.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QScopeGuard>

namespace vcrm {

namespace {

// Section code for the additional-fields frame, not a dictionary code like those below.
constexpr int kDocumentsSection = 12;
// Codes for ShowDictionary, except the one for document types, which goes to the additional-fields
// frame as its type dictionary.
constexpr int kDictCompanies = 1;
constexpr int kDictContacts = 14;
constexpr int kDictProjects = 24;
constexpr int kDictCampaigns = 55;
constexpr int kDictDocumentTypes = 60;
constexpr int kDictDocumentStates = 62;

const QString kTypeField = QStringLiteral("DocumentType_id");
const QString kStateField = QStringLiteral("DocumentState_id");

// The audit columns change on every OK; they say nothing about the document.
bool isAuditField(const QString& Name)
{
    // Upper and lower case are ignored, so editdate is taken for EditDate.
    for (const char* audit : {"RecordCreator_id", "CreateDate", "RecordModifier_id", "EditDate"})
        if (Name.compare(QLatin1String(audit), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TfrmDocumentEdit::TfrmDocumentEdit(QWidget* parent)
    : TfrmSectionEditItemTemplate(parent)
{
    setObjectName(QStringLiteral("frmDocumentEdit"));
    resize(680, 520);
    DialogRows rows(this);
    edName = rows.Line("edName", "eDocumentName:", QStringLiteral("Name"));
    edNumber = rows.Line("edNumber", "eDocumentNumber:", QStringLiteral("Number"));
    edDocumentDate = rows.Date("edDocumentDate", "eDocumentDate:", QStringLiteral("DocumentDate"));
    // The lists belong to data modules. When a module does not exist the control gets no list, and
    // the dialog can still be built.
    edResponsibile = rows.Lookup("edResponsibile", "eResponsible:", QStringLiteral("Responsible_id"),
                                 dmMain ? &dmMain->cdWorkerLookup() : nullptr, &btnResponsibile, "btnResponsibile");
    edContact = rows.Lookup("edContact", "eDocumentContact:", QStringLiteral("Contact_id"),
                            dmMain ? &dmMain->cdContactLookup() : nullptr, &btnContact, "btnContact");
    edCompany = rows.Lookup("edCompany", "eDocumentCompany:", QStringLiteral("Company_id"),
                            dmMain ? &dmMain->cdCompanyLookup() : nullptr, &btnCompany, "btnCompany");
    edSale = rows.Lookup("edSale", "eDocumentProject:", QStringLiteral("Sale_id"), dmSales ? &dmSales->cdSaleLookup() : nullptr,
                         &btnSale, "btnSale");
    // every campaign, not only those the Marketing section happens to list
    edMarketingEvent = rows.Lookup("edMarketingEvent", "eDocumentCampaign:", QStringLiteral("MarketingEvent_id"),
                                   dmMarketing ? &dmMarketing->cdEventLookup() : nullptr, &btnMarketingEvent,
                                   "btnMarketingEvent");
    edState = rows.Lookup("edState", "eDocumentState:", kStateField,
                          dmDocuments ? &dmDocuments->cdDocumentState() : nullptr, &btnState, "btnState");

    // The frame is only created here. SectionChanged gives it its tables and fields, and FormShow
    // its types before it is bound.
    m_addInfo = new TfmAddInfoInner(pnlControls());
    m_addInfo->setObjectName(QStringLiteral("TypeFrame"));
    m_addInfo->setMinimumHeight(110);
    rows.AddInfo(m_addInfo);
    setTypeFrame(m_addInfo);

    // The pick is captured by value, because the click comes long after this constructor and its
    // local objects are gone.
    const auto button = [this](TWebStyleButton* b, std::function<void()> pick) {
        connect(b, &QAbstractButton::clicked, this, [this, pick] { runCommand(this, pick); });
    };
    // Responsible has a pick of its own, which narrows the contacts to workers first.
    button(btnResponsibile, [this] { PickResponsible(); });
    button(btnContact, [this] { Pick(kDictContacts, QStringLiteral("Contact_id")); });
    button(btnCompany, [this] { Pick(kDictCompanies, QStringLiteral("Company_id")); });
    button(btnSale, [this] { Pick(kDictProjects, QStringLiteral("Sale_id")); });
    button(btnMarketingEvent, [this] { Pick(kDictCampaigns, QStringLiteral("MarketingEvent_id")); });
    button(btnState, [this] { Pick(kDictDocumentStates, kStateField); });
}

TfrmDocumentEdit::~TfrmDocumentEdit() = default;

QComboBox* TfrmDocumentEdit::edDocumentType() const
{
    // The type's combo box belongs to the frame and is found by its object name at each call. The
    // result is null when the frame has no such child, so callers test it.
    return m_addInfo->findChild<QComboBox*>(QStringLiteral("edtSubjectType"));
}

void TfrmDocumentEdit::SetSection(int SectionId, TSQLEngine* Engine)
{
    TfrmSectionEditItemTemplate::SetSection(SectionId, Engine);
    // the type before the state: the states offered are those of the type
    for (QWidget* control : {static_cast<QWidget*>(edName), static_cast<QWidget*>(edDocumentType()),
                             static_cast<QWidget*>(edState)})
        if (control && !RequiredControls().contains(control))
            RequiredControls().append(control);
}

void TfrmDocumentEdit::SectionChanged()
{
    // A section may name its own table for the additional values; an empty name falls back to
    // cm_DocumentInfo.
    const QString infoTable = GetSectionInfo().AddInfoTable;
    m_addInfo->SectionCode = kDocumentsSection;
    m_addInfo->InfoTable = infoTable.isEmpty() ? QStringLiteral("cm_DocumentInfo") : infoTable;
    m_addInfo->SubjTypeLinkTable = QStringLiteral("cm_AddInfoDocumentType");
    // The frame works on the same row as the dialog, so a type chosen there is at once the type
    // that SetStartState and showStatesOfType read.
    m_addInfo->RecordSource = dsMainEdit();
    m_addInfo->SubjTypeField = kTypeField;
    m_addInfo->SubjTypeDictionary = kDictDocumentTypes;
    m_addInfo->OnSubjectTypeChange = [this] { DocumentTypeChanged(); };
}

void TfrmDocumentEdit::Open(int Mode)
{
    TfrmSectionEditItemTemplate::Open(Mode);
    const char* captions[] = {"Add new document", "Edit document", "Copy document"};
    // The mode is the index into the captions: 0 adds, 1 edits, 2 copies. With another value the
    // title stays as it is.
    if (Mode >= 0 && Mode <= 2)
        setWindowTitle(TranslateText(QString::fromLatin1(captions[Mode])));
}

void TfrmDocumentEdit::FormShow()
{
    TfrmSectionEditItemTemplate::FormShow();
    QList<QPair<int, QString>> types;
    if (dmDocuments) {
        ClientDataSet& list = dmDocuments->cdDocumentType();
        // Closed and opened again, so types added or renamed since the last time are in the list.
        list.close();
        list.open();
        for (list.first(); !list.eof(); list.next())
            types.append({int(list.fieldByName(QStringLiteral("id")).asInteger()),
                          list.fieldByName(QStringLiteral("Name")).asString()});
    }
    // The types are handed over before Bind, so the frame already has its choices when it meets
    // the row's value.
    m_addInfo->setSubjectTypes(types);
    m_addInfo->Bind();
    // the state's name shows once its list is read
    if (dmDocuments && !dmDocuments->cdDocumentState().isActive())
        dmDocuments->cdDocumentState().open();
    // The state list belongs to the data module and not to this dialog, so its filter is set for
    // the present document at each show.
    showStatesOfType();
}

void TfrmDocumentEdit::showStatesOfType()
{
    if (!dmDocuments)
        return;
    // a state belongs to one type: the document's type says which states it
    // may take, and a document without a type yet is offered none (several
    // types name their states alike, and picking the type brings its start
    // state)
    const Field* type = GetDataSet().findField(kTypeField);
    // For a document of type 5 the filter is "DocumentType_id = 5"; without a type it lets through
    // only states that have none either.
    ClientDataSet& states = dmDocuments->cdDocumentState();
    states.setFilter(type && !type->isNull() ? QStringLiteral("DocumentType_id = %1").arg(type->asInteger())
                                             : QStringLiteral("DocumentType_id is null"));
    states.setFiltered(true);
}

QString TfrmDocumentEdit::GetControlCaption(const QWidget* Control) const
{
    // Control is tested for null first: edDocumentType may return null, and a null Control would
    // then pass for the type box.
    if (Control && Control == edDocumentType())
        return TranslateText(QStringLiteral("DocumentTypeName"));
    if (Control == edName)
        return TranslateText(QStringLiteral("Name"));
    if (Control == edState)
        return TranslateText(QStringLiteral("DocumentStateName"));
    return TfrmSectionEditItemTemplate::GetControlCaption(Control);
}

// --- start state ------------------------------------------------------------------

void TfrmDocumentEdit::SetStartState()
{
    ClientDataSet& row = GetDataSet();
    const Field* type = row.findField(kTypeField);
    // Nothing is written without a connection, without a chosen type, or when the row has no state
    // field.
    if (!dmConnection || !type || type->isNull() || !row.findField(kStateField))
        return;
    SqlQuery query(&dmConnection->ADOConnection());
    // If a type has several start states the lowest id wins: of 4 and 9 it takes 4.
    query.setSql(QStringLiteral("select id from cm_DocumentState where DocumentType_id = :DocumentType_id and "
                                "IsStart = 1 order by id"));
    SetQueryParam(query, QStringLiteral("DocumentType_id"), type->asInteger(), FieldType::Integer);
    query.open();
    if (query.isEmpty())
        return;
    // Editing begins only once there is a state to write, so a type without a start state does not
    // leave the row pending.
    if (!row.isEditing())
        row.edit();
    row.fieldByName(kStateField).setValue(query.fieldByName(QStringLiteral("id")).value());
}

void TfrmDocumentEdit::ApplyStartState()
{
    // Only passes the call on; as a virtual step of its own it can be overridden without touching
    // how the start state is found.
    SetStartState();
}

void TfrmDocumentEdit::DocumentTypeChanged()
{
    // The list is narrowed first, so the start state written next is among the states on offer.
    showStatesOfType();
    ApplyStartState();
}

// --- picks --------------------------------------------------------------------------

void TfrmDocumentEdit::Pick(int Code, const QString& IdField)
{
    ClientDataSet& row = GetDataSet();
    // The buttons stay clickable on a read-only card, so the refusal has to happen here.
    if (!row.isActive() || ReadOnly())
        return;
    const Field& id = row.fieldByName(IdField);
    // The dictionary writes the choice into IdField of the row itself. The last argument is the id
    // held now, or 0 for none.
    ShowDictionary(Code, &row, IdField, QString(), true, false, false, id.isNull() ? 0 : id.asInteger());
}

void TfrmDocumentEdit::PickResponsible()
{
    if (!dmMain) {
        // Without the data module there is no list to narrow, so all contacts are offered.
        Pick(kDictContacts, QStringLiteral("Responsible_id"));
        return;
    }
    // the contacts dictionary offers the employees only while it is open
    ClientDataSet& contacts = dmMain->cdContactLookup();
    // This list also feeds the Contact box of the card, so its former filter has to come back
    // afterwards.
    const QString filter = contacts.filter();
    const bool filtered = contacts.isFiltered();
    contacts.setFilter(QStringLiteral("IsWorker = 1"));
    contacts.setFiltered(true);
    // The guard restores the filter on each way out, also when the pick throws. The old settings
    // are copied into it, while the list is held by reference and must outlive the pick.
    const auto restore = qScopeGuard([&contacts, filter, filtered] {
        contacts.setFilter(filter);
        contacts.setFiltered(filtered);
    });
    Pick(kDictContacts, QStringLiteral("Responsible_id"));
}

// --- saving -------------------------------------------------------------------------

bool TfrmDocumentEdit::storedFieldsChanged() const
{
    // The cast is needed only because GetDataSet is not const; the row is just read here.
    const ClientDataSet& row = const_cast<TfrmDocumentEdit*>(this)->GetDataSet();
    if (!row.isEditing())
        return false;
    for (int i = 0; i < row.fieldCount(); ++i) {
        const Field& f = row.field(i);
        // Old and present values are compared, not keystrokes: a name changed from A to B and back
        // to A counts as unchanged. Fields without the written tag are passed over.
        if ((f.tag() & kWrittenFieldTag) && !isAuditField(f.fieldName()) && f.oldValue() != f.value())
            return true;
    }
    return false;
}

void TfrmDocumentEdit::restoreNewRow(const QList<QPair<QString, QVariant>>& Values)
{
    ClientDataSet& row = GetDataSet();
    // Still editing means the row was never posted, so the user's values are in it and nothing
    // needs rebuilding.
    if (row.isEditing())
        return;
    row.deleteRecord(); // the local copy only: the database never kept it
    row.append();
    // The id is left out because it came from the insert that was undone; the card's record id is
    // reset below for the same reason.
    for (const auto& [name, value] : Values)
        if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
            row.fieldByName(name).setValue(value);
    SetRecordId(-1);
}

bool TfrmDocumentEdit::SaveRecord()
{
    // Without a connection there is no transaction and no signature handling; the template saves
    // alone.
    if (!dmConnection)
        return TfrmSectionEditItemTemplate::SaveRecord();
    Connection& db = dmConnection->ADOConnection();
    ClientDataSet& row = GetDataSet();
    const bool adding = Mode() == emInsert || Mode() == emCopy;
    // Read before saving, because a successful write ends the editing and the question could no
    // longer be answered.
    const bool rowPending = row.isEditing();
    // A copy of the row as the user left it, from which restoreNewRow rebuilds it after a failure.
    QList<QPair<QString, QVariant>> values;
    for (int i = 0; i < row.fieldCount(); ++i)
        values.append({row.field(i).fieldName(), row.field(i).value()});
    try {
        // Declared inside the try block, so the transaction object is already destroyed when a
        // catch handler rebuilds the row or shows its message.
        Transaction transaction(db);
        // an OK that changed nothing of the document leaves its signatures
        m_documentChanged = !adding && rowPending && storedFieldsChanged();
        // Cleared in the same transaction as the row, so the rollback below also brings the
        // signatures back. The change had to be detected before the template saves, while the old
        // values are still there.
        if (m_documentChanged)
            TdmDocuments::SignaturesClear(db, RecordId());
        const bool saved = TfrmSectionEditItemTemplate::SaveRecord();
        // A false result with the row no longer editing means the row itself was written and
        // something after it failed. That case goes on to the commit and still returns false,
        // which keeps what was stored.
        if (!saved && row.isEditing()) {
            transaction.rollback(); // the row was not written: nothing was
            return false;
        }
        // a new row that reached the database (even when its additional values
        // then failed) gets its signatures with it, once
        if (adding && rowPending) {
            // On a second OK with no pending row this block is skipped, so the signatures are not
            // added twice.
            const Field* id = row.findField(QStringLiteral("id"));
            if (id && !id->isNull())
                TdmDocuments::SignaturesAdd(db, id->asInteger(), row.fieldByName(kTypeField).value());
        }
        transaction.commit();
        return saved;
    } catch (const Abort&) {
        // An Abort ends the saving without a message, while an Error is shown to the user. Both
        // rebuild a new row first.
        if (adding && rowPending)
            restoreNewRow(values);
        return false;
    } catch (const Error& error) {
        if (adding && rowPending)
            restoreNewRow(values);
        ShowMessageDlg(QStringLiteral("Error writing record into database: %1%2")
                           .arg(QStringLiteral("\r\n"), error.message()),
                       mtError, MsgButtons::OK, 0);
        return false;
    }
}

} // namespace vcrm

#include "moc_TfrmDocumentEdit.cpp"

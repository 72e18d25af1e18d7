/*
 * Lists the documents that belong to one record of another section, and registers the tabs that
 * show them. SetSubjectField picks the column that ties a document to its record; each change of
 * record then arrives through ShowRecord or SetSubjectId and refreshes the list. The engine gets a
 * condition with a macro, ExpandMacros turns the macro into a parameter, and SetQueryParameters
 * fills in the id.
 */
#include "documents/TfmDocumentIn.h"

#include "controls/TWebTabSheet.h"
#include "core/DataHelpers.h"
#include "core/ServiceRoutines.h"
#include "core/sql/TSQLEngine.h"
#include "documents/TfmLinkedDocuments.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "framework/templates/DetailPageRegistry.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Error.h"

#include <QVBoxLayout>

namespace vcrm {

namespace {

const QString kSubjectParam = QStringLiteral("DocumentSubjectID");

constexpr int kDocumentsSection = 12;

// The comparison is exact and case-sensitive, so company_id is refused.
bool knownSubjectField(const QString& Field)
{
    for (const char* known : {"Company_id", "Contact_id", "Sale_id", "MarketingEvent_id"})
        if (Field == QLatin1String(known))
            return true;
    return false;
}

// An existing layout is reused and the cast does not check its type, so a sheet that already has
// one needs a QVBoxLayout.
QVBoxLayout* sheetLayout(TWebTabSheet& Sheet)
{
    if (!Sheet.layout()) {
        auto* layout = new QVBoxLayout(&Sheet);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    return static_cast<QVBoxLayout*>(Sheet.layout());
}

void registerTab(int SectionId, int Order, const char* RegistryKey, const char* SubjectField)
{
    TDetailPageFactory page;
    page.SectionId = SectionId;
    page.Key = QStringLiteral("tsDocument");
    page.Caption = QStringLiteral("dDocument");
    page.Order = Order;
    // Runs after registerTab has returned and holds the two strings as bare pointers, so callers
    // have to pass literals.
    page.Create = [RegistryKey, SubjectField](TWebTabSheet& Sheet) -> IDetailPage* {
        sheetLayout(Sheet);
        auto* frame = new TfmDocumentIn(&Sheet, QString::fromLatin1(RegistryKey), kDocumentsSection);
        frame->SetSubjectField(QString::fromLatin1(SubjectField));
        frame->show();
        return frame; // the sheet owns the widget, and with it the page
    };
    RegisterDetailPage(page);
}

} // namespace

TfmDocumentIn::TfmDocumentIn(QWidget* Owner, const QString& RegistryKey, int SectionId)
    : TfmDocumentData(Owner, RegistryKey, SectionId)
{
    setObjectName(QStringLiteral("fmDocumentIn"));
}

TfmDocumentIn::~TfmDocumentIn() = default;

void TfmDocumentIn::SetSubjectField(const QString& Field)
{
    // the column goes into the statement's text: only the known owners
    if (!knownSubjectField(Field))
        throw Error(QStringLiteral("Documents cannot belong to a record through %1").arg(Field));
    // Stored before Initialize, since BuildEngine adds no subject condition while the field is
    // empty. The check above comes first, so a refused column changes nothing.
    m_subjectField = Field;
    Initialize();
    SetPeriodFromEmpty(true);
    SetPeriodToEmpty(true);
    SetScriptButtonVisible(false);
    Activate();
}

void TfmDocumentIn::SetSubjectId(qint64 Id)
{
    m_subjectId = Id;
    if (Initialized())
        Refresh();
}

void TfmDocumentIn::ShowRecord(bool Editable, qint64 Id)
{
    SetReadOnly(!Editable);
    // Comes last because it refreshes the list; ids of 0 or less become -1.
    SetSubjectId(Id > 0 ? Id : -1);
}

void TfmDocumentIn::BuildEngine(int TypeId)
{
    TfmDocumentData::BuildEngine(TypeId);
    // Cleared before the early return, so that no pointer to a condition of an earlier engine
    // survives.
    m_subjectCondition = nullptr;
    if (m_subjectField.isEmpty() || !Engine())
        return;
    m_subjectCondition = Engine()->Conditions().AddCondition(
        QStringLiteral("cm_Document.%1 = #SUBJECTID#").arg(m_subjectField), false, false);
}

// For Contact_id, the condition cm_Document.Contact_id = #SUBJECTID# becomes
// cm_Document.Contact_id = :DocumentSubjectID; the id is bound as a parameter instead of being
// written into the text.
QString TfmDocumentIn::ExpandMacros(const QString& SQL, const QString& FilterText) const
{
    return TfmDocumentData::ExpandMacros(SQL, FilterText)
        .replace(QStringLiteral("#SUBJECTID#"), u':' + kSubjectParam);
}

void TfmDocumentIn::EnableConditions(bool SingleRecord)
{
    // The base runs first so that the settings below win. The subject condition is on for the list
    // and off when a single record is read.
    TfmDocumentData::EnableConditions(SingleRecord);
    if (CustomFilterCondition())
        CustomFilterCondition()->Enabled = false;
    if (m_subjectCondition)
        m_subjectCondition->Enabled = !SingleRecord;
}

void TfmDocumentIn::SetQueryParameters(SqlQuery& Query)
{
    TfmDocumentData::SetQueryParameters(Query);
    SetQueryParam(Query, kSubjectParam, m_subjectId, FieldType::Integer);
}

// Presets the subject column with the current id, which is how a document added on this tab comes
// to belong to the record.
void TfmDocumentIn::EditFormPrepared(TfrmSectionEditItemTemplate& Form)
{
    TfmDocumentData::EditFormPrepared(Form);
    if (!m_subjectField.isEmpty())
        Form.SetDefaultValues({m_subjectField}, {m_subjectId});
}

void RegisterDocumentPages()
{
    registerTab(1, 65, "DocumentsInCompany", "Company_id");
    registerTab(2, 60, "DocumentsInContact", "Contact_id");
    registerTab(3, 110, "DocumentsInSale", "Sale_id");
    registerTab(7, 80, "DocumentsInMarketingEvent", "MarketingEvent_id");

    // the documents linked to an e-mail message
    TDetailPageFactory mail;
    // Messages are tied to documents through a link table instead of a column of cm_Document,
    // hence the other frame class.
    mail.SectionId = 9;
    mail.Key = QStringLiteral("tsDocuments");
    mail.Caption = QStringLiteral("pDocuments");
    mail.Order = 100;
    mail.Create = [](TWebTabSheet& Sheet) -> IDetailPage* {
        sheetLayout(Sheet);
        auto* frame = new TfmLinkedDocuments(&Sheet, QStringLiteral("DocumentsInMailMessage"), kDocumentsSection);
        frame->SetLinkTable(QStringLiteral("cm_DocumentInMessage"));
        frame->show();
        return frame;
    };
    RegisterDetailPage(mail);
}

} // namespace vcrm

#include "moc_TfmDocumentIn.cpp"

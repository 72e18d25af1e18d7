/*
 * Defines how the document dictionaries are read and written, and maintains the signature rows of
 * a document. The constructor sets up one data chain per list and gives the editable ones a record
 * writer that names the table, the fields to write and the message for a deletion. The two link
 * lists are details of a master row and depend on a query parameter that has to be set before they
 * are opened. The signature routines are static and use none of these chains: they run one
 * statement on the connection the caller passes in.
 */
#include "documents/TdmDocuments.h"

#include "core/DataHelpers.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldType.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"

namespace vcrm {

// Set and cleared by the module's registered callbacks, so code that may run outside that span
// tests it for null.
TdmDocuments* dmDocuments = nullptr;

TdmDocuments::TdmDocuments(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmDocuments"));
    m_type = MakeDataChain(this, QStringLiteral("DocumentType"),
                           QStringLiteral("select * from cm_DocumentType\r\norder by Name"));
    // The writer stores just the fields listed here, so a new column of the table has to be added
    // to this list before edits to it are saved.
    WireRecordWriter(*m_type.cd, QStringLiteral("cm_DocumentType"),
                     {QStringLiteral("Code:100"), QStringLiteral("Name:50"), QStringLiteral("Description"),
                      QStringLiteral("EventHandler")},
                     QStringLiteral("msgDeleteDocumentType"));

    m_signatureType = MakeDataChain(this, QStringLiteral("DocumentSignatureType"),
                                    QStringLiteral("select * from cm_DocumentSignatureType\r\norder by Name"));
    WireRecordWriter(*m_signatureType.cd, QStringLiteral("cm_DocumentSignatureType"),
                     {QStringLiteral("Name:50"), QStringLiteral("Description"), QStringLiteral("EventHandler")},
                     QStringLiteral("msgDeleteDocumentSignatureType"));

    // DocumentTypeName comes from the joined type and is therefore absent from the writer's fields
    // below. Sorting by type first keeps the states of one type together: Contract/Draft,
    // Contract/Signed, then Invoice/Draft.
    m_state = MakeDataChain(
        this, QStringLiteral("DocumentState"),
        QStringLiteral("select cm_DocumentState.*, cm_DocumentType.Name as DocumentTypeName\r\n"
                       "from cm_DocumentState inner join cm_DocumentType on cm_DocumentType.id = "
                       "cm_DocumentState.DocumentType_id\r\norder by cm_DocumentType.Name, cm_DocumentState.Name"));
    // a state belongs to one type and is chosen by its name: the list reads
    // the states with their types, so a state without either is asked for
    WireRecordWriter(*m_state.cd, QStringLiteral("cm_DocumentState"),
                     {QStringLiteral("DocumentType_id!"), QStringLiteral("Name!50"), QStringLiteral("Color"),
                      QStringLiteral("IsStart"), QStringLiteral("IsFinish"), QStringLiteral("Description")},
                     QStringLiteral("msgDeleteDocumentState"));
    // A new state starts with colour 0, so the field holds a value even if the user never picks
    // one.
    m_state.cd->setOnNewRecord([](DataSet& d) { d.fieldByName(QStringLiteral("Color")).setAsInteger(0); });

    // Lists the signature types linked to one document type. A null parameter equals nothing in
    // SQL, so the list is then empty.
    m_typeSignatures = MakeDataChain(
        this, QStringLiteral("DocumentSignatureTypeInDocumentType"),
        QStringLiteral("select t.id as ID, t.DocumentSignatureType_id, t.DocumentType_id, t.Description,\r\n"
                       "  s.Name as DocumentSignatureTypeName\r\n"
                       "from cm_DocumentSignatureTypeInDocumentType t\r\n"
                       "  inner join cm_DocumentSignatureType s on s.id = t.DocumentSignatureType_id\r\n"
                       "where t.DocumentType_id = :DocumentType_id\r\norder by s.Name"));
    // Both link fields carry the mark for required. A row without a signature type would drop out
    // of the inner join, and one without a document type would match no parameter, so neither
    // could be seen again in this list.
    WireRecordWriter(*m_typeSignatures.cd, QStringLiteral("cm_DocumentSignatureTypeInDocumentType"),
                     {QStringLiteral("DocumentSignatureType_id!"), QStringLiteral("DocumentType_id!"),
                      QStringLiteral("Description")},
                     QStringLiteral("msgDeleteDocumentSignatureTypeInDocumentType"));

    // The same pattern from the other side: the contacts linked to one signature type, with the
    // name taken from the contact for display and sorting.
    m_signatureContacts = MakeDataChain(
        this, QStringLiteral("ContactInDocumentSignatureType"),
        QStringLiteral("select t.id as ID, t.Contact_id, t.DocumentSignatureType_id, t.Description,\r\n"
                       "  c.Name as ContactName\r\n"
                       "from cm_ContactInDocumentSignatureType t\r\n"
                       "  inner join cm_Contact c on c.id = t.Contact_id\r\n"
                       "where t.DocumentSignatureType_id = :DocumentSignatureType_id\r\norder by c.Name"));
    WireRecordWriter(*m_signatureContacts.cd, QStringLiteral("cm_ContactInDocumentSignatureType"),
                     {QStringLiteral("Contact_id!"), QStringLiteral("DocumentSignatureType_id!"),
                      QStringLiteral("Description")},
                     QStringLiteral("msgDeleteContactInDocumentSignatureType"));

    // No record writer is wired here, as this chain only serves for choosing a document by name.
    m_lookup = MakeDataChain(this, QStringLiteral("DocumentLookup"),
                             QStringLiteral("select id, Name from cm_Document\r\norder by Name"));
}

TdmDocuments::~TdmDocuments() = default;

// Copies the type's signature types in a single insert from a select. If three signature types are
// linked to the type, the document gets three rows with IsSigned 0 and the result is 3; with a
// null type the condition matches nothing and the result is 0. The statement does not look for
// rows the document already has.
qint64 TdmDocuments::SignaturesAdd(Connection& Db, qint64 DocumentId, const QVariant& DocumentTypeId)
{
    SqlQuery add(&Db);
    add.setObjectName(QStringLiteral("qrSignaturesAdd"));
    add.setSql(QStringLiteral("insert into cm_DocumentSignature\r\n(Document_id, SignatureType_id, IsSigned)\r\n"
                              "select :Document_id as Document_id, DocumentSignatureType_id, 0 as IsSigned "
                              "from cm_DocumentSignatureTypeInDocumentType\r\nwhere DocumentType_id = :DocumentType_id"));
    SetQueryParam(add, QStringLiteral("Document_id"), DocumentId, FieldType::Integer);
    // The field type is given explicitly because DocumentTypeId may be null and then says nothing
    // about its own type.
    SetQueryParam(add, QStringLiteral("DocumentType_id"), DocumentTypeId, FieldType::Integer);
    return add.execSql();
}

// Resets the rows instead of deleting them, so the document keeps its set of required signatures.
// Signer and date go together with the flag, leaving no trace of a signature on an unsigned row.
qint64 TdmDocuments::SignaturesClear(Connection& Db, qint64 DocumentId)
{
    SqlQuery clear(&Db);
    clear.setObjectName(QStringLiteral("qrSignaturesClear"));
    clear.setSql(QStringLiteral("update cm_DocumentSignature\r\nset IsSigned = 0, Contact_id = null, EditDate = null\r\n"
                                "where Document_id = :Document_id"));
    SetQueryParam(clear, QStringLiteral("Document_id"), DocumentId, FieldType::Integer);
    return clear.execSql();
}

} // namespace vcrm

#include "moc_TdmDocuments.cpp"

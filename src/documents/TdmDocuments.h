#pragma once

#include "core/DataChain.h"

#include <QObject>
#include <QVariant>

namespace vcrm {

class ClientDataSet;
class Connection;

// The document dictionaries: types, signature types, states, the signature
// types a type needs and the contacts who may sign in a role.
class TdmDocuments : public QObject
{
    Q_OBJECT
public:
    explicit TdmDocuments(QObject* parent = nullptr);
    ~TdmDocuments() override;

    const DataChain& DocumentType() const { return m_type; }
    const DataChain& DocumentSignatureType() const { return m_signatureType; }
    const DataChain& DocumentState() const { return m_state; }
    // Parameter :DocumentType_id.
    const DataChain& DocumentSignatureTypeInDocumentType() const { return m_typeSignatures; }
    // Parameter :DocumentSignatureType_id.
    const DataChain& ContactInDocumentSignatureType() const { return m_signatureContacts; }

    ClientDataSet& cdDocumentType() const { return *m_type.cd; }
    ClientDataSet& cdDocumentSignatureType() const { return *m_signatureType.cd; }
    ClientDataSet& cdDocumentState() const { return *m_state.cd; }
    ClientDataSet& cdDocumentSignatureTypeInDocumentType() const { return *m_typeSignatures.cd; }
    ClientDataSet& cdContactInDocumentSignatureType() const { return *m_signatureContacts.cd; }
    // id and Name of every document, read only; the documents' lists mark it
    // for a refresh when they change a document.
    const DataChain& DocumentLookup() const { return m_lookup; }
    ClientDataSet& cdDocumentLookup() const { return *m_lookup.cd; }

    // One unsigned signature row for every signature type the document type
    // needs (none without a type); run on the connection the document was
    // written on, inside its transaction. Returns the rows inserted.
    static qint64 SignaturesAdd(Connection& Db, qint64 DocumentId, const QVariant& DocumentTypeId);
    // Every signature of the document back to unsigned, no signer, no date.
    static qint64 SignaturesClear(Connection& Db, qint64 DocumentId);

private:
    DataChain m_type;
    DataChain m_signatureType;
    DataChain m_state;
    DataChain m_typeSignatures;
    DataChain m_signatureContacts;
    DataChain m_lookup;
};

extern TdmDocuments* dmDocuments;

} // namespace vcrm

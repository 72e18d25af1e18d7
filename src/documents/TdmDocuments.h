#pragma once

#include "core/DataChain.h"

#include <QObject>

namespace vcrm {

class ClientDataSet;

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

private:
    DataChain m_type;
    DataChain m_signatureType;
    DataChain m_state;
    DataChain m_typeSignatures;
    DataChain m_signatureContacts;
};

extern TdmDocuments* dmDocuments;

} // namespace vcrm

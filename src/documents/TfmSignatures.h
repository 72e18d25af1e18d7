#pragma once

#include <QWidget>

namespace vcrm {

class ClientDataSet;
class Connection;
class DataGrid;
class SqlQuery;
class TWebStyleButton;

// The signatures of a document: which signature types it needs, who signed
// each and when. An entitled user signs or clears a signature (also on a
// document he may not otherwise change); rows are added and deleted only
// while the page is not read-only.
//
// Whether the user may sign is decided by the database when he signs, not
// by what the page read: the update only goes through while he is entitled
// to the row's signature type, and when he no longer is he is told so and
// the page is read again. So it goes only over the signature as the page
// showed it: a signature another user signed, cleared or deleted meanwhile
// (with its document, say) is said so, and nothing is written.
class TfmSignatures : public QWidget
{
    Q_OBJECT
public:
    explicit TfmSignatures(QWidget* parent = nullptr);
    ~TfmSignatures() override;

    bool ReadOnly() const { return m_readOnly; }
    qint64 DocumentId() const { return m_documentId; }
    ClientDataSet& cdData() const { return *m_cdData; }
    DataGrid* grdData() const { return m_grdData; }
    TWebStyleButton* btnSign() const { return m_btnSign; }
    TWebStyleButton* btnClear() const { return m_btnClear; }
    TWebStyleButton* btnAdd() const { return m_btnAdd; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }

    void SetReadOnly(bool Value);
    void SetDocumentId(qint64 Id);
    void Refresh();
    void UpdateButtons();
    bool CanAdd() const;
    bool CanDelete() const;
    bool CanSign() const;
    bool CanClear() const;
    // Signs (or clears) the current row; false when the database refused
    // because the user is not entitled to the signature type (any more), or
    // the row is no longer as the page showed it.
    bool SetSigned(bool Value);
    // A row of signature type TypeId; nothing for an id of 0 or less.
    void AddSignature(int TypeId);
    void DeleteSelected();

private:
    void buildButtons();
    int currentInt(const char* FieldName) const;
    // Why a signing wrote nothing, told the user; the page is read again.
    void tellNotWritten(qint64 Id);
    Connection& connection() const;

    bool m_readOnly = false;
    qint64 m_documentId = -1;
    SqlQuery* m_qrData;      // child
    ClientDataSet* m_cdData; // child
    DataGrid* m_grdData;     // child
    TWebStyleButton* m_btnSign = nullptr;
    TWebStyleButton* m_btnClear = nullptr;
    TWebStyleButton* m_btnAdd = nullptr;
    TWebStyleButton* m_btnDelete = nullptr;
};

} // namespace vcrm

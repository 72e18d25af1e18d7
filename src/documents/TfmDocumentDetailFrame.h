#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QKeySequence;
class QMenu;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class SqlQuery;
class TWebStyleButton;
class TfrmEditTemplate;
struct DataChain;

// The list under a document dictionary's row: the rows of a link table whose
// master field holds the current row's id, with their own buttons, popup
// menu and edit dialog. ReadOnly follows the dictionary window; every
// command checks it, not only its button.
class TfmDocumentDetailFrame : public QWidget
{
    Q_OBJECT
public:
    // What differs between the two lists.
    struct Setup
    {
        const char* name;         // frame name
        const char* masterField;  // DocumentType_id / DocumentSignatureType_id
        const char* nameField;    // the shown name of the linked row
        const char* nameCaption;
        const char* addCaption;
        const char* editCaption;
        const char* deleteText;
        std::function<TfrmEditTemplate*()> createEditForm;
    };

    TfmDocumentDetailFrame(const DataChain& Chain, Setup Setup, QWidget* parent);
    ~TfmDocumentDetailFrame() override;

    int MasterId() const { return m_masterId; }
    bool ReadOnly() const { return m_readOnly; }
    DataGrid* grdData() const { return m_grdData; }
    TWebStyleButton* btnAdd() const { return m_btnAdd; }
    TWebStyleButton* btnCopy() const { return m_btnCopy; }
    TWebStyleButton* btnEdit() const { return m_btnEdit; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }
    QMenu* pmnuData() const { return m_pmnuData; }
    TfrmEditTemplate* EditForm() const { return m_editForm; }

    virtual SqlQuery& GetQuery() const;
    virtual ClientDataSet& GetDataSet() const;
    virtual void SetMasterId(int Value);
    virtual void SetReadOnly(bool Value);
    virtual bool CanAdd() const;
    virtual bool CanChange() const;
    virtual int GetSelectedCount() const;
    virtual bool HasSelection() const;
    virtual void CreateEditForm();
    virtual void AddRecord();
    virtual void CopyRecord();
    virtual void EditRecord();
    virtual void DeleteRecord();
    virtual void UpdateButtons();
    virtual void Refresh();

private:
    void buildButtons();
    void buildMenu();
    QAction* menuItem(const char* name, const char* caption, const QKeySequence& shortcut,
                      const std::function<void()>& command);

    const DataChain& m_chain; // the data module's
    Setup m_setup;
    int m_masterId = -1;
    bool m_readOnly = false;
    DataGrid* m_grdData;
    TWebStyleButton* m_btnAdd = nullptr;
    TWebStyleButton* m_btnDelete = nullptr;
    TWebStyleButton* m_btnEdit = nullptr;
    TWebStyleButton* m_btnCopy = nullptr;
    QMenu* m_pmnuData;
    QAction* m_pmiAdd = nullptr;
    QAction* m_pmiCopy = nullptr;
    QAction* m_pmiEdit = nullptr;
    QAction* m_pmiDelete = nullptr;
    TfrmEditTemplate* m_editForm = nullptr; // shared; owned by the application's dialogs
};

// The signature types a document of a type needs.
class TfmSignatureTypesInDocumentType : public TfmDocumentDetailFrame
{
    Q_OBJECT
public:
    explicit TfmSignatureTypesInDocumentType(QWidget* parent);
};

// The contacts who may sign in a signature type.
class TfmContactInDocumentSignatureType : public TfmDocumentDetailFrame
{
    Q_OBJECT
public:
    explicit TfmContactInDocumentSignatureType(QWidget* parent);
};

} // namespace vcrm

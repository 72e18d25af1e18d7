#pragma once

#include "framework/templates/IDetailPage.h"

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;

namespace vcrm {

class ClientDataSet;
class IScriptCaller;
class SqlGridAdapter;
class SqlQuery;
class TSQLConditionItem;
class TSQLEngine;
class TWebStyleButton;
class TfrmProductsInEdit;
class TreeList;
struct TSectionInfo;

// Where a list of product lines belongs: the line table's section, the
// subject the lines point to, and, for the read-only lists of many subjects,
// the subject column that selects them and the section whose read rights
// narrow them.
struct TProductsInParams
{
    int SectionId = 16;          // 16 project lines, 14 document lines
    int TypeDictionaryCode = 38; // the subject types' dictionary
    QString TypeTable;           // the subject types ("cm_SaleType")
    QString SubjectTable;        // "cm_Sale"
    QString LinkField;           // the line's column pointing at the subject ("Sale_id")
    int SubjectLookupCode = 24;
    QString AddInfoTypeTable;    // type links of the lines' additional information
    QString EditFormName;        // the line editor's name (its stored script)
    int RightsSectionId = -1;    // with a filter field: the subjects' read rights
    QString FilterField;         // empty: the lines of one subject

    // Project lines carry a discount and a tax with their amounts; a
    // document line has no columns for them.
    bool CarriesTax() const { return SectionId == 16; }

    // The lines of a project; of a document; of the documents of a company
    // or of a campaign (read-only, narrowed by the documents' read rights).
    static TProductsInParams ProjectLines();
    static TProductsInParams DocumentLines();
    static TProductsInParams DocumentLinesBy(const QString& FilterField);
};

// The product lines of a record as a tree (a line may belong to another
// line, a package): add through the product picker and the line editor, add
// a line into the current one, add one line after another, edit, and delete
// lines with everything below them. With a filter field it lists the lines
// of many subjects, read-only and without its buttons.
//
// Hosts create it on the page that shows the lines, call Initialize and
// Activate once, and on every change of their current record SetReadOnly,
// then SetSubjectId (0 or less: no record), and give it their script caller
// for "OnLinkProduct".
class TfmProductsIn : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    // Kinds of statement BuildSQL writes.
    enum { skGrid = 0, skEditRecord = 2 };

    TfmProductsIn(QWidget* Owner, const TProductsInParams& Params);
    ~TfmProductsIn() override;

    const TProductsInParams& Params() const { return m_params; }
    TSectionInfo GetSectionInfo() const;
    SqlQuery& GetQuery() const { return *m_qrData; }
    ClientDataSet& GetDataSet() const { return *m_cdData; }
    TreeList* grdData() const { return m_grid; }
    TSQLEngine* Engine() const { return m_engine.get(); }

    int GetSelectedCount() const;
    bool HasSelection() const { return GetSelectedCount() > 0; }
    // The current line's id and parent id; -1 when none.
    qint64 GetCurrentId() const;
    qint64 GetCurrentParentId() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    qint64 SubjectId() const { return m_subjectId; }
    // Shows the lines of the subject Id (or of the subjects whose filter
    // column holds Id): always read again.
    void SetSubjectId(qint64 Id);
    // The subject's type, copied into new lines; invalid until loaded.
    const QVariant& SubjectType() const { return m_subjectType; }
    bool CanAdd() const;
    bool CanEdit() const;

    // The statement of the tree (skGrid) or of one line (skEditRecord), with
    // its values as parameters; BindParams binds them.
    QString BuildSQL(int Kind);
    void BindParams(SqlQuery& Query, qint64 LineId) const;

    void Initialize();
    void Activate();
    void OpenData();
    void CloseData();
    void Refresh();
    bool LocateId(qint64 Id);
    void UpdateButtons();
    void SaveLayout() const;
    void LoadLayout();

    // The commands. AddProduct: picker, editor, then "OnLinkProduct"; false
    // when the user cancelled either (or may not add).
    bool AddProduct(qint64 ParentId);
    void AddToPackage();
    // Adds lines until the picker or the editor is cancelled.
    void AddInCycle();
    void EditProduct();
    void DeleteSelected();

    // The line editor of one command, made and prepared as the commands do
    // (for a new line: ProductId and ParentId preset).
    std::unique_ptr<TfrmProductsInEdit> CreateEditForm();
    void PrepareEditForm(TfrmProductsInEdit& Form, int Mode, bool ReadOnly, qint64 Id, qint64 ProductId,
                         qint64 ParentId);
    bool ShowEditForm(int Mode, bool ReadOnly, qint64& Id, qint64 ProductId, qint64 ParentId);

    // The host's script, where "OnLinkProduct" runs; when unset the page
    // looks for the section it sits in.
    IScriptCaller* ScriptCaller = nullptr;
    void RunScriptEvent(const QString& Name, const QVariantList& Params);

    // IDetailPage: a host's current record; the lines of many subjects are
    // never editable.
    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

    QWidget* pnlButtons() const { return m_pnlButtons; }
    TWebStyleButton* btnAdd() const { return m_btnAdd; }
    TWebStyleButton* btnAddToPackage() const { return m_btnAddToPackage; }
    TWebStyleButton* btnAddMany() const { return m_btnAddMany; }
    TWebStyleButton* btnEdit() const { return m_btnEdit; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }
    QMenu* pmnuData() const { return m_menu; }

protected:

private:
    void buildButtons();
    void buildMenu();
    void BuildEngine();
    void BuildQuery();
    void LoadSubjectType();
    IScriptCaller* scriptCaller();

    TProductsInParams m_params;
    qint64 m_subjectId = -1;
    bool m_readOnly = false;
    QVariant m_subjectType;
    std::unique_ptr<TSQLEngine> m_engine;
    std::unique_ptr<SqlGridAdapter> m_gridAdapter;
    TSQLConditionItem* m_subjectCondition = nullptr; // owned by the engine
    TSQLConditionItem* m_recordCondition = nullptr;  // owned by the engine
    TSQLConditionItem* m_rightsCondition = nullptr;  // owned by the engine; null for an administrator
    SqlQuery* m_qrData;      // child
    ClientDataSet* m_cdData; // child
    TreeList* m_grid;        // child
    QWidget* m_pnlButtons = nullptr;
    TWebStyleButton* m_btnAdd = nullptr;
    TWebStyleButton* m_btnAddToPackage = nullptr;
    TWebStyleButton* m_btnAddMany = nullptr;
    TWebStyleButton* m_btnEdit = nullptr;
    TWebStyleButton* m_btnDelete = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_pmiAdd = nullptr;
    QAction* m_pmiAddToPackage = nullptr;
    QAction* m_pmiAddMany = nullptr;
    QAction* m_pmiEdit = nullptr;
    QAction* m_pmiDelete = nullptr;
};

} // namespace vcrm

#pragma once

#include "framework/templates/IDetailPage.h"

#include <QSet>
#include <QVariant>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;

namespace vcrm {

class MemTable;
class SqlGridAdapter;
class SqlQuery;
class TSQLConditionItem;
class TSQLEngine;
class TWebStyleButton;
class TfrmProductIntegrationEdit;
class TreeList;

// What a product contains, as a tree: its own content lines and, below each
// line whose product has contents of its own, those contents, level by
// level. A product met again on the way down (a package that contains
// itself, directly or through others) is shown once more, marked, and not
// opened again; no branch goes deeper than 50 levels. Only the product's
// own lines (the first level) are edited or deleted here.
class TfmProductIntegration : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    static constexpr int kSectionId = 11;
    static constexpr int kMaxDepth = 50;

    explicit TfmProductIntegration(QWidget* parent = nullptr);
    ~TfmProductIntegration() override;

    qint64 ProductId() const { return m_productId; }
    void SetProductId(qint64 Id);
    const QVariant& ProductType() const { return m_productType; }
    MemTable& GetDataSet() const { return *m_cdData; }
    TreeList* grdData() const { return m_grid; }

    int GetSelectedCount() const;
    bool HasSelection() const { return GetSelectedCount() > 0; }
    // Of the current node; -1 when none (GetCurrentParentId: at the first level).
    qint64 GetCurrentAutoId() const;
    qint64 GetCurrentId() const;
    qint64 GetCurrentParentId() const;
    qint64 GetCurrentProductId() const;
    // Whether the node's product was met higher up on its branch.
    bool IsRepeatedNode(int SourceRow) const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    bool CanAdd() const;
    bool CanEdit() const;

    void Initialize();
    void Activate();
    void OpenData();
    void CloseData();
    void Refresh();
    bool LocateAutoId(qint64 AutoId);
    void UpdateButtons();
    void SaveLayout() const;
    void LoadLayout();

    // The content editor of one command, prepared for Mode on line Id.
    std::unique_ptr<TfrmProductIntegrationEdit> CreateEditForm();
    void PrepareEditForm(TfrmProductIntegrationEdit& Form, int Mode, qint64 Id);
    bool ShowEditForm(int Mode, qint64& Id);
    void AddItem();
    void EditItem();
    // Deletes the selected first-level lines (deeper rows belong to other
    // products and stay) with their additional values.
    void DeleteSelected();

    // IDetailPage: the current product; editable with the right to change it.
    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

    TWebStyleButton* btnAdd() const { return m_btnAdd; }
    TWebStyleButton* btnEdit() const { return m_btnEdit; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }
    QMenu* pmnuData() const { return m_menu; }

protected:

private:
    void buildControls();
    void BuildEngine();
    QString BuildLevelSQL();
    QString BuildRecordSQL();
    void LoadProductType();
    void PrepareDataSet(const SqlQuery& Query);
    // Appends the contents of ProductId below the node ParentAutoId (invalid:
    // the first level); Path holds the products of the branch above.
    void LoadLevel(qint64 ProductId, const QVariant& ParentAutoId, int Depth, QSet<qint64> Path);

    qint64 m_productId = -1;
    bool m_readOnly = false;
    QVariant m_productType;
    bool m_dataSetBuilt = false;
    qint64 m_lastAutoId = 0;
    std::unique_ptr<TSQLEngine> m_engine;
    std::unique_ptr<SqlGridAdapter> m_gridAdapter;
    TSQLConditionItem* m_packageCondition = nullptr; // owned by the engine
    TSQLConditionItem* m_recordCondition = nullptr;  // owned by the engine
    MemTable* m_cdData; // child
    TreeList* m_grid;   // child
    TWebStyleButton* m_btnAdd = nullptr;
    TWebStyleButton* m_btnEdit = nullptr;
    TWebStyleButton* m_btnDelete = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_pmiAdd = nullptr;
    QAction* m_pmiEdit = nullptr;
    QAction* m_pmiDelete = nullptr;
};

} // namespace vcrm

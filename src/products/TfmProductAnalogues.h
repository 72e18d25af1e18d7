#pragma once

#include "framework/templates/IDetailPage.h"

#include <QVariant>
#include <QWidget>

class QAction;
class QMenu;

namespace vcrm {

class ClientDataSet;
class Connection;
class DataGrid;
class SqlQuery;
class TWebStyleButton;

// The analogues of a product: its links to products that can stand in for
// it, and the reversible links of other products to it, each shown with
// the name of the product at the other end. New links come from the
// multi-select picker and are reversible; a product is never its own
// analogue and a link is never made twice. A link is changed or deleted
// only by those who may change the product it starts from.
class TfmProductAnalogues : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    explicit TfmProductAnalogues(QWidget* parent = nullptr);
    ~TfmProductAnalogues() override;

    qint64 ProductId() const { return m_productId; }
    void SetProductId(qint64 Id);
    ClientDataSet& GetDataSet() const { return *m_cdData; }
    DataGrid* grdData() const { return m_grid; }
    int GetSelectedCount() const;
    bool HasSelection() const { return GetSelectedCount() > 0; }
    // A column of the page's product; invalid without a row.
    QVariant GetProductField(const QString& FieldName) const;
    QString GetProductName() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value);
    bool CanAdd() const;
    // A selection whose links all start at products the user may change.
    bool CanEdit() const;

    // A reversible link to the product; false (and nothing written) for the
    // product itself or a product already linked.
    bool AddAnalogue(qint64 AnalogueProductId);
    void AddAnalogues();
    void CopyAnalogue();
    void EditAnalogue();
    void DeleteAnalogues();
    void UpdateButtons();
    void Refresh();

    // Whether a link from ProductId to AnalogueId exists, or a reversible
    // one the other way, other than the link ExceptId.
    static bool LinkExists(Connection& Db, qint64 ProductId, qint64 AnalogueId, qint64 ExceptId);
    // Whether the current user may change the product (and so its links).
    static bool CanWriteProduct(qint64 ProductId);

    // IDetailPage: the current product; editable with the right to change it.
    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

    TWebStyleButton* btnAdd() const { return m_btnAdd; }
    TWebStyleButton* btnCopy() const { return m_btnCopy; }
    TWebStyleButton* btnEdit() const { return m_btnEdit; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }
    QMenu* pmnuData() const { return m_menu; }

protected:

private:
    void buildControls();

    qint64 m_productId = -1;
    bool m_readOnly = false;
    SqlQuery* m_qrData;      // child
    ClientDataSet* m_cdData; // child
    DataGrid* m_grid;        // child
    TWebStyleButton* m_btnAdd = nullptr;
    TWebStyleButton* m_btnDelete = nullptr;
    TWebStyleButton* m_btnEdit = nullptr;
    TWebStyleButton* m_btnCopy = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_pmiAdd = nullptr;
    QAction* m_pmiCopy = nullptr;
    QAction* m_pmiEdit = nullptr;
    QAction* m_pmiDelete = nullptr;
};

} // namespace vcrm

#pragma once

#include "framework/templates/IDetailPage.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;

namespace vcrm {

class DataGrid;
class TWebStyleButton;

// The prices page of a product: the product's prices by price type with
// Add, Copy, Edit and Delete through the price editor.
class TfmProductPrices : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    explicit TfmProductPrices(QWidget* parent = nullptr);
    ~TfmProductPrices() override;

    // Whether the section lets its records be changed now (activated, not read-only).
    std::function<bool()> SectionWritable;

    QWidget* Widget() override { return this; }
    // Editable: the user may change the product.
    void ShowRecord(bool Editable, qint64 Id) override;
    qint64 ProductId() const { return m_productId; }

    bool HasPriceSelection() const;
    bool CanAddPrice() const;
    bool CanEditPrice() const;
    bool CanDeletePrice() const;
    void AddPrice();
    void CopyPrice();
    void EditPrice();
    void DeletePrices();
    void RefreshPrices();
    void UpdateControls();

    DataGrid* grdPrices() const { return m_grid; }
    TWebStyleButton* btnAddPrice() const { return m_btnAdd; }
    TWebStyleButton* btnCopyPrice() const { return m_btnCopy; }
    TWebStyleButton* btnEditPrice() const { return m_btnEdit; }
    TWebStyleButton* btnDeletePrice() const { return m_btnDelete; }

protected:

private:
    bool writable() const;

    qint64 m_productId = 0;
    bool m_editable = false;
    DataGrid* m_grid;
    TWebStyleButton* m_btnAdd;
    TWebStyleButton* m_btnCopy;
    TWebStyleButton* m_btnEdit;
    TWebStyleButton* m_btnDelete;
    QMenu* m_menu;
    QAction* m_pmiAdd;
    QAction* m_pmiCopy;
    QAction* m_pmiEdit;
    QAction* m_pmiDelete;
};

} // namespace vcrm

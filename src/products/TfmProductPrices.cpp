/*
 * Lists the prices of one product in a grid and lets the user add, copy, edit and delete them. The
 * page holds no price data itself: it shows the price dataset of dmSales, which RefreshPrices
 * reopens for the product that ShowRecord has set. What the user may do is worked out by the
 * Can... methods; UpdateControls carries their answers to the buttons and menu items, and the
 * commands ask them again before acting. Clicks reach the commands through runCommand, and a
 * command that was carried out brings the controls up to date.
 */
#include "products/TfmProductPrices.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "forms/GridRoutines.h"
#include "forms/EditFormRoutines.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"
#include "products/TfrmProductPriceEdit.h"
#include "sales/TdmSales.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QMenu>
#include <QTreeView>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vcrm {

TfmProductPrices::TfmProductPrices(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmProductPrices"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_btnAdd = NewRowButton(this, "btnAddPrice", "Add...");
    m_btnCopy = NewRowButton(this, "btnCopyPrice", "Copy...");
    m_btnEdit = NewRowButton(this, "btnEditPrice", "Edit...");
    m_btnDelete = NewRowButton(this, "btnDeletePrice", "Delete...");
    for (TWebStyleButton* b : {m_btnAdd, m_btnCopy, m_btnEdit, m_btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdPrices"));
    m_grid->setKeyField(QStringLiteral("id"));
    m_grid->setMultiSelect(true);
    const struct
    {
        const char* field;
        const char* caption;
        int width;
    } columns[] = {{"PriceTypeName", "PriceTypeName", 200},
                   {"Price", "Price", 110},
                   {"CurrencyName", "CurrencyName", 140},
                   {"Coeficient", "Coefficient", 100}};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        column.width = c.width;
        if (column.fieldName == QLatin1String("Price"))
            column.displayFormat = QStringLiteral("#,##0.00");
        m_grid->addColumn(column);
    }
    // The dataset belongs to dmSales, not to this page. Without dmSales the grid gets no data,
    // HasPriceSelection and CanAddPrice answer false, and so all four buttons stay disabled.
    if (dmSales)
        m_grid->setDataSet(&dmSales->cdProductPrice());
    layout->addWidget(m_grid);
    // The delete key takes the button's state as its condition, so UpdateControls governs the
    // keyboard as well as the mouse.
    InstallListKeys(*m_grid, *this, [this] { return m_btnDelete->isEnabled(); }, [this] { DeletePrices(); },
                    [this] { RefreshPrices(); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmnuPrices"));
    // the items, the buttons and the double click read or write the prices:
    // a failure is told in a box
    const auto guarded = [this](void (TfmProductPrices::*handler)()) {
        // Both lambdas copy handler, because the parameter of guarded is gone by the time a click
        // arrives.
        return [this, handler] { runCommand(this, [this, handler] { (this->*handler)(); }); };
    };
    m_pmiAdd = m_menu->addAction(m_btnAdd->caption(), this, guarded(&TfmProductPrices::AddPrice));
    m_pmiCopy = m_menu->addAction(m_btnCopy->caption(), this, guarded(&TfmProductPrices::CopyPrice));
    m_pmiEdit = m_menu->addAction(m_btnEdit->caption(), this, guarded(&TfmProductPrices::EditPrice));
    m_pmiDelete = m_menu->addAction(m_btnDelete->caption(), this, guarded(&TfmProductPrices::DeletePrices));
    m_menu->addSeparator();
    m_menu->addAction(TranslateText(QStringLiteral("Refresh")), this, guarded(&TfmProductPrices::RefreshPrices))
        ->setObjectName(QStringLiteral("pmiRefreshPrices"));
    m_menu->addAction(TranslateText(QStringLiteral("Select all")), this, [this] { m_grid->selectAll(); })
        ->setObjectName(QStringLiteral("pmiSelectAllPrices"));
    // The states are worked out again just before the menu opens, since the section's answer can
    // change without the row change that would otherwise update them.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { UpdateControls(); });
    connect(m_grid, &CustomGrid::popupRequested, this,
            [this](const GridHitInfo&, const QPoint& pos) { m_menu->popup(pos); });
    connect(m_grid, &CustomGrid::focusedRowChanged, this, [this] { UpdateControls(); });
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, guarded(&TfmProductPrices::EditPrice));

    connect(m_btnAdd, &QAbstractButton::clicked, this, guarded(&TfmProductPrices::AddPrice));
    connect(m_btnCopy, &QAbstractButton::clicked, this, guarded(&TfmProductPrices::CopyPrice));
    connect(m_btnEdit, &QAbstractButton::clicked, this, guarded(&TfmProductPrices::EditPrice));
    connect(m_btnDelete, &QAbstractButton::clicked, this, guarded(&TfmProductPrices::DeletePrices));
    UpdateControls();
}

TfmProductPrices::~TfmProductPrices() = default;

bool TfmProductPrices::writable() const
{
    // With no SectionWritable set the section counts as writable; the test comes first because
    // calling an empty std::function throws.
    return !SectionWritable || SectionWritable();
}

// An Id of 0 or below is stored as 0 and also clears the editable flag: ShowRecord(true, -1)
// leaves product 0 with adding and deleting disabled.
void TfmProductPrices::ShowRecord(bool Editable, qint64 Id)
{
    m_productId = Id > 0 ? Id : 0;
    m_editable = Editable && m_productId > 0;
    RefreshPrices();
}

void TfmProductPrices::RefreshPrices()
{
    if (!dmSales)
        return;
    ClientDataSet& prices = dmSales->cdProductPrice();
    prices.disableControls();
    // The guard also restores the controls when opening the prices throws; otherwise the shared
    // dataset would stay disabled for its controls.
    const auto enable = qScopeGuard([&prices] { prices.enableControls(); });
    RefreshPageList(*m_grid, [this] { dmSales->OpenPricesOfProduct(m_productId); });
    UpdateControls();
}

bool TfmProductPrices::HasPriceSelection() const
{
    // One row in the open dataset is enough to count as a selection; rows marked in the grid are
    // not looked at.
    return dmSales && dmSales->cdProductPrice().isActive() && !dmSales->cdProductPrice().isEmpty();
}

bool TfmProductPrices::CanAddPrice() const
{
    // a price changes the product: the right to change it is needed too
    return writable() && m_productId > 0 && m_editable && dmSales && dmSales->cdProductPrice().isActive();
}

bool TfmProductPrices::CanEditPrice() const
{
    // Rights play no part here, unlike in CanDeletePrice: a user who may not change the product
    // can still open a price.
    return HasPriceSelection();
}

bool TfmProductPrices::CanDeletePrice() const
{
    return writable() && CanEditPrice() && m_editable;
}

void TfmProductPrices::UpdateControls()
{
    m_btnAdd->setEnabled(CanAddPrice());
    // Copying needs a row to copy from, so it stays off for a product without prices even where
    // adding is allowed.
    m_btnCopy->setEnabled(CanAddPrice() && HasPriceSelection());
    m_btnEdit->setEnabled(CanEditPrice());
    m_btnDelete->setEnabled(CanDeletePrice());
    m_pmiAdd->setEnabled(m_btnAdd->isEnabled());
    m_pmiCopy->setEnabled(m_btnCopy->isEnabled());
    m_pmiEdit->setEnabled(m_btnEdit->isEnabled());
    m_pmiDelete->setEnabled(m_btnDelete->isEnabled());
}

void TfmProductPrices::AddPrice()
{
    if (!CanAddPrice())
        return;
    ClientDataSet& prices = dmSales->cdProductPrice();
    // The row is started and tied to the product before the dialog opens, so that the editor works
    // on a price that already has its Product_id.
    prices.insert();
    prices.fieldByName(QStringLiteral("Product_id")).setAsInteger(m_productId);
    TfrmProductPriceEdit dialog(window());
    EditWithEditForm(&dialog, TranslateText(QStringLiteral("Add price")), m_grid, {}, false);
    // A dialog that was given up can leave the inserted row in its editing state; cancelling keeps
    // it from lingering in the shared dataset.
    if (prices.isEditing())
        prices.cancel();
    UpdateControls();
}

void TfmProductPrices::CopyPrice()
{
    if (!CanAddPrice() || !HasPriceSelection())
        return;
    TfrmProductPriceEdit dialog(window());
    // No row is inserted here as in AddPrice; making the copy is left to CopyWithEditForm.
    CopyWithEditForm(&dialog, TranslateText(QStringLiteral("Copy price")), m_grid, {}, false, false);
    UpdateControls();
}

void TfmProductPrices::EditPrice()
{
    if (!CanEditPrice())
        return;
    TfrmProductPriceEdit dialog(window());
    // The last argument is false only when both the product and the section may be changed:
    // m_editable true and writable() false give !(true && false), which is true.
    EditWithEditForm(&dialog, TranslateText(QStringLiteral("Edit price")), m_grid, {},
                     !(m_editable && writable()));
    UpdateControls();
}

void TfmProductPrices::DeletePrices()
{
    // Asked again although the button is disabled in that case, because the method is public and
    // can be called without the button.
    if (!CanDeletePrice())
        return;
    DeleteGridRecords(m_grid, TranslateText(QStringLiteral("Are you sure you want to delete selected prices?")));
    UpdateControls();
}

} // namespace vcrm

#include "moc_TfmProductPrices.cpp"

/*
 * Edits one product row of a campaign, the product being chosen from a lookup list or through the
 * products picker. Both ways end in the same two columns of the row, Product_id and ProductName,
 * which have to change together. The list comes from dmMarketing and is read again at each showing
 * and after each pick; without dmMarketing the form is still built, with no data behind it.
 */
#include "marketing/TfrmProductInEventEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/services/IProductPicker.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"

#include <QComboBox>

namespace vcrm {

TfrmProductInEventEdit::TfrmProductInEventEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmProductInEventEdit"));
    if (dmMarketing)
        dsMainEdit()->setDataSet(&dmMarketing->cdProductInEvent());
    DialogRows rows(this);
    edtProduct = rows.Lookup("edtProduct", "eProduct:", QStringLiteral("Product_id"),
                             dmMarketing ? &dmMarketing->cdProductLookup() : nullptr, &btnProduct, "btnProduct");
    // the products subsystem's picker, when the program has one
    btnProduct->setVisible(ProductPicker() != nullptr);
    connect(btnProduct, &QAbstractButton::clicked, this, [this] { PickProduct(); });
    rows.Memo("edtDescription", "eDescription:", QStringLiteral("Description"));
    // activated comes only from a choice the user makes, so showing the row's product in the box
    // writes nothing back. The name is copied here; the id is the lookup's own column.
    connect(edtProduct, &QComboBox::activated, this, [this] {
        if (DataSet* d = MainDataSet(); d && d->isEditing())
            d->fieldByName(QStringLiteral("ProductName")).setAsString(edtProduct->currentText());
    });
    SetFocusControl(edtProduct);
    resize(420, 200);
}

void TfrmProductInEventEdit::PickProduct()
{
    DataSet* row = MainDataSet();
    IProductPicker* picker = ProductPicker();
    if (!row || !row->isEditing() || !picker)
        return;
    // -1 means that nothing was chosen, and the row stays as it was.
    const qint64 id = picker->SelectProduct(TranslateText(QStringLiteral("Select product")), false);
    if (id == -1)
        return;
    // a product made inside the picker is in the list from now on
    if (dmMarketing)
        dmMarketing->RefreshProductLookup();
    // The id needs no list, but the name is located in it, so a product made in the picker gets
    // its name only because the refresh comes first.
    row->fieldByName(QStringLiteral("Product_id")).setValue(id);
    if (dmMarketing && dmMarketing->cdProductLookup().locate(QStringLiteral("id"), id))
        row->fieldByName(QStringLiteral("ProductName"))
            .setValue(dmMarketing->cdProductLookup().fieldByName(QStringLiteral("Name")).value());
}

void TfrmProductInEventEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (dmMarketing)
        dmMarketing->RefreshProductLookup();
}

} // namespace vcrm

#include "moc_TfrmProductInEventEdit.cpp"

#include "marketing/TfrmProductInEventEdit.h"

#include "controls/TWebStyleButton.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"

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
    btnProduct->hide();
    rows.Memo("edtDescription", "eDescription:", QStringLiteral("Description"));
    connect(edtProduct, &QComboBox::activated, this, [this] {
        if (DataSet* d = MainDataSet(); d && d->isEditing())
            d->fieldByName(QStringLiteral("ProductName")).setAsString(edtProduct->currentText());
    });
    SetFocusControl(edtProduct);
    resize(420, 200);
}

void TfrmProductInEventEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (dmMarketing)
        dmMarketing->RefreshProductLookup();
}

} // namespace vcrm

#include "moc_TfrmProductInEventEdit.cpp"

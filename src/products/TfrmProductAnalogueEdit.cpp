/*
 * Lets the user edit one analogue link held in a dataset row that the caller supplies through
 * SetDataSet. The controls are bound to that row, so edits go into its fields directly. The
 * product can be chosen in the combo or through the product picker, and both ways end in
 * analogueProductChanged, which keeps the stored name in step with the id. Closing with OK passes
 * through CheckFields, and a refusal there keeps the dialog open.
 */
#include "products/TfrmProductAnalogueEdit.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/i18n/TranslateText.h"
#include "products/TfmProductAnalogues.h"
#include "products/TfrmSelectProducts.h"
#include "sales/TdmSales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

namespace vcrm {

TfrmProductAnalogueEdit::TfrmProductAnalogueEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmProductAnalogueEdit"));
    // The lookup is opened before the combo is built on it. Without dmSales the combo is still
    // created, but with a null lookup.
    if (dmSales && !dmSales->cdProductLookup().isActive())
        dmSales->cdProductLookup().open();
    DialogRows rows(this);
    edAnalogueProduct = rows.Lookup("edAnalogueProduct", "Analogue product:", QStringLiteral("AnalogueProduct_id"),
                                    dmSales ? &dmSales->cdProductLookup() : nullptr, &btnAnalogueProduct,
                                    "btnAnalogueProduct");
    mmoDescription = rows.Memo("mmoDescription", "Description:", QStringLiteral("Description"));
    chReversable = new QCheckBox(TranslateText(QStringLiteral("Reversable")), pnlControls());
    chReversable->setObjectName(QStringLiteral("chReversable"));
    new CheckBoxBinding(chReversable, dsMainEdit(), QStringLiteral("Reversable"));
    rows.Row(nullptr, chReversable);
    connect(edAnalogueProduct, &QComboBox::activated, this, [this] { analogueProductChanged(); });
    connect(btnAnalogueProduct, &QAbstractButton::clicked, this, [this] { PickAnalogueProduct(); });
    SetFocusControl(edAnalogueProduct);
    resize(460, 260);
}

TfrmProductAnalogueEdit::~TfrmProductAnalogueEdit() = default;

DataSet* TfrmProductAnalogueEdit::GetDataSet() const
{
    return dsMainEdit()->dataSet();
}

void TfrmProductAnalogueEdit::SetDataSet(DataSet* Data)
{
    dsMainEdit()->setDataSet(Data);
}

void TfrmProductAnalogueEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (dmSales) {
        dmSales->cdProductLookup().close();
        dmSales->cdProductLookup().open();
    }
}

// The row holds the product's name beside its id, and the name is taken from the combo's text. The
// combo must therefore already show the new product when this runs. A row that is not being edited
// is left alone.
void TfrmProductAnalogueEdit::analogueProductChanged()
{
    DataSet* row = GetDataSet();
    if (row && row->isEditing())
        row->fieldByName(QStringLiteral("AnalogueProductName")).setAsString(edAnalogueProduct->currentText());
}

void TfrmProductAnalogueEdit::PickAnalogueProduct()
{
    DataSet* row = GetDataSet();
    if (!row || !row->isEditing())
        return;
    const qint64 id = SelectProduct(TranslateText(QStringLiteral("Select product")), false);
    // -1 means nothing was picked, so the row keeps its former product.
    if (id == -1)
        return;
    // Reloading comes before the id is set, so that a product missing from the loaded lookup can
    // be found and its name shown.
    if (dmSales) {
        dmSales->cdProductLookup().close();
        dmSales->cdProductLookup().open();
    }
    row->fieldByName(QStringLiteral("AnalogueProduct_id")).setValue(id);
    analogueProductChanged();
}

bool TfrmProductAnalogueEdit::refuse(const QString& Text)
{
    edAnalogueProduct->setFocus(Qt::OtherFocusReason);
    ShowMessageDlg(Text, mtWarning, MsgButtons::OK, 0);
    return false;
}

// The checks run from cheap to costly: a missing analogue, then the product itself (product 7 with
// analogue 7 is refused), and last a database lookup for an existing link. A null Product_id skips
// the last two.
bool TfrmProductAnalogueEdit::CheckFields()
{
    DataSet* row = GetDataSet();
    if (!row)
        return false;
    const Field& analogue = row->fieldByName(QStringLiteral("AnalogueProduct_id"));
    if (analogue.isNull())
        return refuse(TranslateText(QStringLiteral("You must specify analogue product")));
    const Field& product = row->fieldByName(QStringLiteral("Product_id"));
    if (!product.isNull() && product.asInteger() == analogue.asInteger())
        return refuse(TranslateText(QStringLiteral("msgAnalogueIsTheProduct")));
    const Field& id = row->fieldByName(QStringLiteral("id"));
    // An edited link passes its own id to LinkExists, for example 12, while a new one passes -1
    // because it has no stored id to name.
    const bool isNew = row->state() == DataSet::State::Insert || id.isNull();
    if (dmConnection && !product.isNull()
        && TfmProductAnalogues::LinkExists(dmConnection->ADOConnection(), product.asInteger(), analogue.asInteger(),
                                           isNew ? -1 : id.asInteger()))
        return refuse(TranslateText(QStringLiteral("msgAnalogueLinkExists")));
    return true;
}

bool TfrmProductAnalogueEdit::FormCloseQuery(int Result)
{
    // Only OK is checked, so an incomplete link can still be cancelled.
    if (Result == ModalResult::mrOk && !CheckFields())
        return false;
    return TfrmEditTemplate::FormCloseQuery(Result);
}

} // namespace vcrm

#include "moc_TfrmProductAnalogueEdit.cpp"

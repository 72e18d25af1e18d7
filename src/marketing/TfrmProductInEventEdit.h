#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;

namespace vcrm {

class TWebStyleButton;

// A product of a campaign with a description.
class TfrmProductInEventEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmProductInEventEdit(QWidget* parent = nullptr);

    QComboBox* edtProduct;
    // The "..." of the product: the product picker, shown when the program
    // has one.
    TWebStyleButton* btnProduct = nullptr;
    // Puts the product chosen in the picker into the row.
    void PickProduct();

protected:
    void FormShow() override;
};

} // namespace vcrm

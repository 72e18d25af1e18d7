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
    // The "..." of the product: waits for the product picker of the
    // products of a record, hidden until then.
    TWebStyleButton* btnProduct = nullptr;

protected:
    void FormShow() override;
};

} // namespace vcrm

#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace vcrm {

class TWebStyleButton;

// One price of a product (the current row of the sales module's price list):
// price type, currency, price and coefficient. A new price starts in the
// base currency; the names of the chosen type and currency follow the
// choice at once, so the price list shows them before it is read again.
class TfrmProductPriceEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmProductPriceEdit(QWidget* parent = nullptr);
    ~TfrmProductPriceEdit() override;

    // The typed price: a text that is not a number is told and becomes 0.
    void ValidatePrice();
    void PickPriceType();
    void PickCurrency();

    QComboBox* edtPriceType = nullptr;
    QComboBox* edtCurrency = nullptr;
    QLineEdit* edtPrice = nullptr;
    QDoubleSpinBox* edtCoeficient = nullptr;
    TWebStyleButton* btnPriceType = nullptr;
    TWebStyleButton* btnCurrency = nullptr;

protected:
    void FormShow() override;

private:
    bool editing() const;
    void showPrice();
    // Writes the shown text of a lookup into the name field beside its id.
    void followName(QComboBox* Box, const QString& NameField);
};

} // namespace vcrm

#pragma once

#include "framework/TfrmSectionEditItemTemplate.h"
#include "products/TfmProductsIn.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace vcrm {

class TfmAddInfoInner;
class TWebStyleButton;

// One product line: a catalogue product or a free name, quantity, price in
// a currency with its rate, price and amounts, and the line's additional
// fields (their type is the subject's, not chosen here). A new line takes
// the price of the price type the subject's company has today, else the
// product card's price; the rate follows the currency until the user types
// one. A project line also has its discount, tax, tax amount and amount with
// tax. The dialog computes no amounts: the user or the form's script does.
class TfrmProductsInEdit : public TfrmSectionEditItemTemplate
{
    Q_OBJECT
public:
    TfrmProductsInEdit(QWidget* parent, const TProductsInParams& Params);
    ~TfrmProductsInEdit() override;

    qint64 GetSubjectId() const;
    qint64 GetProductId() const;
    // A catalogue product (1 or more) or none (a free name), then the
    // product's price types and default price.
    void SetProduct(qint64 ProductId);
    // The currency and price of a price row ("cm_ProductPrice") or product
    // card ("cm_Product") into the line, each through its editor's change.
    void ApplyPriceFrom(const QString& TableName, qint64 Id);
    void ApplyPriceById(qint64 PriceId);
    // The rate of the line's currency today, unless the user typed one; no
    // rate for the day is told and gives 1.
    void UpdateCurrencyRate();
    qint64 GetSubjectCompanyId() const;
    qint64 GetCompanyPriceTypeId(qint64 CompanyId) const;
    qint64 GetProductPriceId(qint64 ProductId, qint64 PriceTypeId) const;
    void ApplyDefaultPrice();
    void ApplyProductCardPrice();
    void ProductChanged();
    void FillPriceTypes();
    // Applies the price of the type chosen in the list (none: nothing).
    void SetPriceType();
    // The picker's product into the line.
    void PickProduct();
    void PickCurrency();
    void PickTax();

    qint64 CompanyId() const { return m_companyId; }
    qint64 CompanyPriceTypeId() const { return m_companyPriceTypeId; }
    bool RateTyped() const { return m_rateTyped; }

    void Open(int Mode) override;
    bool CheckRequiredFields() override;
    void SectionChanged() override;
    QString GetControlCaption(const QWidget* Control) const override;

    QComboBox* edtProduct_id = nullptr;
    QLineEdit* edtProductName = nullptr;
    QLineEdit* edtQuantity = nullptr;
    QComboBox* edtPriceType_id = nullptr;
    QLineEdit* edtPriceInCurrency = nullptr;
    QComboBox* edtCurrency_id = nullptr;
    QLineEdit* edtCurrencyRate = nullptr;
    QLineEdit* edtPrice = nullptr;
    QLineEdit* edtAmount = nullptr;
    QLineEdit* edtAmountInCurrency = nullptr;
    // project lines only (TProductsInParams::CarriesTax), nullptr otherwise
    QLineEdit* edtDiscountAmount = nullptr;
    QComboBox* edtTax_id = nullptr;
    QLineEdit* edtTaxAmount = nullptr;
    QLineEdit* edtAmountWithTax = nullptr;
    TWebStyleButton* btnTax = nullptr;
    TWebStyleButton* btnProduct = nullptr;
    TWebStyleButton* btnSetPriceType = nullptr;
    TWebStyleButton* btnCurrency = nullptr;
    TfmAddInfoInner* AddInfo() const { return m_addInfo; }

protected:
    void FormShow() override;

private:
    // Runs what a user's change of the editor runs: its own handler, then
    // the form script's OnDataChange.
    void fireChange(QWidget* Editor);
    // A dictionary's pick into the line's field, then the editor's change
    // when the pick changed it.
    void pickInto(int Dictionary, const QString& FieldName, QWidget* Editor);
    bool editing() const;

    TProductsInParams m_params;
    qint64 m_companyId = -1;
    qint64 m_companyPriceTypeId = -1;
    bool m_rateTyped = false;
    TfmAddInfoInner* m_addInfo = nullptr; // child
};

} // namespace vcrm

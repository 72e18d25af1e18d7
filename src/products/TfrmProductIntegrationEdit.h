#pragma once

#include "framework/TfrmSectionEditItemTemplate.h"

class QComboBox;
class QLineEdit;

namespace vcrm {

class TfmAddInfoInner;
class TWebStyleButton;

// One content line of a package: the product it contains (required), its
// quantity, price, currency with rate and amounts, typed by the user (or
// set by the form's script), and the line's additional fields of the
// package's product type.
class TfrmProductIntegrationEdit : public TfrmSectionEditItemTemplate
{
    Q_OBJECT
public:
    explicit TfrmProductIntegrationEdit(QWidget* parent = nullptr);
    ~TfrmProductIntegrationEdit() override;

    void SetSection(int SectionId, TSQLEngine* Engine) override;
    void Open(int Mode) override;
    void SectionChanged() override;
    QString GetControlCaption(const QWidget* Control) const override;

    // The picker's product as the contained product.
    void PickEnteringProduct();
    void PickCurrency();

    QComboBox* edEnteringProduct = nullptr;
    QLineEdit* edQuantity = nullptr;
    QLineEdit* edPrice = nullptr;
    QComboBox* edCurrency = nullptr;
    QLineEdit* edCurrencyRate = nullptr;
    QLineEdit* edPriceInCurrency = nullptr;
    QLineEdit* edAmount = nullptr;
    QLineEdit* edAmountInCurrency = nullptr;
    TWebStyleButton* btnEnteringProduct = nullptr;
    TWebStyleButton* btnCurrency = nullptr;
    TfmAddInfoInner* AddInfo() const { return m_addInfo; }

protected:
    void FormShow() override;

private:
    TfmAddInfoInner* m_addInfo = nullptr; // child
};

} // namespace vcrm

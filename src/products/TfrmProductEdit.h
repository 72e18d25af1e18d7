#pragma once

#include "framework/TfrmSectionEditItemTemplate.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace vcrm {

class TfmAddInfoInner;
class TWebStyleButton;

// The product card: code, name, package flag, manufacturer and supplier,
// unit, stock, currency and price, and below them the product type with the
// additional fields it allows. Name and product type are required.
class TfrmProductEdit : public TfrmSectionEditItemTemplate
{
    Q_OBJECT
public:
    explicit TfrmProductEdit(QWidget* parent = nullptr);
    ~TfrmProductEdit() override;

    void SetSection(int SectionId, TSQLEngine* Engine) override;
    void Open(int Mode) override;
    void SectionChanged() override;
    QString GetControlCaption(const QWidget* Control) const override;

    // Picks a company (dictionary 1) into Manufacturer_id or Supplier_id from
    // every company, also those the filtered company lookup hides.
    void PickCompany(const QString& IdField);
    void PickUnit();
    void PickCurrency();

    QLineEdit* edCode = nullptr;
    QLineEdit* edName = nullptr;
    QCheckBox* chIsPackage = nullptr;
    QComboBox* edManufacturer = nullptr;
    QComboBox* edSupplier = nullptr;
    QComboBox* edDefaultUnit = nullptr;
    QDoubleSpinBox* edStoreUnits = nullptr;
    QComboBox* edCurrency = nullptr;
    QDoubleSpinBox* edPrice = nullptr;
    TWebStyleButton* btnManufacturer = nullptr;
    TWebStyleButton* btnSupplier = nullptr;
    TWebStyleButton* btnDefaultUnit = nullptr;
    TWebStyleButton* btnCurrency = nullptr;
    TfmAddInfoInner* AddInfo() const { return m_addInfo; }

protected:
    void FormShow() override;

private:
    void pick(int Code, const QString& IdField);

    TfmAddInfoInner* m_addInfo = nullptr;
};

} // namespace vcrm

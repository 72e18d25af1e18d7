#pragma once

#include "framework/templates/TfmSectionTemplate.h"
#include "sales/TfmABC.h"

#include <QPointer>

namespace vcrm {


class TfmProductAnalogues;
class TfmProductData;
class TfmProductIntegration;
class TfmProductPrices;

// The Products section: the product list with its groups, filter and
// reports, the detail pages of the current product (prices, package
// contents, analogues, picture, additional information, files,
// description, access), and the ABC
// analysis of the products the list shows on a tab of its own.
//
// Two instances exist: the section ("Products\<user>") and the product
// picker ("SelectProducts\<user>"); each keeps its layout under its key.
class TfmProduct : public TfmSectionTemplate
{
    Q_OBJECT
public:
    TfmProduct(QWidget* Owner, const QString& KeyName, int SectionId = 5);
    ~TfmProduct() override;

    TfmProductData& ProductData() const;
    TWebTabSheet* tsABC() const { return m_tsABC; }
    TfmABC* ABCFrame() const { return m_abc; }
    // The prices page, once it was first shown.
    TfmProductPrices* PricesPage() const;
    // The package contents and the analogues pages, once they were first shown.
    TfmProductIntegration* IntegrationPage() const;
    TfmProductAnalogues* AnaloguesPage() const;
    bool Activated() const { return m_activated; }

    void Initialize() override;
    void Activate() override;
    // The template's layout, then the price list's.
    void SaveLayout() const override;
    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;
    // The ABC tab, when it is shown and the list is not inside an update:
    // made on first use (products), told the list's condition and read again.
    void RefreshABCPage();

private:
    QPointer<TWebTabSheet> m_tsABC;
    QPointer<TfmABC> m_abc;
    bool m_activated = false;
};

// The key a Products frame keeps its layout under for the logged-in user.
QString ProductsStorageKey(bool Picker);
// A Products frame made, initialized and activated over Owner: the section's
// own, or a picker's (its OK strip shown, one product at a time), each with
// its layout under its own key.
TfmProduct* CreateProductsFrame(QWidget* Owner, bool Picker);

} // namespace vcrm

/*
 * Registers read-only pages of product lines for the detail area of three sections: project lines
 * for projects, document lines for companies and campaigns. Registration only stores a factory;
 * the frame is built, initialized and activated when Create is called with a sheet.
 */
#include "products/ProductsInPages.h"

#include "controls/TWebTabSheet.h"
#include "framework/templates/DetailPageRegistry.h"
#include "products/TfmProductsIn.h"

#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kCompaniesSection = 1;
constexpr int kProjectsSection = 3;
constexpr int kCampaignsSection = 7;

void registerPage(int SectionId, const char* Key, const char* Caption, int Order, const TProductsInParams& Params)
{
    TDetailPageFactory page;
    page.SectionId = SectionId;
    page.Key = QString::fromLatin1(Key);
    page.Caption = QString::fromLatin1(Caption);
    page.Order = Order;
    // Params is captured by value because the factory runs long after registerPage has returned. A
    // widget can have only one layout, so an existing one is reused.
    page.Create = [Params](TWebTabSheet& Sheet) -> IDetailPage* {
        if (!Sheet.layout()) {
            auto* layout = new QVBoxLayout(&Sheet);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        auto* frame = new TfmProductsIn(&Sheet, Params);
        frame->setObjectName(QStringLiteral("fmProductsIn"));
        Sheet.layout()->addWidget(frame);
        frame->Initialize();
        frame->Activate();
        frame->SetReadOnly(true);
        frame->show();
        return frame; // the sheet owns the widget, and with it the page
    };
    RegisterDetailPage(page);
}

} // namespace

void RegisterProductsInPages()
{
    registerPage(kProjectsSection, "tsProductInSale", "dProductPlan", 40, TProductsInParams::ProjectLines());
    // The two document pages share key and caption; section, order and the column that selects the
    // lines differ.
    registerPage(kCompaniesSection, "tsProductInDocument", "dProductInDocument", 70,
                 TProductsInParams::DocumentLinesBy(QStringLiteral("Company_id")));
    registerPage(kCampaignsSection, "tsProductInDocument", "dProductInDocument", 130,
                 TProductsInParams::DocumentLinesBy(QStringLiteral("MarketingEvent_id")));
}

} // namespace vcrm

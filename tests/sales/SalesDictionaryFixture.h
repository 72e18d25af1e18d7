/*
 * Sets up the sales, document and calculation data modules on top of the rights fixture for the
 * tests that derive from it. SetUp must run the base first, since the modules are built on its
 * database; it then creates each module and publishes it through its global pointer. A derived
 * fixture calls this SetUp before its own rows and this TearDown after releasing its windows.
 */
#pragma once

#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"

#include "documents/DocumentsModule.h"
#include "sales/SalesModule.h"
#include "sales/TdmCalculations.h"
#include "documents/TdmDocuments.h"
#include "sales/TdmSales.h"

#include <memory>

namespace vcrm::test {

// The rights fixture's database and modules plus the currency, document and
// ABC modules; user 15 (not an administrator) is logged in.
class SalesDictionaryFixture : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        RegisterSalesModule();
        RegisterDocumentsModule();
        m_sales = std::make_unique<TdmSales>();
        dmSales = m_sales.get();
        m_documents = std::make_unique<TdmDocuments>();
        dmDocuments = m_documents.get();
        m_calculations = std::make_unique<TdmCalculations>();
        dmCalculations = m_calculations.get();
    }
    void TearDown() override
    {
        // The globals are cleared before the modules behind them are destroyed, so nothing can
        // reach a dead module through them, and the modules go before the base fixture's database.
        dmCalculations = nullptr;
        dmDocuments = nullptr;
        dmSales = nullptr;
        m_calculations.reset();
        m_documents.reset();
        m_sales.reset();
        RightsFixture::TearDown();
    }

    MessageBoxRecorder boxes;
    std::unique_ptr<TdmSales> m_sales;
    std::unique_ptr<TdmDocuments> m_documents;
    std::unique_ptr<TdmCalculations> m_calculations;
};

} // namespace vcrm::test

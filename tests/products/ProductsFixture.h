/*
 * Puts the products data module around each test and reads single values back by SQL. The base
 * fixture comes up first and goes down last, so the module exists only while that base is set up.
 */
#pragma once

#include "../sales/SalesDictionaryFixture.h"

#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "products/ProductsModule.h"
#include "products/TdmProducts.h"

#include <memory>

namespace vcrm::test {

// The sales fixture with the products module registered and its data module made.
class ProductsFixture : public SalesDictionaryFixture
{
protected:
    void SetUp() override
    {
        SalesDictionaryFixture::SetUp();
        RegisterProductsModule();
        m_products = std::make_unique<TdmProducts>();
        dmProducts = m_products.get();
    }
    void TearDown() override
    {
        // The shared pointer is cleared before the object behind it is destroyed.
        dmProducts = nullptr;
        m_products.reset();
        SalesDictionaryFixture::TearDown();
    }
    QVariant scalar(const QString& sql)
    {
        SqlQuery q(&db());
        q.setSql(sql);
        q.open();
        // A query without rows gives an invalid QVariant, which is null just as a NULL column is.
        return q.isEmpty() ? QVariant() : q.field(0).value();
    }

    std::unique_ptr<TdmProducts> m_products;
};

} // namespace vcrm::test

/*
 * Holds the product types in a data chain whose edits go to cm_ProductType, and passes on the
 * product lookup owned by the sales module.
 */
#include "products/TdmProducts.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Error.h"
#include "sales/TdmSales.h"

namespace vcrm {

// Null until the startup callback creates the module, and null again from teardown on; callers
// test it first.
TdmProducts* dmProducts = nullptr;

TdmProducts::TdmProducts(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmProducts"));
    m_type = MakeDataChain(this, QStringLiteral("ProductType"),
                           QStringLiteral("SELECT * FROM cm_ProductType\r\nORDER BY Name"));
    WireRecordWriter(*m_type.cd, QStringLiteral("cm_ProductType"),
                     {QStringLiteral("Name!50"), QStringLiteral("Description"), QStringLiteral("EventHandler")},
                     QStringLiteral("msgCantDeleteProductType"));
}

TdmProducts::~TdmProducts() = default;

ClientDataSet& TdmProducts::cdProductLookup() const
{
    if (!dmSales)
        throw Error(QStringLiteral("The sales data module is not ready"));
    return dmSales->cdProductLookup();
}

} // namespace vcrm

#include "moc_TdmProducts.cpp"

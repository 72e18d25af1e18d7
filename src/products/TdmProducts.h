#pragma once

#include "core/DataChain.h"

#include <QObject>

namespace vcrm {

class ClientDataSet;
class DataSource;

// The products' data module: the product types (dictionary 58), the
// subject types of the product card's additional information. The product
// lookup, groups and prices are lists of the sales module that this one
// hands on.
class TdmProducts : public QObject
{
    Q_OBJECT
public:
    explicit TdmProducts(QObject* parent = nullptr);
    ~TdmProducts() override;

    const DataChain& ProductType() const { return m_type; }
    ClientDataSet& cdProductType() const { return *m_type.cd; }
    DataSource& dsProductType() const { return *m_type.ds; }
    // The sales module's product lookup (the products list's id and name);
    // throws Error without the sales module.
    ClientDataSet& cdProductLookup() const;

private:
    DataChain m_type;
};

extern TdmProducts* dmProducts;

} // namespace vcrm

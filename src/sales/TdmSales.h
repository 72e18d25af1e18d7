#pragma once

#include "core/DataChain.h"

#include <QDate>
#include <QObject>

namespace vcrm {

class ClientDataSet;
class Connection;
class SqlQuery;

// How a rate's period meets the other rates of its currency.
enum class TRateOverlap {
    None,
    DateExists,  // one of its dates falls inside another rate's period
    RangeExists, // its period encloses another rate's period
};

// The projects' data module. Here: the currencies and their exchange rates
// (the other project lists join it as they arrive).
class TdmSales : public QObject
{
    Q_OBJECT
public:
    explicit TdmSales(QObject* parent = nullptr);
    ~TdmSales() override;

    ClientDataSet& cdCurrency() const { return *m_currency.cd; }
    DataSource& dsCurrency() const { return *m_currency.ds; }
    ClientDataSet& cdCurrencyRate() const { return *m_rate.cd; }
    SqlQuery& qrCurrencyRate() const { return *m_rate.qr; }
    DataSource& dsCurrencyRate() const { return *m_rate.ds; }

    // Whether the period Begin..End (dates only, both included) of the rate
    // RateId (0 for a new one) meets another rate of the currency.
    static TRateOverlap FindRateOverlap(Connection& Db, qint64 CurrencyId, qint64 RateId, const QDate& Begin,
                                        const QDate& End);

private:
    void buildCurrency();
    void buildRates();

    DataChain m_currency;
    DataChain m_rate;
    int m_lastCurCount = 1; // CurCount of the first rate of the list loaded last
};

extern TdmSales* dmSales;

} // namespace vcrm

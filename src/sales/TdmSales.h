#pragma once

#include "core/DataChain.h"
#include "core/sql/TSQLBoundText.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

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

// What the project list shows: the projects running on From or starting
// between From and To (both whole days), with ShowAllOpen also every project
// not in a finishing state (one without a state counts as open), narrowed to
// what the user may read.
struct TSaleListPeriod
{
    QDate From;
    QDate To;
    bool ShowAllOpen = false;
};

// The projects' data module: projects, their contacts and stages, and the
// dictionaries projects, products and campaigns share (stages, stage groups,
// states, roles, types, units, currencies with their rates, price types,
// taxes). Every list is a chain (provider query, client dataset, data
// source); writes go through the record writer with the rules of each list.
class TdmSales : public QObject
{
    Q_OBJECT
public:
    explicit TdmSales(QObject* parent = nullptr);
    ~TdmSales() override;

    // The chain of a list by its name without prefix ("Sale", "SaleState").
    const DataChain& Chain(const QString& name) const;

    ClientDataSet& cdSale() const { return *Chain(QStringLiteral("Sale")).cd; }
    DataSource& dsSale() const { return *Chain(QStringLiteral("Sale")).ds; }
    ClientDataSet& cdSaleLookup() const { return *Chain(QStringLiteral("SaleLookup")).cd; }
    ClientDataSet& cdContactInSale() const { return *Chain(QStringLiteral("ContactInSale")).cd; }
    DataSource& dsContactInSale() const { return *Chain(QStringLiteral("ContactInSale")).ds; }
    ClientDataSet& cdSaleStageInSale() const { return *Chain(QStringLiteral("SaleStageInSale")).cd; }
    DataSource& dsSaleStageInSale() const { return *Chain(QStringLiteral("SaleStageInSale")).ds; }
    ClientDataSet& cdSaleStage() const { return *Chain(QStringLiteral("SaleStage")).cd; }
    ClientDataSet& cdSaleStageGroup() const { return *Chain(QStringLiteral("SaleStageGroup")).cd; }
    ClientDataSet& cdSaleState() const { return *Chain(QStringLiteral("SaleState")).cd; }
    ClientDataSet& cdSaleRole() const { return *Chain(QStringLiteral("SaleRole")).cd; }
    ClientDataSet& cdSaleType() const { return *Chain(QStringLiteral("SaleType")).cd; }
    DataSource& dsSaleType() const { return *Chain(QStringLiteral("SaleType")).ds; }
    ClientDataSet& cdUnit() const { return *Chain(QStringLiteral("Unit")).cd; }
    ClientDataSet& cdPriceType() const { return *Chain(QStringLiteral("PriceType")).cd; }
    ClientDataSet& cdTax() const { return *Chain(QStringLiteral("Tax")).cd; }
    ClientDataSet& cdProductGroup() const { return *Chain(QStringLiteral("ProductGroup")).cd; }
    // The prices of one product (parameter :Product_id), with the names of
    // their price types and currencies.
    ClientDataSet& cdProductPrice() const { return *Chain(QStringLiteral("ProductPrice")).cd; }
    SqlQuery& qrProductPrice() const { return *Chain(QStringLiteral("ProductPrice")).qr; }
    DataSource& dsProductPrice() const { return *Chain(QStringLiteral("ProductPrice")).ds; }
    ClientDataSet& cdProductLookup() const { return *Chain(QStringLiteral("ProductLookup")).cd; }
    DataSource& dsProductLookup() const { return *Chain(QStringLiteral("ProductLookup")).ds; }
    // A project's product lines (parameter :Sale_id).
    ClientDataSet& cdProductInSale() const { return *Chain(QStringLiteral("ProductInSale")).cd; }
    DataSource& dsPriceType() const { return *Chain(QStringLiteral("PriceType")).ds; }
    DataSource& dsUnit() const { return *Chain(QStringLiteral("Unit")).ds; }
    ClientDataSet& cdCurrency() const { return *m_currency.cd; }
    DataSource& dsCurrency() const { return *m_currency.ds; }
    ClientDataSet& cdCurrencyRate() const { return *m_rate.cd; }
    SqlQuery& qrCurrencyRate() const { return *m_rate.qr; }
    DataSource& dsCurrencyRate() const { return *m_rate.ds; }

    // The SELECT of the project list without a condition; the Projects
    // section appends " WHERE " and its condition.
    static QString SaleSelect();
    // The list condition for a period, with its values bound (DateBegin the
    // start of From, DateEnd the end of To) and the read rights of ContactId
    // unless IsAdmin.
    static TSQLBoundText SaleListCondition(const TSaleListPeriod& Period, qint64 ContactId, bool IsAdmin);
    // Reopens the project list with that condition (and an extra one, from
    // the filter box, when not empty). BeforeOpen, when given, is called with
    // the list's query, its statement and values set, just before it opens.
    void OpenSaleList(const TSaleListPeriod& Period, const TSQLBoundText& Extra = {},
                      const std::function<void(SqlQuery&)>& BeforeOpen = {});

    // Reopens the lookups that follow changed lists (the project lookup).
    void RefreshLookups();
    // Opens the prices of one product (0 or less: closes them).
    void OpenPricesOfProduct(qint64 ProductId);
    // Whether the product has a price of that type other than PriceId (0 for a new one).
    static bool PriceTypeTaken(Connection& Db, qint64 ProductId, qint64 PriceTypeId, qint64 PriceId);
    // Opens the contacts and the stages of one project (0: closes them).
    void OpenContactsOfSale(qint64 SaleId);
    void OpenStagesOfSale(qint64 SaleId);

    // What CurCount units of the currency cost in base units on Date: 1 for
    // the base currency (isDefault in the database), else the rate row
    // covering the day divided by its CurCount; nullopt when no row covers
    // the day (or its CurCount is not positive).
    static std::optional<Money> GetCurrencyRate(Connection& Db, qint64 CurrencyId, const QDate& Date);
    std::optional<Money> GetCurrencyRate(qint64 CurrencyId, const QDate& Date) const;

    // A business-process step reached a project: its state becomes the
    // step's state, the step's stop stage gets its actual end and its stage
    // its actual begin (now), in one transaction. Nothing when either id is
    // 0 or the step is missing.
    static void ApplyProcessItemToSale(Connection& Db, qint64 SaleId, qint64 ProcessItemId);

    // Lays the stages of a stage group out for a project: in OrderNumber
    // order, each begins FromBegin days after Start and ends
    // AverageDuration - 1 days later (never before its begin), in one
    // transaction. Returns the number of stages written.
    static int FillSaleStages(Connection& Db, qint64 SaleId, qint64 GroupId, const QDate& Start);
    // Whether the project already has stage rows.
    static bool SaleHasStages(Connection& Db, qint64 SaleId);

    // The system's required project fields ("#Name#Amount#"), applied now and
    // after every later opening of the project list.
    void ApplyObligatoryFields(const QString& List);
    // The warning key when a default tax is expected but none is marked
    // ("msgDefaultTaxInProductIsNotSet"), else empty.
    QString CheckDefaultTax(bool ProductPriceIncludeTax);

    // Whether the period Begin..End (dates only, both included) of the rate
    // RateId (0 for a new one) meets another rate of the currency.
    static TRateOverlap FindRateOverlap(Connection& Db, qint64 CurrencyId, qint64 RateId, const QDate& Begin,
                                        const QDate& End);

private:
    DataChain& add(const QString& name, const QString& sql);
    void buildCurrency();
    void buildRates();
    void buildSales();
    void buildProjectLists();
    void buildDictionaries();
    void buildProductLists();
    void contactsChanged();
    void markSaleChanged();

    QHash<QString, DataChain> m_chains;
    DataChain m_currency;
    DataChain m_rate;
    int m_lastCurCount = 1; // CurCount of the first rate of the list loaded last
};

extern TdmSales* dmSales;

} // namespace vcrm

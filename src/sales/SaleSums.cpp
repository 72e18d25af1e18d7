/*
 * Adds up the amounts of a project's product lines and names the planned lines left out of that
 * total. One SQL condition serves both functions: ReadSaleSums negates it and
 * PlannedLinesWithoutAmount uses it as it stands, so a change to it moves lines from one result to
 * the other. Rows are added in Money, and the total is given up as soon as a row's currency, rate
 * or tax differs from the first row's.
 */
#include "sales/SaleSums.h"

#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"

#include <QVariant>

namespace vcrm {

namespace {

// A planned line that lacks any amount the sums add up, or its currency: it
// adds nothing, never a 0 for what it lacks.
const char kLineWithoutAmount[] =
    "(ps.Amount IS NULL OR ps.AmountInCurrency IS NULL OR ps.AmountWithTax IS NULL OR ps.TaxAmount IS NULL OR "
    "ps.DiscountAmount IS NULL OR ps.Currency_id IS NULL)";

} // namespace

// With Amount 90 and DiscountAmount 10 the whole is 100, and 10 * 100 / 100 gives 10. The zero
// test comes first because the whole is the divisor.
Money SaleSums::DiscountPercent() const
{
    const Money whole = Amount + DiscountAmount;
    return whole.isZero() ? Money() : Money::mulDiv(DiscountAmount, Money::fromInt(100), whole);
}

std::optional<SaleSums> ReadSaleSums(Connection& Db, qint64 SaleId, SaleSumSource Source)
{
    // the lines one by one: their doubles are summed as exact decimals here,
    // not by the engine in binary
    const QString columns = QStringLiteral(
        "ps.Amount, ps.AmountInCurrency, ps.AmountWithTax, ps.TaxAmount, ps.DiscountAmount, ps.Currency_id, ps.Tax_id, "
        "ps.CurrencyRate, cm_Currency.Name AS CurrencyName ");
    // The loop below reads these columns by position, 0 for ps.Amount up to 8 for CurrencyName, so
    // a column added or moved here means renumbering there.
    SqlQuery q(&Db);
    if (Source == SaleSumSource::PlannedProducts)
        q.setSql(QStringLiteral("SELECT ") + columns
                 + QStringLiteral("FROM cm_ProductInSale ps INNER JOIN cm_Currency ON ps.Currency_id = cm_Currency.id "
                                  "WHERE ps.Sale_id = :Sale_id AND ps.Parent_id IS NULL AND NOT ")
                 + QLatin1String(kLineWithoutAmount));
    else
        q.setSql(QStringLiteral("SELECT ") + columns
                 + QStringLiteral("FROM (cm_ProductInInvoice ps INNER JOIN cm_Currency ON ps.Currency_id = cm_Currency.id) "
                                  "INNER JOIN cm_InvoiceInSale ON ps.Invoice_id = cm_InvoiceInSale.id "
                                  "WHERE cm_InvoiceInSale.Sale_id = :Sale_id"));
    q.paramByName(QStringLiteral("Sale_id")).setAsInteger(SaleId);
    q.open();
    // A null becomes zero here. For planned lines the query has already dropped null amounts, so
    // this matters for invoice lines and for an empty CurrencyRate.
    const auto money = [&q](int column) {
        const Field& f = q.field(column);
        return f.isNull() ? Money() : Money::fromDouble(f.asFloat());
    };
    std::optional<SaleSums> sums;
    std::optional<qint64> taxId;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 currency = q.field(5).asInteger();
        // A line without a tax counts as tax 0, so untaxed lines agree with each other but not
        // with a line whose Tax_id is, say, 3.
        const qint64 tax = q.field(6).isNull() ? 0 : q.field(6).asInteger();
        const Money rate = money(7);
        // The first row fixes the currency, rate and tax that later rows are compared with, and
        // its amounts are then added like those of the others.
        if (!sums) {
            sums.emplace();
            sums->CurrencyId = currency;
            sums->CurrencyRate = rate;
            sums->CurrencyName = q.field(8).asString();
            taxId = tax;
        } else if (sums->CurrencyId != currency || sums->CurrencyRate != rate || *taxId != tax) {
            // The partial sums are dropped, as totals over mixed currencies, rates or taxes have
            // no meaning.
            return std::nullopt;
        }
        sums->Amount += money(0);
        sums->AmountInCurrency += money(1);
        sums->AmountWithTax += money(2);
        sums->TaxAmount += money(3);
        sums->DiscountAmount += money(4);
    }
    // Still empty when the query returned no rows, so the caller cannot tell that case from mixed
    // lines.
    return sums;
}

// Product is joined with LEFT JOIN so that a line with no catalogue product is still listed, and
// currency is not joined because a line may be here for lacking one.
QStringList PlannedLinesWithoutAmount(Connection& Db, qint64 SaleId)
{
    SqlQuery q(&Db);
    q.setSql(QStringLiteral("SELECT coalesce(ps.ProductName, p.Name) AS LineName FROM cm_ProductInSale ps "
                            "LEFT JOIN cm_Product p ON p.id = ps.Product_id "
                            "WHERE ps.Sale_id = :Sale_id AND ps.Parent_id IS NULL AND ")
             + QLatin1String(kLineWithoutAmount) + QStringLiteral(" ORDER BY ps.id"));
    q.paramByName(QStringLiteral("Sale_id")).setAsInteger(SaleId);
    q.open();
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.field(0).asString();
    return names;
}

} // namespace vcrm

#pragma once

#include "platform/util/Money.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vcrm {

class Connection;

// A project's totals over its product lines: the planned lines of the
// project or the lines of its invoices.
struct SaleSums
{
    Money Amount;
    Money AmountInCurrency;
    Money AmountWithTax;
    Money TaxAmount;
    Money DiscountAmount;
    Money CurrencyRate;
    qint64 CurrencyId = 0;
    QString CurrencyName;
    // DiscountAmount as a percentage of Amount + DiscountAmount; 0 when that is 0.
    Money DiscountPercent() const;
};

enum class SaleSumSource { PlannedProducts, InvoiceProducts };

// The totals when the lines share one currency, tax and rate; nullopt when
// there are none or more than one combination. Only the top level of the
// planned lines counts (a package's contents are priced in the package), a
// planned line lacking any of its amounts is left out (it is named by
// PlannedLinesWithoutAmount) while an empty amount of an invoice line counts
// as 0, and the sums are exact in the money type.
std::optional<SaleSums> ReadSaleSums(Connection& Db, qint64 SaleId, SaleSumSource Source);

// The names of the top-level planned lines of a project that add nothing to
// its totals: without any of the amounts the totals add up (amount, amount
// in currency, amount with tax, tax, discount) or without a currency (a free
// name, or the product's name for a catalogue line).
QStringList PlannedLinesWithoutAmount(Connection& Db, qint64 SaleId);

} // namespace vcrm

#pragma once

#include "platform/util/Money.h"

#include <QString>

#include <optional>

namespace vcrm {

// The money of one project as the editor holds it: the gross amount in the
// project's currency, the rate to the base currency, the discount (by
// percent or by amount) and the tax.
struct TSaleMoneyInput
{
    std::optional<Money> AmountInCurrency;
    std::optional<Money> CurrencyRate;
    std::optional<Money> DiscountPercent; // Null counts as 0
    std::optional<Money> DiscountAmount;  // Null counts as 0
    bool DiscountByPercent = false;       // the percent drives the amount, else the other way round
    bool HasTax = false;
    Money TaxPercent; // of the net amount
    Money TaxFixed;   // added to it
};

// What the arithmetic gives: the message key of a precondition that is not
// met (nothing computed then), or the amounts, each to the cent (the percent
// to two decimals).
struct TSaleMoneyResult
{
    QString MessageKey; // empty: computed
    Money Amount;          // net, in the base currency
    Money TaxAmount;
    Money AmountWithTax;
    Money DiscountAmount;  // written back when by percent
    Money DiscountPercent; // written back when by amount
};

// Gross G = amount in currency x rate; by percent D = G x P / 100, else
// P = D / G x 100 (0 when G is 0); net N = G - D; tax T = N x percent / 100
// + fixed (0 without a tax). The amounts taken in are cents (the percent two
// decimals), and each step rounds once to the cent, half away from zero, so
// D + N = G exactly (1000.30 at 15 %: 150.05 + 850.25). A rate that is
// missing or not positive, a missing amount and an overflow give their
// message keys.
TSaleMoneyResult CalculateSaleMoney(const TSaleMoneyInput& Input);

} // namespace vcrm

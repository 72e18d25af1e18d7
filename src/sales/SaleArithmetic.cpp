#include "sales/SaleArithmetic.h"

#include "platform/util/Error.h"

namespace vcrm {

TSaleMoneyResult CalculateSaleMoney(const TSaleMoneyInput& Input)
{
    TSaleMoneyResult r;
    if (!Input.CurrencyRate) {
        r.MessageKey = QStringLiteral("msgSaleRateRequired");
        return r;
    }
    if (*Input.CurrencyRate <= Money()) {
        r.MessageKey = QStringLiteral("msgSaleRateNotPositive");
        return r;
    }
    if (!Input.AmountInCurrency) {
        r.MessageKey = QStringLiteral("msgSaleAmountRequired");
        return r;
    }
    try {
        // every amount is in cents and every step rounds once, half away
        // from zero, to the cent (the percent to two decimals): the discount
        // and the net add up to the gross exactly
        const Money hundred = Money::fromInt(100);
        // x * y / z rounded once to two decimals: to four of a hundredth of it
        const auto cents = [&](Money x, Money y, Money z) { return Money::mulDiv(x, y, z * hundred) * hundred; };
        const Money one = Money::fromInt(1);
        const Money gross = cents(Input.AmountInCurrency->rounded(2), *Input.CurrencyRate, one);
        Money discount;
        Money percent;
        if (Input.DiscountByPercent) {
            percent = Input.DiscountPercent.value_or(Money()).rounded(2);
            discount = cents(gross, percent, hundred);
        } else {
            discount = Input.DiscountAmount.value_or(Money()).rounded(2);
            percent = gross.isZero() ? Money() : cents(discount, hundred, gross);
        }
        const Money net = gross - discount;
        Money tax;
        if (Input.HasTax)
            tax = cents(Input.TaxPercent, net, hundred) + Input.TaxFixed.rounded(2);
        r.Amount = net;
        r.TaxAmount = tax;
        r.AmountWithTax = net + tax;
        r.DiscountAmount = discount;
        r.DiscountPercent = percent;
    } catch (const Error&) {
        r = {};
        r.MessageKey = QStringLiteral("msgSaleCalculationFailed");
    }
    return r;
}

} // namespace vcrm

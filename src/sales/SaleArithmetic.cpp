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
        const Money hundred = Money::fromInt(100);
        const Money gross = *Input.AmountInCurrency * *Input.CurrencyRate;
        Money discount;
        Money percent;
        if (Input.DiscountByPercent) {
            percent = Input.DiscountPercent.value_or(Money());
            discount = Money::mulDiv(gross, percent, hundred);
        } else {
            discount = Input.DiscountAmount.value_or(Money());
            percent = gross.isZero() ? Money() : Money::mulDiv(discount, hundred, gross);
        }
        const Money net = gross - discount;
        Money tax;
        if (Input.HasTax)
            tax = Money::mulDiv(Input.TaxPercent, net, hundred) + Input.TaxFixed;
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

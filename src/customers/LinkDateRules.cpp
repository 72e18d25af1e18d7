/*
 * Both checks first turn the row's values into dates, Null or unset becoming an invalid one, and
 * differ in what they make of a missing end.
 */
#include "customers/LinkDateRules.h"

#include "platform/util/DateTimeUtil.h"

#include <QDateTime>

namespace vcrm {

namespace {

QDateTime dateOf(const QVariant& Value)
{
    if (!Value.isValid() || Value.isNull())
        return {};
    return variantToDateTime(Value);
}

} // namespace

bool LinkDatesAccepted(const QVariant& DateBegin, const QVariant& DateEnd)
{
    const QDateTime begin = dateOf(DateBegin);
    const QDateTime end = dateOf(DateEnd);
    if (!begin.isValid() || !end.isValid())
        return true;
    return begin <= end;
}

bool PriceTypeDatesAccepted(const QVariant& DateBegin, const QVariant& DateEnd)
{
    const QDateTime begin = dateOf(DateBegin);
    const QDateTime end = dateOf(DateEnd);
    if (!begin.isValid())
        return true;
    // Only the start is known to be valid here, so the end is tested before the two are compared.
    return end.isValid() && begin <= end;
}

} // namespace vcrm

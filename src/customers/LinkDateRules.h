#pragma once

#include <QVariant>

namespace vcrm {

// The date checks of the dialogs of plans, interests and price types.
// Values are a row's DateBegin and DateEnd (Null when empty).

// Plans and interests: accepted unless both dates are given and the start
// is later than the end (equal dates, or one of them alone, are accepted).
bool LinkDatesAccepted(const QVariant& DateBegin, const QVariant& DateEnd);

// Price types: the start may not be later than the end, an empty date
// counting as the earliest: a start without an end is refused, an end
// without a start or no dates at all are accepted.
bool PriceTypeDatesAccepted(const QVariant& DateBegin, const QVariant& DateEnd);

} // namespace vcrm

#pragma once

#include "platform/filter/FilterModel.h"

#include <QByteArray>

namespace vcrm {

// The stored form of a filter (a dynamic group's filter blob, the last
// filter of a panel): versioned JSON text. An empty filter is empty bytes.
inline constexpr int kFilterStreamVersion = 1;
QByteArray SaveFilterStream(const FilterModel& model);

// Reads a stored filter against the fields at hand. Empty bytes are an empty
// filter. A text of another format or version, damaged, or naming a field
// the model does not offer (or one whose type changed), an operator the
// field does not take or a value that does not fit, is refused as a whole:
// `error` says why and no condition is given, so a filter never quietly
// loses a condition and selects more than it did.
struct FilterStreamResult
{
    bool ok = false;
    QList<FilterCondition> items;
    QString error;
};
FilterStreamResult LoadFilterStream(const QByteArray& bytes, const FilterModel& model);

} // namespace vcrm

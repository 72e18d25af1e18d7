#pragma once

#include "platform/filter/FilterModel.h"

#include <QByteArray>
#include <QHash>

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

// A stored filter whose conditions on the field `field` compare other keys:
// each of their values (whatever the operator) found in `keys` becomes the
// key it maps to. Nothing else of the filter changes. Null bytes when no
// value changes or the bytes are not a stored filter of this format and
// version (a data upgrade leaves those as they are).
QByteArray RekeyFilterStream(const QByteArray& bytes, const QString& field, const QHash<qint64, qint64>& keys);

} // namespace vcrm

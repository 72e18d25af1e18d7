#pragma once

#include <QList>
#include <QVariant>

namespace vcrm {

// One additional-information value handed between the section list, its
// edit dialog and the runtime editor: the cm_AddInfoType id of the field and
// its value (text, number, date, the id of a chosen list entry, or Null).
struct TAddInfoValue
{
    int InfoTypeId = 0;
    QVariant Value;
    bool operator==(const TAddInfoValue&) const = default;
};
// In the order the values were collected.
using TAddInfoValues = QList<TAddInfoValue>;

} // namespace vcrm

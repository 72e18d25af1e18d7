#pragma once

#include "platform/filter/FilterModel.h"

#include <functional>

namespace vcrm {

// Writes a filter's lines as one expression: each line by `line` (its index
// in), consecutive deeper lines as a parenthesised group, joined by
// `andText`/`orText` as the lines say. The SQL and the caption of a filter
// come from this one walk, so they always group alike.
QString JoinFilterLines(const QList<FilterCondition>& items, const std::function<QString(int index)>& line,
                        const QString& andText, const QString& orText);

} // namespace vcrm

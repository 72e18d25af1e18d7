#pragma once

#include "platform/filter/FilterTypes.h"

#include <optional>

namespace vcrm {

// The operators a data type offers, in the order the operator list shows them.
QList<FilterOperator> FilterOperatorsOf(FilterDataType type);
bool FilterOperatorApplies(FilterOperator op, FilterDataType type);
// The untranslated user caption of an operator on a data type ("equals" on
// numbers, "on" on date-times).
QString FilterOperatorCaption(FilterOperator op, FilterDataType type);

// How many values an operator takes: 0, 1 or 2, or kFilterValueList for a
// list of at least one value.
inline constexpr int kFilterValueList = -1;
int FilterOperatorValueCount(FilterOperator op);

// The data type of an operator's values on a field of `type` (a date-time
// field compared "on date" takes a day).
FilterDataType FilterValueType(FilterOperator op, FilterDataType type);

// The stable name of an operator in the stored form of a filter.
QString FilterOperatorKey(FilterOperator op);
std::optional<FilterOperator> FilterOperatorFromKey(const QString& key);

// The stable name of a data type (stored with the conditions, so a field
// that changed its type is noticed on loading).
QString FilterDataTypeKey(FilterDataType type);

} // namespace vcrm

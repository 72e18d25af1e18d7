#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace vcrm {

class DataSet;

// What a filter field holds; decides the operators offered, the value
// editor and how values are bound.
enum class FilterDataType {
    Text,      // a string: contains, begins with, ..., in list
    Memo,      // a long text: only the text-search operators
    Integer,   // a whole number
    Float,     // a number with a fraction
    Date,      // a day (values at midnight)
    DateTime,  // a day and a time
    Time,      // a time of day, bound as "HH:MM:SS"
    Boolean,   // stored as 0/1
    Lookup,    // a key chosen from a list of captions
    ExtLookup, // the same, equal / not equal only
    Unknown,   // nothing but empty / not empty
};

// The operators of the filter builder. Their user captions, which operators a
// data type offers and how many values each takes are in FilterOperators.h.
enum class FilterOperator {
    Contains,
    BeginsWith,
    EndsWith,
    Equal,
    NotContain,
    Between,
    MoreThan,
    LessThan,
    MoreOrEqual,
    LessOrEqual,
    NotEqual,
    In,
    NotIn,
    Empty,
    NotEmpty,
    OnDate,     // a date-time field on a day
    Yesterday,
    Today,
    Tomorrow,
    Last7Days,
    Next7Days,
    LastWeek,
    ThisWeek,
    NextWeek,
    LastMonth,
    ThisMonth,
    NextMonth,
    OnOrAfter,
    OnOrBefore,
    After,
    Before,
};

// One choice of a lookup field: the key that is compared, the caption shown.
struct FilterLookupItem
{
    QVariant key;
    QString caption;
};

// A field the user can put conditions on.
struct FilterField
{
    // Stable name: conditions are stored under it.
    QString name;
    // Shown in the field list and in the caption of a filter.
    QString caption;
    FilterDataType type = FilterDataType::Text;
    // The SQL of one comparison on the field. `comparison` is an operator with
    // its value placeholder(s), starting with a blank (" >= :fv1",
    // " IS NULL"); the result is the condition that compares the field so.
    // Without it the field's name is the SQL expression.
    std::function<QString(const QString& comparison)> comparisonSql;
    // Lookup and ExtLookup: the choices, read when the editor needs them
    // (a dataset may be re-read between two uses).
    std::function<QList<FilterLookupItem>()> lookupItems;
};

} // namespace vcrm

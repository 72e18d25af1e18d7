/*
 * Describes what a field of each type can be asked: the operators on offer, how many values they
 * take and of what type, and the keys and words that stand for them. FilterModel picks and checks
 * operators by these lists, then fits values by count and type. No state changes here; the
 * functions read constant tables or switch on their arguments, so a new operator has to be entered
 * in the table, the type lists and the captions alike.
 */
#include "platform/filter/FilterOperators.h"

namespace vcrm {

namespace {

using Op = FilterOperator;

// Ties an operator to its text key and to the number of values it takes, with kFilterValueList
// standing for a list of one or more.
struct OperatorInfo
{
    Op op;
    const char* key;
    int values;
};

// Both directions of the key conversion read this table, so keys must stay unique; after a key is
// changed, FilterOperatorFromKey no longer recognises text written with the old one.
const OperatorInfo kOperators[] = {
    {Op::Contains, "contains", 1},     {Op::BeginsWith, "beginsWith", 1}, {Op::EndsWith, "endsWith", 1},
    {Op::Equal, "equal", 1},           {Op::NotContain, "notContain", 1}, {Op::Between, "between", 2},
    {Op::MoreThan, "moreThan", 1},     {Op::LessThan, "lessThan", 1},     {Op::MoreOrEqual, "moreOrEqual", 1},
    {Op::LessOrEqual, "lessOrEqual", 1}, {Op::NotEqual, "notEqual", 1},   {Op::In, "in", kFilterValueList},
    {Op::NotIn, "notIn", kFilterValueList}, {Op::Empty, "empty", 0},      {Op::NotEmpty, "notEmpty", 0},
    {Op::OnDate, "onDate", 1},         {Op::Yesterday, "yesterday", 0},   {Op::Today, "today", 0},
    {Op::Tomorrow, "tomorrow", 0},     {Op::Last7Days, "last7Days", 0},   {Op::Next7Days, "next7Days", 0},
    {Op::LastWeek, "lastWeek", 0},     {Op::ThisWeek, "thisWeek", 0},     {Op::NextWeek, "nextWeek", 0},
    {Op::LastMonth, "lastMonth", 0},   {Op::ThisMonth, "thisMonth", 0},   {Op::NextMonth, "nextMonth", 0},
    {Op::OnOrAfter, "onOrAfter", 1},   {Op::OnOrBefore, "onOrBefore", 1}, {Op::After, "after", 1},
    {Op::Before, "before", 1},
};

const OperatorInfo& infoOf(Op op)
{
    for (const OperatorInfo& info : kOperators) {
        if (info.op == op)
            return info;
    }
    // An operator without a row passes for the first one, Contains with one value, so a forgotten
    // row shows up as a wrong key and count and not as an error.
    return kOperators[0];
}

// The shared tail of the Date and DateTime lists. Despite the name it also holds operators that
// take values, such as OnOrAfter, Between and In.
const QList<Op> kRelativeDates = {Op::Yesterday, Op::Today,     Op::Tomorrow,  Op::Last7Days, Op::Next7Days,
                                  Op::LastWeek,  Op::ThisWeek,  Op::NextWeek,  Op::LastMonth, Op::ThisMonth,
                                  Op::NextMonth, Op::OnOrAfter, Op::OnOrBefore, Op::Between,  Op::In,
                                  Op::NotIn,     Op::Empty,     Op::NotEmpty};

} // namespace

// Order matters: FilterModel gives a new condition the first operator, so Text starts with
// Contains, Integer with Equal and DateTime with OnDate.
QList<FilterOperator> FilterOperatorsOf(FilterDataType type)
{
    switch (type) {
    case FilterDataType::Text:
        return {Op::Contains, Op::BeginsWith,  Op::EndsWith,    Op::Equal,    Op::NotContain,
                Op::Between,  Op::MoreThan,    Op::LessThan,    Op::MoreOrEqual, Op::LessOrEqual,
                Op::NotEqual, Op::In,          Op::NotIn,       Op::Empty,    Op::NotEmpty};
    case FilterDataType::Memo:
        return {Op::Contains, Op::BeginsWith, Op::EndsWith, Op::Equal, Op::NotContain, Op::Empty, Op::NotEmpty};
    case FilterDataType::Integer:
    case FilterDataType::Float:
        return {Op::Equal,    Op::NotEqual, Op::LessOrEqual, Op::MoreOrEqual, Op::MoreThan, Op::LessThan,
                Op::Between,  Op::In,       Op::NotIn,       Op::Empty,       Op::NotEmpty};
    case FilterDataType::Date:
        return QList<Op>{Op::Equal} + kRelativeDates;
    case FilterDataType::DateTime:
        return QList<Op>{Op::OnDate, Op::Equal} + kRelativeDates;
    case FilterDataType::Time:
        return {Op::Equal, Op::After, Op::Before, Op::Between, Op::In, Op::NotIn, Op::Empty, Op::NotEmpty};
    case FilterDataType::Boolean:
        return {Op::Equal, Op::Empty, Op::NotEmpty};
    case FilterDataType::Lookup:
        return {Op::Equal, Op::NotEqual, Op::In, Op::NotIn, Op::Empty, Op::NotEmpty};
    case FilterDataType::ExtLookup:
        return {Op::Equal, Op::NotEqual};
    // With no known type there is nothing to fit a value to, so only operators that take none are
    // offered.
    case FilterDataType::Unknown:
        return {Op::Empty, Op::NotEmpty};
    }
    // Reached by a type without a case; with the empty list, FilterOperatorApplies is false for
    // any operator.
    return {};
}

bool FilterOperatorApplies(FilterOperator op, FilterDataType type)
{
    return FilterOperatorsOf(type).contains(op);
}

// Gives the English words, which FilterModel::caption passes to TranslateText. Only Equal depends
// on the type: it reads "equals" for numbers and Boolean, "on" for DateTime and "equal" for the
// rest, Date included.
QString FilterOperatorCaption(FilterOperator op, FilterDataType type)
{
    const bool number = type == FilterDataType::Integer || type == FilterDataType::Float;
    switch (op) {
    case Op::Contains: return QStringLiteral("contains");
    case Op::BeginsWith: return QStringLiteral("begins with");
    case Op::EndsWith: return QStringLiteral("ends with");
    case Op::Equal:
        if (number || type == FilterDataType::Boolean)
            return QStringLiteral("equals");
        return type == FilterDataType::DateTime ? QStringLiteral("on") : QStringLiteral("equal");
    case Op::NotContain: return QStringLiteral("not contain");
    case Op::Between: return QStringLiteral("between");
    case Op::MoreThan: return QStringLiteral("more than");
    case Op::LessThan: return QStringLiteral("less than");
    case Op::MoreOrEqual: return QStringLiteral("more than or equal to");
    case Op::LessOrEqual: return QStringLiteral("less than or equal to");
    case Op::NotEqual: return QStringLiteral("not equal");
    case Op::In: return QStringLiteral("in");
    case Op::NotIn: return QStringLiteral("not in");
    case Op::Empty: return QStringLiteral("empty");
    case Op::NotEmpty: return QStringLiteral("not empty");
    case Op::OnDate: return QStringLiteral("on date");
    case Op::Yesterday: return QStringLiteral("yesterday");
    case Op::Today: return QStringLiteral("today");
    case Op::Tomorrow: return QStringLiteral("tomorrow");
    case Op::Last7Days: return QStringLiteral("last 7 days");
    case Op::Next7Days: return QStringLiteral("next 7 days");
    case Op::LastWeek: return QStringLiteral("last week");
    case Op::ThisWeek: return QStringLiteral("this week");
    case Op::NextWeek: return QStringLiteral("next week");
    case Op::LastMonth: return QStringLiteral("last month");
    case Op::ThisMonth: return QStringLiteral("this month");
    case Op::NextMonth: return QStringLiteral("next month");
    case Op::OnOrAfter: return QStringLiteral("on or after");
    case Op::OnOrBefore: return QStringLiteral("on or before");
    case Op::After: return QStringLiteral("after");
    case Op::Before: return QStringLiteral("before");
    }
    return QString();
}

// The result can be kFilterValueList in place of a count, so callers test for that before
// comparing sizes.
int FilterOperatorValueCount(FilterOperator op)
{
    return infoOf(op).values;
}

// OnDate is tested first because it overrides the field's type: a DateTime field then holds a
// plain Date, while Equal on the same field keeps DateTime. Memo and ExtLookup values are handled
// as Text and Lookup.
FilterDataType FilterValueType(FilterOperator op, FilterDataType type)
{
    if (op == Op::OnDate)
        return FilterDataType::Date;
    if (type == FilterDataType::Memo)
        return FilterDataType::Text;
    if (type == FilterDataType::ExtLookup)
        return FilterDataType::Lookup;
    return type;
}

QString FilterOperatorKey(FilterOperator op)
{
    return QString::fromLatin1(infoOf(op).key);
}

// Matches exactly, case included: "notIn" gives NotIn, "notin" gives nothing. The empty result
// keeps an unknown key apart from a real operator, where infoOf would fall back to the first row.
std::optional<FilterOperator> FilterOperatorFromKey(const QString& key)
{
    for (const OperatorInfo& info : kOperators) {
        if (key == QLatin1String(info.key))
            return info.op;
    }
    return std::nullopt;
}

// A type without a case gives an empty string, while Unknown has a key of its own.
QString FilterDataTypeKey(FilterDataType type)
{
    switch (type) {
    case FilterDataType::Text: return QStringLiteral("text");
    case FilterDataType::Memo: return QStringLiteral("memo");
    case FilterDataType::Integer: return QStringLiteral("integer");
    case FilterDataType::Float: return QStringLiteral("float");
    case FilterDataType::Date: return QStringLiteral("date");
    case FilterDataType::DateTime: return QStringLiteral("dateTime");
    case FilterDataType::Time: return QStringLiteral("time");
    case FilterDataType::Boolean: return QStringLiteral("boolean");
    case FilterDataType::Lookup: return QStringLiteral("lookup");
    case FilterDataType::ExtLookup: return QStringLiteral("extLookup");
    case FilterDataType::Unknown: return QStringLiteral("unknown");
    }
    return QString();
}

} // namespace vcrm

/*
 * Sorts the field types into groups and gives each its English name.
 */
#include "platform/data/FieldType.h"

namespace vcrm {

// Memo counts as a blob type here although its stored value is text.
bool isBlobType(FieldType type)
{
    return type == FieldType::Blob || type == FieldType::Memo;
}

bool isDateTimeType(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

// Boolean is not numeric here, although the database stores it as 0 or 1.
bool isNumericType(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Float;
}

QString fieldTypeName(FieldType type)
{
    // Without a default case a compiler can warn about a new type that has no name; the empty text
    // below is for values outside the enum.
    switch (type) {
    case FieldType::String: return QStringLiteral("String");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Time: return QStringLiteral("Time");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Blob: return QStringLiteral("Blob");
    }
    return QString();
}

} // namespace vcrm

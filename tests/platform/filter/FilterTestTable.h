/*
 * Builds the list of filter fields that describes one test table, pairing each column with a
 * caption, a data type and a function that writes its SQL comparison. The two lookup types share
 * the same three items.
 */
#pragma once

#include "platform/filter/FilterTypes.h"

#include <QList>

namespace vcrm::test {

// The fields of the test table flt_Item, one per data type of the builder;
// comparisons are written on the table's columns.
inline QList<FilterField> filterTestFields()
{
    // The returned function keeps its own copy of the name, so it stays valid after this call has
    // ended. The comparison is appended as it comes: Qty with " > 5" gives "flt_Item.Qty > 5".
    const auto column = [](const QString& name) {
        return [name](const QString& comparison) -> QString { return QStringLiteral("flt_Item.") + name + comparison; };
    };
    const auto kinds = [] {
        return QList<FilterLookupItem>{{qlonglong(1), QStringLiteral("Book")},
                                       {qlonglong(2), QStringLiteral("Film")},
                                       {qlonglong(3), QStringLiteral("Game")}};
    };
    QList<FilterField> fields;
    const struct { const char* name; const char* caption; FilterDataType type; } kFields[] = {
        {"Name", "Name", FilterDataType::Text},      {"Note", "Note", FilterDataType::Memo},
        {"Qty", "Quantity", FilterDataType::Integer}, {"Price", "Price", FilterDataType::Float},
        {"Day", "Day", FilterDataType::Date},         {"Stamp", "Stamp", FilterDataType::DateTime},
        {"At", "At", FilterDataType::Time},           {"Flag", "Flag", FilterDataType::Boolean},
        {"Kind_id", "Kind", FilterDataType::Lookup},  {"Other_id", "Other kind", FilterDataType::ExtLookup},
        {"Picture", "Picture", FilterDataType::Unknown},
    };
    for (const auto& f : kFields) {
        FilterField field;
        field.name = QString::fromLatin1(f.name);
        field.caption = QString::fromLatin1(f.caption);
        field.type = f.type;
        // Uses field.name, so the name has to be set before this line.
        field.comparisonSql = column(field.name);
        // The function itself is stored, not its result: the items are built when it is called.
        if (f.type == FilterDataType::Lookup || f.type == FilterDataType::ExtLookup)
            field.lookupItems = kinds;
        fields << field;
    }
    return fields;
}

} // namespace vcrm::test

/*
 * Turns the stored bytes of a report's filter set into a memory table or a list of rows, and a
 * table back into bytes. LoadFilterSet tests size, format and columns; ParseFilterSet copies the
 * rows out of the table it fills, and CheckFilterSet adds tests of the values on top. Faults are
 * passed up as Error.
 */
#include "reports/ReportFilterSet.h"

#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Error.h"
#include "reports/ReportFilterTypes.h"

#include <QBuffer>

namespace vcrm {

namespace {

struct Column
{
    const char* name;
    FieldType type;
    int size;
};
// Used both to create a table and to check a loaded one. The sizes count only for creation:
// checkColumns compares types, so a loaded text column of another length passes.
const Column kColumns[] = {{"Name", FieldType::String, 50},
                           {"FieldSQLName", FieldType::String, 100},
                           {"Order", FieldType::Integer, 0},
                           {"Group", FieldType::Integer, 0},
                           {"FilterTypeIndex", FieldType::String, 20}};

bool isText(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo;
}

void checkColumns(const MemTable& table)
{
    for (const Column& c : kColumns) {
        const Field* f = table.findField(QLatin1String(c.name));
        if (!f)
            throw Error(QStringLiteral("The filter set has no column %1").arg(QLatin1String(c.name)));
        // Integer columns must match exactly, while String and Memo are interchangeable.
        const bool ok = c.type == FieldType::Integer ? f->dataType() == FieldType::Integer : isText(f->dataType());
        if (!ok)
            throw Error(QStringLiteral("The filter set's column %1 has the wrong type").arg(QLatin1String(c.name)));
    }
}

} // namespace

void CreateFilterSetTable(MemTable& table)
{
    QList<FieldDef> defs;
    for (const Column& c : kColumns)
        defs << FieldDef{QLatin1String(c.name), c.type, c.size, QLatin1String(c.name) == QLatin1String("Group")};
    table.createDataSet(defs);
    table.setSortFieldName(QStringLiteral("Order"));
}

void LoadFilterSet(const QByteArray& data, MemTable& table)
{
    if (data.isEmpty()) {
        CreateFilterSetTable(table);
        return;
    }
    if (data.size() > kMaxFilterSetBytes)
        throw Error(QStringLiteral("The filter set is larger than %1 bytes").arg(kMaxFilterSetBytes));
    // QBuffer wants a pointer to a non-const array; the copy shares its bytes with data, so it
    // costs little.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        table.loadFromStream(buffer);
        checkColumns(table);
    } catch (const Error&) {
        // The load may already have replaced the fields when a check fails, so the table is built
        // anew: the caller gets the error and an empty table with the right columns.
        CreateFilterSetTable(table);
        throw;
    }
    // Set after the load, when the Order column is known to exist; ParseFilterSet relies on it for
    // the page order.
    table.setSortFieldName(QStringLiteral("Order"));
}

std::vector<TReportFilterRow> ParseFilterSet(const QByteArray& data)
{
    MemTable table;
    LoadFilterSet(data, table);
    std::vector<TReportFilterRow> rows;
    for (table.first(); !table.eof(); table.next()) {
        TReportFilterRow r;
        r.Name = table.fieldByName(QStringLiteral("Name")).asString();
        r.FieldSQLName = table.fieldByName(QStringLiteral("FieldSQLName")).asString();
        r.Order = int(table.fieldByName(QStringLiteral("Order")).asInteger());
        const Field& group = table.fieldByName(QStringLiteral("Group"));
        // A Null group becomes 0, not the struct's default of 1, so CheckFilterSet refuses it.
        r.Group = group.isNull() ? 0 : int(group.asInteger());
        r.FilterTypeIndex = table.fieldByName(QStringLiteral("FilterTypeIndex")).asString();
        rows.push_back(std::move(r));
    }
    return rows;
}

void CheckFilterSet(const QByteArray& data)
{
    const std::vector<TReportFilterRow> rows = ParseFilterSet(data);
    for (size_t i = 0; i < rows.size(); ++i) {
        const TReportFilterRow& r = rows[i];
        bool number = false;
        const int code = r.FilterTypeIndex.toInt(&number);
        // Converting the number back refuses other spellings: "07" gives 7, which prints as "7"
        // and differs. FindFilterType compares codes as text and would not find "07".
        if (!number || code < 0 || code >= kFilterTypeCount || QString::number(code) != r.FilterTypeIndex)
            throw Error(QStringLiteral("Filter row %1 (\"%2\"): unknown filter kind \"%3\"")
                            .arg(i + 1)
                            .arg(r.Name, r.FilterTypeIndex));
        if (r.Group < 1 || r.Group > kMaxFilterGroup)
            throw Error(QStringLiteral("Filter row %1 (\"%2\"): group %3 is not between 1 and %4")
                            .arg(i + 1)
                            .arg(r.Name)
                            .arg(r.Group)
                            .arg(kMaxFilterGroup));
    }
}

QByteArray SaveFilterSet(const MemTable& table)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    table.saveToStream(buffer);
    return out;
}

} // namespace vcrm

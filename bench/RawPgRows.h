#pragma once

#include "RawSqliteRow.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

namespace vcrm::bench {

// Every row of a server result, each value read as text and converted to the
// QVariant of its column's type, as the data layer gives them.
inline RawRows rawPgRows(PGresult* result)
{
    const int rowCount = PQntuples(result);
    const int columns = PQnfields(result);
    std::vector<Oid> types(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        types[size_t(c)] = PQftype(result, c);
    RawRows rows;
    rows.reserve(size_t(rowCount));
    for (int r = 0; r < rowCount; ++r) {
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result, r, c))
                continue;
            const char* v = PQgetvalue(result, r, c);
            switch (types[size_t(c)]) {
            case 20: // int8
            case 21: // int2
            case 23: row[size_t(c)] = qlonglong(std::strtoll(v, nullptr, 10)); break; // int4
            case 700: // float4
            case 701: // float8
            case 1700: row[size_t(c)] = std::strtod(v, nullptr); break; // numeric
            case 1114: // timestamp
                row[size_t(c)] = QDateTime::fromString(QString::fromLatin1(v), Qt::ISODate);
                break;
            default: row[size_t(c)] = QString::fromUtf8(v, PQgetlength(result, r, c)); break;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace vcrm::bench

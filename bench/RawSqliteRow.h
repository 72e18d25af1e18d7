#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <vector>

namespace vcrm::bench {

// The raw baselines' row copy: the current row of a stepped statement as
// values, the least any reader of the same rows has to do.
inline std::vector<QVariant> rawSqliteRow(sqlite3_stmt* stmt, int columns)
{
    std::vector<QVariant> row(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: row[size_t(c)] = qlonglong(sqlite3_column_int64(stmt, c)); break;
        case SQLITE_FLOAT: row[size_t(c)] = sqlite3_column_double(stmt, c); break;
        case SQLITE_TEXT:
            row[size_t(c)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                               sqlite3_column_bytes(stmt, c));
            break;
        case SQLITE_BLOB:
            row[size_t(c)] =
                QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
            break;
        default: break;
        }
    }
    return row;
}

} // namespace vcrm::bench

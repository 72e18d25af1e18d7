#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "core/sql/TSQLBoundText.h"
#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/util/DateTimeUtil.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vcrm::bench {

using RawRows = std::vector<std::vector<QVariant>>;

// A value as the raw baselines send it: date-times in the stored form,
// everything else as an integer.
inline QByteArray rawBoundText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return dateTimeToStored(v.toDateTime()).toUtf8();
    return QByteArray::number(v.toLongLong());
}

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

// The raw baseline of a statement our data layer ran: the same text and bound
// values (texts as text, the rest as integers), stepped row by row into values.
inline std::vector<std::vector<QVariant>> rawSqliteRows(sqlite3* handle, const QByteArray& sql, const Params& params)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(handle));
        std::exit(1);
    }
    for (int i = 0; i < params.count(); ++i) {
        const QByteArray name = ':' + params.at(i).name().toUtf8();
        const int index = sqlite3_bind_parameter_index(stmt, name.constData());
        const QVariant v = params.effective(i).value();
        if (index <= 0)
            continue;
        if (v.metaType().id() == QMetaType::QString) {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(stmt, index, v.toLongLong());
        }
    }
    std::vector<std::vector<QVariant>> rows;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back(rawSqliteRow(stmt, columns));
    sqlite3_finalize(stmt);
    return rows;
}

// The same for a statement of the SQL builders: its named values bound as the
// data layer binds them (date-times as their stored text, the rest as integers).
inline RawRows rawSqliteRows(sqlite3* handle, const QByteArray& sql, const TSQLParamList& params)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(handle));
        std::exit(1);
    }
    for (const auto& p : params) {
        const QByteArray name = ':' + p.first.toUtf8();
        const int index = sqlite3_bind_parameter_index(stmt, name.constData());
        if (index <= 0)
            continue;
        if (p.second.typeId() == QMetaType::QDateTime) {
            const QByteArray text = rawBoundText(p.second);
            sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(stmt, index, p.second.toLongLong());
        }
    }
    RawRows rows;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back(rawSqliteRow(stmt, columns));
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace vcrm::bench

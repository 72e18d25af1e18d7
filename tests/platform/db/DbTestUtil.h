#pragma once

#include "platform/db/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>

namespace vcrm::test {

// The first column of the first row, with positional parameters bound; fails
// the test when the statement fails.
inline QVariant scalar(Connection& connection, const QString& sql, std::initializer_list<QVariant> values = {})
{
    QSqlQuery query(connection.database());
    query.prepare(sql);
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        ADD_FAILURE() << query.lastError().text().toStdString() << "\n" << sql.toStdString();
        return {};
    }
    return query.next() ? query.value(0) : QVariant();
}

// Runs a statement with bound values; returns the error text, empty on success.
inline QString tryExec(Connection& connection, const QString& sql, std::initializer_list<QVariant> values = {})
{
    QSqlQuery query(connection.database());
    query.prepare(sql);
    for (const QVariant& v : values)
        query.addBindValue(v);
    return query.exec() ? QString() : query.lastError().text();
}

// Whether a table of that name exists (names compare without case, as
// unquoted names do on both engines).
inline bool hasTable(Connection& connection, const QString& table)
{
    return tryExec(connection, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0")).isEmpty();
}

// The engines' words for a refused reference and a refused duplicate.
inline auto RefusesReference()
{
    return ::testing::AnyOf(::testing::HasSubstr("FOREIGN KEY constraint failed"),
                            ::testing::HasSubstr("violates foreign key constraint"));
}
inline auto RefusesDuplicate()
{
    return ::testing::AnyOf(::testing::HasSubstr("UNIQUE constraint failed"),
                            ::testing::HasSubstr("duplicate key value violates unique constraint"));
}

} // namespace vcrm::test

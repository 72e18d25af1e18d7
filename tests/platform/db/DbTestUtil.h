#pragma once

#include "platform/db/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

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

} // namespace vcrm::test

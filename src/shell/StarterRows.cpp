/*
 * Runs one parameterised statement per call on the caller's connection, binding the map's entries
 * by name before the query is opened or executed, and picks a text by language.
 */
#include "shell/StarterRows.h"

#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/Dictionary.h"

namespace vcrm {

namespace {

void bindStarterParams(SqlQuery& query, const QVariantMap& params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        query.paramByName(it.key()).setValue(it.value());
}

} // namespace

QString StarterText::in(int language) const
{
    // Every language but Russian gets the English text.
    return QString::fromUtf8(language == Dictionary::Russian ? ru : en);
}

QVariant StarterScalar(Connection& connection, const QString& sql, const QVariantMap& params)
{
    SqlQuery query(&connection);
    query.setSql(sql);
    bindStarterParams(query, params);
    query.open();
    // No row gives an invalid QVariant, which StarterExists turns into 0.
    return query.isEmpty() ? QVariant() : query.field(0).value();
}

void StarterExec(Connection& connection, const QString& sql, const QVariantMap& params)
{
    SqlQuery query(&connection);
    query.setSql(sql);
    bindStarterParams(query, params);
    query.execSql();
}

bool StarterExists(Connection& connection, const QString& sql, const QVariantMap& params)
{
    // The statement must select a number, such as a count: 3 gives true, while 0, no row or
    // non-numeric text gives false.
    return StarterScalar(connection, sql, params).toLongLong() > 0;
}

} // namespace vcrm

#include "platform/db/SqlDialect.h"

#include "platform/util/DateTimeUtil.h"

namespace vcrm {

QString SqlDialect::limitClause(int rows) const
{
    return QStringLiteral("LIMIT %1").arg(rows);
}

QString SqlDialect::currentDateTime() const
{
    // registered on every connection (SqliteFunctions.cpp)
    return QStringLiteral("now()");
}

QString SqlDialect::lastIdentity() const
{
    return QStringLiteral("last_insert_rowid()");
}

QString SqlDialect::concat(const QStringList& expressions) const
{
    return expressions.join(QLatin1String(" || "));
}

QString SqlDialect::caseInsensitiveCollation() const
{
    return QStringLiteral("UNOCASE");
}

QString SqlDialect::quoteName(const QString& name) const
{
    if (!name.contains(u']'))
        return u'[' + name + u']';
    QString inner = name;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString SqlDialect::stringLiteral(const QString& text) const
{
    QString inner = text;
    inner.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

QString SqlDialect::readOnlySessionStatement() const
{
    return QStringLiteral("PRAGMA query_only = ON");
}

QString SqlDialect::selectFirstRow(const QString& columns, const QString& rest) const
{
    return QStringLiteral("select ") + columns + u' ' + rest + u' ' + limitClause(1);
}

QVariant SqlDialect::dateTimeValue(const QDateTime& value) const
{
    return value.isValid() ? QVariant(dateTimeToStored(value)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant SqlDialect::dateValue(const QDate& value) const
{
    return value.isValid() ? QVariant(dateToStored(value)) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace vcrm

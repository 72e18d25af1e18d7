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

QVariant SqlDialect::dateTimeValue(const QDateTime& value) const
{
    return value.isValid() ? QVariant(dateTimeToStored(value)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant SqlDialect::dateValue(const QDate& value) const
{
    return value.isValid() ? QVariant(dateToStored(value)) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace vcrm

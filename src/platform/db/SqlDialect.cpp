#include "platform/db/SqlDialect.h"

#include "platform/util/DateTimeUtil.h"

namespace vcrm {

QString SqlDialect::limitClause(int rows) const
{
    return QStringLiteral("LIMIT %1").arg(rows);
}

namespace {

// The statement without a closing semicolon, so it can sit inside another.
QString bareSelect(const QString& select)
{
    QString s = select.trimmed();
    while (s.endsWith(u';'))
        s = s.chopped(1).trimmed();
    return s;
}

} // namespace

QString SqlDialect::countRows(const QString& select) const
{
    // joined, not formatted: the statement may hold "%1" in a LIKE pattern
    return QStringLiteral("SELECT COUNT(*) FROM (\n") + bareSelect(select) + QStringLiteral("\n) AS counted");
}

QString SqlDialect::pageOf(const QString& select, int rows, qint64 offset) const
{
    // on a line of its own, so a comment closing the statement ends before it
    return bareSelect(select) + QStringLiteral("\nLIMIT %1 OFFSET %2").arg(rows).arg(offset);
}

QString SqlDialect::keysetPage(const QString& select, const QString& keyColumn, KeysetPage page, int rows,
                               const QString& boundParam, qint64 offset) const
{
    const QString key = QStringLiteral("paged.") + quoteName(keyColumn);
    QString where;
    QString direction = QStringLiteral("ASC");
    switch (page) {
    case KeysetPage::After:
        where = QStringLiteral(" WHERE ") + key + QStringLiteral(" > :") + boundParam;
        break;
    case KeysetPage::Before:
        where = QStringLiteral(" WHERE ") + key + QStringLiteral(" < :") + boundParam;
        direction = QStringLiteral("DESC");
        break;
    case KeysetPage::Last:
        direction = QStringLiteral("DESC");
        break;
    case KeysetPage::First:
    case KeysetPage::Offset:
        break;
    }
    QString sql = QStringLiteral("SELECT * FROM (\n") + bareSelect(select) + QStringLiteral("\n) AS paged") + where
                  + QStringLiteral(" ORDER BY ") + key + u' ' + direction + QStringLiteral(" LIMIT ")
                  + QString::number(rows);
    if (page == KeysetPage::Offset)
        sql += QStringLiteral(" OFFSET ") + QString::number(offset);
    return sql;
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

QString SqlDialect::dayMonthYearText(const QString& expression) const
{
    return QStringLiteral("strftime('%d.%m.%Y', ") + expression + u')';
}

} // namespace vcrm

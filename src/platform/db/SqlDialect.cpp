#include "platform/db/SqlDialect.h"

namespace vcrm {

const SqlDialect& SqlDialect::sqlite()
{
    static const SqlDialect dialect;
    return dialect;
}

QString SqlDialect::quoteName(const QString& name) const
{
    // SQLite accepts the bracket quoting the program's statements were written
    // with; brackets cannot escape a "]", so such a name takes double quotes.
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

QString SqlDialect::selectFirstRow(const QString& columns, const QString& rest) const
{
    return QStringLiteral("select ") + columns + u' ' + rest + QStringLiteral(" limit 1");
}

} // namespace vcrm

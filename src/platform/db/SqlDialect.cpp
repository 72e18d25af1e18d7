/*
 * Writes the SQL text, and the bound date values, that have to suit both SQLite and PostgreSQL;
 * isServer() picks the wording where the two differ. Nothing is run here: callers get text and
 * execute it themselves. The keyed paging methods wrap the caller's SELECT as a subquery called
 * paged and leave named placeholders in it, which the caller must bind under the same names. Names
 * and patterns pass through the quoting and escaping helpers further down, so a change there
 * reaches the paging statements too.
 */
#include "platform/db/SqlDialect.h"

#include "platform/util/DateTimeUtil.h"

namespace vcrm {

namespace {
// A deterministic collation that case-folds with the full Unicode tables;
// the case-insensitive column collation cannot run LIKE itself.
constexpr char16_t kPgFoldingCollation[] = u"\"und-x-icu\"";
} // namespace

QString SqlDialect::limitClause(int rows) const
{
    return QStringLiteral("LIMIT %1").arg(rows);
}

namespace {

// The statement without a closing semicolon, so it can sit inside another.
QString bareSelect(const QString& select)
{
    QString s = select.trimmed();
    // Loops because several semicolons may close a statement with blanks between them: "SELECT 1 ;
    // ;" becomes "SELECT 1 ;" and then "SELECT 1".
    while (s.endsWith(u';'))
        s = s.chopped(1).trimmed();
    return s;
}

} // namespace

// The line break before the closing bracket ends a "--" comment at the statement's tail, which
// would otherwise swallow the bracket and the alias.
QString SqlDialect::countRows(const QString& select) const
{
    // joined, not formatted: the statement may hold "%1" in a LIKE pattern
    return QStringLiteral("SELECT COUNT(*) FROM (\n") + bareSelect(select) + QStringLiteral("\n) AS counted");
}

// Adds no ORDER BY of its own, so pages fit together only when the statement itself sorts its
// rows. The statement must not end in a LIMIT already.
QString SqlDialect::pageOf(const QString& select, int rows, qint64 offset) const
{
    // on a line of its own, so a comment closing the statement ends before it
    return bareSelect(select) + QStringLiteral("\nLIMIT %1 OFFSET %2").arg(rows).arg(offset);
}

// Pages by comparing with the edge row's key instead of counting skipped rows. Before and Last
// read downwards, so that LIMIT keeps the rows nearest the edge or the end, and the rows arrive in
// descending order: with keys 1 to 9 and three rows, Before 7 gives 6, 5, 4 and Last gives 9, 8,
// 7. The comparison is strict, so the key must be unique, or rows sharing the edge's key would be
// skipped.
QString SqlDialect::keysetPage(const QString& select, const QString& keyColumn, KeysetPage page, int rows,
                               const QString& boundParam, qint64 offset) const
{
    const QString key = QStringLiteral("paged.") + quoteIdentifier(keyColumn);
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
    // The offset counts in this mode only; the others ignore the argument.
    if (page == KeysetPage::Offset)
        sql += QStringLiteral(" OFFSET ") + QString::number(offset);
    return sql;
}

// Keyset paging over several sort columns, with the key as the last term, so that rows equal on
// every sort column still have one fixed order. Placeholders are boundPrefix plus the term's
// index: two sort columns and prefix "k" give :k0 and :k1, and :k2 for the key. A column flagged
// in boundIsNull gets no placeholder at all. As in keysetPage, Before and Last return their rows
// in reverse order.
QString SqlDialect::sortedPage(const QString& select, const QList<SortColumn>& order, const QString& keyColumn,
                               KeysetPage page, int rows, const QString& boundPrefix, const QList<bool>& boundIsNull,
                               qint64 offset) const
{
    // Last and Before walk the order backwards: every direction flips
    const bool backwards = page == KeysetPage::Last || page == KeysetPage::Before;
    struct Term
    {
        QString column;
        bool descending;
    };
    // A result column as the SELECT named it: an alias written quoted keeps
    // its case on the server, an unquoted name is folded to lower case there.
    const QString inner = bareSelect(select);
    const auto resultColumn = [this, &inner](const QString& name) -> QString {
        // Looks for the quoted name anywhere in the statement, in exactly this case. It matters on
        // the server only: on SQLite both branches quote the name alike.
        const bool quoted = inner.contains(u'"' + name + u'"');
        return QStringLiteral("paged.") + (quoted ? quoteName(name) : quoteIdentifier(name));
    };
    QList<Term> terms;
    // The inequality acts as an exclusive or: a descending column walked backwards becomes
    // ascending, and an ascending one descending.
    for (const SortColumn& c : order)
        terms.append({resultColumn(c.column), c.descending != backwards});
    const QString key = resultColumn(keyColumn);
    terms.append({key, backwards});

    QStringList orderBy;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const Term& t = terms[i];
        // SQLite sorts Null lowest and PostgreSQL highest by default, so the place of Null is
        // spelled out: first going up, last going down. The two are exact mirrors, which walking
        // backwards relies on.
        if (i + 1 < terms.size()) // the key is never Null
            orderBy << QStringLiteral("(") + t.column
                           + (t.descending ? QStringLiteral(" IS NULL) ASC") : QStringLiteral(" IS NULL) DESC"));
        orderBy << t.column + (t.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }

    QString where;
    if (page == KeysetPage::After || page == KeysetPage::Before) {
        // rows beyond the edge row in the walking order: equal on the first
        // columns and beyond it on the next one, for each column in turn
        const auto param = [&boundPrefix](qsizetype i) -> QString { return u':' + boundPrefix + QString::number(i); };
        // The key never counts as Null, and a column beyond the end of a short boundIsNull counts
        // as having a value.
        const auto isNull = [&boundIsNull, &terms](qsizetype i) {
            return i + 1 < terms.size() && i < boundIsNull.size() && boundIsNull[i];
        };
        QStringList alternatives;
        QStringList equal;
        // With Name ascending, the key Id and After, this builds (Name > :k0) OR (Name = :k0 AND
        // Id > :k1). Each round adds one alternative, then extends the shared list of equalities
        // for the next round.
        for (qsizetype i = 0; i < terms.size(); ++i) {
            const Term& t = terms[i];
            QString beyond;
            // Going down, nothing lies beyond Null in this column, so its alternative is left out.
            // Its IS NULL still joins the equalities, so the other rows with Null are walked by
            // the later terms.
            if (isNull(i)) // Null is first going up, last going down
                beyond = t.descending ? QString() : t.column + QStringLiteral(" IS NOT NULL");
            else if (i + 1 == terms.size())
                beyond = t.column + (t.descending ? QStringLiteral(" < ") : QStringLiteral(" > ")) + param(i);
            else if (t.descending)
                beyond = QStringLiteral("(%1 < %2 OR %1 IS NULL)").arg(t.column, param(i));
            else
                beyond = QStringLiteral("%1 > %2").arg(t.column, param(i));
            if (!beyond.isEmpty())
                alternatives << QStringLiteral("(") + (equal + QStringList{beyond}).join(QStringLiteral(" AND "))
                                    + QStringLiteral(")");
            // "= :param" is never true for Null, so a Null edge value has to be matched with IS
            // NULL.
            equal << (isNull(i) ? QString(t.column + QStringLiteral(" IS NULL"))
                                : QString(t.column + QStringLiteral(" = ") + param(i)));
        }
        where = QStringLiteral(" WHERE ")
                + (alternatives.isEmpty() ? QStringLiteral("1 = 0") : alternatives.join(QStringLiteral(" OR ")));
    }
    QString sql = QStringLiteral("SELECT * FROM (\n") + bareSelect(select) + QStringLiteral("\n) AS paged") + where
                  + QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT ")
                  + QString::number(rows);
    if (page == KeysetPage::Offset)
        sql += QStringLiteral(" OFFSET ") + QString::number(offset);
    return sql;
}

// Searches within the statement's own result, so a row that its conditions exclude is not found
// even if the table holds it.
QString SqlDialect::rowByKey(const QString& select, const QString& keyColumn, const QString& boundParam) const
{
    return QStringLiteral("SELECT * FROM (\n") + bareSelect(select) + QStringLiteral("\n) AS paged WHERE paged.")
           + quoteIdentifier(keyColumn) + QStringLiteral(" = :") + boundParam;
}

// Gives text on both engines, not a time-stamp type. On the server localtimestamp is the start of
// the transaction, so every call within one transaction gives the same time.
QString SqlDialect::currentDateTime() const
{
    if (isServer()) // the session's time zone is the workstation's (Connection)
        return QStringLiteral("to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')");
    // registered on every connection (SqliteFunctions.cpp)
    return QStringLiteral("now()");
}

// Both functions answer for the session's latest generated id, whatever the table, so this must be
// read on the inserting connection before another insert. On the server lastval() fails if the
// session has generated no id yet.
QString SqlDialect::lastIdentity() const
{
    return isServer() ? QStringLiteral("lastval()") : QStringLiteral("last_insert_rowid()");
}

// Starts with a blank so that it can be appended straight to an INSERT; on SQLite it adds nothing.
QString SqlDialect::returningIdentity(const QString& keyColumn) const
{
    return isServer() ? QStringLiteral(" RETURNING ") + keyColumn : QString();
}

// One Null among the expressions makes the whole result Null on both engines. No brackets are
// added, so an expression with a looser operator must bring its own.
QString SqlDialect::concat(const QStringList& expressions) const
{
    return expressions.join(QLatin1String(" || "));
}

QString SqlDialect::caseInsensitiveCollation() const
{
    // created by the schema on the server (SchemaInstaller)
    return isServer() ? QStringLiteral("unocase") : QStringLiteral("UNOCASE");
}

QString SqlDialect::quoteName(const QString& name) const
{
    // A bracketed name has no way to escape "]", so a name holding one takes double quotes on
    // SQLite too. There an inner quote is doubled: a"b becomes "a""b".
    if (!isServer() && !name.contains(u']'))
        return u'[' + name + u']';
    QString inner = name;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// Quoting stops the server from folding case, so the name is folded here first: Parent_id becomes
// "parent_id" there and [Parent_id] on SQLite.
QString SqlDialect::quoteIdentifier(const QString& name) const
{
    return quoteName(isServer() ? name.toLower() : name);
}

QString SqlDialect::stringLiteral(const QString& text) const
{
    QString inner = text;
    inner.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// IMMEDIATE takes SQLite's write lock at the start. A plain BEGIN would take it at the first
// write, where a transaction that has already read may be refused.
QString SqlDialect::beginTransactionStatement() const
{
    return isServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

// Both forms return the columns name and type and take :table. The server keeps a text's length
// apart from its type, so it is joined back on, as in VARCHAR(50).
QString SqlDialect::columnTypesStatement() const
{
    if (isServer()) // unquoted names are folded to lower case there
        return QStringLiteral("SELECT column_name AS name, CASE WHEN character_maximum_length IS NULL THEN data_type "
                              "ELSE 'VARCHAR(' || character_maximum_length || ')' END AS type "
                              "FROM information_schema.columns WHERE table_schema = current_schema() "
                              "AND table_name = lower(:table)");
    return QStringLiteral("SELECT name, type FROM pragma_table_info(:table)");
}

QString SqlDialect::foreignKeysStatement() const
{
    // Only the first column of each key is read, so a reference over several columns shows up as
    // its first pair.
    if (isServer())
        return QStringLiteral("SELECT a.attname AS name, r.relname AS target, ra.attname AS target_column "
                              "FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid "
                              "JOIN pg_namespace n ON n.oid = t.relnamespace "
                              "JOIN pg_class r ON r.oid = c.confrelid "
                              "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1] "
                              "JOIN pg_attribute ra ON ra.attrelid = c.confrelid AND ra.attnum = c.confkey[1] "
                              "WHERE c.contype = 'f' AND n.nspname = current_schema() AND t.relname = lower(:table)");
    // SQLite leaves "to" Null when the reference names no target column; id is assumed then.
    return QStringLiteral("SELECT \"from\" AS name, \"table\" AS target, coalesce(\"to\", 'id') AS target_column "
                          "FROM pragma_foreign_key_list(:table)");
}

QString SqlDialect::readOnlySessionStatement() const
{
    // On the server this sets the default for transactions that begin later; one already open
    // keeps its mode.
    if (isServer())
        return QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    return QStringLiteral("PRAGMA query_only = ON");
}

QString SqlDialect::selectFirstRow(const QString& columns, const QString& rest) const
{
    return QStringLiteral("select ") + columns + u' ' + rest + u' ' + limitClause(1);
}

// Expects a number, as the server cannot compare a boolean with 0. A Null stays Null, which a
// WHERE treats as not true.
QString SqlDialect::isTrue(const QString& expression) const
{
    return u'(' + expression + QStringLiteral(" <> 0)");
}

// For the user's text only: wildcards meant to work must be added around the result afterwards.
// The match has to be written by like() or likeSuffix(), whose ESCAPE clause names the same
// character.
QString SqlDialect::escapeLikePattern(const QString& text)
{
    const QChar escape = likeEscapeCharacter();
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        // The escape character is escaped as well, or one typed by the user would change the
        // meaning of the character after it.
        if (c == u'%' || c == u'_' || c == escape)
            result += escape;
        result += c;
    }
    return result;
}

// The pattern is a piece of SQL, a placeholder or a finished literal, and goes in unquoted. The
// outer brackets let the test stand beside NOT, AND and OR.
QString SqlDialect::like(const QString& expression, const QString& pattern) const
{
    const QString escape = QStringLiteral(" ESCAPE '") + likeEscapeCharacter() + u'\'';
    if (isServer()) {
        // ILIKE folds case through the collation's lower(); a number compared
        // as on SQLite goes through its text
        return QStringLiteral("(CAST(") + expression + QStringLiteral(" AS TEXT) COLLATE ")
               + QString::fromUtf16(kPgFoldingCollation) + QStringLiteral(" ILIKE ") + pattern + escape + u')';
    }
    // the registered like() folds case, Cyrillic included (SqliteFunctions.cpp)
    return u'(' + expression + QStringLiteral(" LIKE ") + pattern + escape + u')';
}

// The tail of a match whose left side the caller has already written. Unlike like() it cannot cast
// that side, so on the server it must be text already. COLLATE belongs to the left side and
// therefore comes before NOT.
QString SqlDialect::likeSuffix(const QString& pattern, bool negate) const
{
    const QString escape = QStringLiteral(" ESCAPE '") + likeEscapeCharacter() + u'\'';
    const QString no = negate ? QStringLiteral(" NOT") : QString();
    if (isServer())
        return QStringLiteral(" COLLATE ") + QString::fromUtf16(kPgFoldingCollation) + no + QStringLiteral(" ILIKE ")
               + pattern + escape;
    return no + QStringLiteral(" LIKE ") + pattern + escape;
}

// An invalid time binds as a Null of the string type, the type that stored times have as well.
QVariant SqlDialect::dateTimeValue(const QDateTime& value) const
{
    return value.isValid() ? QVariant(dateTimeToStored(value)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant SqlDialect::dateValue(const QDate& value) const
{
    return value.isValid() ? QVariant(dateToStored(value)) : QVariant(QMetaType(QMetaType::QString));
}

// For writing into the statement's text. The bare word NULL suits an assigned value; a comparison
// with "=" would never match it.
QString SqlDialect::dateTimeLiteral(const QDateTime& value) const
{
    return value.isValid() ? stringLiteral(dateTimeToStored(value)) : QStringLiteral("NULL");
}

// Turns a stored 2024-03-05 14:00:00 into 05.03.2024. Text that is no date makes the server's cast
// fail the statement, while SQLite's strftime gives Null.
QString SqlDialect::dayMonthYearText(const QString& expression) const
{
    if (isServer()) // the stored text reads as a time stamp
        return QStringLiteral("to_char(CAST(") + expression + QStringLiteral(" AS timestamp), 'DD.MM.YYYY')");
    return QStringLiteral("strftime('%d.%m.%Y', ") + expression + u')';
}

} // namespace vcrm

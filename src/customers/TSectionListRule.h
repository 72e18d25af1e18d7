#pragma once

#include "core/sql/TSQLBoundText.h"

#include <QString>

namespace vcrm {

// The condition of an old-style section's record list: what the user may
// read through RightsTable, the filter box's condition and, for a static
// group, its membership (GroupCondition with its values); each part with
// its own values, joined by AND. Empty parts are left out.
TSQLBoundText SectionListCondition(const QString& IdColumn, const QString& RightsTable,
                                   const TSQLBoundText& Filter, const TSQLBoundText& GroupCondition);

// An old-style section's list statement in three pieces: the select list and
// the FROM clause's opening up to the main table, the main table, and the rest
// of the FROM clause (the lookups' outer joins). Joined they are the whole
// statement without a condition.
struct TSectionListFrom
{
    QString Head;
    QString MainTable;
    QString Joins;

    QString Whole() const { return Head + MainTable + Joins; }
};

// The list statement with the same condition as SectionListCondition gives.
// What the user may read and the static group's membership concern the main
// table's key alone: they narrow the main table in a derived table of its own
// name, so the server reads only those rows before the lookups join (with a
// dozen outer joins the server no longer reorders a WHERE's sub-select below
// them). The filter, which may name a lookup's columns, stays in the WHERE.
// The values are those SectionListCondition gives.
QString SectionListStatement(const TSectionListFrom& From, const QString& IdColumn, const QString& RightsTable,
                             const TSQLBoundText& Filter, const TSQLBoundText& GroupCondition);

// When an old-style section reads its list again: only when forced, or when
// the main page, the statement, its bound values or the group changed since
// the last reading. The values count too: the same text may carry others.
class TSectionListRule
{
public:
    // True (and the new state kept) when the list must be read again.
    bool NeedsReading(bool Force, int Page, const QString& Sql, const TSQLParamList& Params, qint64 GroupId);
    // The next call reads whatever it is given (the list was closed).
    void Forget();

    const QString& LastSql() const { return m_sql; }
    const TSQLParamList& LastParams() const { return m_params; }
    qint64 LastGroupId() const { return m_groupId; }

private:
    int m_page = -1;
    QString m_sql;
    TSQLParamList m_params;
    qint64 m_groupId = -2;
};

} // namespace vcrm

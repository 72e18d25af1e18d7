/*
 * Builds an old-style section's record list in two forms, one joined condition and one whole
 * statement, and decides whether that list has to be read again. Both builders ask
 * CurrentUserReadRights with the same arguments and leave empty parts out of the text.
 * TSectionListRule keeps the page, statement, values and group of the last reading and compares
 * the next request with them.
 */
#include "customers/TSectionListRule.h"

#include "core/sql/TSQLRightsCondition.h"

#include <QStringList>

namespace vcrm {

TSQLBoundText SectionListCondition(const QString& IdColumn, const QString& RightsTable,
                                   const TSQLBoundText& Filter, const TSQLBoundText& GroupCondition)
{
    QStringList conditions;
    TSQLBoundText result;
    const TSQLBoundText rights = CurrentUserReadRights(IdColumn, RightsTable);
    if (!rights.IsEmpty()) {
        conditions << rights.Text;
        AppendSQLParams(result.Params, rights.Params);
    }
    if (!Filter.IsEmpty()) {
        // The brackets keep a filter such as "a OR b" together: without them, "rights AND a OR b"
        // would let through rows that match b but fail the rights.
        conditions << u'(' + Filter.Text + u')';
        AppendSQLParams(result.Params, Filter.Params);
    }
    if (!GroupCondition.IsEmpty()) {
        conditions << GroupCondition.Text;
        AppendSQLParams(result.Params, GroupCondition.Params);
    }
    result.Text = conditions.join(QStringLiteral(" AND "));
    return result;
}

QString SectionListStatement(const TSectionListFrom& From, const QString& IdColumn, const QString& RightsTable,
                             const TSQLBoundText& Filter, const TSQLBoundText& GroupCondition)
{
    QStringList mainTable;
    const TSQLBoundText rights = CurrentUserReadRights(IdColumn, RightsTable);
    if (!rights.IsEmpty())
        mainTable << rights.Text;
    if (!GroupCondition.IsEmpty())
        mainTable << GroupCondition.Text;
    QString sql = From.Head;
    // The derived table takes the main table's own name, so the select list and the joins that
    // refer to it still resolve.
    if (mainTable.isEmpty())
        sql += From.MainTable;
    else
        sql += QStringLiteral("(SELECT * FROM ") + From.MainTable + QStringLiteral(" WHERE ")
               + mainTable.join(QStringLiteral(" AND ")) + QStringLiteral(") ") + From.MainTable;
    sql += From.Joins;
    if (!Filter.IsEmpty())
        sql += QStringLiteral("\r\nWHERE (") + Filter.Text + u')';
    return sql;
}

bool TSectionListRule::NeedsReading(bool Force, int Page, const QString& Sql, const TSQLParamList& Params,
                                    qint64 GroupId)
{
    if (!Force && Page == m_page && Sql == m_sql && Params == m_params && GroupId == m_groupId)
        return false;
    m_page = Page;
    m_sql = Sql;
    m_params = Params;
    m_groupId = GroupId;
    return true;
}

void TSectionListRule::Forget()
{
    // Works as long as callers pass pages from 0 up: -1 then never matches, whatever the group
    // still held in m_groupId.
    m_page = -1;
    m_sql.clear();
    m_params.clear();
}

} // namespace vcrm

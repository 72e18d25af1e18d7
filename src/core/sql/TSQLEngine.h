#pragma once

#include "core/sql/TSQLConditions.h"
#include "core/sql/TSQLFrom.h"
#include "platform/db/SqlDialect.h"

namespace vcrm {

class Connection;
class ISQLGrid;

// The display names of the additional-field data types, by TSQLDataType;
// source texts until TranslateAddInfoTypeNames runs at start-up.
extern QString DataTypeNames[12];
void TranslateAddInfoTypeNames();

// Builds the SELECT statement of a section's record list from the items in
// use. A section describes its statement once (tables, joins, columns,
// conditions, orders) and switches items on and off between reads; nothing
// is cached, every read writes the statement anew.
class TSQLEngine
{
public:
    // The connection serves the additional-field and rights queries only.
    explicit TSQLEngine(Connection* connection = nullptr);
    virtual ~TSQLEngine();
    TSQLEngine(const TSQLEngine&) = delete;
    TSQLEngine& operator=(const TSQLEngine&) = delete;

    TSQLFrom& From() { return *m_from; }
    TSQLJoins& Joins() { return *m_joins; }
    TSQLConditions& Conditions() { return *m_conditions; }
    TSQLOrders& Orders() { return *m_orders; }
    // The connection's dialect; SQLite's for an engine made without one.
    const SqlDialect& Dialect() const;
    // Throws Error when the engine was made without a connection.
    Connection& GetConnection() const;

    QString GetFieldsText(const TSQLFields& Fields) const;
    QString GetFromFieldsText() const;
    QString GetJoinFieldsText() const;
    QString GetSelectList() const;
    QString GetFromClause() const;
    // The conditions in use but those that narrow a from item in place.
    QString GetWhereClause() const;
    // Whether any condition is in use, in the WHERE or narrowing a table.
    bool HasConditionsInUse() const;
    QString GetOrderByClause() const;
    // The whole statement. Throws Error when no column or no table is in use,
    // so no malformed statement reaches the database.
    QString GetSQL() const;
    // The values of the parameters that the conditions in use name, for the
    // statement GetSQL (or its variants) writes with the items as they stand
    // now. Throws Error when two conditions give one name different values.
    TSQLParamList GetParams() const;
    // ResetFields, then the statement without its order clause (one record).
    QString GetSQLWithoutOrder();
    // EnableGridFields, then GetSQL.
    QString GetGridSQL(const ISQLGrid& Grid);

    TSQLFieldItem* FindField(const QString& Alias) const; // ignoring case
    // Whether the statement reads Alias as something other than a column of
    // its own table: a joined table's column, a sub-select or a computed
    // value. The list shows it beside the record; the record's row has no
    // such column. An alias the statement does not read is not one.
    bool IsShownOnly(const QString& Alias) const;
    int GetMaxGroupIndex() const;
    // Whether an item in use depends on Item (from items, joins, conditions,
    // orders, in this order).
    bool IsReferenced(const TSQLBaseItem* Item) const;

    void EnableGridFields(const ISQLGrid& Grid);
    void ResetFields();
    void CreateGridColumns(ISQLGrid& Grid);
    void CreateGroupColumns(ISQLGrid& Grid, int GroupIndex);

private:
    void checkStatement(const QString& selectList) const;
    // The from item's text, or its derived table when conditions in use
    // narrow it in place.
    QString narrowedText(const TSQLFromItem& Item) const;
    bool narrowsInPlace(const TSQLConditionItem& Condition) const;
    template <class F> void forEachFields(F f) const;

    Connection* m_connection; // not owned
    SqlDialect m_dialect; // without a connection
    std::unique_ptr<TSQLFrom> m_from;
    std::unique_ptr<TSQLJoins> m_joins;
    std::unique_ptr<TSQLConditions> m_conditions;
    std::unique_ptr<TSQLOrders> m_orders;
};

} // namespace vcrm

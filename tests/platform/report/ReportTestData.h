/*
 * Supplies the data that report tests run on. One part fills a database with orders and their
 * lines, in amounts and groups that follow from the order number, so expected totals can be worked
 * out by hand. The other keeps named values and hands them to the report engine through a
 * callback.
 */
#pragma once

#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/report/ReportEngine.h"
#include "support/TempDatabase.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace vcrm::test {

// A temporary database with two small tables for report tests: orders in
// three regions and their lines.
inline void createReportTables(Connection& c, int orders = 7)
{
    SchemaInstaller::executeScript(c, QStringLiteral("create table rpt_Orders (id integer primary key, Region text, Customer text, "
                                          "Amount real, Paid integer, Note text, Logo blob);\n"
                                          "create table rpt_OrderLines (id integer primary key, order_id integer, "
                                          "Item text, Qty integer);"));
    static const char* regions[] = {"East", "North", "West"};
    for (int i = 1; i <= orders; ++i) {
        // Integer division cuts the orders into consecutive region blocks. With 7 orders, 1 to 3
        // fall in East, 4 and 5 in North, 6 and 7 in West. Odd orders are paid.
        c.execute(QStringLiteral("insert into rpt_Orders values (%1, '%2', 'Customer %1', %3, %4, '%5', NULL)")
                      .arg(i)
                      .arg(QLatin1String(regions[(i - 1) * 3 / orders]))
                      .arg(i * 100 + 0.5)
                      .arg(i % 2)
                      .arg(QStringLiteral("Note of order %1. ").repeated(i)));
        // Every third order has no lines, which gives a master row without details. Seven orders
        // have 1, 2, 0, 1, 2, 0 and 1 lines.
        for (int k = 1; k <= i % 3; ++k)
            c.execute(QStringLiteral("insert into rpt_OrderLines (order_id, Item, Qty) values (%1, 'Item %2', %3)")
                          .arg(i)
                          .arg(k)
                          .arg(k * i));
    }
}

// Report variables as a caller keeps them.
struct Variables
{
    QHash<QString, QVariant> values;
    ReportEngine::VariableLookup lookup() const
    {
        // The callback holds a pointer to this object, which must outlive it and stay in place.
        // Values set later are seen too.
        return [this](const QString& name, QVariant& value) {
            auto it = values.constFind(name.toLower());
            // An unknown name leaves the caller's value untouched.
            if (it == values.constEnd())
                return false;
            value = *it;
            return true;
        };
    }
    // Keys are stored in lower case to match the lookup, so setting "Title" and then "title"
    // replaces the value.
    void set(const QString& name, const QVariant& value) { values.insert(name.toLower(), value); }
};

} // namespace vcrm::test

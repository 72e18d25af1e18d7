/*
 * Finds the price for a product line and deletes lines with their descendants, on a connection
 * given by the caller. The lookups can be chained: subject to company, company to price type,
 * product and price type to price row, and from there ReadPrice gives currency and amount. Each
 * step answers -1 or an empty result for an id not above 0, without a query, so a failed step
 * passes through the chain. Only DeleteLineTree writes, in its own transaction.
 */
#include "products/ProductLineData.h"

#include "core/DatabaseHelpers.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

namespace vcrm::ProductLineData {

namespace {

// Null, text that is no number, 0 and negative values all become -1, so callers have a single
// value to test for "none".
qint64 idValue(const QVariant& value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    return ok && id > 0 ? id : -1;
}

// A missing row and a row with an unusable id both give -1. Without OrderBy, the database decides
// which of several matching rows is taken. Field, Table and Where become SQL text; values belong
// in Params.
qint64 topId(Connection& Db, const QString& Field, const QString& Table, const QString& Where,
             const QVariantMap& Params, const QString& OrderBy = {})
{
    QVariant value;
    if (!SelectTopValue(Db, Field, Table, Where, OrderBy, value, Params))
        return -1;
    return idValue(value);
}

// Collects all ids before returning, so deleteTree does not delete rows from a table it is still
// reading.
QList<qint64> childLines(Connection& Db, const QString& Table, const QString& ParentField, qint64 Id)
{
    SqlQuery query(&Db);
    query.setSql(QStringLiteral("select id from %1 where %2 = :id").arg(Table, ParentField));
    query.paramByName(QStringLiteral("id")).setAsInteger(Id);
    query.open();
    QList<qint64> ids;
    for (query.first(); !query.eof(); query.next())
        ids.append(query.field(0).asInteger());
    return ids;
}

// Column need not be unique: with Subj_id this removes all information rows of one line.
void deleteById(Connection& Db, const QString& Table, const QString& Column, qint64 Id)
{
    SqlQuery command(&Db);
    command.setSql(QStringLiteral("delete from %1 where %2 = :id").arg(Table, Column));
    command.paramByName(QStringLiteral("id")).setAsInteger(Id);
    command.execSql();
}

// Children first, so that no line is left pointing at a deleted one.
void deleteTree(Connection& Db, const QString& Table, const QString& InfoTable, const QString& ParentField, qint64 Id,
                QSet<qint64>& Walked)
{
    // Stops endless recursion when parents form a loop. With 1 under 2 and 2 under 1, the walk
    // goes 1, 2, meets 1 again and returns, then deletes 2 and 1. The id must therefore be
    // recorded before its children are visited.
    if (Walked.contains(Id))
        return;
    Walked.insert(Id);
    if (!ParentField.isEmpty())
        for (qint64 child : childLines(Db, Table, ParentField, Id))
            deleteTree(Db, Table, InfoTable, ParentField, child, Walked);
    if (!InfoTable.isEmpty())
        deleteById(Db, InfoTable, QStringLiteral("Subj_id"), Id);
    deleteById(Db, Table, QStringLiteral("id"), Id);
}

} // namespace

qint64 SubjectCompanyId(Connection& Db, const QString& SubjectTable, qint64 SubjectId)
{
    if (SubjectId <= 0)
        return -1;
    return topId(Db, QStringLiteral("Company_id"), SubjectTable, QStringLiteral("id = :id"),
                 {{QStringLiteral("id"), SubjectId}});
}

qint64 CompanyPriceTypeId(Connection& Db, qint64 CompanyId, const QDate& Today)
{
    if (CompanyId <= 0)
        return -1;
    // the day as the stored text of its midnight, as the dates are kept
    const QVariant day = Db.dialect().dateTimeValue(QDateTime(Today, QTime(0, 0)));
    // Both ends of the period count as valid days. With periods starting on 1 January and 1 March
    // that both cover April, the January one is taken. A row with a null date never matches.
    return topId(Db, QStringLiteral("PriceType_id"), QStringLiteral("cm_PriceTypeInCompany"),
                 QStringLiteral("Company_id = :company and DateBegin <= :dayFrom and :dayTo <= DateEnd"),
                 {{QStringLiteral("company"), CompanyId}, {QStringLiteral("dayFrom"), day},
                  {QStringLiteral("dayTo"), day}},
                 QStringLiteral("DateBegin"));
}

qint64 ProductPriceId(Connection& Db, qint64 ProductId, qint64 PriceTypeId)
{
    if (ProductId <= 0 || PriceTypeId <= 0)
        return -1;
    return topId(Db, QStringLiteral("id"), QStringLiteral("cm_ProductPrice"),
                 QStringLiteral("Product_id = :product and PriceType_id = :type"),
                 {{QStringLiteral("product"), ProductId}, {QStringLiteral("type"), PriceTypeId}});
}

TPriceSource ReadPrice(Connection& Db, const QString& TableName, qint64 Id)
{
    TPriceSource source;
    if (Id <= 0)
        return source;
    SqlQuery query(&Db);
    query.setSql(QStringLiteral("select Currency_id, Price from %1 where id = :id").arg(TableName));
    query.paramByName(QStringLiteral("id")).setAsInteger(Id);
    query.open();
    if (query.isEmpty())
        return source;
    // Currency and price are judged separately, so a row with a currency but a price of 0 yields
    // the currency alone.
    const Field& currency = query.field(0);
    if (!currency.isNull() && currency.asInteger() > 0)
        source.CurrencyId = currency.asInteger();
    const Field& price = query.field(1);
    if (!price.isNull()) {
        const Money value = Money::fromDouble(price.asFloat());
        if (value > Money())
            source.Price = value;
    }
    return source;
}

QList<QPair<qint64, QString>> ProductPriceTypes(Connection& Db, qint64 ProductId)
{
    SqlQuery query(&Db);
    query.setSql(QStringLiteral("select cm_ProductPrice.id as id, cm_PriceType.Name as Name from cm_ProductPrice "
                                "inner join cm_PriceType on cm_PriceType.id = cm_ProductPrice.PriceType_id "
                                "where cm_ProductPrice.Product_id = :product order by cm_PriceType.Name"));
    // An id not above 0 is bound as 0, which finds nothing as long as no price row has product 0.
    // The inner join leaves out prices whose type no longer exists.
    query.paramByName(QStringLiteral("product")).setAsInteger(ProductId > 0 ? ProductId : 0);
    query.open();
    QList<QPair<qint64, QString>> items;
    for (query.first(); !query.eof(); query.next())
        items.append({query.field(0).asInteger(), query.field(1).asString()});
    return items;
}

int DeleteLineTree(Connection& Db, const QString& Table, const QString& InfoTable, const QString& ParentField,
                   qint64 Id)
{
    // An exception in the walk skips the commit. The result counts the ids walked, including the
    // starting one: a line with two children, one of which has a child, gives 4.
    QSet<qint64> walked;
    Transaction transaction(Db);
    deleteTree(Db, Table, InfoTable, ParentField, Id, walked);
    transaction.commit();
    return int(walked.size());
}

} // namespace vcrm::ProductLineData

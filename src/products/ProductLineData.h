#pragma once

#include "platform/util/Money.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QDate;

namespace vcrm {

class Connection;

// The database side of product lines (of projects, documents and packages):
// where a new line's price comes from, and deleting lines with everything
// below them. Table names come from code; every value is bound.
namespace ProductLineData {

// The company of a line's subject (SubjectTable.Company_id of SubjectId); -1
// for no subject, no row or no company.
qint64 SubjectCompanyId(Connection& Db, const QString& SubjectTable, qint64 SubjectId);
// The company's price type valid on Today (DateBegin <= Today <= DateEnd,
// the earliest start first); -1 when none is valid or CompanyId is not above 0.
qint64 CompanyPriceTypeId(Connection& Db, qint64 CompanyId, const QDate& Today);
// The product's price row of that type; -1 when either id is not above 0 or
// the product has no such price.
qint64 ProductPriceId(Connection& Db, qint64 ProductId, qint64 PriceTypeId);

// The currency and price of a price row ("cm_ProductPrice") or of a product
// card ("cm_Product"): each empty when missing, and a price of 0 or less
// counts as missing, so that it never replaces a price already entered.
struct TPriceSource
{
    std::optional<qint64> CurrencyId;
    std::optional<Money> Price;
};
TPriceSource ReadPrice(Connection& Db, const QString& TableName, qint64 Id);

// The product's prices: (price row id, price type name), by price type name.
QList<QPair<qint64, QString>> ProductPriceTypes(Connection& Db, qint64 ProductId);

// Deletes the line Id of Table, every line below it (ParentField; empty for
// lines that have none) and the additional-information values of all of
// them (InfoTable, may be empty) in one transaction: all of it or nothing. A
// line met twice is walked once.
// Returns the number of lines deleted; throws Error when the work failed.
int DeleteLineTree(Connection& Db, const QString& Table, const QString& InfoTable, const QString& ParentField,
                   qint64 Id);

} // namespace ProductLineData

} // namespace vcrm

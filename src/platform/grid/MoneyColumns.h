#pragma once

#include <QString>
#include <QStringList>

namespace vcrm {

// The names of the fields that hold money. The database keeps money as a
// plain floating-point number, like rates and quantities, so a grid cannot
// tell a sum from a rate by its type; the subsystems that own money columns
// name them here, and a numeric column bound to such a field (directly or
// under the same alias in a query) shows as money, with two decimals, unless
// the column has a display format of its own. Names are case-insensitive.
void RegisterMoneyFields(const QStringList& fieldNames);
bool IsMoneyField(const QString& fieldName);

class GridModelBase;

// The display format of a money column that has none of its own.
QString MoneyDisplayFormat();

// The format a grid column's values and summaries show under: its own, or
// for a money column without one, the money format; empty outside the columns.
QString ColumnDisplayFormat(const GridModelBase& model, int column);

} // namespace vcrm

/*
 * Keeps one program-wide set of money field names and supplies a fixed two-decimal format to
 * currency columns that have none; which columns are currency is asked of the model.
 */
#include "platform/grid/MoneyColumns.h"

#include "platform/grid/FieldNameSet.h"
#include "platform/grid/GridModelBase.h"

namespace vcrm {
namespace {

FieldNameSet& moneyNames()
{
    // Created on first use, so names can be registered even while other source files initialize
    // their statics.
    static FieldNameSet names;
    return names;
}

} // namespace

void RegisterMoneyFields(const QStringList& fieldNames)
{
    moneyNames().add(fieldNames);
}

bool IsMoneyField(const QString& fieldName)
{
    return moneyNames().contains(fieldName);
}

QString MoneyDisplayFormat()
{
    return QStringLiteral(",0.00");
}

QString ColumnDisplayFormat(const GridModelBase& model, int column)
{
    if (column < 0 || column >= model.gridColumnCount())
        return QString();
    const GridColumn& c = model.column(column);
    if (c.displayFormat.isEmpty() && model.columnKind(column) == ColumnKind::Currency)
        return MoneyDisplayFormat();
    return c.displayFormat;
}

} // namespace vcrm

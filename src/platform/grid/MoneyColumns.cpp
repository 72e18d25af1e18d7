#include "platform/grid/MoneyColumns.h"

#include "platform/grid/GridModelBase.h"

#include <QMutex>
#include <QSet>

namespace vcrm {
namespace {

struct MoneyNames
{
    QMutex lock;
    QSet<QString> names;
};

MoneyNames& moneyNames()
{
    static MoneyNames m;
    return m;
}

} // namespace

void RegisterMoneyFields(const QStringList& fieldNames)
{
    MoneyNames& m = moneyNames();
    QMutexLocker locker(&m.lock);
    for (const QString& name : fieldNames)
        m.names.insert(name.toLower());
}

bool IsMoneyField(const QString& fieldName)
{
    MoneyNames& m = moneyNames();
    QMutexLocker locker(&m.lock);
    return m.names.contains(fieldName.toLower());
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

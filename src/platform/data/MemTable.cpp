#include "platform/data/MemTable.h"

#include "platform/data/DataText.h"
#include "platform/util/Error.h"

namespace vcrm {

MemTable::MemTable(QObject* parent)
    : DataSet(parent)
{
}

void MemTable::createDataSet(const QList<FieldDef>& defs)
{
    close();
    clearFields();
    for (const FieldDef& def : defs)
        addField(def);
    open();
}

void MemTable::doOpen()
{
    if (fieldCount() == 0)
        throw Error(dataText("Dataset \"%1\" has no fields").arg(displayName()));
    bindColumns(fieldDefs());
}

} // namespace vcrm

#include "moc_MemTable.cpp"

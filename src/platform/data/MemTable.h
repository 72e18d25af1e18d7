#pragma once

#include "platform/data/DataSet.h"

namespace vcrm {

// A dataset that lives in memory only: its fields are declared (addField or
// createDataSet) and its rows are what the program inserts. Closing discards
// the rows.
class MemTable : public DataSet
{
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);

    // Replaces the fields by these definitions (another dataset's fieldDefs())
    // and opens the empty table.
    void createDataSet(const QList<FieldDef>& defs);

protected:
    void doOpen() override;
};

} // namespace vcrm

/*
 * Keeps one process-wide set of field names, created on first use, which registration fills and
 * the date check looks up.
 */
#include "platform/grid/DateColumns.h"

#include "platform/grid/FieldNameSet.h"

namespace vcrm {

namespace {

FieldNameSet& dateNames()
{
    static FieldNameSet names;
    return names;
}

} // namespace

void RegisterDateFields(const QStringList& fieldNames)
{
    dateNames().add(fieldNames);
}

bool IsDateField(const QString& fieldName)
{
    return dateNames().contains(fieldName);
}

} // namespace vcrm

#pragma once

#include <QString>
#include <QVariant>

namespace vcrm {

class DataSet;
class TEventsDispatcher;

// A section's list of groups as the filter panel reads it: the current
// group, its stored filter (the "Filter" blob of the dataset's current row)
// and the dispatcher announcing group changes. The group tree implements it;
// sections with their own group lists implement it the same way.
class IGroups
{
public:
    virtual TEventsDispatcher& GetDispatcher() = 0;
    // The groups dataset, positioned on the current group; null when none.
    virtual DataSet* GetDataSet() = 0;
    // Invalid (unassigned) when there is no current group; Null reads invalid.
    virtual QVariant GetGroupFieldValue(const QString& Name) const = 0;
    virtual QVariant GetGroupIdValue() const = 0;
    virtual QString GetGroupName() const = 0;
    virtual bool GetIsRoot() const = 0;
    virtual bool GetIsPrivate() const = 0;
    virtual qint64 GetOwnerId() const = 0;
    virtual bool GetIsFiltered() const = 0;

protected:
    ~IGroups() = default;
};

} // namespace vcrm

#pragma once

#include "core/sql/TSQLBoundText.h"

#include <QString>

namespace vcrm {

// What a section's record list needs of the group tree beside it: the
// current group, and the tree's own refresh and positioning.
class ISectionGroupTree
{
public:
    virtual qint64 GetGroupId() const = 0;
    virtual QString GetGroupName() const = 0;
    virtual bool GetIsRoot() const = 0;
    // A dynamic group: its records are those its filter selects.
    virtual bool GetIsFiltered() const = 0;
    virtual void Refresh() = 0;
    virtual void LocateId(qint64 GroupId) = 0;
    virtual void LocateRoot() = 0;

protected:
    ~ISectionGroupTree() = default;
};

// A filter condition ready for a statement: SQL text our code generated, its
// values as named parameters (":name" in the text), never spliced in. It goes
// with its values wherever it goes: the list, the statistics pages.
using TSectionFilterCondition = TSQLBoundText;

// What a section's record list needs of the filter panel beside it.
class ISectionFilterPanel
{
public:
    // Empty text when no condition is set.
    virtual TSectionFilterCondition GetFilterCondition() const = 0;
    virtual void ClearConditions() = 0;

protected:
    ~ISectionFilterPanel() = default;
};

} // namespace vcrm

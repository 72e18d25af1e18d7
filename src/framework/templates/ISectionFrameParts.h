#pragma once

#include "framework/ISectionParts.h"

class QWidget;

namespace vcrm {

class DataGrid;
class TEventsDispatcher;

// What the section frame needs of its group tree beyond what the record list
// needs: the panel itself, its events, its set-up and its menus.
class ISectionGroupsPart : public ISectionGroupTree
{
public:
    virtual ~ISectionGroupsPart() = default;
    virtual QWidget* Widget() = 0;
    virtual TEventsDispatcher& GetDispatcher() = 0;
    virtual void InitializePart() = 0;
    virtual void SetReadOnly(bool Value) = 0;
    virtual void UpdateMenu() = 0;
    // Rows dragged from Grid can be dropped on groups.
    virtual void SetDataGrid(DataGrid* Grid) = 0;
};

// The same for the filter panel.
class ISectionFilterPart : public ISectionFilterPanel
{
public:
    virtual ~ISectionFilterPart() = default;
    virtual QWidget* Widget() = 0;
    virtual TEventsDispatcher& GetDispatcher() = 0;
    // The filter box set-up.
    virtual void InitializePart() = 0;
    virtual void SetReadOnly(bool Value) = 0;
    virtual void UpdateMenu() = 0;
};

} // namespace vcrm

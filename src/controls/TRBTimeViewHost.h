#pragma once

namespace vcrm {

class TRBTimeViewItem;
class TRBTimeviewDay;

// What the items, their list and the day columns tell the view that shows
// them. The view implements it; plain-logic tests can stand in for it.
class TRBTimeViewHost
{
public:
    // Caption, colour, reminder or private mark changed: repaint only.
    virtual void itemLookChanged(TRBTimeViewItem& item) = 0;
    // Start, end or all-day changed: re-register with the days, lay out, repaint.
    virtual void itemTimesChanged(TRBTimeViewItem& item) = 0;
    // A new item of the list: register it with its days, lay out, repaint.
    virtual void itemAdded(TRBTimeViewItem& item) = 0;
    // The item is about to be destroyed: let go of it everywhere.
    virtual void itemDeleting(TRBTimeViewItem& item) = 0;
    // Items left or the update counter reached 0: lay out and repaint.
    virtual void itemsChanged() = 0;
    virtual bool isItemSelected(const TRBTimeViewItem& item) const = 0;
    // The length an item gets when its end is not after its start (days).
    virtual double minItemLengthDays() const = 0;

    virtual void dayChanged(TRBTimeviewDay& day) = 0;          // repaint its column
    virtual void dayBeginWorkChanged(TRBTimeviewDay& day) = 0; // repaint, OnChangeBeginWork
    virtual void dayEndWorkChanged(TRBTimeviewDay& day) = 0;   // repaint, OnChangeEndWork

protected:
    ~TRBTimeViewHost() = default;
};

} // namespace vcrm

#pragma once

#include "callcentre/TCallDetails.h"

#include <QString>

#include <functional>

class QObject;

namespace vcrm {

// A call's tab on the main window's extra panel, as the call processor drives
// it. The tab itself is a widget the main window owns; the processor follows
// it through Object() and forgets it when it is destroyed.
class ICallDetailsFrame
{
public:
    virtual ~ICallDetailsFrame() = default;

    virtual QObject* Object() = 0;
    virtual int CallID() const = 0;
    // Whether its tab is shown on the extra panel.
    virtual bool TabVisible() const = 0;
    // Shows the tab, activates it and refreshes it, or hides it.
    virtual void SetTabVisible(bool Visible) = 0;
    virtual TCallDetails Details() const = 0;
    virtual void Assign(const TCallDetails& Details) = 0;
    virtual void SetPhone(const QString& Phone) = 0;
    virtual void UpdateContents() = 0;
    // Asks the operator at once whether to register the call.
    virtual void CompleteCallDialog() = 0;
};

// The dial panel on the extra panel, as the call processor drives it.
class ICallCenterDial
{
public:
    virtual ~ICallCenterDial() = default;

    virtual QObject* Object() = 0;
    virtual int CallID() const = 0;
    virtual void SetCallID(int CallID) = 0;
    virtual void SetDialType(TDialSubjectType Type) = 0;
    virtual TDialSubjectType DialType() const = 0;
    // Selects the subject of that id in the list of the current mode.
    virtual void SelectSubject(int SubjectID) = 0;
    virtual void SetPhone(const QString& Phone) = 0;
    // The number a Dial would call now (empty without one).
    virtual QString GetPhone() const = 0;
    virtual void SetTaskID(int TaskID) = 0;
    // 0 hides the message; 2 ("busy") and 3 keep the panel open against a
    // close that is not forced.
    virtual int MessageType() const = 0;
    virtual void SetMessage(const QString& Text, int MessageType) = 0;
    virtual void SetTabVisible(bool Visible) = 0;
    virtual void UpdateContents() = 0;
    virtual void Close() = 0;
};

// How the call tabs and the dial panel are made: their owner registers the
// makers; each makes its widget on a new tab of the extra panel. Until
// someone does, no tab opens.
struct TCallViewMakers
{
    std::function<ICallDetailsFrame*()> CallDetails;
    std::function<ICallCenterDial*()> Dial;
    // The options dialog on a page (true for OK) and the operators dialog
    // (the chosen operator's id, -1 for none).
    std::function<bool(int PageIndex)> Options;
    std::function<int()> SelectOperator;
};
void SetCallViewMakers(TCallViewMakers Makers);
const TCallViewMakers& CallViewMakers();

} // namespace vcrm

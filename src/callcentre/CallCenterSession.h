#pragma once

#include "callcentre/Orb.h"
#include "callcentre/TBaseEvents_serv.h"
#include "callcentre/TLineEvents_serv.h"

#include "CallCenter.hh"

#include <QString>

#include <memory>

namespace vcrm {

class IBaseEvents;
class ILineEvents;

// A workstation's presence on a call-centre server: its operator and its
// line with the listeners the server calls back, set up in the order the
// server expects and taken down again. Remote failures pass on as the ORB's
// exceptions; the parts that release what is ours never throw. Each step
// waits for the server `host` as AwaitCallCenterServer does (its Cancel
// throws PeerWaitCancelled; what is ours is set only once the server
// answered).
class CallCenterSession
{
public:
    CallCenterSession(const Orb& orb, CallCenter::Environment_ptr environment, const QString& host = QString());
    ~CallCenterSession(); // the listeners stop; the server is not told
    CallCenterSession(const CallCenterSession&) = delete;
    CallCenterSession& operator=(const CallCenterSession&) = delete;

    // The server's containers, asked for afresh each time; nil when the
    // environment does not give them.
    CallCenter::Operators_ptr Operators() const; // caller owns
    CallCenter::Lines_ptr Lines() const;         // caller owns
    // The same as calls that do not wait: for a step already running off the
    // interface thread.
    static CallCenter::Operators_ptr OperatorsOf(const Orb& orb, CallCenter::Environment_ptr environment);
    static CallCenter::Lines_ptr LinesOf(const Orb& orb, CallCenter::Environment_ptr environment);

    // Registers an operator: a new item of the operators container, then its
    // id, name, computer name, order (the container's next) and its error
    // listener. Throws Error(refusedText) when the server gives no operator.
    void RegisterOperator(CORBA::Long userId, const QString& userName, const QString& computerName,
                          std::shared_ptr<IBaseEvents> errors, const QString& refusedText);
    // Opens the line with that id (the line open before closed first): the
    // operator's line, the line's error and call-event listeners, enabled.
    // False when the server has no such line.
    bool OpenLine(CORBA::Long lineId, std::shared_ptr<IBaseEvents> errors, std::shared_ptr<ILineEvents> events);
    // Detaches the line's listeners on the server (when tellServer; failures
    // ignored), stops them and lets the line go. False when the user stopped
    // waiting for the server meanwhile: it is asked nothing more then.
    bool CloseLine(bool tellServer);
    // Removes the operator from the server (when tellServer; failures
    // ignored) and stops its listener.
    void SignOff(bool tellServer);

    const Orb& orb() const { return m_orb; }
    CallCenter::Environment_var environment;
    CallCenter::Operator_var op;
    CallCenter::Line_var line;
    // The line's listeners as the server knows them, nil without a line.
    CallCenter::BaseEvents_var lineErrorsReference;
    CallCenter::LineEvents_var lineEventsReference;

private:
    Orb m_orb;
    QString m_host;
    PortableServer::Servant_var<TBaseEvents_serv> m_operatorListener;
    PortableServer::Servant_var<TBaseEvents_serv> m_lineErrors;
    PortableServer::Servant_var<TLineEvents_serv> m_lineEvents;
};

} // namespace vcrm

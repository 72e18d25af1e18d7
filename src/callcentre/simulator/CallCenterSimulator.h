#pragma once

#include "callcentre/Orb.h"
#include "callcentre/simulator/SimLine.h"
#include "callcentre/simulator/SimServer.h"

#include <QString>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vcrm {


// A call-centre server for trials and tests: an Environment with its Operators
// and Lines that answers what the client calls, a call generator that plays
// calls on the lines and reports them to the client's listeners, and a
// journal of every request received.
//
// Local mode runs it in the client's process (the three entry points of the
// local call-centre library); distributed mode serves it over IIOP. Either
// way the environment is registered under Orb::environmentObjectName, so a
// remote client reaches it as corbaloc::<host>:<port>/EnvironmentInstance.
class CallCenterSimulator
{
public:
    explicit CallCenterSimulator(std::vector<SimLineConfig> lines = defaultLines(), const SimLimits& limits = {});
    ~CallCenterSimulator();
    CallCenterSimulator(const CallCenterSimulator&) = delete;
    CallCenterSimulator& operator=(const CallCenterSimulator&) = delete;

    // Lines 101 to 103 ("Line 1".."Line 3", numbers 201..203) and the outer
    // line 900 ("City line", number 4951234567).
    static std::vector<SimLineConfig> defaultLines();

    // Local mode. Starts the environment in this process, starting the
    // process's ORB on host:port when none runs yet; the ORB stays when the
    // environment stops. Throws Error when an environment already runs.
    void runEnvironment(const QString& computerName, quint16 port);
    // Lets requests reach the environment.
    void initEnvironment();
    // Stops the environment: its objects answer OBJECT_NOT_EXIST from then on.
    void stopEnvironment();

    // Distributed mode: the same server reporting ServerType Distributed,
    // started and ready in one step.
    void startDistributed(const QString& host, quint16 port);

    bool isRunning() const;
    // The port the ORB serves on (known also when it was chosen freely).
    quint16 port() const;
    QString environmentReference() const;
    SimJournal& journal() const;
    // The requests received since the environment started.
    qint64 requests() const;
    // Every request (of that operation only, when one is named) is held this
    // long before it is carried out.
    void setStallMs(int ms, const QString& operation = QString());
    // The next request of that operation is taken in and never carried out.
    void ignoreNext(const QString& operation);

    // The call generator. Returns the new call's id, or 0 for a line that is
    // not there; the others return false for a call that is not there or not
    // in a state for it.
    CORBA::Long incomingCall(CORBA::Long deviceId, const QString& callerNumber);
    CORBA::Long handset(CORBA::Long deviceId);
    bool answer(CORBA::Long callId);
    bool connect(CORBA::Long callId);
    bool busy(CORBA::Long callId);
    bool redirect(CORBA::Long callId, const QString& number);
    bool hold(CORBA::Long callId);
    bool transfer(CORBA::Long callId);
    bool unhold(CORBA::Long callId);
    bool finish(CORBA::Long callId);
    bool raiseEvent(CORBA::Long deviceId, CallCenter::CallEventType event, CORBA::Long callId);
    // An error of one server object ("Environment", "Operators", "Lines",
    // "Line#101", "Operator#1"), reported to its BaseEvents listener.
    bool raiseError(const QString& objectName, const QString& text);
    // Sends count CallState events for the calls 1 to count, in that order,
    // from a thread of its own, and returns at once.
    bool burst(CORBA::Long deviceId, int count);

private:
    void start(CallCenter::ServerType type, const QString& host, quint16 port);
    PortableServer::Servant_var<SimLine> line(CORBA::Long deviceId) const;
    PortableServer::Servant_var<SimLine> lineOfCall(CORBA::Long callId) const;
    // Runs one step of the generator on the line that has the call.
    bool onLineOfCall(CORBA::Long callId, const std::function<bool(SimLine&)>& step) const;

    const std::vector<SimLineConfig> m_lineConfigs;
    const SimLimits m_limits;
    std::shared_ptr<SimServer> m_server;
    std::vector<std::thread> m_bursts;
};

} // namespace vcrm

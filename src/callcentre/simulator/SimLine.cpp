#include "callcentre/simulator/SimLine.h"

#include "callcentre/CorbaText.h"
#include "callcentre/simulator/SimOperator.h"
#include "callcentre/simulator/SimServer.h"

#include <algorithm>

namespace vcrm {

using namespace CallCenter;

namespace {
const QString kTaskNote = QStringLiteral("TaskID");
}

SimLine::SimLine(SimServer& server, const SimLineConfig& config)
    : SimBaseServant(server, QStringLiteral("Line#%1").arg(config.deviceId))
    , SimItemServant(server, QStringLiteral("Line#%1").arg(config.deviceId))
    , m_config(config)
{
    // a client finds its line by device id through the container's ids
    setId(config.deviceId);
    setOrder(config.deviceId);
}

SimLine::~SimLine()
{
    if (m_operator)
        m_operator->_remove_ref();
}

void SimLine::setLineOperator(SimOperator* op)
{
    if (op == m_operator)
        return;
    if (op)
        op->_add_ref();
    if (m_operator)
        m_operator->_remove_ref();
    m_operator = op;
}

SimCall* SimLine::find(CORBA::Long callId)
{
    const auto it = std::find_if(m_calls.begin(), m_calls.end(), [&](const SimCall& c) { return c.id == callId; });
    return it == m_calls.end() ? nullptr : &*it;
}

const SimCall* SimLine::find(CORBA::Long callId) const
{
    return const_cast<SimLine*>(this)->find(callId);
}

std::vector<CORBA::Long> SimLine::callIds() const
{
    std::lock_guard lock(m_server.mutex());
    std::vector<CORBA::Long> ids;
    for (const SimCall& call : m_calls)
        ids.push_back(call.id);
    return ids;
}

void SimLine::sendEvents(std::initializer_list<CallEventType> events, CORBA::Long callId)
{
    LineEvents_var listener;
    {
        std::lock_guard lock(m_server.mutex());
        listener = LineEvents::_duplicate(m_listener);
    }
    if (CORBA::is_nil(listener))
        return;
    for (CallEventType event : events) {
        const QString what = QStringLiteral("%1.DoCallEvent(%2, %3)")
                                 .arg(journalName(), SimServer::member(_tc_CallEventType, event), SimServer::number(callId));
        if (!m_server.callBack(what, [&] { listener->DoCallEvent(event, callId); }))
            return; // the listener is gone: the rest would fail the same way
    }
}

void SimLine::raise(CallEventType event, CORBA::Long callId)
{
    sendEvents({event}, callId);
}

// ---- the call generator ----

CORBA::Long SimLine::incoming(const QString& callerNumber)
{
    CORBA::Long id = 0;
    {
        std::lock_guard lock(m_server.mutex());
        SimCall call;
        call.id = id = m_server.nextCallId();
        call.offering = call.wasOffering = true;
        call.callerId = call.connectedId = callerNumber;
        call.calledId = m_config.phoneNumber;
        m_calls.push_back(call);
    }
    sendEvents({NewCall, Offering, IncomingCall, CallerID, Ring}, id);
    return id;
}

CORBA::Long SimLine::handset()
{
    CORBA::Long id = 0;
    {
        std::lock_guard lock(m_server.mutex());
        SimCall call;
        call.id = id = m_server.nextCallId();
        call.outgoing = true;
        call.callerId = m_config.phoneNumber;
        m_calls.push_back(call);
    }
    sendEvents({Handset, Dialtone}, id);
    return id;
}

CORBA::Long SimLine::dial(CORBA::Long callId, const QString& number, CORBA::Long taskId)
{
    CORBA::Long id = callId;
    {
        std::lock_guard lock(m_server.mutex());
        SimCall* call = callId > 0 ? find(callId) : nullptr;
        if (!call) {
            SimCall fresh;
            fresh.id = id = m_server.nextCallId();
            fresh.outgoing = true;
            fresh.callerId = m_config.phoneNumber;
            m_calls.push_back(fresh);
            call = &m_calls.back();
        }
        call->dialing = call->wasDialing = true;
        call->calledId = number;
        if (taskId > 0)
            call->notes[kTaskNote] = QString::number(taskId);
    }
    sendEvents({Dialing, OutgoingCall, CalledID}, id);
    return id;
}

bool SimLine::answer(CORBA::Long callId)
{
    {
        std::lock_guard lock(m_server.mutex());
        SimCall* call = find(callId);
        if (!call || call->outgoing || !call->offering)
            return false;
        call->offering = false;
        call->connected = call->wasConnected = true;
    }
    sendEvents({Connected, IncomingCallConnected}, callId);
    return true;
}

bool SimLine::connect(CORBA::Long callId)
{
    {
        std::lock_guard lock(m_server.mutex());
        SimCall* call = find(callId);
        if (!call || !call->outgoing || !call->dialing)
            return false;
        call->dialing = false;
        call->connected = call->wasConnected = true;
        call->connectedId = call->calledId;
    }
    sendEvents({Connected, ConnectedID, OutgoingCallConnected}, callId);
    return true;
}

bool SimLine::busy(CORBA::Long callId)
{
    {
        std::lock_guard lock(m_server.mutex());
        SimCall* call = find(callId);
        if (!call || !call->outgoing || !call->dialing)
            return false;
        call->dialing = false;
        call->busy = call->wasBusy = true;
    }
    sendEvents({Busy, OutgoingCallBusy}, callId);
    return true;
}

bool SimLine::redirect(CORBA::Long callId, const QString& number)
{
    bool outgoing = false;
    {
        std::lock_guard lock(m_server.mutex());
        SimCall* call = find(callId);
        if (!call)
            return false;
        outgoing = call->outgoing;
        // an outgoing call of ours went elsewhere; an incoming one came to us
        // from elsewhere
        (outgoing ? call->redirectionId : call->redirectingId) = number;
    }
    sendEvents({outgoing ? RedirectionID : RedirectingID}, callId);
    return true;
}

bool SimLine::hold(CORBA::Long callId, bool forTransfer)
{
    {
        std::lock_guard lock(m_server.mutex());
        SimCall* call = find(callId);
        if (!call || !call->connected || call->held)
            return false;
        call->held = call->wasHeld = true;
    }
    sendEvents({CallCenter::Hold, forTransfer ? TransferCall : HoldCall}, callId);
    return true;
}

bool SimLine::unhold(CORBA::Long callId)
{
    {
        std::lock_guard lock(m_server.mutex());
        SimCall* call = find(callId);
        if (!call || !call->held)
            return false;
        call->held = false;
    }
    sendEvents({UnholdCall, CallState}, callId);
    return true;
}

bool SimLine::finish(CORBA::Long callId)
{
    {
        std::lock_guard lock(m_server.mutex());
        if (!find(callId))
            return false;
    }
    // the client still finds the call while it handles the end of it
    sendEvents({Disconnected, CallFinished}, callId);
    {
        std::lock_guard lock(m_server.mutex());
        std::erase_if(m_calls, [&](const SimCall& c) { return c.id == callId; });
    }
    sendEvents({CallDeallocate}, callId);
    return true;
}

// ---- rule, device, operator, flags, listener ----

Rule_ptr SimLine::GetRule()
{
    enter("GetRule");
    return Rule::_nil(); // the simulator has no rules
}

void SimLine::SetRule(Rule_ptr value)
{
    enter("SetRule", {m_server.describe(value)});
    if (!CORBA::is_nil(value))
        throw CORBA::BAD_PARAM(0, CORBA::COMPLETED_NO); // no rule is ours
}

CORBA::Long SimLine::GetRuleID()
{
    enter("GetRuleID");
    std::lock_guard lock(m_server.mutex());
    return m_ruleId;
}

void SimLine::SetRuleID(CORBA::Long ruleId)
{
    enter("SetRuleID", {SimServer::number(ruleId)});
    std::lock_guard lock(m_server.mutex());
    m_ruleId = ruleId;
}

char* SimLine::GetRuleName()
{
    enter("GetRuleName");
    return CORBA::string_dup("");
}

CORBA::Long SimLine::GetDeviceID()
{
    enter("GetDeviceID");
    return m_config.deviceId;
}

void SimLine::SetDeviceID(CORBA::Long deviceId)
{
    // the device is the line's identity here: it does not change
    enter("SetDeviceID", {SimServer::number(deviceId)});
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

char* SimLine::GetDevicePhoneNumber()
{
    enter("GetDevicePhoneNumber");
    return toCorbaString(m_config.phoneNumber);
}

Operator_ptr SimLine::GetOperator()
{
    enter("GetOperator");
    std::lock_guard lock(m_server.mutex());
    return referenceTo<Operator>(m_operator);
}

void SimLine::SetOperator(Operator_ptr value)
{
    enter("SetOperator", {m_server.describe(value)});
    std::lock_guard lock(m_server.mutex());
    auto* op = dynamic_cast<SimOperator*>(m_server.servantOf(value));
    if (!op && !CORBA::is_nil(value))
        throw CORBA::BAD_PARAM(0, CORBA::COMPLETED_NO); // not an operator of this server
    setLineOperator(op);
}

CORBA::Long SimLine::GetOperatorID()
{
    enter("GetOperatorID");
    std::lock_guard lock(m_server.mutex());
    return m_operator ? m_operator->id() : -1;
}

void SimLine::SetOperatorID(CORBA::Long operatorId)
{
    enter("SetOperatorID", {SimServer::number(operatorId)});
    std::lock_guard lock(m_server.mutex());
    setLineOperator(m_server.operatorById(operatorId));
}

CORBA::Boolean SimLine::GetIsOuter()
{
    enter("GetIsOuter");
    return m_config.isOuter;
}

void SimLine::SetIsOuter(CORBA::Boolean value)
{
    enter("SetIsOuter", {SimServer::flag(value)});
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO); // fixed by the server's set-up
}

CORBA::Long SimLine::GetCallsCount()
{
    enter("GetCallsCount");
    std::lock_guard lock(m_server.mutex());
    return CORBA::Long(m_calls.size());
}

CORBA::Boolean SimLine::GetDND()
{
    enter("GetDND");
    std::lock_guard lock(m_server.mutex());
    return m_dnd;
}

void SimLine::SetDND(CORBA::Boolean value)
{
    enter("SetDND", {SimServer::flag(value)});
    std::lock_guard lock(m_server.mutex());
    m_dnd = value;
}

LineEvents_ptr SimLine::GetLineEventsListener()
{
    enter("GetLineEventsListener");
    std::lock_guard lock(m_server.mutex());
    return LineEvents::_duplicate(m_listener);
}

void SimLine::SetLineEventsListener(LineEvents_ptr listener)
{
    enter("SetLineEventsListener", {m_server.describe(listener)});
    std::lock_guard lock(m_server.mutex());
    m_listener = LineEvents::_duplicate(listener);
}

// ---- call control (one-way requests of the client) ----

void SimLine::Dial(CORBA::Long callId, const char* number, CORBA::Long taskId)
{
    enter("Dial", {SimServer::number(callId), SimServer::text(number), SimServer::number(taskId)});
    if (m_server.takeIgnored("Dial"))
        return;
    dial(callId, fromCorbaString(number), taskId);
}

void SimLine::Answer(CORBA::Long callId)
{
    enter("Answer", {SimServer::number(callId)});
    answer(callId);
}

void SimLine::CancelDial(CORBA::Long callId)
{
    enter("CancelDial", {SimServer::number(callId)});
    finish(callId);
}

void SimLine::Hold(CORBA::Long callId)
{
    enter("Hold", {SimServer::number(callId)});
    hold(callId, false);
}

void SimLine::Unhold(CORBA::Long callId)
{
    enter("Unhold", {SimServer::number(callId)});
    unhold(callId);
}

void SimLine::BlindTransfer(CORBA::Long callId, const char* number)
{
    enter("BlindTransfer", {SimServer::number(callId), SimServer::text(number)});
    {
        std::lock_guard lock(m_server.mutex());
        if (SimCall* call = find(callId))
            call->redirectionId = fromCorbaString(number);
    }
    finish(callId);
}

void SimLine::SetupTransfer(CORBA::Long callId)
{
    enter("SetupTransfer", {SimServer::number(callId)});
    hold(callId, true);
}

void SimLine::CompleteTransfer(CORBA::Long heldCallId, CORBA::Long callId, CORBA::Boolean flag)
{
    // the two parties now talk to each other: both calls leave this line
    enter("CompleteTransfer", {SimServer::number(heldCallId), SimServer::number(callId), SimServer::flag(flag)});
    finish(callId);
    finish(heldCallId);
}

void SimLine::CancelBusyCalls()
{
    enter("CancelBusyCalls");
    std::vector<CORBA::Long> busyCalls;
    {
        std::lock_guard lock(m_server.mutex());
        for (const SimCall& call : m_calls) {
            if (call.busy)
                busyCalls.push_back(call.id);
        }
    }
    for (CORBA::Long id : busyCalls)
        finish(id);
}

// ---- finding calls and their state ----

template<typename Result, typename Get>
Result SimLine::ask(const char* operation, CORBA::Long callId, Get get)
{
    enter(operation, {SimServer::number(callId)});
    std::lock_guard lock(m_server.mutex());
    const SimCall* call = find(callId);
    return call ? get(*call) : Result();
}

namespace {
bool isActive(const SimCall& c)
{
    return (c.connected || c.dialing) && !c.held;
}
char* wire(const QString& text)
{
    return toCorbaString(text);
}
} // namespace

CORBA::Boolean SimLine::GetIsCallExists(CORBA::Long callId)
{
    return ask<CORBA::Boolean>("GetIsCallExists", callId, [](const SimCall&) { return true; });
}

CORBA::Long SimLine::GetCall(CORBA::Long index)
{
    enter("GetCall", {SimServer::number(index)});
    std::lock_guard lock(m_server.mutex());
    if (index < 0 || index >= CORBA::Long(m_calls.size()))
        return 0;
    return m_calls[std::size_t(index)].id;
}

CORBA::Long SimLine::GetActiveCall()
{
    enter("GetActiveCall");
    std::lock_guard lock(m_server.mutex());
    for (const SimCall& call : m_calls) {
        if (isActive(call))
            return call.id;
    }
    return 0;
}

CORBA::Boolean SimLine::GetCallIsActive(CORBA::Long callId)
{
    return ask<CORBA::Boolean>("GetCallIsActive", callId, isActive);
}

CORBA::Boolean SimLine::GetCallIsAlive(CORBA::Long callId)
{
    return ask<CORBA::Boolean>("GetCallIsAlive", callId, [](const SimCall& c) { return !c.busy; });
}

CORBA::Long SimLine::GetOfferingCall()
{
    enter("GetOfferingCall");
    std::lock_guard lock(m_server.mutex());
    for (const SimCall& call : m_calls) {
        if (call.offering)
            return call.id;
    }
    return 0;
}

CORBA::Boolean SimLine::GetCallIsOutgoing(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallIsOutgoing", id, [](const SimCall& c) { return c.outgoing; });
}
CORBA::Boolean SimLine::GetCallIsIncoming(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallIsIncoming", id, [](const SimCall& c) { return !c.outgoing; });
}
CORBA::Boolean SimLine::GetCallIsConnected(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallIsConnected", id, [](const SimCall& c) { return c.connected; });
}
CORBA::Boolean SimLine::GetCallIsOffering(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallIsOffering", id, [](const SimCall& c) { return c.offering; });
}
CORBA::Boolean SimLine::GetCallIsHeld(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallIsHeld", id, [](const SimCall& c) { return c.held; });
}
CORBA::Boolean SimLine::GetCallIsDialing(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallIsDialing", id, [](const SimCall& c) { return c.dialing; });
}
CORBA::Boolean SimLine::GetCallIsBusy(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallIsBusy", id, [](const SimCall& c) { return c.busy; });
}
CORBA::Boolean SimLine::GetCallWasOutgoing(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallWasOutgoing", id, [](const SimCall& c) { return c.outgoing; });
}
CORBA::Boolean SimLine::GetCallWasIncoming(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallWasIncoming", id, [](const SimCall& c) { return !c.outgoing; });
}
CORBA::Boolean SimLine::GetCallWasConnected(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallWasConnected", id, [](const SimCall& c) { return c.wasConnected; });
}
CORBA::Boolean SimLine::GetCallWasOffering(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallWasOffering", id, [](const SimCall& c) { return c.wasOffering; });
}
CORBA::Boolean SimLine::GetCallWasHeld(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallWasHeld", id, [](const SimCall& c) { return c.wasHeld; });
}
CORBA::Boolean SimLine::GetCallWasDialing(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallWasDialing", id, [](const SimCall& c) { return c.wasDialing; });
}
CORBA::Boolean SimLine::GetCallWasBusy(CORBA::Long id)
{
    return ask<CORBA::Boolean>("GetCallWasBusy", id, [](const SimCall& c) { return c.wasBusy; });
}

// Numbers: a null result is not allowed on the wire, so a missing call gives "".
char* SimLine::GetCallerID(CORBA::Long id)
{
    return wire(ask<QString>("GetCallerID", id, [](const SimCall& c) { return c.callerId; }));
}
char* SimLine::GetTrueCallerID(CORBA::Long id)
{
    return wire(ask<QString>("GetTrueCallerID", id, [](const SimCall& c) { return c.callerId; }));
}
char* SimLine::GetCalledID(CORBA::Long id)
{
    return wire(ask<QString>("GetCalledID", id, [](const SimCall& c) { return c.calledId; }));
}
char* SimLine::GetConnectedID(CORBA::Long id)
{
    return wire(ask<QString>("GetConnectedID", id, [](const SimCall& c) { return c.connectedId; }));
}
char* SimLine::GetRedirectingID(CORBA::Long id)
{
    return wire(ask<QString>("GetRedirectingID", id, [](const SimCall& c) { return c.redirectingId; }));
}
char* SimLine::GetRedirectionID(CORBA::Long id)
{
    return wire(ask<QString>("GetRedirectionID", id, [](const SimCall& c) { return c.redirectionId; }));
}
char* SimLine::GetRemoteID(CORBA::Long id)
{
    return wire(ask<QString>("GetRemoteID", id, [](const SimCall& c) { return c.outgoing ? c.calledId : c.callerId; }));
}

// ---- notes and logging ----

char* SimLine::GetCallNote(CORBA::Long callId, const char* key)
{
    enter("GetCallNote", {SimServer::number(callId), SimServer::text(key)});
    std::lock_guard lock(m_server.mutex());
    const SimCall* call = find(callId);
    if (!call)
        return CORBA::string_dup("");
    const auto it = call->notes.find(fromCorbaString(key));
    return wire(it == call->notes.end() ? QString() : it->second);
}

CORBA::Boolean SimLine::SetCallNote(CORBA::Long callId, const char* key, const char* value)
{
    enter("SetCallNote", {SimServer::number(callId), SimServer::text(key), SimServer::text(value)});
    std::lock_guard lock(m_server.mutex());
    SimCall* call = find(callId);
    if (!call)
        return false;
    call->notes[fromCorbaString(key)] = fromCorbaString(value);
    return true;
}

CORBA::Boolean SimLine::WriteLog(LogEventType event, CORBA::Long callId, CORBA::Long value)
{
    // the journal is the simulator's call log
    enter("WriteLog", {SimServer::member(_tc_LogEventType, event), SimServer::number(callId), SimServer::number(value)});
    return true;
}

CORBA::Boolean SimLine::WriteDebugCallState(const char* text, CORBA::Long value)
{
    enter("WriteDebugCallState", {SimServer::text(text), SimServer::number(value)});
    return true;
}

// ---- events requested by a peer ----

void SimLine::doEvent(const char* operation, CallEventType event, CORBA::Long callId)
{
    enter(operation, {SimServer::number(callId)});
    sendEvents({event}, callId);
}

void SimLine::DoAccepted(CORBA::Long id) { doEvent("DoAccepted", Accepted, id); }
void SimLine::DoBusy(CORBA::Long id) { doEvent("DoBusy", Busy, id); }
void SimLine::DoCallBegin(CORBA::Long id) { doEvent("DoCallBegin", CallBegin, id); }
void SimLine::DoCallDeallocate(CORBA::Long id) { doEvent("DoCallDeallocate", CallDeallocate, id); }
void SimLine::DoCalledID(CORBA::Long id) { doEvent("DoCalledID", CalledID, id); }
void SimLine::DoCallEnd(CORBA::Long id) { doEvent("DoCallEnd", CallEnd, id); }
void SimLine::DoCallerID(CORBA::Long id) { doEvent("DoCallerID", CallerID, id); }
void SimLine::DoCallInfo(CORBA::Long id) { doEvent("DoCallInfo", CallInfo, id); }
void SimLine::DoCallPrivilege(CORBA::Long id) { doEvent("DoCallPrivilege", CallPrivilege, id); }
void SimLine::DoCallState(CORBA::Long id) { doEvent("DoCallState", CallState, id); }
void SimLine::DoConferenced(CORBA::Long id) { doEvent("DoConferenced", Conferenced, id); }
void SimLine::DoConnected(CORBA::Long id) { doEvent("DoConnected", Connected, id); }
void SimLine::DoConnectedID(CORBA::Long id) { doEvent("DoConnectedID", ConnectedID, id); }
void SimLine::DoDialing(CORBA::Long id) { doEvent("DoDialing", Dialing, id); }
void SimLine::DoDialtone(CORBA::Long id) { doEvent("DoDialtone", Dialtone, id); }
void SimLine::DoDigit(CORBA::Long id) { doEvent("DoDigit", Digit, id); }
void SimLine::DoDigits(CORBA::Long id) { doEvent("DoDigits", Digits, id); }
void SimLine::DoDisconnected(CORBA::Long id) { doEvent("DoDisconnected", Disconnected, id); }
void SimLine::DoGenerate(CORBA::Long id) { doEvent("DoGenerate", Generate, id); }
void SimLine::DoHold(CORBA::Long id) { doEvent("DoHold", CallCenter::Hold, id); }
void SimLine::DoHoldPendConf(CORBA::Long id) { doEvent("DoHoldPendConf", HoldPendConf, id); }
void SimLine::DoIdle(CORBA::Long id) { doEvent("DoIdle", Idle, id); }
void SimLine::DoMediaMode(CORBA::Long id) { doEvent("DoMediaMode", MediaMode, id); }
void SimLine::DoNewCall(CORBA::Long id) { doEvent("DoNewCall", NewCall, id); }
void SimLine::DoOffering(CORBA::Long id) { doEvent("DoOffering", Offering, id); }
void SimLine::DoPendTransfer(CORBA::Long id) { doEvent("DoPendTransfer", PendTransfer, id); }
void SimLine::DoProceeding(CORBA::Long id) { doEvent("DoProceeding", Proceeding, id); }
void SimLine::DoRedirectingID(CORBA::Long id) { doEvent("DoRedirectingID", RedirectingID, id); }
void SimLine::DoRedirectionID(CORBA::Long id) { doEvent("DoRedirectionID", RedirectionID, id); }
void SimLine::DoRing(CORBA::Long id) { doEvent("DoRing", Ring, id); }
void SimLine::DoRingback(CORBA::Long id) { doEvent("DoRingback", Ringback, id); }
void SimLine::DoSilence(CORBA::Long id) { doEvent("DoSilence", Silence, id); }
void SimLine::DoSpecialInfo(CORBA::Long id) { doEvent("DoSpecialInfo", SpecialInfo, id); }
void SimLine::DoTone(CORBA::Long id) { doEvent("DoTone", Tone, id); }
void SimLine::DoHandset(CORBA::Long id) { doEvent("DoHandset", Handset, id); }
void SimLine::DoIncomingCall(CORBA::Long id) { doEvent("DoIncomingCall", IncomingCall, id); }
void SimLine::DoIncomingCallConnected(CORBA::Long id) { doEvent("DoIncomingCallConnected", IncomingCallConnected, id); }
void SimLine::DoOutgoingCall(CORBA::Long id) { doEvent("DoOutgoingCall", OutgoingCall, id); }
void SimLine::DoOutgoingCallConnected(CORBA::Long id) { doEvent("DoOutgoingCallConnected", OutgoingCallConnected, id); }
void SimLine::DoOutgoingCallBusy(CORBA::Long id) { doEvent("DoOutgoingCallBusy", OutgoingCallBusy, id); }
void SimLine::DoHoldCall(CORBA::Long id) { doEvent("DoHoldCall", HoldCall, id); }
void SimLine::DoTransferCall(CORBA::Long id) { doEvent("DoTransferCall", TransferCall, id); }
void SimLine::DoUnholdCall(CORBA::Long id) { doEvent("DoUnholdCall", UnholdCall, id); }
void SimLine::DoCallFinished(CORBA::Long id) { doEvent("DoCallFinished", CallFinished, id); }

void SimLine::DoCallEvent(CallEventType event, CORBA::Long callId)
{
    enter("DoCallEvent", {SimServer::member(_tc_CallEventType, event), SimServer::number(callId)});
    sendEvents({event}, callId);
}

} // namespace vcrm

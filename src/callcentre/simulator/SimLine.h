/*
 * Declares a simulated telephone line whose calls are driven from two sides: local code that
 * generates calls, and CORBA clients whose requests arrive through the overridden skeleton
 * methods. Both sides name a call by its numeric id, which the private find turns into a SimCall
 * record in the line's own list. That list and the line's operator are shared by both sides, so
 * they are used under the lock. Events go out once the lock is released, which splits an operation
 * into a state change and a later send.
 */
#pragma once

#include "callcentre/simulator/SimItemServant.h"

#include <initializer_list>
#include <map>
#include <vector>

namespace vcrm {

class SimOperator;

// One line of the simulated server as it is set up.
struct SimLineConfig
{
    CORBA::Long deviceId = 0; // also the line's id in the Lines container
    QString name;
    QString phoneNumber;
    bool isOuter = false;
};

// A call the line keeps until it is finished.
struct SimCall
{
    CORBA::Long id = 0;
    bool outgoing = false;
    // Separate flags instead of one enum, so the type itself rules out no combination: connected
    // and held can both be true. Code that changes the state must set and clear each flag
    // concerned.
    bool offering = false, connected = false, held = false, dialing = false, busy = false;
    // Stored apart from the current flags, so clearing connected leaves wasConnected as it was.
    // Neither set is derived from the other, so both need writing when a state is entered.
    bool wasOffering = false, wasConnected = false, wasHeld = false, wasDialing = false, wasBusy = false;
    QString callerId, calledId, connectedId, redirectingId, redirectionId;
    std::map<QString, QString> notes;
};

// Line: a telephone line with its calls. Call events go to the line's
// LineEvents listener as one-way DoCallEvent requests, sent outside the lock;
// a listener that cannot be reached is journalled ("!Line#101.DoCallEvent").
class SimLine final : public virtual POA_CallCenter::Line, public virtual SimItemServant
{
public:
    SimLine(SimServer& server, const SimLineConfig& config);
    ~SimLine() override;

    // Needs no lock, since m_config is const and keeps its value from construction on.
    QString phoneNumber() const { return m_config.phoneNumber; }
    bool isOuter() const { return m_config.isOuter; }
    // Hands out the bare pointer without adding a reference, so use it only while the lock is
    // held; otherwise another thread could clear it and drop the line's reference.
    SimOperator* lineOperator() const { return m_operator; } // under the lock
    // Null is a valid argument: SimLines::forgetOperator passes it to detach an operator.
    // m_operator is a raw pointer, so its servant reference has to be counted by hand whenever the
    // pointer changes.
    void setLineOperator(SimOperator* op);                   // under the lock

    // The call generator; each returns false (or 0) when the call is not
    // there or not in a state for it. Not under the lock.
    CORBA::Long incoming(const QString& callerNumber);
    CORBA::Long handset();
    bool answer(CORBA::Long callId);  // an incoming call is connected
    bool connect(CORBA::Long callId); // the called party answers an outgoing call
    bool busy(CORBA::Long callId);
    bool redirect(CORBA::Long callId, const QString& number);
    bool hold(CORBA::Long callId, bool forTransfer);
    bool unhold(CORBA::Long callId);
    bool finish(CORBA::Long callId);
    void raise(CallCenter::CallEventType event, CORBA::Long callId);
    std::vector<CORBA::Long> callIds() const;

    // By the CORBA C++ mapping a returned object reference passes to the caller, which releases
    // it; an implementation must give out a duplicate of any reference it keeps.
    CallCenter::Rule_ptr GetRule() override;
    void SetRule(CallCenter::Rule_ptr value) override;
    CORBA::Long GetRuleID() override;
    void SetRuleID(CORBA::Long ruleId) override;
    // Returned strings are freed by the caller under the same mapping, so they have to come from
    // CORBA::string_dup or string_alloc, never from a QString's buffer.
    char* GetRuleName() override;
    CORBA::Long GetDeviceID() override;
    // m_config is const, so this request cannot alter the stored device id; the same goes for
    // SetIsOuter and the stored isOuter.
    void SetDeviceID(CORBA::Long deviceId) override;
    char* GetDevicePhoneNumber() override;
    CallCenter::Operator_ptr GetOperator() override;
    void SetOperator(CallCenter::Operator_ptr value) override;
    CORBA::Long GetOperatorID() override;
    void SetOperatorID(CORBA::Long operatorId) override;
    CORBA::Boolean GetIsOuter() override;
    void SetIsOuter(CORBA::Boolean value) override;
    CORBA::Long GetCallsCount() override;
    CORBA::Boolean GetDND() override;
    void SetDND(CORBA::Boolean value) override;
    CallCenter::LineEvents_ptr GetLineEventsListener() override;
    // The listener argument is only borrowed for the length of the request; keeping it in
    // m_listener takes a _duplicate, because the _var releases whatever it holds.
    void SetLineEventsListener(CallCenter::LineEvents_ptr listener) override;
    void Dial(CORBA::Long callId, const char* number, CORBA::Long taskId) override;
    void Answer(CORBA::Long callId) override;
    void CancelDial(CORBA::Long callId) override;
    void Hold(CORBA::Long callId) override;
    void Unhold(CORBA::Long callId) override;
    void BlindTransfer(CORBA::Long callId, const char* number) override;
    void SetupTransfer(CORBA::Long callId) override;
    void CompleteTransfer(CORBA::Long heldCallId, CORBA::Long callId, CORBA::Boolean flag) override;
    void CancelBusyCalls() override;
    CORBA::Boolean GetIsCallExists(CORBA::Long callId) override;
    CORBA::Long GetCall(CORBA::Long index) override;
    CORBA::Long GetActiveCall() override;
    CORBA::Boolean GetCallIsActive(CORBA::Long callId) override;
    CORBA::Boolean GetCallIsAlive(CORBA::Long callId) override;
    CORBA::Long GetOfferingCall() override;
    CORBA::Boolean GetCallIsOutgoing(CORBA::Long callId) override;
    CORBA::Boolean GetCallIsIncoming(CORBA::Long callId) override;
    CORBA::Boolean GetCallIsConnected(CORBA::Long callId) override;
    CORBA::Boolean GetCallIsOffering(CORBA::Long callId) override;
    CORBA::Boolean GetCallIsHeld(CORBA::Long callId) override;
    CORBA::Boolean GetCallIsDialing(CORBA::Long callId) override;
    CORBA::Boolean GetCallIsBusy(CORBA::Long callId) override;
    CORBA::Boolean GetCallWasOutgoing(CORBA::Long callId) override;
    CORBA::Boolean GetCallWasIncoming(CORBA::Long callId) override;
    CORBA::Boolean GetCallWasConnected(CORBA::Long callId) override;
    CORBA::Boolean GetCallWasOffering(CORBA::Long callId) override;
    CORBA::Boolean GetCallWasHeld(CORBA::Long callId) override;
    CORBA::Boolean GetCallWasDialing(CORBA::Long callId) override;
    CORBA::Boolean GetCallWasBusy(CORBA::Long callId) override;
    char* GetCallerID(CORBA::Long callId) override;
    char* GetTrueCallerID(CORBA::Long callId) override;
    char* GetCalledID(CORBA::Long callId) override;
    char* GetConnectedID(CORBA::Long callId) override;
    char* GetRedirectingID(CORBA::Long callId) override;
    char* GetRedirectionID(CORBA::Long callId) override;
    char* GetRemoteID(CORBA::Long callId) override;
    char* GetCallNote(CORBA::Long callId, const char* key) override;
    CORBA::Boolean SetCallNote(CORBA::Long callId, const char* key, const char* value) override;
    CORBA::Boolean WriteLog(CallCenter::LogEventType event, CORBA::Long callId, CORBA::Long value) override;
    CORBA::Boolean WriteDebugCallState(const char* text, CORBA::Long value) override;
    void DoAccepted(CORBA::Long callId) override;
    void DoBusy(CORBA::Long callId) override;
    void DoCallBegin(CORBA::Long callId) override;
    void DoCallDeallocate(CORBA::Long callId) override;
    void DoCalledID(CORBA::Long callId) override;
    void DoCallEnd(CORBA::Long callId) override;
    void DoCallerID(CORBA::Long callId) override;
    void DoCallInfo(CORBA::Long callId) override;
    void DoCallPrivilege(CORBA::Long callId) override;
    void DoCallState(CORBA::Long callId) override;
    void DoConferenced(CORBA::Long callId) override;
    void DoConnected(CORBA::Long callId) override;
    void DoConnectedID(CORBA::Long callId) override;
    void DoDialing(CORBA::Long callId) override;
    void DoDialtone(CORBA::Long callId) override;
    void DoDigit(CORBA::Long callId) override;
    void DoDigits(CORBA::Long callId) override;
    void DoDisconnected(CORBA::Long callId) override;
    void DoGenerate(CORBA::Long callId) override;
    void DoHold(CORBA::Long callId) override;
    void DoHoldPendConf(CORBA::Long callId) override;
    void DoIdle(CORBA::Long callId) override;
    void DoMediaMode(CORBA::Long callId) override;
    void DoNewCall(CORBA::Long callId) override;
    void DoOffering(CORBA::Long callId) override;
    void DoPendTransfer(CORBA::Long callId) override;
    void DoProceeding(CORBA::Long callId) override;
    void DoRedirectingID(CORBA::Long callId) override;
    void DoRedirectionID(CORBA::Long callId) override;
    void DoRing(CORBA::Long callId) override;
    void DoRingback(CORBA::Long callId) override;
    void DoSilence(CORBA::Long callId) override;
    void DoSpecialInfo(CORBA::Long callId) override;
    void DoTone(CORBA::Long callId) override;
    void DoHandset(CORBA::Long callId) override;
    void DoIncomingCall(CORBA::Long callId) override;
    void DoIncomingCallConnected(CORBA::Long callId) override;
    void DoOutgoingCall(CORBA::Long callId) override;
    void DoOutgoingCallConnected(CORBA::Long callId) override;
    void DoOutgoingCallBusy(CORBA::Long callId) override;
    void DoHoldCall(CORBA::Long callId) override;
    void DoTransferCall(CORBA::Long callId) override;
    void DoUnholdCall(CORBA::Long callId) override;
    void DoCallFinished(CORBA::Long callId) override;
    void DoCallEvent(CallCenter::CallEventType event, CORBA::Long callId) override;

private:
    // The result points into m_calls, so adding or removing a call can leave it dangling. Use it
    // before the list changes and before the lock is released, and look the id up again
    // afterwards.
    SimCall* find(CORBA::Long callId); // under the lock
    const SimCall* find(CORBA::Long callId) const;
    // One state question about a call: false (or an empty text) without it.
    template<typename Result, typename Get>
    Result ask(const char* operation, CORBA::Long callId, Get get);
    // Call it with the lock released and the state change complete. Taking a list lets one step
    // raise several events for the same call.
    void sendEvents(std::initializer_list<CallCenter::CallEventType> events, CORBA::Long callId);
    // A Do<Event> request: the line raises that event to its listener.
    void doEvent(const char* operation, CallCenter::CallEventType event, CORBA::Long callId);
    CORBA::Long dial(CORBA::Long callId, const QString& number, CORBA::Long taskId);

    const SimLineConfig m_config;
    CORBA::Long m_ruleId = 0;
    bool m_dnd = false;
    SimOperator* m_operator = nullptr; // holds one servant reference while set
    // Nil until a listener is set. The _var releases its reference when another is assigned and
    // when the line is destroyed.
    CallCenter::LineEvents_var m_listener;
    // Calls are held by value, so erasing one shifts the later ones: with ids 7, 8 and 9, erasing
    // 7 moves 8 to position 0. An id is therefore a stable handle and a position is not.
    std::vector<SimCall> m_calls;
};

} // namespace vcrm

// The call events of the workstation's line: what the client does for each,
// the hold state kept on the server, and the call's task id.
#include "callcentre/TCallProcessor.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CallCenterSession.h"
#include "callcentre/CorbaText.h"
#include "callcentre/ICallViews.h"
#include "platform/i18n/TranslateText.h"
#include "core/ServiceRoutines.h"

#include <QScopeGuard>

#include <optional>

namespace vcrm {

namespace {

QString text(char* owned)
{
    const CORBA::String_var value = owned;
    return fromCorbaString(value);
}

QString translated(const char* source)
{
    return TranslateText(QString::fromLatin1(source));
}

const char* const kHoldTypeNote = "HoldType";
const char* const kTaskIdNote = "TaskID";

// The number a late caller or called id event brings: none when it is the
// outer line's own.
std::optional<QString> connectedNumber(const TCallProcessor::TServer& server, int CallID)
{
    const QString number = text(server.Line->GetConnectedID(CallID));
    CallCenter::Lines_var lines = CallCenterSession::LinesOf(server.orb, server.Environment);
    if (!CORBA::is_nil(lines)) {
        CORBA::String_var wire = toCorbaString(number);
        if (lines->GetIsOuterLinePhoneNumber(wire))
            return std::nullopt;
    }
    return number;
}

} // namespace

void TCallProcessor::DoCallEvent(int EventType, int CallID)
{
    // a member the protocol does not have is neither logged nor handled
    const QString name = CallEventName(EventType);
    if (name.isEmpty())
        return;
    CallCenterLog(QStringLiteral("%1 : %2").arg(name).arg(CallID));
    Q_EMIT callEventArrived(EventType, CallID);
    // whatever happened to the call, its tab reads it again when it shows it
    ForgetCallStatus(CallID);
    using namespace CallCenter;
    switch (EventType) {
    case CallDeallocate:
        // the event says it all: the call is gone, nobody is asked
        for (ICallDetailsFrame* frame : CallDetailsList())
            if (frame->CallID() == CallID && IsCurrentCallTab(frame->Object()))
                m_callStatus.insert(currentCall(CallID), TCallStatus{});
        forgetEndedCall(CallID);
        RequestRefresh();
        break;
    case CallState:
        // a burst of them costs one refresh a frame
        RequestRefresh();
        break;
    case CalledID:
        HandleCalledID(CallID);
        break;
    case CallerID:
        HandleCallerID(CallID);
        break;
    case RedirectingID:
        HandleRedirectingID(CallID);
        break;
    case RedirectionID:
        HandleRedirectionID(CallID);
        break;
    case Handset:
        HandleHandset(CallID);
        break;
    case IncomingCall:
        HandleIncomingCall(CallID);
        break;
    case IncomingCallConnected:
        HandleIncomingCallConnected(CallID);
        break;
    case OutgoingCall:
        HandleOutgoingCall(CallID);
        break;
    case OutgoingCallConnected:
        HandleOutgoingCallConnected(CallID);
        break;
    case OutgoingCallBusy:
        HandleOutgoingCallBusy(CallID);
        break;
    case HoldCall:
        SetHoldType(CallID, htHold);
        break;
    case TransferCall:
        SetHoldType(CallID, htTransfer);
        break;
    case UnholdCall:
        CloseDialFrame(0, true);
        SetHoldType(CallID, htNone);
        break;
    case CallFinished:
        HandleCallFinished(CallID);
        if (AutoCompleteCalls)
            AutoCompleteCall(CallID);
        break;
    case ForwardState:
        HandleForwardState(CallID);
        break;
    default:
        break; // only logged
    }
}

// ---- incoming calls

void TCallProcessor::HandleIncomingCall(int CallID)
{
    if (OperatorStatus() != CallCenter::OperatorReady)
        return;
    const auto [number, connected] = ask([CallID](const TServer& server) {
        return std::pair(text(server.Line->GetTrueCallerID(CallID)), bool(server.Line->GetCallIsConnected(CallID)));
    });
    if (!connected)
        ShowIncomingCallTip(number);
    if (IsInnerNumber(number) && !FixInnerIncomingCalls)
        return;
    CloseDialFrame(0, true);
    ask([number](const TServer& server) {
        CallCenter::Lines_var lines = CallCenterSession::LinesOf(server.orb, server.Environment);
        if (CORBA::is_nil(lines))
            return;
        CORBA::String_var wire = toCorbaString(number);
        CallCenter::Operator_var previous = lines->SetLastContact(wire, server.Operator);
    });
    if (ICallDetailsFrame* frame = FindCallDetails(CallID)) {
        frame->SetPhone(number);
        return;
    }
    TCallDetails details;
    details.CallID = CallID;
    details.IsOutgoing = false;
    details.Phone = number;
    OpenCallDetails(details);
}

void TCallProcessor::HandleIncomingCallConnected(int CallID)
{
    if (OperatorStatus() != CallCenter::OperatorReady)
        return;
    ask([](const TServer& server) { server.Operator->IncCallsCount(); });
    HandleIncomingCall(CallID);
}

void TCallProcessor::HandleRedirectingID(int CallID)
{
    if (OperatorStatus() != CallCenter::OperatorReady)
        return;
    const bool incoming = ask([CallID](const TServer& server) {
        if (!server.Line->GetCallIsIncoming(CallID))
            return false;
        server.Operator->IncCallsCount();
        return true;
    });
    if (incoming)
        HandleIncomingCall(CallID);
}

// ---- outgoing calls

void TCallProcessor::HandleOutgoingCall(int CallID)
{
    const QString number = ask([CallID](const TServer& server) { return text(server.Line->GetCalledID(CallID)); });
    // the server names the call the operator's dial made
    if (m_dialSubjectID != -1 && m_dialCall.Connection == m_connectionGeneration && m_dialCall.CallID == 0)
        m_dialCall.CallID = CallID;
    if (ICallCenterDial* dial = currentDialPanel()) {
        giveDialCall(dial, CallID);
        dial->SetMessage(QString(), 0);
        if (dial->DialType() == TDialSubjectType::dsPhoneNumber && !number.isEmpty())
            dial->SetPhone(number);
        dial->UpdateContents();
        return;
    }
    ShowDialFrame(CallID, TDialSubjectType::dsPhoneNumber, -1, number, -1);
}

void TCallProcessor::HandleOutgoingCallConnected(int CallID)
{
    const QString number = ask([CallID](const TServer& server) {
        server.Operator->IncCallsCount();
        return text(server.Line->GetConnectedID(CallID));
    });
    // only the call that was dialled gets what was dialled
    const bool dialled = dialedFor(CallID);
    const TDialSubjectType subjectType = m_dialSubjectType;
    const int subject = m_dialSubjectID;
    if (dialled || m_dialCall.CallID == CallID)
        ResetDialContext();
    CloseDialFrame(0, true);
    if (IsInnerNumber(number) && !FixInnerOutgoingCalls)
        return;
    TCallDetails details;
    details.CallID = CallID;
    details.IsOutgoing = true;
    details.Phone = number;
    if (dialled) {
        if (subjectType == TDialSubjectType::dsEmployee || subjectType == TDialSubjectType::dsContact)
            details.ContactID = subject;
        else
            details.CompanyID = subject;
    }
    // the server may have dropped the call by the time it is registered
    if (const int taskId = GetCallTaskID(CallID); taskId > 0)
        m_callTasks.insert(currentCall(CallID), taskId);
    if (ICallDetailsFrame* frame = FindCallDetails(CallID))
        frame->Assign(details);
    else
        OpenCallDetails(details);
}

void TCallProcessor::HandleOutgoingCallBusy(int CallID)
{
    ResetDialContext();
    const QString number = ask([CallID](const TServer& server) { return text(server.Line->GetCalledID(CallID)); });
    if (!currentDialPanel())
        ShowDialFrame(CallID, TDialSubjectType::dsPhoneNumber, -1, number, -1);
    ICallCenterDial* dial = DialFrame();
    if (!dial)
        return;
    dial->SetMessage(translated("Number is busy"), 2);
    if (dial->DialType() == TDialSubjectType::dsPhoneNumber && !number.isEmpty())
        dial->SetPhone(number);
    dial->UpdateContents();
}

void TCallProcessor::HandleRedirectionID(int CallID)
{
    ResetDialContext();
    QString target = ask([CallID](const TServer& server) { return text(server.Line->GetRedirectionID(CallID)); });
    if (target.isEmpty())
        target = translated("Not detected");
    ICallCenterDial* dial = currentDialPanel();
    if (!dial || dial->MessageType() == 2 || dial->MessageType() == 3)
        return;
    dial->SetMessage(FormatPercentS(translated("Call is redirected to \"%s\""), {target}), 1);
    dial->UpdateContents();
}

// ---- numbers that arrive late

void TCallProcessor::HandleCallerID(int CallID)
{
    ICallDetailsFrame* frame = FindCallDetails(CallID);
    if (!frame || frame->Details().IsOutgoing || !frame->Details().Phone.isEmpty())
        return;
    const std::optional<QString> number = ask([CallID](const TServer& server) { return connectedNumber(server, CallID); });
    if (number)
        frame->SetPhone(*number);
}

void TCallProcessor::HandleCalledID(int CallID)
{
    ICallDetailsFrame* frame = FindCallDetails(CallID);
    if (!frame || !frame->Details().IsOutgoing || !frame->Details().Phone.isEmpty())
        return;
    const std::optional<QString> number = ask([CallID](const TServer& server) { return connectedNumber(server, CallID); });
    if (number)
        frame->SetPhone(*number);
}

// ---- handset, holds, the end of a call

void TCallProcessor::HandleHandset(int CallID)
{
    // the operator lifted the handset for a call of his own: a dial of the
    // panel that is not this call (one the server never named, dropped
    // silently) gives it nothing
    if (m_dialCall.Connection != m_connectionGeneration || m_dialCall.CallID != CallID)
        ResetDialContext();
    if (FindCallDetailsByHoldType({htNone, htHold}))
        return;
    if (ICallCenterDial* dial = currentDialPanel()) {
        giveDialCall(dial, CallID);
        dial->SetMessage(QString(), 0);
        dial->UpdateContents();
        return;
    }
    ShowDialFrame(CallID, TDialSubjectType::dsPhoneNumber, -1, QString(), -1);
}

int TCallProcessor::GetHoldType(int CallID)
{
    if (CORBA::is_nil(Line()))
        return htNone;
    const QString note = askOr(QString(), [CallID](const TServer& server) {
        return text(server.Line->GetCallNote(CallID, kHoldTypeNote));
    });
    bool ok = false;
    const int value = note.trimmed().toInt(&ok);
    return ok ? value : htNone;
}

void TCallProcessor::SetHoldType(int CallID, THoldType HoldType)
{
    ask([CallID, HoldType](const TServer& server) {
        const CallCenter::Line_ptr line = server.Line;
        if (HoldType == htHold || HoldType == htTransfer) {
            line->SetCallNote(CallID, kHoldTypeNote, HoldType == htHold ? "1" : "2");
            // a call the server holds already is not held a second time
            if (!line->GetCallIsHeld(CallID)) {
                if (HoldType == htHold)
                    line->Hold(CallID);
                else
                    line->SetupTransfer(CallID);
            }
        } else {
            line->SetCallNote(CallID, kHoldTypeNote, "");
            if (line->GetCallIsHeld(CallID))
                line->Unhold(CallID);
        }
    });
    ForgetCallStatus(CallID);
    if (HoldType == htTransfer)
        ShowDialFrame(0, TDialSubjectType::dsPhoneNumber, -1, QString(), -1);
    RefreshViews();
}

int TCallProcessor::GetCallTaskID(int CallID)
{
    if (CORBA::is_nil(Line()))
        return -1;
    const QString note = askOr(QString(), [CallID](const TServer& server) {
        return text(server.Line->GetCallNote(CallID, kTaskIdNote));
    });
    bool ok = false;
    const int value = note.trimmed().toInt(&ok);
    return ok ? value : -1;
}

void TCallProcessor::HandleCallFinished(int CallID)
{
    CloseDialFrame(CallID, false);
    forgetEndedCall(CallID);
    RefreshViews();
}

void TCallProcessor::forgetEndedCall(int CallID)
{
    // the dial ended unanswered: what was dialled goes with it
    if (m_dialCall.Connection == m_connectionGeneration && m_dialCall.CallID == CallID)
        ResetDialContext();
    // a panel that stays (it shows the number was busy) no longer has the
    // call: its Dial makes a new one, its Cancel ends nothing of that one,
    // whose id the server may give to another caller
    ICallCenterDial* dial = DialFrame();
    if (dial && m_dialConnection == m_connectionGeneration && dial->CallID() == CallID)
        giveDialCall(dial, 0);
}

void TCallProcessor::AutoCompleteCall(int CallID)
{
    ICallDetailsFrame* frame = FindCallDetails(CallID);
    const TCallKey call = currentCall(CallID);
    // the question or the registration of this call already runs (a second
    // CallFinished arrived inside its dialog): it is not asked again
    if (!frame || m_completing.contains(call) || m_registering.contains(call))
        return;
    m_completing.insert(call);
    const auto asked = qScopeGuard([this, call] { m_completing.remove(call); });
    frame->CompleteCallDialog();
}

void TCallProcessor::HandleForwardState(int /*CallID*/)
{
    SyncOperatorState();
}

} // namespace vcrm

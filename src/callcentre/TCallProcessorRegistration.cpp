// The registration of a completed call: the company and contact when asked,
// the caller's number in their phones, the call's task, the server's log.
#include "callcentre/TCallProcessor.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CallRegistrationServices.h"
#include "callcentre/TdmCallCenter.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <algorithm>

namespace vcrm {

namespace {

QString translated(const char* source)
{
    return TranslateText(QString::fromLatin1(source));
}

// Marks a call's registration as running for as long as it lives.
class Registering
{
public:
    Registering(QSet<TCallProcessor::TCallKey>& calls, TCallProcessor::TCallKey call)
        : m_calls(calls)
        , m_call(call)
    {
        m_calls.insert(call);
    }
    ~Registering() { m_calls.remove(m_call); }

private:
    QSet<TCallProcessor::TCallKey>& m_calls;
    TCallProcessor::TCallKey m_call;
};

} // namespace

QString TCallProcessor::addPhoneOrSkip(TCallDetails& Details)
{
    // a number the phone table refuses (longer than its column) is a refused
    // step, not a fault: the call is still registered, and the operator is
    // told why the phone was not added (not what to do to save it: he saves
    // nothing)
    try {
        AddPhoneFromCall(Details);
    } catch (const Abort&) {
    } catch (const Refusal& refusal) {
        return refusal.reason();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

bool TCallProcessor::RegisterCall(const TCallDetails& Details)
{
    return RegisterCall(Details, m_connectionGeneration);
}

bool TCallProcessor::RegisterCall(const TCallDetails& Details, quint64 Connection)
{
    const TCallKey key{Connection, Details.CallID};
    // a second CallFinished inside the question or the task editor must not
    // register the call twice
    if (m_registering.contains(key))
        return false;
    const Registering running(m_registering, key);
    // The server's part (the operator's pause, the call's task, the log) is
    // secondary: once the user stops waiting for the server it is asked
    // nothing more for this call, and the call is still written.
    QString serverCancelled;
    const auto onServer = [&](const auto& step) {
        if (!serverCancelled.isEmpty())
            return;
        try {
            step();
        } catch (const PeerWaitCancelled& cancelled) {
            serverCancelled = cancelled.message();
        }
    };
    // asked at every step: the connection may change while an editor is open
    const auto onItsServer = [&] { return Connection == m_connectionGeneration && serverCancelled.isEmpty(); };
    // the operator's status is his on the server of now, also while he
    // writes about a call typed in by hand, which no server knows
    const quint64 operatorConnection = Connection == TypedInConnection ? m_connectionGeneration : Connection;
    const auto onOperatorsServer = [&] {
        return operatorConnection == m_connectionGeneration && serverCancelled.isEmpty();
    };
    TCallDetails call = Details;
    if (call.CreateCompany)
        CreateCompanyFromCall(call);
    if (call.CreateContact)
        CreateContactFromCall(call);
    // a contact or company another user deleted while the call went on is
    // not linked: the call is still written, without it
    QStringList gone;
    const auto unlinkGone = [&](int& id, const QString& table, const QString& name) {
        QVariantList values;
        if (id > 0
            && (!SelectFieldValues(QStringLiteral("select count(*) as Cnt from %1 where ID = :id").arg(table),
                                   {{QStringLiteral("id"), id}}, {QStringLiteral("Cnt")}, values)
                || values.value(0).toInt() == 0)) {
            id = -1;
            gone << TranslateText(QStringLiteral("msgCallSubjectDeletedMeanwhile"), name);
        }
    };
    unlinkGone(call.ContactID, QStringLiteral("cm_Contact"), call.ContactName);
    unlinkGone(call.CompanyID, QStringLiteral("cm_Company"), call.CompanyName);
    const QString phoneSkipped = call.AddPhone ? addPhoneOrSkip(call) : QString();

    // the operator is paused while he writes the task, and then gets the
    // status he had back (not Ready when he was paused before)
    bool switching = false;
    int before = -1;
    onServer([&] {
        switching = onOperatorsServer() && SwitchToPause && IsConnected(true);
        before = switching ? OperatorStatus() : -1;
        if (switching)
            ChangeStatusAuto(CallCenter::OperatorPause);
    });

    // the status he had comes back also when the database fails the write
    const auto statusBack = [&] {
        onServer([&] {
            if (switching && before >= 0 && onOperatorsServer())
                ChangeStatusAuto(before);
        });
    };
    int taskId = -1;
    bool written = false;
    bool refused = false;
    try {
        // the call's task as the server keeps it, or as it was when the call
        // connected: a finished call may be gone from the server already
        onServer([&] {
            if (onItsServer())
                taskId = GetCallTaskID(call.CallID);
        });
        if (taskId <= 0)
            taskId = m_callTasks.value(key, -1);
        if (taskId > 0) {
            const int updated = UpdateTaskFromCall(taskId, call, &refused);
            CallCenterLog(
                QStringLiteral("RegisterCall: call %1 into task %2: %3").arg(call.CallID).arg(taskId).arg(updated));
            if (updated < 0) { // the task is gone or not the user's to write: a new one takes the call
                taskId = CreateTaskFromCall(call, &refused);
                written = taskId > 0;
            } else {
                written = updated > 0;
            }
        } else {
            taskId = CreateTaskFromCall(call, &refused);
            written = taskId > 0;
        }
    } catch (...) {
        // the call stays as it was (its task kept for the next try); the
        // failure is the caller's to tell
        try {
            statusBack();
        } catch (...) {
        }
        throw;
    }
    // the task the call had is still the one to write into when the Tasks
    // section was refused: the operator completes the call again
    if (!refused)
        m_callTasks.remove(key);
    onServer([&] {
        if (written && onItsServer() && !CORBA::is_nil(Line()))
            tell([callId = call.CallID, taskId](const TServer& server) {
                server.Line->WriteLog(CallCenter::LogTaskCreated, callId, taskId);
            });
    });
    statusBack();
    if (!serverCancelled.isEmpty())
        ShowMessageDlg(serverCancelled + (written ? QLatin1Char('\n') + translated("msgCallRegistered") : QString()),
                       mtWarning, MsgButtons::OK, 0);
    // told once the call is registered (or not: the task editor cancelled)
    if (!gone.isEmpty())
        ShowMessageDlg(gone.join(u'\n') + (written ? QLatin1Char('\n') + translated("msgCallRegistered") : QString()),
                       mtWarning, MsgButtons::OK, 0);
    if (!phoneSkipped.isEmpty())
        ShowMessageDlg(TranslateText(QStringLiteral("msgCallPhoneNotAdded"), phoneSkipped)
                           + (written ? QLatin1Char('\n') + translated("msgCallRegistered") : QString()),
                       mtWarning, MsgButtons::OK, 0);
    return !refused;
}

bool TCallProcessor::CreateCompanyFromCall(TCallDetails& Details)
{
    const auto& create = CallRegistrationServices().CreateCompany;
    const int id = create ? create(Details.CompanyName) : 0;
    if (id <= 0)
        return false;
    Details.CompanyID = id;
    return true;
}

bool TCallProcessor::CreateContactFromCall(TCallDetails& Details)
{
    const auto& create = CallRegistrationServices().CreateContact;
    const int id = create ? create(Details.ContactName, Details.CompanyID) : 0;
    if (id <= 0)
        return false;
    Details.ContactID = id;
    return true;
}

bool TCallProcessor::EnsurePhoneType(int PhoneTypeID)
{
    if (dmCallCenter && dmCallCenter->PhoneTypeExists(PhoneTypeID))
        return true;
    ShowMessageDlg(translated("ccInitialConfigurationNotComplete."), mtWarning, MsgButtons::OK, 0);
    if (ShowOptions(1))
        return true;
    ShowMessageDlg(translated("New phone not added."), mtWarning, MsgButtons::OK, 0);
    return false;
}

bool TCallProcessor::AddPhoneFromCall(TCallDetails& Details)
{
    if (Details.ContactID <= 0 && Details.CompanyID <= 0)
        return true;
    if (!EnsurePhoneType(Details.IsOutgoing ? OutgoingCallPhoneType : IncomingCallPhoneType))
        return false;
    if (!dmCallCenter)
        return false;
    const int phoneType = Details.IsOutgoing ? OutgoingCallPhoneType : IncomingCallPhoneType;
    Details.Phone = TdmCallCenter::GetOptimizedPhone(Details.Phone);
    QVariantMap values{{QStringLiteral("Phone"), Details.Phone},
                       {QStringLiteral("PhoneType_id"), phoneType},
                       {QStringLiteral("OptimizedPhone"), Details.Phone}};
    if (Details.ContactID > 0) {
        values.insert(QStringLiteral("Contact_id"), Details.ContactID);
        dmCallCenter->WritePhone(TdmCallCenter::Contact, values, false, true);
    }
    if (Details.CompanyID > 0) {
        values.remove(QStringLiteral("Contact_id"));
        values.insert(QStringLiteral("Company_id"), Details.CompanyID);
        dmCallCenter->WritePhone(TdmCallCenter::Company, values, false, true);
    }
    return true;
}

int TCallProcessor::CreateTaskFromCall(const TCallDetails& Details, bool* Refused)
{
    const auto& create = CallRegistrationServices().CreateTask;
    if (!create)
        return -1;
    const bool out = Details.IsOutgoing;
    TCallTaskValues v;
    v.Name = Details.Subject;
    v.Description = Details.Content;
    v.TypeID = out ? OutgoingCallTaskType : IncomingCallTaskType;
    v.PriorityID = out ? OutgoingCallTaskPriority : IncomingCallTaskPriority;
    v.ManagerID = CurrentUserID;
    v.StartDateTime = Details.StartTime;
    v.EndDateTime = Details.EndTime;
    v.CompletedDateTime = Details.EndTime;
    const qint64 seconds = Details.StartTime.isValid() && Details.EndTime.isValid()
                               ? Details.StartTime.secsTo(Details.EndTime)
                               : 0;
    v.RealWork = int(std::max<qint64>(seconds / 60, 0));
    // a call without a company gives a task without one
    v.CompanyID = std::max(Details.CompanyID, 0);
    v.ResultID = out ? OutgoingCallTaskResult : IncomingCallTaskResult;
    v.TaskStateID = out ? OutgoingCallTaskState : IncomingCallTaskState;
    v.DonePercent = 100;
    v.ContactID = Details.ContactID;
    v.ContactRoleID = out ? OutgoingCallTaskContactRole : IncomingCallTaskContactRole;
    v.AddInfo = Details.AddInfo;
    const int id = create(v);
    if (Refused)
        *Refused = id == 0;
    return id > 0 ? id : -1;
}

int TCallProcessor::UpdateTaskFromCall(int TaskID, const TCallDetails& Details, bool* Refused)
{
    const auto& update = CallRegistrationServices().UpdateTask;
    if (!update)
        return 0;
    // only what the operator changed goes into the task: a text or value he
    // left as the tab showed it is the task's own, perhaps changed meanwhile
    const auto typed = [](bool Typed, const QString& Text) { return Typed ? std::optional(Text) : std::nullopt; };
    switch (update(TaskID, typed(Details.SubjectTyped, Details.Subject), typed(Details.ContentTyped, Details.Content),
                   Details.ContentOver, Details.AddInfoTyped)) {
    case TCallTaskUpdate::Updated:
        return 1;
    case TCallTaskUpdate::Unavailable:
        return -1;
    case TCallTaskUpdate::Refused:
        if (Refused)
            *Refused = true;
        return 0;
    default:
        return 0;
    }
}

} // namespace vcrm

// The call tabs and the dial panel of the extra panel, and the processor's
// small database look-ups.
#include "callcentre/TCallProcessor.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CorbaText.h"
#include "callcentre/ICallViews.h"
#include "core/TdmConnection.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"

#include <QTimer>

#include <algorithm>
#include <optional>

namespace vcrm {
// ---- call tabs

void TCallProcessor::forgetDeadFrames()
{
    // Runs backwards so that a removal does not shift an entry still to be visited. The two lists
    // are matched by index and must lose the same position; the raw pointer in m_frames cannot
    // show that its tab is gone.
    for (int i = int(m_frameObjects.size()) - 1; i >= 0; --i) {
        if (!m_frameObjects[i]) {
            m_frameObjects.removeAt(i);
            m_frames.removeAt(i);
        }
    }
    if (!m_dialObject)
        m_dial = nullptr;
}

void TCallProcessor::forgetCall(const TCallKey& Call)
{
    // The key holds the connection as well as the number, so an entry for the same CallID on
    // another connection stays.
    m_callTasks.remove(Call);
    m_callStatus.remove(Call);
}

void TCallProcessor::forgetCallsWithoutTab()
{
    // At generation 3 the task of {2, 17} stays only while a tab is registered for {2, 17}; tasks
    // of generation 3 need no tab. erase() gives the next iterator, as the removed one can no
    // longer be advanced.
    for (auto it = m_callTasks.begin(); it != m_callTasks.end();) {
        const bool kept = it.key().Connection == m_connectionGeneration
                          || std::find(m_frameCalls.cbegin(), m_frameCalls.cend(), it.key()) != m_frameCalls.cend();
        it = kept ? std::next(it) : m_callTasks.erase(it);
    }
}

QList<ICallDetailsFrame*> TCallProcessor::CallDetailsList()
{
    // Callers get a copy of the pruned list, so opening a tab inside their loop does not disturb
    // the iteration.
    forgetDeadFrames();
    return m_frames;
}

void TCallProcessor::OpenCallDetails(const TCallDetails& Details)
{
    openCallDetails(Details, currentCall(Details.CallID));
}

void TCallProcessor::OpenTypedInCallDetails(const TCallDetails& Details)
{
    openCallDetails(Details, {TypedInConnection, Details.CallID});
}

void TCallProcessor::openCallDetails(const TCallDetails& Details, const TCallKey& Call)
{
    CloseDialFrame(0, true);
    const auto& make = CallViewMakers().CallDetails;
    ICallDetailsFrame* frame = make ? make() : nullptr;
    if (!frame) {
        CallCenterLog(QStringLiteral("No call tab for call %1").arg(Details.CallID));
        return;
    }
    forgetDeadFrames();
    // Registered before SetTabVisible and Assign, so whatever those calls reach can already find
    // the tab and its connection.
    m_frameObjects.append(frame->Object());
    m_frames.append(frame);
    m_frameCalls.insert(frame->Object(), Call);
    // what the program kept of the call goes with its tab, registered or not
    connect(frame->Object(), &QObject::destroyed, this, [this, call = Call](QObject* tab) {
        // The tab is already being destroyed, so its pointer serves only as a key. The call is a
        // captured copy, because the parameter is a reference.
        m_frameCalls.remove(tab);
        forgetCall(call);
    });
    frame->SetTabVisible(true);
    frame->Assign(Details);
}

ICallDetailsFrame* TCallProcessor::FindCallDetails(int CallID)
{
    // A tab left from an earlier connection may carry the same number, so the number alone is not
    // enough.
    for (ICallDetailsFrame* frame : CallDetailsList())
        if (frame->CallID() == CallID && frame->TabVisible() && IsCurrentCallTab(frame->Object()))
            return frame;
    return nullptr;
}

bool TCallProcessor::IsCurrentCallTab(const QObject* Tab) const
{
    return TabConnection(Tab) == m_connectionGeneration;
}

quint64 TCallProcessor::TabConnection(const QObject* Tab) const
{
    const auto it = m_frameCalls.constFind(Tab);
    return it != m_frameCalls.cend() ? it->Connection : 0;
}

ICallDetailsFrame* TCallProcessor::FindCallDetailsBySheet(const QObject* Sheet)
{
    // Without the test of Sheet, a null sheet would match a tab that has no parent. The connection
    // is not compared, so a tab of an earlier one is found too.
    for (ICallDetailsFrame* frame : CallDetailsList())
        if (Sheet && frame->Object()->parent() == Sheet && frame->TabVisible())
            return frame;
    return nullptr;
}

ICallDetailsFrame* TCallProcessor::FindCallDetailsByHoldType(std::initializer_list<THoldType> HoldTypes)
{
    if (!HasLine())
        return nullptr;
    for (ICallDetailsFrame* frame : CallDetailsList()) {
        if (!frame->TabVisible() || !IsCurrentCallTab(frame->Object()))
            continue;
        // CallStatus may have to ask the server, so hidden tabs and those of other connections are
        // passed over first. The hold type counts only for a call that exists.
        const TCallStatus status = CallStatus(frame->CallID());
        if (status.Exists && std::find(HoldTypes.begin(), HoldTypes.end(), THoldType(status.HoldType)) != HoldTypes.end())
            return frame;
    }
    return nullptr;
}

ICallDetailsFrame* TCallProcessor::FindActiveCallDetails()
{
    if (!HasLine())
        return nullptr;
    for (ICallDetailsFrame* frame : CallDetailsList())
        if (frame->TabVisible() && IsCurrentCallTab(frame->Object()) && CallStatus(frame->CallID()).Active)
            return frame;
    return nullptr;
}

void TCallProcessor::ShowCurrentCall()
{
    // Order of preference: the active call, then one marked htTransfer, then one marked htHold.
    // With none of them the tabs stay as they are.
    ICallDetailsFrame* frame = FindActiveCallDetails();
    if (!frame)
        frame = FindCallDetailsByHoldType({htTransfer});
    if (!frame)
        frame = FindCallDetailsByHoldType({htHold});
    if (frame)
        frame->SetTabVisible(true);
}

void TCallProcessor::RefreshViews()
{
    m_refreshTimer->stop(); // a refresh asked for is this one
    m_sinceRefresh.start();
    for (ICallDetailsFrame* frame : CallDetailsList())
        frame->UpdateContents();
    if (ICallCenterDial* dial = DialFrame())
        dial->UpdateContents();
    else
        ShowCurrentCall();
}

void TCallProcessor::RequestRefresh()
{
    constexpr qint64 kFrameMs = 16;
    if (m_refreshTimer->isActive())
        return;
    // Keeps requested refreshes 16 ms from the last one: 5 ms after it the timer gets 11 ms, 40 ms
    // after it 0 instead of -24. Before the first refresh the clock is invalid and the delay is 0
    // too.
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : kFrameMs;
    m_refreshTimer->start(int(std::max<qint64>(kFrameMs - since, 0)));
}

bool TCallProcessor::RefreshPending() const
{
    return m_refreshTimer->isActive();
}

TCallProcessor::TCallStatus TCallProcessor::CallStatus(int CallID)
{
    if (!HasLine())
        return {};
    // A known answer saves the trip to the server. It stays until removed, so ForgetCallStatus has
    // to be called once the call's state has changed.
    if (const auto known = m_callStatus.constFind(currentCall(CallID)); known != m_callStatus.cend())
        return *known;
    // a live call exists; the hold note is read only for a call that exists
    std::optional<TCallStatus> read;
    remote([&] {
        read = ask([CallID](const TServer& server) {
            const CallCenter::Line_ptr line = server.Line;
            TCallStatus status;
            status.Alive = line->GetCallIsAlive(CallID);
            status.Exists = status.Alive || line->GetIsCallExists(CallID);
            if (status.Alive) {
                status.Offering = line->GetCallIsOffering(CallID);
                status.Active = line->GetCallIsActive(CallID);
            }
            if (status.Exists) {
                // A note of " 2 " gives 2; an empty or non-numeric one gives htNone. The
                // String_var frees the returned string.
                const CORBA::String_var note = line->GetCallNote(CallID, "HoldType");
                bool ok = false;
                const int hold = fromCorbaString(note).trimmed().toInt(&ok);
                status.HoldType = ok ? hold : htNone;
            }
            return status;
        });
    });
    // A failed read returns the default status without storing it, so the next caller asks again.
    if (!read)
        return {};
    const TCallStatus status = *read;
    m_callStatus.insert(currentCall(CallID), status);
    return status;
}

void TCallProcessor::ForgetCallStatus(int CallID)
{
    m_callStatus.remove(currentCall(CallID));
}

// ---- dial panel

ICallCenterDial* TCallProcessor::DialFrame()
{
    if (!m_dialObject)
        m_dial = nullptr;
    return m_dial;
}

void TCallProcessor::ShowDialFrame(int CallID, TDialSubjectType SubjectType, int SubjectID, const QString& Phone,
                                   int TaskID)
{
    if (!DialFrame()) {
        const auto& make = CallViewMakers().Dial;
        m_dial = make ? make() : nullptr;
        if (!m_dial) {
            CallCenterLog(QStringLiteral("No dial panel"));
            return;
        }
        m_dialObject = m_dial->Object();
    }
    // what the panel said (a busy number) was of the number it dialled: a
    // panel given another number to dial starts without it
    const TDialSubjectType typeBefore = m_dial->DialType();
    const QString phoneBefore = m_dial->GetPhone();
    // giveDialCall may set the panel's task to -1, so SetTaskID has to come after it.
    giveDialCall(m_dial, CallID);
    m_dial->SetDialType(SubjectType);
    if (SubjectType != TDialSubjectType::dsPhoneNumber)
        m_dial->SelectSubject(SubjectID);
    if (!Phone.isEmpty())
        m_dial->SetPhone(Phone);
    m_dial->SetTaskID(TaskID);
    // Type and number are read back from the panel after the setters, so the same number dialled
    // again keeps its message.
    if (m_dial->MessageType() != 0 && (m_dial->DialType() != typeBefore || m_dial->GetPhone() != phoneBefore)) {
        m_dial->SetMessage(QString(), 0);
        m_dial->UpdateContents();
    }
    m_dial->SetTabVisible(true);
}

void TCallProcessor::CloseDialFrame(int CallID, bool Force)
{
    if (ICallCenterDial* dial = DialFrame()) {
        // 0 stands for whatever call the panel has. Both early returns also skip ShowCurrentCall,
        // so a panel that stays open keeps the view.
        if (CallID != 0 && CallID != dial->CallID())
            return;
        if (!Force && (dial->MessageType() == 2 || dial->MessageType() == 3))
            return;
        // Cleared before Close(), so that a call back into here from Close() finds no panel and
        // does not close it twice.
        m_dial = nullptr;
        m_dialObject = nullptr;
        dial->Close();
        // a dial the server never named ends with its panel: the next call
        // the server names (another call took the panel's place) is not it
        if (m_dialCall.CallID == 0)
            ResetDialContext();
    }
    ShowCurrentCall();
}

void TCallProcessor::SetDialContext(TDialSubjectType SubjectType, int SubjectID, const QString& Phone)
{
    m_dialSubjectType = SubjectType;
    m_dialSubjectID = SubjectID;
    m_dialPhone = Phone;
    // the panel dials its own call, or a new one on the connection of now
    ICallCenterDial* dial = DialFrame();
    // The call number of a panel from an earlier connection means nothing now, so the panel starts
    // again with 0, a call the server has yet to name.
    const int call = dial && m_dialConnection == m_connectionGeneration ? dial->CallID() : 0;
    if (dial)
        giveDialCall(dial, call);
    m_dialCall = currentCall(call);
}

void TCallProcessor::ResetDialContext()
{
    m_dialSubjectType = TDialSubjectType::dsPhoneNumber;
    // -1 makes dialedFor answer false for every call.
    m_dialSubjectID = -1;
    m_dialPhone.clear();
    m_dialCall = {};
}

bool TCallProcessor::dialedFor(int CallID) const
{
    // Until the server names the dialled call its number is 0 and any call of this connection
    // matches; once it is 17, call 18 no longer does.
    return m_dialSubjectID != -1 && m_dialCall.Connection == m_connectionGeneration
           && (m_dialCall.CallID == CallID || m_dialCall.CallID == 0);
}

void TCallProcessor::giveDialCall(ICallCenterDial* Dial, int CallID)
{
    // the task the panel was opened for is that of the call it dials: a
    // call it is given instead (the handset lifted, a call dialled on the
    // phone) is another one
    if (Dial->CallID() != CallID || m_dialConnection != m_connectionGeneration)
        Dial->SetTaskID(-1);
    Dial->SetCallID(CallID);
    m_dialConnection = m_connectionGeneration;
}

ICallCenterDial* TCallProcessor::currentDialPanel()
{
    ICallCenterDial* dial = DialFrame();
    // Forced, since a panel of an earlier connection has to go even when its message would
    // otherwise hold it open.
    if (dial && m_dialConnection != m_connectionGeneration) {
        CloseDialFrame(0, true);
        return nullptr;
    }
    return dial;
}

void TCallProcessor::DialTask(int TaskID)
{
    TDialSubjectType mode = TDialSubjectType::dsPhoneNumber;
    int subject = -1;
    QString phone;
    int contactId = -1, isWorker = -1;
    QVariantList values;
    // The contact comes first, the company second. A null Company_id still gives a company panel,
    // with subject 0; when neither look-up finds a row, the panel opens for a plain number with
    // subject -1.
    if (GetTaskContact(TaskID, contactId, isWorker) && contactId > 0) {
        mode = isWorker == 1 ? TDialSubjectType::dsEmployee : TDialSubjectType::dsContact;
        subject = contactId;
        phone = GetContactPhone(contactId);
    } else if (SelectTaskFieldValues(TaskID, {QStringLiteral("Company_id")}, values)) {
        mode = TDialSubjectType::dsCompany;
        subject = values.value(0).isNull() ? 0 : values.value(0).toInt();
        phone = GetCompanyPhone(subject);
    }
    ShowDialFrame(0, mode, subject, phone, TaskID);
}

bool TCallProcessor::ShowOptions(int PageIndex)
{
    const auto& options = CallViewMakers().Options;
    return options && options(PageIndex);
}

int TCallProcessor::SelectOperator()
{
    const auto& select = CallViewMakers().SelectOperator;
    return select ? select() : -1;
}

// ---- database helpers

bool TCallProcessor::SelectFieldValues(const QString& Sql, const QVariantMap& Params, const QStringList& FieldNames,
                                       QVariantList& Values)
{
    // Reads the first row only and leaves Values alone when there is none. Results are appended,
    // so the list has to come in empty for its positions to follow FieldNames.
    SqlQuery query(&dmConnection->ADOConnection());
    query.setSql(Sql);
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        query.paramByName(it.key()).setValue(it.value());
    query.open();
    if (query.isEmpty())
        return false;
    for (const QString& name : FieldNames) {
        const Field& field = query.fieldByName(name);
        // A null still takes its place in the list, as an empty QVariant, so later positions do
        // not shift; blobs come out as text.
        Values.append(field.isNull() ? QVariant() : field.isBlob() ? QVariant(field.asString()) : field.value());
    }
    return true;
}

bool TCallProcessor::TaskExists(int TaskID)
{
    QVariantList values;
    // count(*) returns a row even for a missing task, so the count itself is compared.
    return SelectFieldValues(QStringLiteral("select count(*) as Cnt from cm_Task where ID = :id"),
                             {{QStringLiteral("id"), TaskID}}, {QStringLiteral("Cnt")}, values)
           && values.value(0).toInt() == 1;
}

bool TCallProcessor::SelectTaskFieldValues(int TaskID, const QStringList& FieldNames, QVariantList& Values)
{
    return SelectFieldValues(QStringLiteral("select * from cm_Task where ID = :id"), {{QStringLiteral("id"), TaskID}},
                             FieldNames, Values);
}

bool TCallProcessor::GetTaskContact(int TaskID, int& ContactID, int& IsWorker)
{
    QVariantList values;
    // Set first, so the caller's variables hold -1 when no contact is found. With several contacts
    // the first row returned counts, and a null IsWorker becomes 0.
    ContactID = -1;
    IsWorker = -1;
    if (!SelectFieldValues(QStringLiteral("select cm_ContactInTask.Contact_id, cm_Contact.IsWorker "
                                          "from cm_ContactInTask inner join cm_Contact "
                                          "on cm_Contact.id = cm_ContactInTask.Contact_id where Task_id = :id"),
                           {{QStringLiteral("id"), TaskID}}, {QStringLiteral("Contact_id"), QStringLiteral("IsWorker")},
                           values))
        return false;
    ContactID = values.value(0).toInt();
    IsWorker = values.value(1).toInt();
    return true;
}

QString TCallProcessor::GetContactPhone(int ContactID)
{
    QVariantList values;
    // Takes the first row returned; no row and a null number both give an empty string.
    if (!SelectFieldValues(QStringLiteral("select OptimizedPhone from cm_ContactPhone where Contact_id = :id"),
                           {{QStringLiteral("id"), ContactID}}, {QStringLiteral("OptimizedPhone")}, values))
        return QString();
    return values.value(0).toString();
}

QString TCallProcessor::GetCompanyPhone(int CompanyID)
{
    QVariantList values;
    if (!SelectFieldValues(QStringLiteral("select OptimizedPhone from cm_CompanyPhone where Company_id = :id"),
                           {{QStringLiteral("id"), CompanyID}}, {QStringLiteral("OptimizedPhone")}, values))
        return QString();
    return values.value(0).toString();
}

} // namespace vcrm

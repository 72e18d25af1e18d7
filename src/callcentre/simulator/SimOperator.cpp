/*
 * Answers remote requests about one operator and keeps its link to a line. A request calls enter
 * before it takes the server's lock, so a stall there does not hold up the rest of the model; the
 * state is then read or changed under that lock. SetLine and SetLineID both end in attachLine,
 * which keeps the operator's pointer and the line's back link in step, while setLine changes the
 * operator's side alone.
 */
#include "callcentre/simulator/SimOperator.h"

#include "callcentre/CorbaText.h"
#include "callcentre/simulator/SimLine.h"
#include "callcentre/simulator/SimServer.h"

#include <QDateTime>

namespace vcrm {

// The base servants are virtual bases, so this most derived class has to construct them itself.
SimOperator::SimOperator(SimServer& server, int serial)
    : SimBaseServant(server, QStringLiteral("Operator#%1").arg(serial))
    , SimItemServant(server, QStringLiteral("Operator#%1").arg(serial))
    , m_serial(serial)
{
    // The clock is read once, so that date and time belong together even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    m_loginTime = {CORBA::UShort(now.date().year()), CORBA::UShort(now.date().month()),
                   CORBA::UShort(now.date().day()),  CORBA::UShort(now.time().hour()),
                   CORBA::UShort(now.time().minute()), CORBA::UShort(now.time().second()),
                   CORBA::UShort(now.time().msec())};
}

SimOperator::~SimOperator()
{
    // Gives back the reference setLine took, unless forgetOperator already cleared the line.
    if (m_line)
        m_line->_remove_ref();
}

void SimOperator::setLine(SimLine* line)
{
    if (line == m_line)
        return;
    // The new line's reference is taken before the old one is given back; the same line twice
    // never gets here, so its count stays at one for this operator.
    if (line)
        line->_add_ref();
    if (m_line)
        m_line->_remove_ref();
    m_line = line;
}

// The operator works on the line and the line knows its operator.
void SimOperator::attachLine(SimLine* line)
{
    // Must run before setLine, which overwrites m_line and may drop the last reference to the old
    // line. The back link is cleared only if it still names this operator: when B has since taken
    // A's line, A moving elsewhere must leave B on it.
    if (m_line && m_line->lineOperator() == this)
        m_line->setLineOperator(nullptr);
    setLine(line);
    if (line)
        line->setLineOperator(this);
}

CallCenter::OperatorStatus SimOperator::GetStatus()
{
    enter("GetStatus");
    std::lock_guard lock(m_server.mutex());
    return m_status;
}

void SimOperator::SetStatus(CallCenter::OperatorStatus value)
{
    enter("SetStatus", {SimServer::member(CallCenter::_tc_OperatorStatus, value)});
    std::lock_guard lock(m_server.mutex());
    m_status = value;
}

CallCenter::Line_ptr SimOperator::GetLine()
{
    enter("GetLine");
    std::lock_guard lock(m_server.mutex());
    return referenceTo<CallCenter::Line>(m_line);
}

void SimOperator::SetLine(CallCenter::Line_ptr value)
{
    enter("SetLine", {m_server.describe(value)});
    std::lock_guard lock(m_server.mutex());
    // The lookup gives null both for nil and for a foreign object. Only nil may go on, and takes
    // the operator off its line.
    SimLine* line = dynamic_cast<SimLine*>(m_server.servantOf(value));
    if (!line && !CORBA::is_nil(value))
        throw CORBA::BAD_PARAM(0, CORBA::COMPLETED_NO); // not a line of this server
    attachLine(line);
}

char* SimOperator::GetComputerName()
{
    enter("GetComputerName");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(m_computerName);
}

void SimOperator::SetComputerName(const char* value)
{
    enter("SetComputerName", {SimServer::text(value)});
    std::lock_guard lock(m_server.mutex());
    m_computerName = fromCorbaString(value);
}

CORBA::Long SimOperator::GetCallsCount()
{
    enter("GetCallsCount");
    std::lock_guard lock(m_server.mutex());
    return m_callsCount;
}

void SimOperator::SetCallsCount(CORBA::Long value)
{
    enter("SetCallsCount", {SimServer::number(value)});
    std::lock_guard lock(m_server.mutex());
    m_callsCount = value;
}

CallCenter::ServerDateTime SimOperator::GetLoginTime()
{
    enter("GetLoginTime");
    std::lock_guard lock(m_server.mutex());
    return m_loginTime;
}

void SimOperator::SetLoginTime(const CallCenter::ServerDateTime& value)
{
    enter("SetLoginTime", {QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                               .arg(value.Year)
                               .arg(value.Month)
                               .arg(value.Day)
                               .arg(value.Hour)
                               .arg(value.Minute)
                               .arg(value.Second)
                               .arg(value.MilliSecond)});
    std::lock_guard lock(m_server.mutex());
    m_loginTime = value;
}

CORBA::Long SimOperator::GetLineID()
{
    enter("GetLineID");
    std::lock_guard lock(m_server.mutex());
    // -1 stands for no line.
    return m_line ? m_line->id() : -1;
}

void SimOperator::SetLineID(CORBA::Long value)
{
    enter("SetLineID", {SimServer::number(value)});
    std::lock_guard lock(m_server.mutex());
    // An id without a line gives null, which detaches the operator; unlike SetLine, this raises no
    // exception.
    attachLine(m_server.lineById(value));
}

char* SimOperator::GetLineName()
{
    enter("GetLineName");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(m_line ? m_line->objectName() : QString());
}

char* SimOperator::GetLinePhoneNumber()
{
    enter("GetLinePhoneNumber");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(m_line ? m_line->phoneNumber() : QString());
}

CORBA::Boolean SimOperator::GetIsInGroup(CORBA::Long groupId)
{
    // the simulator has no operator groups
    enter("GetIsInGroup", {SimServer::number(groupId)});
    // No lock is needed, as no shared state is read.
    return false;
}

CORBA::Long SimOperator::IncCallsCount()
{
    enter("IncCallsCount");
    std::lock_guard lock(m_server.mutex());
    // Counting and reading under one lock gives concurrent callers different results; from 0 the
    // first gets 1.
    return ++m_callsCount;
}

} // namespace vcrm

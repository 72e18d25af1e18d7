/*
 * Adapts a CallCenterSession for tests: each step is forwarded to it together with the recording
 * listeners, and the references it ends up with are copied into public members for the tests to
 * use directly.
 */
#include "ClientSession.h"

namespace vcrm::test {

ClientSession::ClientSession(const Orb& orb, CallCenter::Environment_ptr env)
    : environment(CallCenter::Environment::_duplicate(env))
    , m_session(orb, env)
{
}

ClientSession::~ClientSession() = default;

CallCenter::Operators_ptr ClientSession::operators() const
{
    return m_session.Operators();
}

CallCenter::Lines_ptr ClientSession::lines() const
{
    return m_session.Lines();
}

void ClientSession::registerOperator(CORBA::Long userId, const QString& userName, const QString& computerName)
{
    m_session.RegisterOperator(userId, userName, computerName, operatorErrors, QStringLiteral("no operator"));
    // A _var releases what it is assigned, so op needs a reference of its own beside the one
    // m_session keeps.
    op = CallCenter::Operator::_duplicate(m_session.op);
}

bool ClientSession::openLine(CORBA::Long deviceId)
{
    const bool opened = m_session.OpenLine(deviceId, lineErrors, lineEvents);
    line = CallCenter::Line::_duplicate(m_session.line);
    return opened;
}

void ClientSession::closeLine()
{
    m_session.CloseLine(true);
    line = CallCenter::Line::_nil();
}

void ClientSession::disconnect()
{
    m_session.SignOff(true);
    op = CallCenter::Operator::_nil();
}

} // namespace vcrm::test

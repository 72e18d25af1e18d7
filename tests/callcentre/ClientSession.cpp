#include "ClientSession.h"

#include "callcentre/CorbaText.h"

namespace vcrm::test {

ClientSession::ClientSession(const Orb& orb, CallCenter::Environment_ptr env)
    : environment(CallCenter::Environment::_duplicate(env))
    , m_orb(orb)
{
}

ClientSession::~ClientSession()
{
    if (m_operatorListener.in())
        m_operatorListener->deactivate();
    if (m_lineListener.in())
        m_lineListener->deactivate();
    if (m_lineEventsListener.in())
        m_lineEventsListener->deactivate();
}

CallCenter::Operators_ptr ClientSession::operators() const
{
    CORBA::String_var text = environment->GetOperatorsReference();
    CORBA::Object_var object = m_orb.stringToObject(fromCorbaString(text));
    return CallCenter::Operators::_narrow(object);
}

CallCenter::Lines_ptr ClientSession::lines() const
{
    CORBA::String_var text = environment->GetLinesReference();
    CORBA::Object_var object = m_orb.stringToObject(fromCorbaString(text));
    return CallCenter::Lines::_narrow(object);
}

void ClientSession::registerOperator(CORBA::Long userId, const QString& userName, const QString& computerName)
{
    CallCenter::Operators_var ops = operators();
    CORBA::String_var reference = ops->CreateItemReference(false);
    CORBA::Object_var object = m_orb.stringToObject(fromCorbaString(reference));
    op = CallCenter::Operator::_narrow(object);
    op->SetID(userId);
    CORBA::String_var name = toCorbaString(userName);
    op->SetObjectName(name);
    CORBA::String_var computer = toCorbaString(computerName);
    op->SetComputerName(computer);
    CallCenter::Operators_var again = operators();
    op->SetOrder(again->GetNextOrder());
    m_operatorListener = new TBaseEvents_serv(operatorErrors);
    CallCenter::BaseEvents_var listener = m_operatorListener->activate();
    op->SetBaseEventsListener(listener);
}

bool ClientSession::openLine(CORBA::Long deviceId)
{
    CallCenter::Lines_var all = lines();
    CORBA::String_var reference = all->GetItemReferenceByID(deviceId);
    CORBA::Object_var object = m_orb.stringToObject(fromCorbaString(reference));
    line = CallCenter::Line::_narrow(object);
    if (CORBA::is_nil(line))
        return false;
    op->SetLine(line);
    m_lineListener = new TBaseEvents_serv(lineErrors);
    CallCenter::BaseEvents_var errors = m_lineListener->activate();
    line->SetBaseEventsListener(errors);
    m_lineEventsListener = new TLineEvents_serv(lineEvents);
    CallCenter::LineEvents_var events = m_lineEventsListener->activate();
    line->SetLineEventsListener(events);
    line->SetEnabled(true);
    return true;
}

void ClientSession::closeLine()
{
    line->SetBaseEventsListener(CallCenter::BaseEvents::_nil());
    line->SetLineEventsListener(CallCenter::LineEvents::_nil());
    line = CallCenter::Line::_nil();
}

void ClientSession::disconnect()
{
    CallCenter::Operators_var ops = operators();
    ops->DeleteItem(op);
    op = CallCenter::Operator::_nil();
}

} // namespace vcrm::test

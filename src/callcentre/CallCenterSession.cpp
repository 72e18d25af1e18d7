#include "callcentre/CallCenterSession.h"

#include "callcentre/CorbaText.h"
#include "callcentre/IBaseEvents.h"
#include "callcentre/ILineEvents.h"
#include "callcentre/TBaseEvents_serv.h"
#include "callcentre/TLineEvents_serv.h"
#include "platform/util/Error.h"

namespace vcrm {

CallCenterSession::CallCenterSession(const Orb& orb, CallCenter::Environment_ptr env)
    : environment(CallCenter::Environment::_duplicate(env))
    , m_orb(orb)
{
}

CallCenterSession::~CallCenterSession()
{
    CloseLine(false);
    SignOff(false);
}

CORBA::Object_ptr CallCenterSession::objectOf(char* reference) const
{
    const CORBA::String_var owned = reference; // a reference operation's result is ours to free
    return m_orb.stringToObject(fromCorbaString(owned));
}

CallCenter::Operators_ptr CallCenterSession::Operators() const
{
    if (CORBA::is_nil(environment))
        return CallCenter::Operators::_nil();
    CORBA::Object_var object = objectOf(environment->GetOperatorsReference());
    return CallCenter::Operators::_narrow(object);
}

CallCenter::Lines_ptr CallCenterSession::Lines() const
{
    if (CORBA::is_nil(environment))
        return CallCenter::Lines::_nil();
    CORBA::Object_var object = objectOf(environment->GetLinesReference());
    return CallCenter::Lines::_narrow(object);
}

void CallCenterSession::RegisterOperator(CORBA::Long userId, const QString& userName, const QString& computerName,
                                         std::shared_ptr<IBaseEvents> errors, const QString& refusedText)
{
    CallCenter::Operators_var operators = Operators();
    if (CORBA::is_nil(operators))
        throw Error(refusedText);
    signOffDeadOperators(operators, userId, computerName);
    CORBA::Object_var object = objectOf(operators->CreateItemReference(false));
    op = CallCenter::Operator::_narrow(object);
    if (CORBA::is_nil(op))
        throw Error(refusedText);
    op->SetID(userId);
    CORBA::String_var name = toCorbaString(userName);
    op->SetObjectName(name);
    CORBA::String_var computer = toCorbaString(computerName);
    op->SetComputerName(computer);
    CallCenter::Operators_var again = Operators();
    if (!CORBA::is_nil(again))
        op->SetOrder(again->GetNextOrder());
    m_operatorListener = new TBaseEvents_serv(std::move(errors));
    CallCenter::BaseEvents_var listener = m_operatorListener->activate();
    op->SetBaseEventsListener(listener);
}

bool CallCenterSession::OpenLine(CORBA::Long lineId, std::shared_ptr<IBaseEvents> errors,
                                 std::shared_ptr<ILineEvents> events)
{
    CloseLine(true);
    CallCenter::Lines_var lines = Lines();
    if (CORBA::is_nil(lines))
        return false;
    CORBA::Object_var object = objectOf(lines->GetItemReferenceByID(lineId));
    line = CallCenter::Line::_narrow(object);
    if (CORBA::is_nil(line))
        return false;
    if (!CORBA::is_nil(op))
        op->SetLine(line);
    m_lineErrors = new TBaseEvents_serv(std::move(errors));
    lineErrorsReference = m_lineErrors->activate();
    line->SetBaseEventsListener(lineErrorsReference);
    m_lineEvents = new TLineEvents_serv(std::move(events));
    lineEventsReference = m_lineEvents->activate();
    line->SetLineEventsListener(lineEventsReference);
    line->SetEnabled(true);
    return true;
}

void CallCenterSession::CloseLine(bool tellServer)
{
    if (tellServer && !CORBA::is_nil(line)) {
        try {
            line->SetBaseEventsListener(CallCenter::BaseEvents::_nil());
            line->SetLineEventsListener(CallCenter::LineEvents::_nil());
        } catch (...) {
            // a dead server must never block closing
        }
    }
    line = CallCenter::Line::_nil();
    // the server no longer calls them: they go with the line
    if (m_lineErrors.in())
        m_lineErrors->deactivate();
    if (m_lineEvents.in())
        m_lineEvents->deactivate();
    m_lineErrors = nullptr;
    m_lineEvents = nullptr;
    lineErrorsReference = CallCenter::BaseEvents::_nil();
    lineEventsReference = CallCenter::LineEvents::_nil();
}

void CallCenterSession::signOffDeadOperators(CallCenter::Operators_ptr operators, CORBA::Long userId,
                                             const QString& computerName)
{
    // A program of this user on this computer that was killed left its
    // operator behind, and the server would route calls to it. Its listener
    // no longer answers; another running program's does, and stays.
    for (CORBA::Long i = operators->GetItemsCount() - 1; i >= 0; --i) {
        try {
            CallCenter::ContainerItem_var item = operators->GetItem(i);
            CallCenter::Operator_var other = CallCenter::Operator::_narrow(item);
            if (CORBA::is_nil(other) || other->GetID() != userId)
                continue;
            const CORBA::String_var computer = other->GetComputerName();
            if (fromCorbaString(computer) != computerName)
                continue;
            // (one without a listener yet may be a program signing on now)
            CallCenter::BaseEvents_var listener = other->GetBaseEventsListener();
            if (CORBA::is_nil(listener))
                continue;
            bool dead = false;
            try {
                dead = listener->_non_existent();
            } catch (const CORBA::SystemException&) {
                dead = true; // nobody listens where it was
            }
            if (dead)
                operators->DeleteItem(other);
        } catch (const CORBA::SystemException&) {
            // one item that cannot be read is left as it is
        }
    }
}

void CallCenterSession::SignOff(bool tellServer)
{
    if (tellServer && !CORBA::is_nil(op)) {
        try {
            CallCenter::Operators_var operators = Operators();
            if (!CORBA::is_nil(operators))
                operators->DeleteItem(op);
        } catch (...) {
            // the server may be gone: what is ours is released anyway
        }
    }
    op = CallCenter::Operator::_nil();
    if (m_operatorListener.in())
        m_operatorListener->deactivate();
    m_operatorListener = nullptr;
}

} // namespace vcrm

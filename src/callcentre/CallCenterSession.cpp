/*
 * Signs one operator on to a CORBA call-centre server, opens at most one line for it and takes
 * both down again. Registration and opening each start local listener servants first, then run all
 * their remote calls as one step under a wait, and the session's fields take the result only when
 * that step returns. The steps work on copied references instead of the session itself. Closing
 * and signing off tell the server if asked, then release the local side whatever the server did.
 * OpenLine passes the operator to the server, so RegisterOperator comes first where the line is to
 * belong to one.
 */
#include "callcentre/CallCenterSession.h"

#include "callcentre/CallCenterGlobals.h"
#include "callcentre/CorbaText.h"
#include "callcentre/IBaseEvents.h"
#include "callcentre/ILineEvents.h"
#include "callcentre/TBaseEvents_serv.h"
#include "callcentre/TLineEvents_serv.h"
#include "platform/util/Error.h"
#include "platform/widgets/ServerWaitWindow.h"

namespace vcrm {

namespace {

// The object of a stringified reference an operation returned (takes it over).
CORBA::Object_ptr objectOf(const Orb& orb, char* reference)
{
    const CORBA::String_var owned = reference; // a reference operation's result is ours to free
    return orb.stringToObject(fromCorbaString(owned));
}

CallCenter::Operators_ptr operatorsOf(const Orb& orb, CallCenter::Environment_ptr environment)
{
    return CallCenterSession::OperatorsOf(orb, environment);
}

CallCenter::Lines_ptr linesOf(const Orb& orb, CallCenter::Environment_ptr environment)
{
    return CallCenterSession::LinesOf(orb, environment);
}

// A program of this user on this computer that was killed left its operator
// behind, and the server would route calls to it. Its listener no longer
// answers; another running program's does, and stays.
void signOffDeadOperators(CallCenter::Operators_ptr operators, CORBA::Long userId, const QString& computerName)
{
    // Going from the last index down means a deletion cannot shift the items still to be visited:
    // after index 2 of 3 is deleted, 0 and 1 are where they were.
    for (CORBA::Long i = operators->GetItemsCount() - 1; i >= 0; --i) {
        try {
            CallCenter::ContainerItem_var item = operators->GetItem(i);
            // _narrow gives nil for an item that is not an operator, so other kinds of item are
            // passed over.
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
                // This call goes to the program that holds the listener. Its own catch is needed
                // because the outer one would skip the deletion.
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

} // namespace

// Makes its remote calls on the calling thread with no wait window, so the steps below use it from
// inside their single wait. The caller owns the result.
CallCenter::Operators_ptr CallCenterSession::OperatorsOf(const Orb& orb, CallCenter::Environment_ptr environment)
{
    if (CORBA::is_nil(environment))
        return CallCenter::Operators::_nil();
    // The untyped reference is released on return; _narrow hands back a reference of its own,
    // which outlives it.
    CORBA::Object_var object = objectOf(orb, environment->GetOperatorsReference());
    return CallCenter::Operators::_narrow(object);
}

CallCenter::Lines_ptr CallCenterSession::LinesOf(const Orb& orb, CallCenter::Environment_ptr environment)
{
    if (CORBA::is_nil(environment))
        return CallCenter::Lines::_nil();
    CORBA::Object_var object = objectOf(orb, environment->GetLinesReference());
    return CallCenter::Lines::_narrow(object);
}

// A _var takes over the pointer it is given, so the environment is duplicated and the caller keeps
// its own reference.
CallCenterSession::CallCenterSession(const Orb& orb, CallCenter::Environment_ptr env, const QString& host)
    : environment(CallCenter::Environment::_duplicate(env))
    , m_orb(orb)
    , m_host(host)
{
}

// Passing false keeps both calls local, so destruction neither waits for the server nor meets a
// cancelled wait.
CallCenterSession::~CallCenterSession()
{
    CloseLine(false);
    SignOff(false);
}

CallCenter::Operators_ptr CallCenterSession::Operators() const
{
    if (CORBA::is_nil(environment))
        return CallCenter::Operators::_nil();
    // The step captures copies, and the copied _var holds its own reference to the environment, so
    // nothing in it depends on this session staying alive.
    CallCenter::Operators_var operators = AskCallCenterServer(
        m_host, [orb = m_orb, env = environment] { return CallCenter::Operators_var(operatorsOf(orb, env)); });
    return operators._retn();
}

CallCenter::Lines_ptr CallCenterSession::Lines() const
{
    if (CORBA::is_nil(environment))
        return CallCenter::Lines::_nil();
    CallCenter::Lines_var lines = AskCallCenterServer(
        m_host, [orb = m_orb, env = environment] { return CallCenter::Lines_var(linesOf(orb, env)); });
    return lines._retn();
}

void CallCenterSession::RegisterOperator(CORBA::Long userId, const QString& userName, const QString& computerName,
                                         std::shared_ptr<IBaseEvents> errors, const QString& refusedText)
{
    if (CORBA::is_nil(environment))
        throw Error(refusedText);
    m_operatorListener = new TBaseEvents_serv(std::move(errors));
    // The servant must be active before the remote step, which needs a reference to hand over. If
    // registration then fails, op is unchanged and this listener stays until SignOff, which stops
    // it even when op is nil.
    const CallCenter::BaseEvents_var listener = m_operatorListener->activate();
    // one wait for the whole registration: the operator is ours only once
    // the server has it complete
    op = AskCallCenterServer(m_host, [orb = m_orb, env = environment, userId, userName, computerName, listener,
                                      refusedText]() -> CallCenter::Operator_var {
        CallCenter::Operators_var operators = operatorsOf(orb, env);
        if (CORBA::is_nil(operators))
            throw Error(refusedText);
        // Leftovers go before the new item is created, so the scan never meets the operator being
        // made here.
        signOffDeadOperators(operators, userId, computerName);
        CORBA::Object_var object = objectOf(orb, operators->CreateItemReference(false));
        CallCenter::Operator_var made = CallCenter::Operator::_narrow(object);
        if (CORBA::is_nil(made))
            throw Error(refusedText);
        made->SetID(userId);
        CORBA::String_var name = toCorbaString(userName);
        made->SetObjectName(name);
        CORBA::String_var computer = toCorbaString(computerName);
        made->SetComputerName(computer);
        CallCenter::Operators_var again = operatorsOf(orb, env);
        if (!CORBA::is_nil(again))
            made->SetOrder(again->GetNextOrder());
        // The listener comes last: until it is set, another program's signOffDeadOperators finds
        // none and leaves this half-made operator alone.
        made->SetBaseEventsListener(listener);
        return made;
    });
}

bool CallCenterSession::OpenLine(CORBA::Long lineId, std::shared_ptr<IBaseEvents> errors,
                                 std::shared_ptr<ILineEvents> events)
{
    // a server the user stopped waiting for is asked nothing more
    if (!CloseLine(true))
        throw PeerWaitCancelled(m_host);
    if (CORBA::is_nil(environment))
        return false;
    m_lineErrors = new TBaseEvents_serv(std::move(errors));
    lineErrorsReference = m_lineErrors->activate();
    m_lineEvents = new TLineEvents_serv(std::move(events));
    lineEventsReference = m_lineEvents->activate();
    line = AskCallCenterServer(m_host, [orb = m_orb, env = environment, owner = op, lineId,
                                        errorsListener = lineErrorsReference,
                                        eventsListener = lineEventsReference]() -> CallCenter::Line_var {
        CallCenter::Lines_var lines = linesOf(orb, env);
        if (CORBA::is_nil(lines))
            return CallCenter::Line::_nil();
        CORBA::Object_var object = objectOf(orb, lines->GetItemReferenceByID(lineId));
        CallCenter::Line_var opened = CallCenter::Line::_narrow(object);
        if (CORBA::is_nil(opened))
            return CallCenter::Line::_nil();
        // Without a registered operator the line is still opened, just not assigned to one.
        if (!CORBA::is_nil(owner))
            owner->SetLine(opened);
        opened->SetBaseEventsListener(errorsListener);
        opened->SetLineEventsListener(eventsListener);
        // Enabling comes after both listeners are set, so the line is not switched on while its
        // events have nowhere to go.
        opened->SetEnabled(true);
        return opened;
    });
    // Nil means the server gave no lines container or no line for this id. An exception skips this
    // cleanup, and the listeners then stay until the next CloseLine.
    if (CORBA::is_nil(line)) {
        CloseLine(false); // the listeners nobody calls go
        return false;
    }
    return true;
}

// Returns false only for a cancelled wait; success, a failed call and having no line to detach all
// return true. It can be called repeatedly, since each release below copes with nil or empty
// fields.
bool CallCenterSession::CloseLine(bool tellServer)
{
    bool answered = true;
    if (tellServer && !CORBA::is_nil(line)) {
        try {
            // The step holds its own reference to the line, so clearing the field below cannot
            // take it away.
            AwaitCallCenterServer(
                [closed = line] {
                    closed->SetBaseEventsListener(CallCenter::BaseEvents::_nil());
                    closed->SetLineEventsListener(CallCenter::LineEvents::_nil());
                },
                m_host);
        } catch (const PeerWaitCancelled&) {
            answered = false;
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
    // Assigning null drops this session's count on each servant, so it must follow deactivate,
    // which still needs the pointer.
    m_lineErrors = nullptr;
    m_lineEvents = nullptr;
    lineErrorsReference = CallCenter::BaseEvents::_nil();
    lineEventsReference = CallCenter::LineEvents::_nil();
    return answered;
}

// A cancelled wait is swallowed here like any other failure, so unlike with CloseLine the caller
// does not learn of it. The line is not touched: close it first, as the destructor does.
void CallCenterSession::SignOff(bool tellServer)
{
    if (tellServer && !CORBA::is_nil(op) && !CORBA::is_nil(environment)) {
        try {
            AwaitCallCenterServer(
                [orb = m_orb, env = environment, gone = op] {
                    CallCenter::Operators_var operators = operatorsOf(orb, env);
                    if (!CORBA::is_nil(operators))
                        operators->DeleteItem(gone);
                },
                m_host);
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

/*
 * Answers the operations common to the simulator's server objects: the way to the environment's
 * other objects, the name, description, enabled and last error properties, the update counter, and
 * the listener told of errors and changes. A request is first journalled through enter and only
 * then takes the server's mutex, which the servants of one server share, to read or write its
 * fields. Calls to a listener go the other way: the reference is duplicated under the mutex and
 * called after the mutex is released.
 */
#include "callcentre/simulator/SimBaseServant.h"

#include "callcentre/CorbaText.h"
#include "callcentre/simulator/SimDatabase.h"
#include "callcentre/simulator/SimEnvironment.h"
#include "callcentre/simulator/SimLines.h"
#include "callcentre/simulator/SimOperators.h"
#include "callcentre/simulator/SimServer.h"

namespace vcrm {

// The server must already be owned by a shared_ptr here, because shared_from_this throws
// otherwise; its own constructor therefore cannot create servants. The stored pointer keeps the
// server and its mutex alive until the last servant is gone.
SimBaseServant::SimBaseServant(SimServer& server, QString journalName)
    : m_server(server)
    , m_keepAlive(server.shared_from_this())
    , m_journalName(std::move(journalName))
{
}

// Operations call this before they lock the mutex, so a request that is held up while being
// journalled does not block the others.
void SimBaseServant::enter(const char* operation, const QStringList& args)
{
    m_server.enter(m_journalName, operation, args);
}

QString SimBaseServant::referenceText(const SimBaseServant* servant) const
{
    // Containers pass the result of a failed lookup straight in, so null is an ordinary input and
    // gives an empty text.
    if (!servant)
        return QString();
    return m_server.orb().objectToString(servant->self());
}

void SimBaseServant::raiseError(const QString& text)
{
    CallCenter::BaseEvents_var listener;
    {
        std::lock_guard lock(m_server.mutex());
        // The last error is stored even when nobody listens, so GetLastError can still return it.
        m_lastError = text;
        // The duplicate holds a reference of its own, so a SetBaseEventsListener that runs during
        // the call cannot release the listener being called.
        listener = CallCenter::BaseEvents::_duplicate(m_listener);
    }
    if (CORBA::is_nil(listener))
        return;
    CORBA::String_var wire = toCorbaString(text);
    // The lambda captures listener and wire by reference, so callBack must be done with it before
    // it returns. An object journalled as Line#101 gets the entry name Line#101.DoError.
    m_server.callBack(m_journalName + QStringLiteral(".DoError"), [&] { listener->DoError(wire); });
}

CallCenter::Environment_ptr SimBaseServant::GetEnvironment()
{
    enter("GetEnvironment");
    std::lock_guard lock(m_server.mutex());
    // The narrowed reference is a new one that the ORB releases after sending the reply. Without
    // an environment the client receives nil.
    return referenceTo<CallCenter::Environment>(m_server.environment());
}

void SimBaseServant::SetEnvironment(CallCenter::Environment_ptr env)
{
    // one environment per server: the request is journalled, nothing changes
    enter("SetEnvironment", {m_server.describe(env)});
}

CallCenter::Database_ptr SimBaseServant::GetDatabase()
{
    enter("GetDatabase");
    std::lock_guard lock(m_server.mutex());
    return referenceTo<CallCenter::Database>(m_server.database());
}

CallCenter::Rules_ptr SimBaseServant::GetRules()
{
    // the simulator distributes no calls: it has no rules
    enter("GetRules");
    return CallCenter::Rules::_nil();
}

CallCenter::TranslateRules_ptr SimBaseServant::GetTranslateRules()
{
    enter("GetTranslateRules");
    return CallCenter::TranslateRules::_nil();
}

CallCenter::Lines_ptr SimBaseServant::GetLines()
{
    enter("GetLines");
    std::lock_guard lock(m_server.mutex());
    return referenceTo<CallCenter::Lines>(m_server.lines());
}

CallCenter::Operators_ptr SimBaseServant::GetOperators()
{
    enter("GetOperators");
    std::lock_guard lock(m_server.mutex());
    return referenceTo<CallCenter::Operators>(m_server.operators());
}

char* SimBaseServant::GetDatabaseReference()
{
    enter("GetDatabaseReference");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(referenceText(m_server.database()));
}

char* SimBaseServant::GetRulesReference()
{
    enter("GetRulesReference");
    // The ORB frees a returned string, so even the empty one has to be allocated; a plain literal
    // must not be returned.
    return CORBA::string_dup("");
}

char* SimBaseServant::GetTranslateRulesReference()
{
    enter("GetTranslateRulesReference");
    return CORBA::string_dup("");
}

char* SimBaseServant::GetLinesReference()
{
    enter("GetLinesReference");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(referenceText(m_server.lines()));
}

char* SimBaseServant::GetOperatorsReference()
{
    enter("GetOperatorsReference");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(referenceText(m_server.operators()));
}

char* SimBaseServant::GetObjectName()
{
    enter("GetObjectName");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(m_objectName);
}

void SimBaseServant::SetObjectName(const char* value)
{
    enter("SetObjectName", {SimServer::text(value)});
    std::lock_guard lock(m_server.mutex());
    // The new name is what a container's lookup by name compares with from now on. Journal entries
    // keep the journal name fixed at construction.
    m_objectName = fromCorbaString(value);
}

char* SimBaseServant::GetDescription()
{
    enter("GetDescription");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(m_description);
}

void SimBaseServant::SetDescription(const char* value)
{
    enter("SetDescription", {SimServer::text(value)});
    std::lock_guard lock(m_server.mutex());
    m_description = fromCorbaString(value);
}

CORBA::Boolean SimBaseServant::GetEnabled()
{
    enter("GetEnabled");
    std::lock_guard lock(m_server.mutex());
    return m_enabled;
}

void SimBaseServant::SetEnabled(CORBA::Boolean value)
{
    enter("SetEnabled", {SimServer::flag(value)});
    std::lock_guard lock(m_server.mutex());
    m_enabled = value;
}

char* SimBaseServant::GetLastError()
{
    enter("GetLastError");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(m_lastError);
}

void SimBaseServant::SetLastError(const char* value)
{
    enter("SetLastError", {SimServer::text(value)});
    std::lock_guard lock(m_server.mutex());
    // Only stores the text; unlike raiseError, it does not tell the listener.
    m_lastError = fromCorbaString(value);
}

CallCenter::BaseEvents_ptr SimBaseServant::GetBaseEventsListener()
{
    enter("GetBaseEventsListener");
    std::lock_guard lock(m_server.mutex());
    // The ORB releases what is returned, so it needs a reference apart from the one m_listener
    // holds.
    return CallCenter::BaseEvents::_duplicate(m_listener);
}

void SimBaseServant::SetBaseEventsListener(CallCenter::BaseEvents_ptr listener)
{
    enter("SetBaseEventsListener", {m_server.describe(listener)});
    std::lock_guard lock(m_server.mutex());
    // The argument belongs to the caller, while the _var releases what it is given, hence the
    // duplicate. A nil listener ends the reports.
    m_listener = CallCenter::BaseEvents::_duplicate(listener);
}

CORBA::Boolean SimBaseServant::AssignFrom(CallCenter::Base_ptr source)
{
    enter("AssignFrom", {m_server.describe(source)});
    std::lock_guard lock(m_server.mutex());
    // Only an object of this server can be a source, since its fields are read directly; for
    // others the answer is false and nothing changes. Both objects share the mutex, so one lock
    // covers them.
    const SimBaseServant* other = m_server.servantOf(source);
    if (!other)
        return false;
    // Last error, update count and listener stay as they were in the target.
    m_objectName = other->m_objectName;
    m_description = other->m_description;
    m_enabled = other->m_enabled;
    return true;
}

void SimBaseServant::BeginUpdate()
{
    enter("BeginUpdate");
    std::lock_guard lock(m_server.mutex());
    ++m_updateCount;
}

void SimBaseServant::EndUpdate()
{
    enter("EndUpdate");
    std::lock_guard lock(m_server.mutex());
    // An EndUpdate without its BeginUpdate is ignored, so the count stays at zero or above: one
    // begin followed by two ends leaves 0, not -1.
    if (m_updateCount > 0)
        --m_updateCount;
}

CORBA::Long SimBaseServant::GetUpdateCount()
{
    enter("GetUpdateCount");
    std::lock_guard lock(m_server.mutex());
    return m_updateCount;
}

// A peer must not make the server read or write files it names.
CORBA::Boolean SimBaseServant::LoadFromIniFile(const char* fileName, const char* section)
{
    enter("LoadFromIniFile", {SimServer::text(fileName), SimServer::text(section)});
    // COMPLETED_NO tells the client that nothing was carried out; the attempt is in the journal
    // all the same.
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

CORBA::Boolean SimBaseServant::SaveToIniFile(const char* fileName, const char* section)
{
    enter("SaveToIniFile", {SimServer::text(fileName), SimServer::text(section)});
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

void SimBaseServant::DoError(const char* text, const char* detail)
{
    enter("DoError", {SimServer::text(text), SimServer::text(detail)});
    // The detail goes to the journal only; the last error and the listener get the text.
    raiseError(fromCorbaString(text));
}

void SimBaseServant::DoChange()
{
    enter("DoChange");
    CallCenter::BaseEvents_var listener;
    {
        std::lock_guard lock(m_server.mutex());
        // Same pattern as raiseError: copy under the lock, call outside it, so a listener that
        // calls back into the server does not meet a mutex held by this thread.
        listener = CallCenter::BaseEvents::_duplicate(m_listener);
    }
    if (!CORBA::is_nil(listener))
        m_server.callBack(m_journalName + QStringLiteral(".DoChange"), [&] { listener->DoChange(); });
}

} // namespace vcrm

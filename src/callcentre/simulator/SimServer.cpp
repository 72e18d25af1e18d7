/*
 * Provides what the servants of one simulated server share: request entry, activation, lookup by
 * reference, journal texts and teardown. Requests are counted, journalled and perhaps held here
 * before they touch the model. Stalls and ignored operations have a mutex of their own, so they
 * can be changed while the model is locked. The top-level objects arrive through setObjects and
 * leave through releaseObjects.
 */
#include "callcentre/simulator/SimServer.h"

#include "callcentre/CorbaText.h"
#include "callcentre/simulator/SimDatabase.h"
#include "callcentre/simulator/SimEnvironment.h"
#include "callcentre/simulator/SimLine.h"
#include "callcentre/simulator/SimLines.h"
#include "callcentre/simulator/SimOperator.h"
#include "callcentre/simulator/SimOperators.h"

#include <chrono>
#include <thread>

namespace vcrm {

SimServer::SimServer(const Orb& orb, CallCenter::ServerType type, const SimLimits& limits)
    : m_limits(limits)
    , m_journal(limits.journalLines)
    , m_orb(orb)
    , m_type(type)
{
    m_rootPoa = m_orb.rootPoa();
    // omniORB's POA for objects with plain names as keys, reachable by corbaloc. servantOf
    // searches it after the root POA.
    CORBA::Object_var ins = m_orb.ptr()->resolve_initial_references("omniINSPOA");
    m_insPoa = PortableServer::POA::_narrow(ins);
}

void SimServer::enter(const QString& object, const char* operation, const QStringList& args)
{
    ++m_requests;
    // Recorded before the stall, so a hanging request already shows in the journal. The arguments
    // are filled in by one call to arg, so a "%2" in a client's text is not taken for a
    // placeholder.
    m_journal.record(QStringLiteral("%1.%2(%3)").arg(object, QLatin1String(operation), args.join(QStringLiteral(", "))));
    // Read once, so that the test and the sleep use the same value even if setStallMs runs in
    // between.
    const int stall = m_stallMs;
    if (stall <= 0)
        return;
    {
        // The lock ends with this block: sleeping under it would hold up setStallMs and the other
        // requests that check the stall.
        std::lock_guard lock(m_stallMutex);
        if (!m_stallOperation.isEmpty() && m_stallOperation != QLatin1String(operation))
            return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(stall));
}

void SimServer::setStallMs(int ms, const QString& operation)
{
    std::lock_guard lock(m_stallMutex);
    m_stallOperation = operation;
    m_stallMs = ms;
}

void SimServer::ignoreNext(const QString& operation)
{
    std::lock_guard lock(m_stallMutex);
    m_ignored.append(operation);
}

bool SimServer::takeIgnored(const char* operation)
{
    std::lock_guard lock(m_stallMutex);
    // Takes out one entry only: after two ignoreNext calls for an operation, two requests are
    // ignored and the third is carried out.
    return m_ignored.removeOne(QLatin1String(operation));
}

bool SimServer::callBack(const QString& what, const std::function<void()>& call)
{
    // Only CORBA exceptions are turned into false; others pass on to the caller.
    try {
        call();
        return true;
    } catch (const CORBA::Exception& error) {
        m_journal.record(QStringLiteral("!%1: %2").arg(what, describeCorbaException(error)));
        return false;
    }
}

void SimServer::activate(SimBaseServant* servant)
{
    PortableServer::ObjectId_var id = m_rootPoa->activate_object(servant);
    CORBA::Object_var self = m_rootPoa->id_to_reference(id);
    servant->setSelf(self);
    servant->setObjectId(&id.in());
}

void SimServer::deactivate(SimBaseServant* servant)
{
    // by the id kept at activation: asking the POA for the id of a servant
    // that is not active would activate it again
    const PortableServer::ObjectId* id = servant->objectId();
    // Never activated, or already deactivated: the id is cleared below, so a second call does
    // nothing.
    if (!id)
        return;
    try {
        m_rootPoa->deactivate_object(*id);
    } catch (const CORBA::Exception&) {
        // already deactivated
    }
    servant->setObjectId(nullptr);
}

SimBaseServant* SimServer::servantOf(CORBA::Object_ptr object) const
{
    if (CORBA::is_nil(object))
        return nullptr;
    for (PortableServer::POA_ptr poa : {m_rootPoa.in(), m_insPoa.in()}) {
        try {
            // the POA hands the servant over with a reference of its own
            PortableServer::ServantBase_var servant = poa->reference_to_servant(object);
            // The var drops the POA's reference on return, so the caller gets a borrowed pointer.
            return dynamic_cast<SimBaseServant*>(servant.in());
        } catch (const CORBA::Exception&) {
            // a foreign object, or one of another POA
        }
    }
    return nullptr;
}

QString SimServer::text(const char* value)
{
    return QLatin1Char('"') + fromCorbaString(value) + QLatin1Char('"');
}

QString SimServer::number(CORBA::Long value)
{
    return QString::number(value);
}

QString SimServer::flag(CORBA::Boolean value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString SimServer::member(CORBA::TypeCode_ptr enumType, CORBA::ULong value)
{
    // Enumerators count from 0: of three members, 2 gets its name, while 3 is written as a number
    // because member_name would throw.
    if (value >= enumType->member_count())
        return QString::number(value);
    return QString::fromLatin1(enumType->member_name(value));
}

QString SimServer::describe(CORBA::Object_ptr object) const
{
    if (CORBA::is_nil(object))
        return QStringLiteral("nil");
    if (const SimBaseServant* ours = servantOf(object))
        return ours->journalName();
    return QStringLiteral("ref");
}

void SimServer::setObjects(SimEnvironment* environment, SimDatabase* database, SimOperators* operators, SimLines* lines)
{
    m_environment = environment;
    m_database = database;
    m_operators = operators;
    m_lines = lines;
}

void SimServer::releaseObjects()
{
    std::lock_guard lock(m_mutex);
    if (m_operators) {
        // operators and lines refer to each other: break that first
        for (SimItemServant* item : m_operators->items())
            forgetOperator(dynamic_cast<SimOperator*>(item));
        m_operators->removeAll();
    }
    if (m_lines)
        m_lines->removeAll();
    // An object is deactivated while its reference still keeps it alive, and only then let go.
    // Null entries are skipped, so a second call finds nothing to do.
    SimBaseServant* objects[] = {m_environment, m_database, m_operators, m_lines};
    for (SimBaseServant* object : objects) {
        if (object) {
            deactivate(object);
            object->_remove_ref();
        }
    }
    // Cleared under the lock, so that later lookups by id give null instead of a released object.
    m_environment = nullptr;
    m_database = nullptr;
    m_operators = nullptr;
    m_lines = nullptr;
}

void SimServer::forgetOperator(SimOperator* op)
{
    // The lines may be gone already, but the operator must still give up its own line. op must not
    // be null.
    if (m_lines)
        m_lines->forgetOperator(op);
    op->setLine(nullptr);
}

SimLine* SimServer::lineById(CORBA::Long deviceId) const
{
    return m_lines ? m_lines->lineById(deviceId) : nullptr;
}

SimOperator* SimServer::operatorById(CORBA::Long id) const
{
    return m_operators ? dynamic_cast<SimOperator*>(m_operators->findById(id)) : nullptr;
}

} // namespace vcrm

#pragma once

#include "callcentre/Orb.h"
#include "callcentre/simulator/SimJournal.h"

#include "CallCenter.hh"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vcrm {

class SimBaseServant;
class SimDatabase;
class SimEnvironment;
class SimLine;
class SimLines;
class SimOperator;
class SimOperators;

// How much a long-running simulator keeps, so that its memory stays steady
// whatever its clients do.
struct SimLimits
{
    int journalLines = SimJournal::kDefaultCapacity; // the oldest lines give way
    int operators = 1000;      // a registration beyond it drops the oldest operator
    int lastContacts = 10000;  // a calling number beyond it drops the oldest one
};

// The state every object of one simulated server shares: the lock that
// guards the whole model, the journal of requests, the ORB and its POAs, and
// the top-level objects. The model is touched only under the lock; callbacks
// to a client are made outside it, so that a client calling back into the
// server cannot deadlock. Every servant keeps the server alive (a request may
// still run after the simulator stopped), so it is made with make_shared and
// releaseObjects() must run to let the servants go.
class SimServer : public std::enable_shared_from_this<SimServer>
{
public:
    SimServer(const Orb& orb, CallCenter::ServerType type, const SimLimits& limits = {});
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    std::recursive_mutex& mutex() { return m_mutex; }
    SimJournal& journal() { return m_journal; }
    const Orb& orb() const { return m_orb; }
    CallCenter::ServerType type() const { return m_type; }
    const SimLimits& limits() const { return m_limits; }

    // Every request first passes here: it is journalled, then held for the
    // stall time (tests use a stall to make a request hang on the server).
    void enter(const QString& object, const char* operation, const QStringList& args = {});
    // Holds the requests of that operation only, every request when empty.
    void setStallMs(int ms, const QString& operation = QString());
    // The next request of that operation is journalled and never carried
    // out: no call, no event (a server that drops a dial without a word).
    void ignoreNext(const QString& operation);
    // Whether this request of the operation is the one to ignore (once).
    bool takeIgnored(const char* operation);
    // How many requests arrived since the server started (the journal keeps
    // only the latest lines).
    qint64 requests() const { return m_requests; }

    // Calls a client's listener (outside the lock); a failure is journalled
    // as "!<what>: <exception>" and otherwise dropped: the server goes on.
    // Returns whether the call went through.
    bool callBack(const QString& what, const std::function<void()>& call);

    // Activates a servant in the root POA and gives it its own reference.
    void activate(SimBaseServant* servant);
    void deactivate(SimBaseServant* servant);
    // Our servant behind a reference, or null for nil and foreign objects.
    // Valid while the model holds the servant (call it under the lock).
    SimBaseServant* servantOf(CORBA::Object_ptr object) const;

    // Journal arguments.
    static QString text(const char* value);
    static QString number(CORBA::Long value);
    static QString flag(CORBA::Boolean value);
    static QString member(CORBA::TypeCode_ptr enumType, CORBA::ULong value);
    QString describe(CORBA::Object_ptr object) const;

    // The top-level objects; set up by the simulator, owned here.
    SimEnvironment* environment() const { return m_environment; }
    SimDatabase* database() const { return m_database; }
    SimOperators* operators() const { return m_operators; }
    SimLines* lines() const { return m_lines; }
    void setObjects(SimEnvironment* environment, SimDatabase* database, SimOperators* operators, SimLines* lines);
    // Deactivates every object and lets go of them; requests after it get
    // OBJECT_NOT_EXIST.
    void releaseObjects();

    CORBA::Long nextCallId() { return m_nextCallId++; }
    int nextOperatorSerial() { return m_nextOperatorSerial++; }
    // An operator left the server: lines and last contacts let go of it.
    void forgetOperator(SimOperator* op);
    // Under the lock; null when there is none.
    SimLine* lineById(CORBA::Long deviceId) const;
    SimOperator* operatorById(CORBA::Long id) const;

private:
    std::recursive_mutex m_mutex;
    const SimLimits m_limits;
    SimJournal m_journal;
    std::atomic<qint64> m_requests{0};
    Orb m_orb;
    PortableServer::POA_var m_rootPoa;
    PortableServer::POA_var m_insPoa;
    CallCenter::ServerType m_type;
    std::atomic<int> m_stallMs{0};
    std::mutex m_stallMutex;
    QString m_stallOperation; // guarded by m_stallMutex; empty: every operation
    QStringList m_ignored;     // guarded by m_stallMutex
    // Owned through the servants' reference counts (one reference each).
    SimEnvironment* m_environment = nullptr;
    SimDatabase* m_database = nullptr;
    SimOperators* m_operators = nullptr;
    SimLines* m_lines = nullptr;
    CORBA::Long m_nextCallId = 1;
    int m_nextOperatorSerial = 1;
};

} // namespace vcrm

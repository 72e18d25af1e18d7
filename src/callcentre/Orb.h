#pragma once

#include <omniORB4/CORBA.h>

#include <QString>

namespace vcrm {

// How the process's ORB is started.
struct OrbOptions
{
    QString endpointHost;           // where our own objects listen; empty: every interface
    quint16 endpointPort = 0;       // 0: a free port
    quint32 callTimeoutMs = 10000;  // no remote request waits longer for its reply
    quint32 connectTimeoutMs = 3000;
};

// The ORB as the call centre uses it, on omniORB 4: one ORB per process,
// started with our options, its root POA, references to and from text, the
// server's environment by host and port, the in-process environment by name,
// the event loop and its shutdown. A value handle: copies share the ORB.
class Orb
{
public:
    // The object name under which an environment is registered, in process
    // and as the object key of the corbaloc reference a remote client binds.
    static constexpr const char* environmentObjectName = "EnvironmentInstance";

    Orb() = default; // no ORB
    Orb(const Orb& other);
    Orb& operator=(const Orb& other);
    ~Orb();

    // Starts the process's ORB. Throws Error when one already runs (omniORB
    // allows one per process; destroy() it first).
    static Orb init(const OrbOptions& options);
    // The ORB already running in the process (started by init, for example by
    // the in-process server), or none.
    static Orb instance();

    bool isNil() const;
    CORBA::ORB_ptr ptr() const { return m_orb; } // not owned

    // The root POA; throws Error without an ORB.
    PortableServer::POA_ptr rootPoa() const; // the caller owns the reference
    // Lets the root POA accept requests for our servants.
    void activatePoaManager() const;

    // A stringified reference as an object: an empty text is no object (nil);
    // a text that is no reference raises the ORB's system exception
    // (BAD_PARAM, or MARSHAL for a broken IOR).
    CORBA::Object_ptr stringToObject(const QString& text) const;
    // The text form of a reference; nil gives an empty text.
    QString objectToString(CORBA::Object_ptr object) const;

    // The object of that repository id served at host:port under the
    // environment's object name (corbaloc). Asks the server whether the
    // object is of that id: nil when it is not; an unreachable server raises
    // the ORB's exception (TRANSIENT).
    CORBA::Object_ptr bind(const char* repositoryId, const QString& host, quint16 port) const;

    // Registers a servant under a name in this process (omniORB's INS POA, so
    // the name is also the object key for corbaloc), and finds it again:
    // nil when no object has that name.
    CORBA::Object_ptr registerObject(const QString& name, PortableServer::Servant servant) const;
    void unregisterObject(const QString& name) const;
    CORBA::Object_ptr findObject(const QString& name) const;

    // The event loop: returns when the ORB is shut down.
    void run() const;
    // Ends the event loop without waiting; safe on any thread, also inside a
    // request.
    void shutdown() const;
    // Frees the process's ORB, waiting for requests still running; after it
    // init() may start a new one. Never call it inside a request.
    void destroy();

private:
    explicit Orb(CORBA::ORB_ptr orb); // takes the reference over

    CORBA::ORB_ptr m_orb = CORBA::ORB::_nil(); // owned reference
};

} // namespace vcrm

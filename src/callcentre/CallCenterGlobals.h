#pragma once

#include "callcentre/Orb.h"

#include "CallCenter.hh"

#include <QLibrary>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vcrm {

// The names of the call-centre libraries beside the executable, by kind: 0
// the client library that runs an environment in this process, any other
// value the server library with the same three entry points.
QString CallCenterLibraryFileName(int ServerKind);

// This build's settings of a start-up beyond the server type and host.
struct CallCenterStartOptions
{
    // The port of the environment; the port table's for the server type when
    // not given (0 lets a local environment take any free port).
    std::optional<quint16> port;
    quint32 callTimeoutMs = 10000;   // no remote call waits longer
    quint32 connectTimeoutMs = 3000; // nor a connection to the server
};

// The three references of a running call centre, nil while none runs.
struct CallCenterGlobals
{
    Orb CCOrb;
    PortableServer::POA_var CCRootPOA;
    CallCenter::Environment_var CCEnvironment;
};
CallCenterGlobals& callCenterGlobals();

// Starts the call centre: the ORB, the root POA (active), the thread running
// the ORB's event loop and the environment, Distributed (1) at host:10002,
// Local (0) in this process from the client library. A start before is
// undone first; the calls to the server the user stopped waiting for, which
// hold the ORB of the process, are waited for then in the wait window (its
// Cancel throws PeerWaitCancelled). Throws Error with the library messages,
// "Call Centre server not started." for no environment, or the ORB's
// exception; what was set up stays set until ShutdownCallCenter.
//
// The client's own objects listen only on the interface that reaches the
// server (loopback for a local one), and every remote call times out.
void InitCallCenter(int ServerType, const QString& Host, Orb& ORB, PortableServer::POA_var& RootPOA,
                    CallCenter::Environment_var& Environment, const CallCenterStartOptions& options = {});
// Called at the start of every InitCallCenter, before the running call
// centre is shut down: whoever holds references into it (the call processor)
// lets them go cleanly first, so that no operator of ours is left on the
// server and no reference outlives its ORB. An empty listener removes it.
void SetCallCenterRestartListener(std::function<void()> listener);

// Stops the local environment this process started, then the ORB: its event
// loop ends, the thread is joined and the ORB destroyed. The calls to the
// server the user stopped waiting for (AwaitCallCenterServer's Cancel) still
// run until their answer or time-out, and the ORB's destruction would wait
// for them: while any runs, the shutdown is left to finish by itself on the
// interface thread once the last has ended, and nobody waits for it (he
// stopped waiting; a start meanwhile waits for them itself). At the
// program's exit they are waited for plainly. The references become nil at
// once, also when a step throws. Makes no remote call, so a dead server
// cannot hold it up.
void ShutdownCallCenter(Orb& ORB, PortableServer::POA_var& RootPOA, CallCenter::Environment_var& Environment);

// The ORB thread: starts it on the ORB (false, logged, when it cannot be
// started); stops it by shutting the ORB down and joining it. Without a
// thread StopORBThread does nothing and gives true.
bool RunORBThread(const Orb& ORB);
bool StopORBThread();
bool IsORBThreadRunning();

// Loads the call-centre library of that kind once per process, by its full
// path beside the executable (never through the library search path). Throws
// Error "Error loading Call Centre library." when it cannot be loaded; true
// once a library is loaded, whatever the kind asked later.
bool LoadCallCenterLibrary(int ServerKind);
// An entry point of the library; throws Error "Error loading Call Centre
// library procedure 'Name'." when it has none.
QFunctionPointer GetCallCenterProc(int ServerKind, const char* Name);

// The address of this host that a connection to host:port leaves from: where
// the client's callback objects must listen for that server to reach them.
QString LocalAddressTowards(const QString& host, quint16 port);

// Runs `work`, calls to the call-centre server at `host`, on a thread of its
// own while the interface thread waits for it as for a database statement:
// the windows are painted, and after a while the wait window says that
// `host` has not answered yet. Its Cancel throws PeerWaitCancelled at once;
// the work, abandoned, ends by itself later, so it must own what it uses
// (values, references of its own to the server's objects), and the ORB is
// not shut down before it ends (see ShutdownCallCenter). A failure of the
// work is thrown here. Elsewhere than on the interface thread, and in a
// program without the wait window, the work just runs.
void AwaitCallCenterServer(std::function<void()> work, const QString& host);
// The same for a work with a result, which is returned.
template<typename Work>
auto AskCallCenterServer(const QString& host, Work work) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        AwaitCallCenterServer(std::move(work), host);
    } else {
        const auto result = std::make_shared<std::optional<Result>>();
        AwaitCallCenterServer([work = std::move(work), result]() mutable { result->emplace(work()); }, host);
        return std::move(**result);
    }
}
// Whether such a wait runs now: what the server tells meanwhile (its
// listeners' messages) waits for its end, as the user's input does.
bool CallCenterServerAwaited();
// Called on the interface thread whenever the last such wait has ended; an
// empty listener removes it.
void SetCallCenterWaitEndedListener(std::function<void()> listener);

// The environment at host:port through `ORB` (nil when what answers there is
// none). The name lookup and the connection go on a thread of their own: on
// the interface thread the wait window shows while the server is silent, and
// its Cancel throws Error.
CORBA::Object_ptr BindEnvironment(const Orb& ORB, const QString& host, quint16 port);

} // namespace vcrm

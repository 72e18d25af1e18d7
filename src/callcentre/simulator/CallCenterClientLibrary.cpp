// The call-centre client library, CallCenterClient.so beside the program: runs
// a call-centre environment in the program's process (the simulator standing
// in for the telephony), reached through its three entry points.
//
// It carries only the simulator's own code: the ORB facade and the protocol's
// stubs are the program's (its executable exports them), so that the process
// keeps one copy of each and one ORB.
#include "callcentre/simulator/CallCenterSimulator.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<vcrm::CallCenterSimulator>& simulator()
{
    static std::unique_ptr<vcrm::CallCenterSimulator> instance;
    return instance;
}

void report(const char* step, const char* what)
{
    std::fprintf(stderr, "CallCenterClient: %s failed: %s\n", step, what);
}

} // namespace

extern "C" {

// Starts the environment on the port. It listens on loopback whatever the
// computer name: nothing outside this computer has to reach an environment
// that lives in the program. Results are not used by the caller; failures
// leave no environment, which the caller reports.
__attribute__((visibility("default"))) int RunEnvironment(const char* computerName, const char* port)
{
    (void)computerName;
    try {
        bool ok = false;
        const uint number = QByteArray(port ? port : "").toUInt(&ok);
        if (!ok || number > 65535)
            throw std::invalid_argument("bad port");
        if (!simulator())
            simulator() = std::make_unique<vcrm::CallCenterSimulator>();
        simulator()->runEnvironment(QStringLiteral("127.0.0.1"), quint16(number));
        return 1;
    } catch (const std::exception& e) {
        report("RunEnvironment", e.what());
    } catch (const CORBA::Exception& e) {
        report("RunEnvironment", e._name());
    }
    return 0;
}

__attribute__((visibility("default"))) int InitEnvironment()
{
    try {
        if (simulator())
            simulator()->initEnvironment();
        return 1;
    } catch (const CORBA::Exception& e) {
        report("InitEnvironment", e._name());
    }
    return 0;
}

__attribute__((visibility("default"))) int StopEnvironment()
{
    try {
        simulator().reset();
        return 1;
    } catch (const CORBA::Exception& e) {
        report("StopEnvironment", e._name());
    }
    return 0;
}

} // extern "C"

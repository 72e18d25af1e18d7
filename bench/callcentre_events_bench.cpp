// Call events at volume: a burst of 10,000 line events from the simulator
// (a process of its own, over loopback IIOP) through the listener to the call
// processor's DoCallEvent on the main thread, against the same burst
// delivered to a bare message window (the listener and the posting alone).
// Checks that none is lost or overtaken and prints the time per event and the
// main loop's longest stall.
#include "Alternating.h"
#include "CallCentreBench.h"

#include "callcentre/CallCenterEventsLib.h"
#include "callcentre/CallCenterGlobals.h"
#include "callcentre/TCallProcessor.h"
#include "callcentre/TLineEvents_serv.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <cstdio>

using namespace vcrm;

namespace {

using bench::Run;
using bench::Simulator;
using bench::runLoopUntil;

constexpr int kEvents = 10000;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    Simulator server;
    if (!server.start()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    SetCallProcessorStartOptions(CallCenterStartOptions{server.port, 2000, 2000});

    // ours: the processor connected as the program connects it
    TCallProcessor processor;
    if (!bench::connectToSimulator(processor))
        return 1;
    Run ours;
    QObject::connect(&processor, &TCallProcessor::callEventArrived, [&](int type, int callId) {
        if (type != CallCenter::CallState)
            return;
        ++ours.received;
        ours.inOrder = ours.inOrder && callId == ours.received;
    });
    server.command(QStringLiteral("burst 101 %1").arg(kEvents));
    runLoopUntil([&] { return ours.received >= kEvents; }, ours, 60000);
    processor.Disconnect();

    // baseline: the same burst into a bare window through a bare listener
    Orb orb = Orb::init(OrbOptions{QStringLiteral("127.0.0.1"), 0, 2000, 2000});
    orb.activatePoaManager();
    CORBA::Object_var object = orb.bind(CallCenter::Environment::_PD_repoId, QStringLiteral("127.0.0.1"), server.port);
    CallCenter::Environment_var env = CallCenter::Environment::_narrow(object);
    Run bare;
    {
        CallCenter::Line_var line = bench::lineById(orb, env, 102);
        bench::BareLineListener listener(line);
        QObject::connect(&listener.window, &CallCenterMessageWindow::messageReceived, [&](int, qint64, qint64 callId) {
            ++bare.received;
            bare.inOrder = bare.inOrder && callId == bare.received;
        });
        server.command(QStringLiteral("burst 102 %1").arg(kEvents));
        runLoopUntil([&] { return bare.received >= kEvents; }, bare, 60000);
    }
    env = CallCenter::Environment::_nil();
    orb.destroy();

    std::printf("callcentre events received: %d of %d, in order: %s (bare window: %d, in order: %s)\n", ours.received,
                kEvents, ours.inOrder ? "yes" : "no", bare.received, bare.inOrder ? "yes" : "no");
    std::printf("callcentre_event_us: %.1f (goal <= %.1f)\n", ours.ms * 1000 / kEvents, bare.ms * 1000 / kEvents * 3);
    std::printf("callcentre_event_bare_us: %.1f\n", bare.ms * 1000 / kEvents);
    std::printf("callcentre_longest_stall_ms: %lld (goal <= 100)\n", static_cast<long long>(ours.longestStallMs));
    return ours.received == kEvents && ours.inOrder ? 0 : 1;
}

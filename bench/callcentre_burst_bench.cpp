// A burst of 10,000 line events while a call tab is open: the simulator (a
// process of its own, over loopback IIOP) rings a call on the workstation's
// line, the processor opens the program's call tab for it, and then the line
// reports 10,000 call-state changes. Measured: the longest stall of the
// interface thread while the burst is handled and the server requests the
// client makes per event (the simulator counts every request it receives).
// The baseline is the same burst on another line of the same server,
// delivered to a bare message window through a bare listener on the same ORB
// (the delivery alone); the two alternate, round by round.
#include "Alternating.h"
#include "CallCentreBench.h"

#include "callcentre/CallCenterEventsLib.h"
#include "callcentre/CallCenterGlobals.h"
#include "callcentre/CorbaText.h"
#include "callcentre/ICallViews.h"
#include "callcentre/TCallProcessor.h"
#include "callcentre/TLineEvents_serv.h"
#include "callcentre/TfmCallDetails.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace vcrm;

namespace {

using bench::Run;
using bench::Simulator;
using bench::runLoopUntil;

constexpr int kEvents = 10000;
constexpr int kRounds = 3;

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

    // the program's call tab, on a page control of its own (the main
    // window's extra panel in the program)
    TWebPageControl pages;
    pages.resize(400, 700);
    pages.show();
    TCallViewMakers makers;
    makers.CallDetails = [&pages]() -> ICallDetailsFrame* { return new TfmCallDetails(new TWebTabSheet(&pages)); };
    SetCallViewMakers(makers);

    // ours: the program's one processor (the call tab asks for it) connected
    // as the program connects it, the operator ready, one call ringing with
    // its tab open
    TCallProcessor& processor = *CallProcessorInstance();
    if (!bench::connectToSimulator(processor))
        return 1;
    processor.SetOperatorStatus(CallCenter::OperatorReady);
    const int callId = server.command(QStringLiteral("incoming 101 5551234")).mid(3).toInt();
    Run opening;
    runLoopUntil([&] { return processor.FindCallDetails(callId) != nullptr; }, opening);
    if (!processor.FindCallDetails(callId)) {
        std::fprintf(stderr, "no call tab opened for call %d\n", callId);
        return 1;
    }

    Run ours;
    int oursRound = 0;
    QObject::connect(&processor, &TCallProcessor::callEventArrived, [&](int type, int id) {
        if (type != CallCenter::CallState)
            return;
        ++oursRound;
        ours.inOrder = ours.inOrder && id == oursRound;
    });

    // the baseline: a bare listener on line 102, on the same ORB
    CallCenterGlobals& g = callCenterGlobals();
    CallCenter::Line_var line = bench::lineById(g.CCOrb, g.CCEnvironment, 102);
    auto listener = std::make_unique<bench::BareLineListener>(line);
    Run bare;
    int bareRound = 0;
    QObject::connect(&listener->window, &CallCenterMessageWindow::messageReceived, [&](int, qint64, qint64 id) {
        ++bareRound;
        bare.inOrder = bare.inOrder && id == bareRound;
    });

    double oursMs = 0, bareMs = 0, worstRequestsPerEvent = 0;
    const auto runOurs = [&] {
        oursRound = 0;
        Run round;
        const qint64 before = server.requests();
        server.command(QStringLiteral("burst 101 %1").arg(kEvents));
        // handled when every event arrived and the refresh they asked for ran
        runLoopUntil([&] { return oursRound >= kEvents && !processor.RefreshPending(); }, round);
        const double perEvent = double(server.requests() - before) / kEvents;
        worstRequestsPerEvent = std::max(worstRequestsPerEvent, perEvent);
        ours.longestStallMs = std::max(ours.longestStallMs, round.longestStallMs);
        ours.received += oursRound;
        oursMs += round.ms;
        std::printf("  ours: %.0f ms, longest stall %lld ms, %.3f requests per event\n", round.ms,
                    static_cast<long long>(round.longestStallMs), perEvent);
    };
    const auto runBare = [&] {
        bareRound = 0;
        Run round;
        server.command(QStringLiteral("burst 102 %1").arg(kEvents));
        runLoopUntil([&] { return bareRound >= kEvents; }, round);
        bare.longestStallMs = std::max(bare.longestStallMs, round.longestStallMs);
        bare.received += bareRound;
        bareMs += round.ms;
        std::printf("  bare window: %.0f ms, longest stall %lld ms\n", round.ms,
                    static_cast<long long>(round.longestStallMs));
    };
    for (int r = 0; r < kRounds; ++r) {
        if (r % 2 == 0) {
            runOurs();
            runBare();
        } else {
            runBare();
            runOurs();
        }
        std::fflush(stdout);
    }
    const bool tabStillOpen = processor.FindCallDetails(callId) != nullptr;

    listener.reset();
    line = CallCenter::Line::_nil();
    processor.Disconnect();
    FreeCallProcessor();

    std::printf("call burst: %d of %d events handled with a call tab open, in order: %s; bare window %d, in order: %s\n",
                ours.received, kEvents * kRounds, ours.inOrder ? "yes" : "no", bare.received,
                bare.inOrder ? "yes" : "no");
    std::printf("call burst time: ours %.1f ms, bare window %.1f ms per 10,000 events (mean of %d rounds)\n",
                oursMs / kRounds, bareMs / kRounds, kRounds);
    std::printf("bare window longest stall: %lld ms\n", static_cast<long long>(bare.longestStallMs));
    std::printf("CALL_BURST_STALL_MS: %lld (goal <= 100)\n", static_cast<long long>(ours.longestStallMs));
    std::printf("CALL_REQUESTS_PER_EVENT: %.3f (goal <= 2)\n", worstRequestsPerEvent);
    return ours.received == kEvents * kRounds && ours.inOrder && tabStillOpen ? 0 : 1;
}

#pragma once

#include "support/HeldInterface.h"
#include "support/HungServer.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <functional>

class QDialog;

namespace vcrm::test {

// What happened while a command ran on a server that went silent.
struct WatchedWaits
{
    int cancelled = 0; // wait windows shown and cancelled
    bool held = false; // the windows stopped answering: a wait without the wait window
};

// Runs `command`, clicking Cancel in every wait window that shows once the
// windows have answered meanwhile; `seen` looks at each wait window before
// its Cancel is clicked. Should the interface thread stop handling its
// events for a long while (a wait that lets nothing through), `release` runs
// (the silent server answers again), for the test to fail rather than hang,
// and `held` says so.
inline WatchedWaits WatchServerWaits(const std::function<void()>& command, std::function<void()> release,
                                     const std::function<void(QDialog*)>& seen = {})
{
    WatchedWaits watched;
    HungServer probe(0); // no server stopped: only its steps, posted while a wait lets them through
    probe.cancelEveryWait(500, 90000, watched.cancelled, seen);
    HeldInterface hold(std::move(release));
    probe.start();
    command();
    probe.stop();
    hold.stop();
    watched.held = hold.held();
    return watched;
}

// Clicks Cancel in the wait window as soon as it shows, while `click` runs
// (the steps come only while the wait lets events through); `seen` looks at
// the window first. How long after the click the window showed (-1: never).
inline qint64 CancelTheWaitDuring(const std::function<void()>& click, const std::function<void(QDialog*)>& seen = {})
{
    HungServer probe(0); // no server: only its steps, posted while the wait lets them through
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    for (int ms = 100; ms < 10000; ms += 50) {
        probe.at(ms, [&] {
            QDialog* wait = visibleServerWaitWindow();
            if (shownAfter >= 0 || !wait)
                return;
            shownAfter = clock.elapsed();
            if (seen)
                seen(wait);
            QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
    }
    clock.start();
    probe.start();
    click();
    probe.stop();
    return shownAfter;
}

} // namespace vcrm::test

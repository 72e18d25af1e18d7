#pragma once

#include "core/TfrmProgress.h"
#include "shell/TfrmMain.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace vcrm::test {

// Runs the program's start-up to its end as the program body starts it;
// true when it finished with the main window up. An early end posts the main
// window's close: it is delivered before this returns.
inline bool RunProgramStartup(int timeoutMs)
{
    bool ended = false, finished = false;
    const QMetaObject::Connection watch = QObject::connect(frmMain, &TfrmMain::startupEnded, [&](bool ok) {
        ended = true;
        finished = ok;
    });
    frmProgress->show();
    frmMain->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, timeoutMs));
    QObject::disconnect(watch);
    QCoreApplication::sendPostedEvents();
    return finished;
}

} // namespace vcrm::test

#pragma once

// The user's other instance of the program in the middle of writing the
// settings file: a real second process (settings_lock_holder, built beside
// the tests) that holds the file's lock until released.
#include "support/BuildPaths.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace vcrm::test {

class OtherInstanceWritingSettings
{
public:
    explicit OtherInstanceWritingSettings(const QString& settingsFile)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(BuildPath(QStringLiteral("tests/settings_lock_holder")), {settingsFile});
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        held = m_process.readLine().trimmed() == "held";
    }
    ~OtherInstanceWritingSettings() { release(); }
    OtherInstanceWritingSettings(const OtherInstanceWritingSettings&) = delete;
    OtherInstanceWritingSettings& operator=(const OtherInstanceWritingSettings&) = delete;

    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("done\n");
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(30000));
    }

    bool held = false;

private:
    QProcess m_process;
};

} // namespace vcrm::test

#pragma once

// The program as wired (started on a temporary database and logged in) with
// its call processor made again on the settings a test gives, against the
// simulator over loopback IIOP.
#include "SimulatorProcess.h"

#include "core/navigation/MainWindowFixture.h"

#include "callcentre/CallCenterGlobals.h"
#include "callcentre/TCallProcessor.h"

#include <QAction>
#include <QLabel>

namespace vcrm::test {

class CallProcessorTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        FreeCallProcessor();
        SetCallProcessorStartOptions(CallCenterStartOptions{std::nullopt, 2000, 2000});
        MainWindowFixture::TearDown();
    }

    // Settings.ini with the call-centre section, then the processor made
    // again as the program makes it (it reads the settings and connects).
    TCallProcessor* connect(const QByteArray& callCentre, std::optional<quint16> port)
    {
        m_appDir.writeFile(QStringLiteral("Settings.ini"),
                           "[Connection]\nConnectionString=" + m_db.connectionString().toUtf8()
                               + "\n[Localization]\nLanguage=" + m_language + "\n[CallCenterClient]\n" + callCentre);
        SetCallProcessorStartOptions(CallCenterStartOptions{port, 2000, 2000});
        FreeCallProcessor();
        TCallProcessor* processor = CallProcessorInstance();
        processor->SetCheckInterval(0);
        return processor;
    }
    TCallProcessor* connectTo(SimulatorProcess& server, const QByteArray& more = {})
    {
        // the first of two equal keys counts: the test's own come first
        return connect(more + "Enabled=1\nServerType=1\nServerName=127.0.0.1\nTapiDevice=101\n", server.port());
    }
    int adminId() { return count(QStringLiteral("SELECT id FROM cm_Contact WHERE Name = 'Administrator'")); }
    // The journal lines in the order given appear in the server's journal in
    // that order (others between them).
    static bool inOrder(const QStringList& journal, const QStringList& wanted)
    {
        int at = 0;
        for (const QString& line : journal)
            if (at < wanted.size() && line.startsWith(wanted[at]))
                ++at;
        return at == wanted.size();
    }
    bool commandsEnabled() const
    {
        // "Incoming call" is hidden, and a hidden action counts as disabled
        for (const char* name : {"ccDial", "ccOperators", "ccOperatorReady", "ccOperatorBusy", "ccOperatorPause"})
            if (!frmMain->Command(QString::fromLatin1(name))->isEnabled())
                return false;
        return true;
    }
    QString statusText() const { return frmMain->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(); }
};

} // namespace vcrm::test

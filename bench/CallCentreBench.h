#pragma once

// The call-centre benchmarks' pieces: the simulator process driven by its
// command lines, the processor connected to it, the bare listener the
// benchmarks compare with, and the main loop run until a condition while its
// longest stall is measured.
#include "callcentre/CallCenterEventsLib.h"
#include "callcentre/CorbaText.h"
#include "callcentre/Orb.h"
#include "callcentre/TCallProcessor.h"
#include "callcentre/TLineEvents_serv.h"
#include "support/BuildPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace vcrm::bench {

// The simulator executable, driven by its command lines.
class Simulator
{
public:
    bool start()
    {
        m_process.start(test::ProgramFile(QStringLiteral("callcentre-simulator")), {QStringLiteral("--port"), QStringLiteral("0")});
        if (!m_process.waitForStarted(5000))
            return false;
        const QString line = readLine();
        if (!line.startsWith(QLatin1String("ready ")))
            return false;
        port = quint16(line.mid(6).toUInt());
        return true;
    }
    // The answer's line ("ok ..." or "error ..."); empty on time-out.
    QString command(const QString& text)
    {
        m_process.write(text.toUtf8() + '\n');
        QString line;
        do
            line = readLine();
        while (!line.isEmpty() && !line.startsWith(QLatin1String("ok")) && !line.startsWith(QLatin1String("error")));
        return line;
    }
    qint64 requests() { return command(QStringLiteral("requests")).mid(3).toLongLong(); }
    ~Simulator()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    quint16 port = 0;

private:
    QString readLine()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                return QString();
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess m_process;
};

// Connects the processor to the simulator as the program does, on line 101,
// without the background check; says so on standard error when it cannot.
inline bool connectToSimulator(TCallProcessor& processor)
{
    processor.Enabled = true;
    processor.ServerType = 1;
    processor.ServerName = QStringLiteral("127.0.0.1");
    processor.SetCheckInterval(0);
    if (processor.Connect(101) && processor.IsConnected(true))
        return true;
    std::fprintf(stderr, "no connection\n");
    return false;
}

// The server's line of that id, as an object of the given ORB.
inline CallCenter::Line_ptr lineById(const Orb& orb, CallCenter::Environment_ptr environment, CORBA::Long id)
{
    CallCenter::Lines_var lines = environment->GetLines();
    CORBA::String_var reference = lines->GetItemReferenceByID(id);
    CORBA::Object_var object = orb.stringToObject(fromCorbaString(reference));
    return CallCenter::Line::_narrow(object);
}

// The baseline of the call benchmarks: a bare listener on a line, posting
// each call event to a bare message window (the delivery alone). Detached
// from the line when destroyed.
class BareLineListener
{
public:
    explicit BareLineListener(CallCenter::Line_ptr line)
        : m_line(CallCenter::Line::_duplicate(line))
        , m_servant(new TLineEvents_serv(std::make_shared<TLineEvents_Impl>(window.postBox(), WM_CC_CALL_EVENT)))
        , m_listener(m_servant->activate())
    {
        m_line->SetLineEventsListener(m_listener);
    }
    ~BareLineListener()
    {
        m_line->SetLineEventsListener(CallCenter::LineEvents::_nil());
        m_servant->deactivate();
    }
    BareLineListener(const BareLineListener&) = delete;
    BareLineListener& operator=(const BareLineListener&) = delete;

    CallCenterMessageWindow window;

private:
    CallCenter::Line_var m_line;
    PortableServer::Servant_var<TLineEvents_serv> m_servant;
    CallCenter::LineEvents_var m_listener;
};

struct Run
{
    int received = 0;
    bool inOrder = true;
    qint64 longestStallMs = 0;
    double ms = 0;
};

// Lets the main loop run until `done`, measuring its longest stall (the
// longest time between two ticks of a 5 ms timer).
void runLoopUntil(const std::function<bool()>& done, Run& run, qint64 limitMs = 120000)
{
    QElapsedTimer clock, sinceTick;
    clock.start();
    sinceTick.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { run.longestStallMs = std::max(run.longestStallMs, sinceTick.restart()); });
    ticker.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    run.longestStallMs = std::max(run.longestStallMs, sinceTick.elapsed());
    run.ms = double(clock.nsecsElapsed()) / 1e6;
}

} // namespace vcrm::bench

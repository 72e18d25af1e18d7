#pragma once

// The call-centre benchmarks' pieces: the simulator process driven by its
// command lines, and the main loop run until a condition while its longest
// stall is measured.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace vcrm::bench {

// The simulator executable, driven by its command lines.
class Simulator
{
public:
    bool start()
    {
        m_process.start(QStringLiteral(VCRM_SIMULATOR_PATH), {QStringLiteral("--port"), QStringLiteral("0")});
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

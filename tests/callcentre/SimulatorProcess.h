#pragma once

#include <QProcess>
#include <QStringList>

namespace vcrm::test {

// The callcentre-simulator executable as a child process, driven through its
// standard input; every wait is bounded. The process ends with the object.
class SimulatorProcess
{
public:
    SimulatorProcess() = default;
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts it with the journal echoed and waits for "ready <port>".
    bool start(const QStringList& arguments = {QStringLiteral("--port"), QStringLiteral("0")});
    quint16 port() const { return m_port; }
    // Sends one command; returns its answer lines, the last starting "ok" or
    // "error" (empty on time-out).
    QStringList command(const QString& line, int timeoutMs = 5000);
    // The same in two steps, for a command whose answer waits on the test
    // (a callback the test itself must answer first).
    void send(const QString& line);
    QStringList answer(int timeoutMs = 5000);
    // The first word after "ok" of a command's answer, as a number.
    int commandValue(const QString& line);
    // Waits until the journal echo shows this request.
    bool waitForJournal(const QString& entry, int timeoutMs = 5000);
    QStringList journal() const { return m_journal; }
    void kill();
    // The process id, for signals (a server stopped and continued).
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

private:
    bool readLine(QString* line, int timeoutMs);
    QString m_lastCommand;

    QProcess m_process;
    quint16 m_port = 0;
    QStringList m_journal;
};

} // namespace vcrm::test

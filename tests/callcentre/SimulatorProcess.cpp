/*
 * Talks to the simulator line by line: commands go to its standard input, and answers and echoed
 * journal entries come back mixed on its standard output. All reading goes through readLine(),
 * which files journal entries in m_journal whoever is waiting. answer() then skips them and
 * collects lines up to the closing "ok" or "error", while waitForJournal() looks for them alone.
 */
#include "SimulatorProcess.h"
#include "support/BuildPaths.h"

#include <QDeadlineTimer>

namespace vcrm::test {

SimulatorProcess::~SimulatorProcess()
{
    if (!isRunning())
        return;
    m_process.closeWriteChannel(); // the end of its input ends the simulator
    if (!m_process.waitForFinished(5000))
        kill();
}

bool SimulatorProcess::start(const QStringList& arguments)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setProgram(ProgramFile(QStringLiteral("callcentre-simulator")));
    m_process.setArguments(QStringList{QStringLiteral("--echo-journal")} + arguments);
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    QString line;
    if (!readLine(&line, 10000) || !line.startsWith(QLatin1String("ready ")))
        return false;
    // The port follows the six characters of "ready ", so "ready 40123" gives 40123. Text that is
    // no number becomes 0 and is reported as a failed start.
    m_port = quint16(line.mid(6).toUInt());
    return m_port != 0;
}

bool SimulatorProcess::readLine(QString* line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Buffered lines are taken before the process state is looked at, so output written just
    // before an exit is still read.
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        // At least 1 ms, because a negative time would mean waiting without limit.
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    *line = QString::fromUtf8(m_process.readLine()).trimmed();
    if (line->startsWith(QLatin1String("J ")))
        m_journal.append(line->mid(2));
    return true;
}

QStringList SimulatorProcess::command(const QString& text, int timeoutMs)
{
    send(text);
    return answer(timeoutMs);
}

void SimulatorProcess::send(const QString& text)
{
    m_lastCommand = text;
    m_process.write(text.toUtf8() + '\n');
    m_process.waitForBytesWritten(5000); // on its way even while the test waits elsewhere
}

QStringList SimulatorProcess::answer(int timeoutMs)
{
    QStringList answer;
    const QDeadlineTimer deadline(timeoutMs);
    QString line;
    while (readLine(&line, int(std::max<qint64>(1, deadline.remainingTime())))) {
        if (line.startsWith(QLatin1String("J ")) && !m_lastCommand.startsWith(QLatin1String("journal")))
            continue; // echoed as it happened, not part of the answer
        answer.append(line);
        if (line.startsWith(QLatin1String("ok")) || line.startsWith(QLatin1String("error")))
            return answer;
    }
    return {};
}

int SimulatorProcess::commandValue(const QString& line)
{
    const QStringList answer = command(line);
    if (answer.isEmpty() || !answer.last().startsWith(QLatin1String("ok ")))
        return -1;
    return answer.last().mid(3).toInt();
}

bool SimulatorProcess::waitForJournal(const QString& entry, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QString line;
    // m_journal is never cleared, so an entry from an earlier request matches at once. Other lines
    // read here are dropped; an answer still due has to be fetched first.
    while (!m_journal.contains(entry)) {
        if (!readLine(&line, int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    return true;
}

void SimulatorProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace vcrm::test

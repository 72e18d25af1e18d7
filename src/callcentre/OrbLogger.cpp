/*
 * Sends the ORB's messages and the program's own lines to one log file. create() opens the file,
 * publishes the logger in a process-wide slot and then hooks it into omniORB; from there each ORB
 * message looks the logger up through current() and passes to write(). One mutex guards the slot
 * and another, in each logger, guards its file. remove() undoes the hook before it empties the
 * slot.
 */
#include "callcentre/OrbLogger.h"

#include "platform/util/Error.h"

#include <omniORB4/CORBA.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace vcrm {

namespace {

std::mutex& installedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<OrbLogger>& installed()
{
    static std::shared_ptr<OrbLogger> logger;
    return logger;
}

// omniORB hands over its messages with the prefix "omniORB: " and a newline.
void forwardOrbMessage(const char* message)
{
    // This copy keeps the logger and its file alive through the write, even if another thread
    // calls remove() meanwhile.
    const std::shared_ptr<OrbLogger> logger = OrbLogger::current();
    if (!logger)
        return;
    // Trimming drops the ORB's newline, as write() ends the line itself.
    QString text = QString::fromLocal8Bit(message).trimmed();
    logger->write(OrbLogger::Error, text);
}

const char* kindName(int kind)
{
    switch (kind) {
    case OrbLogger::Info: return "info";
    case OrbLogger::Warning: return "warning";
    case OrbLogger::Error: return "error";
    case OrbLogger::Debug: return "debug";
    }
    return "?";
}

} // namespace

OrbLogger::OrbLogger(std::unique_ptr<QFile> file, const std::set<int>& kinds)
    : m_file(std::move(file))
    , m_kinds(kinds)
{
}

OrbLogger::~OrbLogger() = default;

std::shared_ptr<OrbLogger> OrbLogger::create(const QString& fileName, const std::set<int>& kinds)
{
    // Opening a file does not create its folder, so missing ones are made first.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    auto file = std::make_unique<QFile>(fileName);
    // the log may name people and numbers: it is private to the user
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw vcrm::Error(QStringLiteral("Cannot create the log file %1.").arg(fileName));
    // make_shared cannot reach the private constructor, hence the plain new.
    std::shared_ptr<OrbLogger> logger(new OrbLogger(std::move(file), kinds));
    {
        std::lock_guard lock(installedMutex());
        installed() = logger;
    }
    // The ORB reports its serious errors at trace level 1 and its warnings at 2.
    omniORB::traceLevel = logger->accepts(Warning) ? 2 : (logger->accepts(Error) ? 1 : 0);
    // Hooked in after the slot is filled, so that the first message already finds its logger.
    omniORB::setLogFunction(&forwardOrbMessage);
    return logger;
}

std::shared_ptr<OrbLogger> OrbLogger::current()
{
    std::lock_guard lock(installedMutex());
    return installed();
}

void OrbLogger::remove()
{
    omniORB::setLogFunction(nullptr);
    omniORB::traceLevel = 1;
    std::lock_guard lock(installedMutex());
    // Drops only the slot's share: whoever still holds the logger can go on writing, and the file
    // closes with the last holder.
    installed().reset();
}

QString OrbLogger::errorLogFileName(const QString& folder, const QString& prefix, const QDateTime& stamp)
{
    // The folder is joined without a separator and must end with its own: "logs/" and "X" begin
    // the name "logs/CallCenterXError ".
    return QStringLiteral("%1CallCenter%2Error %3.log")
        .arg(folder, prefix, stamp.toString(QStringLiteral("yyyy.MM.dd hh-mm-ss")));
}

bool OrbLogger::accepts(int kind) const
{
    return m_kinds.count(kind) != 0;
}

void OrbLogger::write(int kind, const QString& text)
{
    // Needs no lock, because the set of kinds does not change after construction.
    if (!accepts(kind))
        return;
    const QString line = QStringLiteral("%1 [%2] %3\n")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                                  QLatin1String(kindName(kind)), text);
    // Write and flush share the lock, so lines of different threads do not mix.
    std::lock_guard lock(m_mutex);
    m_file->write(line.toUtf8());
    m_file->flush();
}

QString OrbLogger::fileName() const
{
    return m_file->fileName();
}

} // namespace vcrm

/*
 * Small helpers for call-centre code: lookups of a port or event name by number, logging, creation
 * of uniquely named files and a test of key codes. The lookups answer an unknown number with 0 or
 * an empty string instead of failing. Log text goes to the Qt logging category and also to
 * whichever OrbLogger is current at that moment, so the functions here share no state of their own
 * beyond constant tables.
 */
#include "callcentre/CallCenterCommonRoutines.h"

#include "callcentre/OrbLogger.h"
#include "platform/util/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcCallCenter, "vcrm.callcentre")

constexpr quint16 kPorts[] = {10001, 10002}; // by server type

// By CallEventType ordinal; the last member is logged under its older name.
constexpr const char* kEventNames[] = {
    "Accepted", "Busy", "CallBegin", "CallDeallocate", "CalledID", "CallEnd", "CallerID", "CallInfo",
    "CallPrivilege", "CallState", "Conferenced", "Connected", "ConnectedID", "Dialing", "Dialtone",
    "Disconnected", "Generate", "Hold", "HoldPendConf", "Idle", "MediaMode", "NewCall", "Offering",
    "PendTransfer", "Proceeding", "RedirectingID", "RedirectionID", "Ring", "Ringback", "Silence",
    "SpecialInfo", "Tone", "Digit", "Digits", "Handset", "IncomingCall", "IncomingCallConnected",
    "OutgoingCall", "OutgoingCallConnected", "OutgoingCallBusy", "HoldCall", "TransferCall", "UnholdCall",
    "CallFinished", "AddressState", "ForwardChanged"};
// Catches a name added or lost, but not two swapped: the position is the ordinal, so 0 must stay
// "Accepted" and 45 "ForwardChanged".
static_assert(std::size(kEventNames) == 46);

} // namespace

// Type 0 gives 10001 and type 1 gives 10002; -1 or 2 gives 0, which callers must take as no port.
quint16 CallCenterPort(int serverType)
{
    if (serverType < 0 || serverType >= int(std::size(kPorts)))
        return 0;
    return kPorts[serverType];
}

QString CallEventName(int eventType)
{
    if (eventType < 0 || eventType >= int(std::size(kEventNames)))
        return QString();
    return QString::fromLatin1(kEventNames[eventType]);
}

void CallCenterLog(const QString& text)
{
    qCDebug(lcCallCenter).noquote() << text;
    // The shared pointer keeps the logger alive until the write is done.
    if (const std::shared_ptr<OrbLogger> logger = OrbLogger::current())
        logger->write(OrbLogger::Info, text);
}

bool CreateCallCenterErrorLog(const QString& folder, const QString& prefix)
{
    // A log that cannot be created costs a warning and a false result; the std::exception does not
    // reach the caller.
    try {
        OrbLogger::create(OrbLogger::errorLogFileName(folder, prefix, QDateTime::currentDateTime()),
                          {OrbLogger::Warning, OrbLogger::Error});
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcCallCenter, "No call-centre error log: %s", e.what());
        return false;
    }
}

QString GetLocalComputerName()
{
    return QSysInfo::machineHostName();
}

// The file returned already exists, empty and closed, and is the caller's to fill or remove. For
// "a.tar.gz" the first name tried is "a.tar[1].gz", then "a.tar[2].gz".
QString CreateUniqueFile(const QString& folder, const QString& fileName)
{
    const QFileInfo name(QFileInfo(fileName).fileName());
    const QString stem = name.completeBaseName();
    const QString ext = name.suffix().isEmpty() ? QString() : QString(QLatin1Char('.') + name.suffix());
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("The folder %1 cannot be created").arg(QDir::toNativeSeparators(dir)));
    for (int n = 1; n < 100000; ++n) {
        const QString path = QStringLiteral("%1%2[%3]%4").arg(dir, stem, QString::number(n), ext);
        // exclusive creation: the test for a free name and the taking of it are one step
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number; other errors end the search at once.
        if (errno != EEXIST)
            throw Error(QStringLiteral("The file %1 cannot be created: %2")
                            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
    }
    throw Error(QStringLiteral("No free file name for %1 in %2").arg(fileName, QDir::toNativeSeparators(dir)));
}

bool IsTypingKey(int key)
{
    // Both ends of each range count: 57 and 65 pass, 58 to 64 do not.
    return key == 8 || key == 12 || key == 27 || key == 32 || key == 46 || (key >= 48 && key <= 57)
           || (key >= 65 && key <= 90) || (key >= 96 && key <= 105);
}

} // namespace vcrm

#include "platform/store/FileIo.h"

#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcrm {

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

struct LiveDatabase
{
    FileIdentity file;
    QStringList names; // one per connection holding it, as it opened the file
};

QMutex& liveDatabasesMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<LiveDatabase>& liveDatabases()
{
    static QList<LiveDatabase> databases;
    return databases;
}

// The files SQLite writes beside a database; they come and go (and get new
// inodes), so they are looked up at each check rather than remembered.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};
} // namespace

FileIdentity FileIdentity::of(const QString& fileName)
{
    FileIdentity identity;
    struct stat info {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return identity;
    identity.device = static_cast<quint64>(info.st_dev);
    identity.inode = static_cast<quint64>(info.st_ino);
    return identity;
}

void holdLiveDatabaseFile(const QString& fileName)
{
    const FileIdentity file = FileIdentity::of(fileName);
    if (file.isEmpty())
        return;
    const QString name = QFileInfo(fileName).absoluteFilePath();
    const QMutexLocker lock(&liveDatabasesMutex());
    for (LiveDatabase& held : liveDatabases()) {
        if (held.file == file) {
            held.names.append(name);
            return;
        }
    }
    liveDatabases().append(LiveDatabase{file, {name}});
}

void releaseLiveDatabaseFile(const QString& fileName)
{
    // by name: the file may be gone or replaced by the time it is closed
    const QString name = QFileInfo(fileName).absoluteFilePath();
    const QMutexLocker lock(&liveDatabasesMutex());
    QList<LiveDatabase>& databases = liveDatabases();
    for (qsizetype i = 0; i < databases.size(); ++i) {
        if (databases[i].names.removeOne(name)) {
            if (databases[i].names.isEmpty())
                databases.removeAt(i);
            return;
        }
    }
}

bool isLiveDatabaseFile(const QString& fileName)
{
    const FileIdentity file = FileIdentity::of(fileName);
    if (file.isEmpty())
        return false;
    const QMutexLocker lock(&liveDatabasesMutex());
    for (const LiveDatabase& held : std::as_const(liveDatabases())) {
        if (held.file.device != file.device)
            continue; // a companion file lies in the database's own folder
        if (held.file == file)
            return true;
        for (const char* suffix : kCompanionSuffixes) {
            if (FileIdentity::of(held.names.front() + QLatin1String(suffix)) == file)
                return true;
        }
    }
    return false;
}

void refuseLiveDatabaseFile(const QString& fileName)
{
    if (isLiveDatabaseFile(fileName))
        throw Error(TranslateText(QStringLiteral("msgLiveDatabaseFile"), QDir::toNativeSeparators(fileName)));
}

FileStamp FileStamp::of(const QString& fileName)
{
    FileStamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return stamp;
}

TextLines TextLines::split(QByteArray content)
{
    TextLines text;
    if (content.startsWith(kUtf8Bom)) {
        text.hadBom = true;
        content.remove(0, kUtf8Bom.size());
    }
    text.crlf = content.contains("\r\n");
    if (content.isEmpty())
        return text;
    text.lines = content.split('\n');
    if (text.lines.last().isEmpty()) // the file ended with a line break
        text.lines.removeLast();
    for (QByteArray& line : text.lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return text;
}

QByteArray TextLines::join() const
{
    const QByteArray eol = crlf ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray out;
    if (hadBom)
        out += kUtf8Bom;
    for (const QByteArray& line : lines) {
        out += line;
        out += eol;
    }
    return out;
}

namespace {

// readWholeFile after the live database check (its callers make it once).
std::optional<QByteArray> readCheckedFile(const QString& fileName, qint64 maxBytes)
{
    const auto fail = [&](const QString& reason) {
        throw Error(TranslateText(QStringLiteral("The file %1 cannot be read: %2"))
                        .arg(QDir::toNativeSeparators(fileName), reason));
    };
    // Opened without waiting and checked on the open descriptor: a FIFO under
    // the name would otherwise block the open until some writer appears, and a
    // device would never end; checking the name first would leave a gap in
    // which it could be swapped.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(file.errorString());
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        fail(TranslateText(QStringLiteral("it is not a regular file")));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray content = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
    return content;
}

} // namespace

std::optional<QByteArray> readWholeFile(const QString& fileName, qint64 maxBytes)
{
    refuseLiveDatabaseFile(fileName);
    return readCheckedFile(fileName, maxBytes);
}

std::optional<QByteArray> readChosenFile(const QString& fileName, qint64 maxBytes)
{
    refuseLiveDatabaseFile(fileName); // an error of its own, not "cannot be read"
    try {
        return readCheckedFile(fileName, maxBytes);
    } catch (const Error&) {
        return std::nullopt;
    }
}

void writeFileAtomically(const QString& fileName, const QByteArray& content, bool ownerOnly)
{
    const auto fail = [&](const QString& reason) {
        throw Error(TranslateText(QStringLiteral("The file %1 cannot be written: %2"))
                        .arg(QDir::toNativeSeparators(fileName), reason));
    };
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        fail(TranslateText(QStringLiteral("the folder %1 cannot be created")).arg(QDir::toNativeSeparators(folder)));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (!file.commit())
        fail(file.errorString());
}

std::optional<QString> decodeUtf8Line(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace vcrm

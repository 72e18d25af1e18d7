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
#include <cstdio>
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

namespace {

// The name a write to fileName creates or replaces: its symbolic links
// followed, to a name that need not exist yet.
QString writtenName(const QString& fileName)
{
    QString name = QFileInfo(fileName).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) { // the kernel's own limit on a chain of links
        const QFileInfo link(name);
        if (!link.isSymLink())
            break;
        name = link.symLinkTarget();
    }
    return name;
}

// Where a name lies: its folder, by device and inode, and its last part.
struct NamePlace
{
    FileIdentity folder;
    QString name;

    static NamePlace of(const QString& fileName)
    {
        const QFileInfo info(fileName);
        return NamePlace{FileIdentity::of(info.absolutePath()), info.fileName()};
    }
};

bool heldUnder(const LiveDatabase& held, const FileIdentity& file, const NamePlace& written)
{
    if (!file.isEmpty() && held.file.device == file.device) { // a companion file lies in the database's own folder
        if (held.file == file)
            return true;
        for (const char* suffix : kCompanionSuffixes) {
            if (FileIdentity::of(held.names.front() + QLatin1String(suffix)) == file)
                return true;
        }
    }
    if (written.folder.isEmpty())
        return false;
    for (const QString& name : held.names) {
        const NamePlace place = NamePlace::of(name);
        if (place.folder != written.folder)
            continue;
        if (written.name == place.name)
            return true;
        for (const char* suffix : kCompanionSuffixes) {
            if (written.name == place.name + QLatin1String(suffix))
                return true;
        }
    }
    return false;
}

} // namespace

bool isLiveDatabaseFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    const FileIdentity file = FileIdentity::of(fileName);
    const NamePlace written = NamePlace::of(writtenName(fileName));
    const QMutexLocker lock(&liveDatabasesMutex());
    for (const LiveDatabase& held : std::as_const(liveDatabases())) {
        if (heldUnder(held, file, written))
            return true;
    }
    return false;
}

void refuseLiveDatabaseFile(const QString& fileName)
{
    if (isLiveDatabaseFile(fileName))
        throw Refusal(TranslateText(QStringLiteral("msgLiveDatabaseFile"), QDir::toNativeSeparators(fileName)));
}

void refuseLiveDatabaseTarget(const QString& fileName)
{
    if (isLiveDatabaseFile(fileName))
        throw Refusal(TranslateText(QStringLiteral("msgLiveDatabaseFileWrite"), QDir::toNativeSeparators(fileName)));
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

[[noreturn]] void writeFailed(const QString& fileName, const QString& reason)
{
    throw Error(TranslateText(QStringLiteral("The file %1 cannot be written: %2"))
                    .arg(QDir::toNativeSeparators(fileName), reason));
}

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
    refuseLiveDatabaseTarget(fileName);
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        writeFailed(fileName, TranslateText(QStringLiteral("the folder %1 cannot be created")).arg(QDir::toNativeSeparators(folder)));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(fileName, file.errorString());
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        writeFailed(fileName, reason);
    }
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        writeFailed(fileName, reason);
    }
    if (!file.commit())
        writeFailed(fileName, file.errorString());
}

void writeChosenFile(const QString& fileName, const QByteArray& content)
{
    // a chosen file's folder is the user's: a missing one is a failure to
    // tell, never made behind his back as the program's own settings folders are
    ChosenSaveFile file(fileName);
    if (!file.open())
        writeFailed(fileName, file.errorString());
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        writeFailed(fileName, reason);
    }
    if (!file.commit())
        writeFailed(fileName, file.errorString());
}

void copyToChosenFile(const QString& source, const QString& fileName)
{
    refuseLiveDatabaseTarget(fileName);
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        writeFailed(fileName, from.errorString());
    ChosenSaveFile to(fileName);
    if (!to.open())
        writeFailed(fileName, to.errorString());
    while (!from.atEnd()) {
        const QByteArray block = from.read(1 << 20);
        if (block.isEmpty() && from.error() != QFileDevice::NoError) {
            to.cancelWriting();
            writeFailed(fileName, from.errorString());
        }
        if (to.write(block) != block.size()) {
            const QString reason = to.errorString();
            to.cancelWriting();
            writeFailed(fileName, reason);
        }
    }
    if (!to.commit())
        writeFailed(fileName, to.errorString());
}

namespace {

// The mode a QSaveFile gives the file: an existing file keeps its own, a new
// one gets 0666 less the process's umask.
mode_t savedFileMode(const QString& target)
{
    struct stat existing {};
    if (::stat(QFile::encodeName(target).constData(), &existing) == 0)
        return existing.st_mode & 07777;
    mode_t mask = 022;
    // read, not set: umask() would change it for every thread for a moment
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
                break;
            }
        }
    }
    return 0666 & ~mask;
}

} // namespace

void replaceChosenFile(const QString& built, const QString& fileName)
{
    const QByteArray from = QFile::encodeName(built);
    try {
        refuseLiveDatabaseTarget(fileName);
    } catch (...) {
        ::unlink(from.constData());
        throw;
    }
    const QString target = QFileInfo(fileName).absoluteFilePath();
    ::chmod(from.constData(), savedFileMode(target));
    // rename() replaces an existing file in one step
    if (::rename(from.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(from.constData());
        writeFailed(fileName, QString::fromLocal8Bit(std::strerror(error)));
    }
}

bool removeChosenFile(const QString& fileName)
{
    refuseLiveDatabaseTarget(fileName);
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(fileName);
}

ChosenSaveFile::ChosenSaveFile(const QString& fileName)
    : QSaveFile(fileName)
{
}

bool ChosenSaveFile::open(OpenMode mode)
{
    refuseLiveDatabaseTarget(fileName());
    return QSaveFile::open(mode);
}

bool ChosenSaveFile::open()
{
    return open(QIODevice::WriteOnly);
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

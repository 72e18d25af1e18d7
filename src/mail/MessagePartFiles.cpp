/*
 * Turns the names that message parts carry into plain file names and writes their bytes into
 * folders open to the user alone. PartFolder's constructor opens the folder and checks it, and
 * write and writeAt then work relative to the descriptor kept in m_fd, while m_path only serves to
 * build the returned paths. A WindowPartFolder holds just a folder name: it creates nothing
 * itself, and its destructor deletes whatever was written there.
 */
#include "mail/MessagePartFiles.h"

#include "mail/TdmEmail.h"
#include "platform/util/Error.h"
#include "platform/i18n/TranslateText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcrm {

namespace {

// Short enough, in UTF-8 bytes, for every file system and for the [n] a
// repeat adds.
constexpr qsizetype kMaxNameBytes = 180;
// Counted in UTF-16 units with the dot included; a longer tail is treated as part of the stem and
// may be cut.
constexpr qsizetype kMaxExtension = 16;

// "utf-8''%D0%AF.txt" becomes "Я.txt". A value without the two quotes or without any % comes back
// unchanged; an unknown charset or bytes invalid in it are read as Latin-1, so a name still
// results.
QString decodeExtendedValue(const QString& raw)
{
    static const QRegularExpression extended(QStringLiteral("^([A-Za-z0-9_.:-]+)'[^']*'(.*)$"));
    const QRegularExpressionMatch m = extended.match(raw);
    if (!m.hasMatch() || !m.captured(2).contains(u'%'))
        return raw;
    const QByteArray bytes = QByteArray::fromPercentEncoding(m.captured(2).toLatin1());
    QStringDecoder decoder(m.captured(1).toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

// Looks at one UTF-16 unit at a time; the halves of a surrogate pair have a category of their own
// and are kept, so such characters survive.
bool dropped(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return c == u'/' || c == u'\\';
    }
}

// Counts bytes but removes whole characters: when the low half of a surrogate pair has gone, its
// high half goes too, since half a pair cannot be encoded.
void chopToBytes(QString& text, qsizetype maxBytes)
{
    while (!text.isEmpty() && text.toUtf8().size() > maxBytes) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
}

} // namespace

QString CleanPartFileName(const QString& raw)
{
    // Decoding comes before the path is cut off, because %2F may hide a separator:
    // "utf-8''..%2Fa.txt" decodes to "../a.txt" and ends as "a.txt".
    QString name = decodeExtendedValue(raw.trimmed());
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    QString clean;
    clean.reserve(name.size());
    for (QChar c : name)
        if (!dropped(c))
            clean.append(c);
    while (!clean.isEmpty() && (clean.front() == u'.' || clean.front() == u'-' || clean.front().isSpace()))
        clean.remove(0, 1);
    while (!clean.isEmpty() && (clean.back() == u'.' || clean.back().isSpace()))
        clean.chop(1);
    if (clean.toUtf8().size() > kMaxNameBytes) {
        const qsizetype dot = clean.lastIndexOf(u'.');
        QString extension = dot > 0 && clean.size() - dot <= kMaxExtension ? clean.mid(dot) : QString();
        QString stem = clean.left(clean.size() - extension.size());
        // The extension has at most a dot and 15 units of up to 3 bytes, 46 bytes in all, so at
        // least 134 bytes remain for the stem.
        chopToBytes(stem, kMaxNameBytes - extension.toUtf8().size());
        clean = stem.trimmed() + extension;
    }
    // A name of nothing but dots and blanks, or one ending in a separator, is empty by now.
    if (clean.isEmpty() || clean.front() == u'.')
        clean = QStringLiteral("attachment") + clean;
    return clean;
}

QString NumberedFileName(const QString& name, int n)
{
    // Only the last dot counts, and not one in first place: "a.tar.gz" with 2 gives "a.tar[2].gz",
    // ".profile" with 1 gives ".profile[1]".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return QStringLiteral("%1[%2]%3").arg(stem).arg(n).arg(extension);
}

QString PartFolder::MessageFolderName(qint64 messageId)
{
    return QStringLiteral("message-%1").arg(messageId);
}

QString PartFolder::UniqueFolderName()
{
    // the private folder is the user's, shared by the programs he runs
    static std::atomic<quint64> next{0};
    // The process id tells running programs apart and the counter the windows within one; being
    // atomic, it gives no number twice even across threads.
    return QStringLiteral("window-%1-%2").arg(QCoreApplication::applicationPid()).arg(++next);
}

WindowPartFolder::WindowPartFolder() : m_name(PartFolder::UniqueFolderName()) {}

WindowPartFolder::~WindowPartFolder()
{
    QDir folder(path());
    if (folder.exists())
        folder.removeRecursively();
}

QString WindowPartFolder::path() const
{
    return QDir(TdmEmail::PrivateMailFolder()).filePath(m_name);
}

PartFolder::PartFolder(const QString& name)
{
    const QString base = TdmEmail::PrivateMailFolder();
    // Only the parent is made here; the mail folder itself is left to mkdir below, which creates
    // it with mode 0700.
    QDir().mkpath(QFileInfo(base).absolutePath());
    // A folder that already exists is accepted, but owner and mode are then read from the open
    // descriptor, so they describe the very folder that will be used. Mode 0755 fails, as 0755 &
    // 077 is 055. The descriptor may be open even when the result is false, and the caller has to
    // close it.
    const auto openPrivate = [](const QString& folder, int* fd) {
        const QByteArray path = QFile::encodeName(folder);
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        *fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        return *fd >= 0 && ::fstat(*fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
    };
    int baseFd = -1;
    if (!openPrivate(base, &baseFd)) {
        if (baseFd >= 0)
            ::close(baseFd);
        throw Error(TranslateText(QStringLiteral("msgMailFolderNotPrivate"), base));
    }
    // The descriptor of the mail folder passes to this object, and the destructor closes it.
    if (name.isEmpty()) {
        m_fd = baseFd;
        m_path = base;
        return;
    }
    const QByteArray sub = QFile::encodeName(name);
    if (::mkdirat(baseFd, sub.constData(), 0700) != 0 && errno != EEXIST) {
        ::close(baseFd);
        throw Error(TranslateText(QStringLiteral("msgCantCreateFolder"), QDir(base).filePath(name)));
    }
    m_fd = ::openat(baseFd, sub.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(baseFd);
    m_path = QDir(base).filePath(name);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        // The destructor does not run for an object whose constructor throws, so the descriptor
        // must be closed here.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        throw Error(TranslateText(QStringLiteral("msgMailFolderNotPrivate"), m_path));
    }
}

PartFolder::~PartFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString PartFolder::write(const QString& name, const QByteArray& bytes, bool fresh)
{
    const QString clean = CleanPartFileName(name);
    if (!fresh)
        return writeAt(clean, bytes, true);
    // Only a number already taken leads to the next one; another error would recur for each number
    // and ends the search at once.
    for (int n = 1; n < 10000; ++n) {
        const QString path = writeAt(NumberedFileName(clean, n), bytes, false);
        if (!path.isEmpty() || errno != EEXIST)
            return path;
    }
    return QString();
}

QString PartFolder::writeAt(const QString& fileName, const QByteArray& bytes, bool replace)
{
    const QByteArray encoded = QFile::encodeName(fileName);
    // The old entry is removed rather than overwritten, so a link of that name goes itself and its
    // target stays untouched. That nothing was there is fine.
    if (replace && ::unlinkat(m_fd, encoded.constData(), 0) != 0 && errno != ENOENT)
        return QString();
    // O_EXCL makes the call fail on an existing name, which is what write relies on to find a free
    // number.
    const int fd = ::openat(m_fd, encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString();
    qsizetype written = 0;
    // One call may take fewer bytes than offered, so the rest is offered again; an interrupted
    // call is repeated.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        written += n;
    }
    ::close(fd);
    // A file cut short, as on a full disk, is removed so that it cannot pass for the whole part.
    if (written != bytes.size()) {
        ::unlinkat(m_fd, encoded.constData(), 0);
        return QString();
    }
    return QDir(m_path).filePath(fileName);
}

} // namespace vcrm

/*
 * Moves files between the disk and cm_File, and ties each to its record through one of a fixed set
 * of link tables. Storing checks the table name and the size first, then streams the content
 * inside one transaction, so an error or a cancelled transfer undoes the row too. Opening a file
 * writes a temporary copy and notes the stored version behind it in a list shared by the stores of
 * the process. Saving that copy back without history compares the note with the row, and stops on
 * a difference unless told to go ahead.
 */
#include "framework/addinfo/FileStore.h"

#include "core/ServiceRoutines.h"
#include "core/TdmModify.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/BlobStream.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace vcrm {

namespace {

// A name listed here may be joined into SQL text by the methods below. The comparison is exact,
// case included, so a new section's table has to be added in the spelling its callers pass.
const std::array<QLatin1String, 8> kLinkTables = {
    QLatin1String("cm_FileInCompany"), QLatin1String("cm_FileInContact"),
    QLatin1String("cm_FileInSale"), QLatin1String("cm_FileInTask"),
    QLatin1String("cm_FileInMarketingEvent"), QLatin1String("cm_FileInProduct"),
    QLatin1String("cm_FileInDocument"), QLatin1String("cm_FileInLibrary")};

// A table name cannot be bound as a statement parameter, so it is concatenated. The public methods
// that write pass the caller's name through here before they build any statement from it.
QString checkedLinkTable(const QString& table)
{
    if (!FileStore::isLinkTable(table))
        throw Error(QStringLiteral("Unknown link table of files: ") + table);
    return table;
}

// The stored version each temporary copy of the run was made of, by the
// copy's path: every copy has a folder of its own, and the page that opened
// a file and the panel that writes it back may use two stores.
struct CopiedVersion
{
    // Either stamp may be null, so both stay variants: sameVersion counts null as a value of its
    // own.
    QVariant modifiedAt;
    QVariant modifierId;
    // the content itself: the stamps are stored to the second, and one user
    // may store a file twice within one
    QByteArray digest;
};
// Keys are absolute file paths. writeTemporaryCopy adds an entry and saveChangedFile looks it up,
// so both have to build the key in the same way or the comparison is silently left out.
QHash<QString, CopiedVersion>& copiedVersions()
{
    static QHash<QString, CopiedVersion> versions;
    return versions;
}

// A device that takes the digest of what is written to it, and passes it on
// to `next` where there is one (a copy digested as it is written, not read
// back for it).
class DigestSink : public QIODevice
{
public:
    explicit DigestSink(QIODevice* next = nullptr)
        : m_next(next)
    {
        // QIODevice refuses writes while it is closed, so the sink opens itself and can be handed
        // to readContent at once.
        open(QIODevice::WriteOnly);
    }
    QByteArray result() const { return m_hash.result(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // A short write counts as a failure too. The digest takes a piece only after `next` took
        // all of it, and the error text is carried over because readContent reports the error of
        // the device it was given, which is this one.
        if (m_next && m_next->write(data, size) != size) {
            setErrorString(m_next->errorString());
            return -1;
        }
        m_hash.addData(QByteArrayView(data, size));
        return size;
    }

private:
    QIODevice* m_next; // not owned
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

// An unreadable file gives an empty digest. saveChangedFile takes an empty digest as "content
// unknown" and then goes by the stamps alone.
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// Two nulls match, a null and a value do not. The ids are compared as numbers, so a 7 and a "7"
// are the same user whatever type the field came in.
bool sameVersion(const CopiedVersion& copied, const QVariant& modifiedAt, const QVariant& modifierId)
{
    const auto sameId = [](const QVariant& a, const QVariant& b) {
        return a.isNull() == b.isNull() && (a.isNull() || a.toLongLong() == b.toLongLong());
    };
    const auto sameTime = [](const QVariant& a, const QVariant& b) {
        return a.isNull() == b.isNull() && (a.isNull() || a.toDateTime() == b.toDateTime());
    };
    return sameTime(copied.modifiedAt, modifiedAt) && sameId(copied.modifierId, modifierId);
}

// Only the file-name part: names in the database come from outside.
QString plainName(const QString& name)
{
    // Backslashes count as separators as well: "C:\docs\a.txt" becomes "a.txt". "docs/" leaves an
    // empty last part and ".." would name a folder, so both become "file".
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    n = n.section(QLatin1Char('/'), -1);
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        n = QStringLiteral("file");
    return n;
}

} // namespace

// The message says only "someone else"; the id and the time travel in the fields, for a handler
// that wants to name the user.
FileChangedMeanwhile::FileChangedMeanwhile(const QVariant& modifierId, const QVariant& modifiedAt)
    : Error(TranslateText(QStringLiteral("msgRecordChangedMeanwhile"), TranslateText(QStringLiteral("msgSomeoneElse"))))
    , ModifierId(modifierId)
    , ModifiedAt(modifiedAt)
{
}

FileStore::FileStore(Connection& connection)
    : m_connection(connection)
    , m_sizeLimit(sizeLimitFrom(IniFile(applicationFilePath(QStringLiteral("Settings.ini")))))
{
}

// A setting of 100 gives 104857600 bytes, 0 or a negative number gives the default, and 2000 is
// cut to kLargestLimit.
qint64 FileStore::sizeLimitFrom(const IniFile& settings)
{
    const qint64 mb = settings.readInteger(QStringLiteral("Files"), QStringLiteral("MaxFileSizeMB"), 0);
    if (mb <= 0)
        return kDefaultLimit;
    return std::min(mb * 1024 * 1024, kLargestLimit);
}

void FileStore::checkSize(qint64 size, const QString& name) const
{
    // The cap is applied again here because setSizeLimit takes any number. A file of exactly the
    // limit passes.
    if (size > std::min(m_sizeLimit, kLargestLimit))
        throw Error(TranslateText(QStringLiteral("msgFileTooLarge"),
                                  name, FileStore::megabytes(size), FileStore::megabytes(std::min(m_sizeLimit, kLargestLimit))));
}

// Without a callback the transfer just goes on. A false answer leaves through abortOperation,
// which unwinds the caller and its open transaction.
void FileStore::report(qint64 done, qint64 total) const
{
    if (m_progress && !m_progress(done, total))
        abortOperation();
}

// The row has to exist already, and the source has to stand at its start, since pieces are read
// from the current position. `size` is fixed beforehand: a source that runs dry earlier throws, so
// a file truncated during the transfer is never stored as a shorter one.
void FileStore::writeContent(qint64 id, QIODevice& source, qint64 size, const QString& sourceName)
{
    report(0, size);
    BlobStream blob(m_connection, QStringLiteral("cm_File"), QStringLiteral("FileImage"));
    blob.setPieceSize(kChunkSize);
    blob.write(
        id, size,
        [&](qint64, qint64 want) {
            const QByteArray piece = source.read(want);
            if (piece.isEmpty()) // shorter than it was, or a read error
                throw Error(TranslateText(QStringLiteral("msgCantOpenFile"), sourceName, source.errorString()));
            return piece;
        },
        [&](qint64 done, qint64 total) { report(done, total); });
}

void FileStore::readContent(qint64 id, QIODevice& target) const
{
    BlobStream blob(m_connection, QStringLiteral("cm_File"), QStringLiteral("FileImage"));
    blob.setPieceSize(kChunkSize);
    // The total is known only once the first piece arrives, so the opening report with 0 done
    // waits for it.
    bool started = false;
    const bool found = blob.read(id, [&](const QByteArray& piece, qint64 done, qint64 total) {
        if (!started) {
            started = true;
            report(0, total);
        }
        if (target.write(piece) != piece.size())
            throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), target.errorString()));
        report(done, total);
    });
    if (!found)
        throw Error(TranslateText(QStringLiteral("msgCantFindFileInDataBase")));
}

void FileStore::saveContentTo(qint64 id, const QString& path) const
{
    ChosenSaveFile out(path); // the open database is refused before anything is made
    if (!out.open())
        throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), path));
    readContent(id, out); // an abort or error drops the unfinished file
    if (!out.commit())
        throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), path));
}

// Defined here because QTemporaryDir is only declared in the header and unique_ptr needs the whole
// type to delete it. Deleting it also removes the folders of the single copies, which lie inside
// it.
FileStore::~FileStore() = default;

bool FileStore::isLinkTable(const QString& table)
{
    return std::any_of(kLinkTables.begin(), kLinkTables.end(),
                       [&](QLatin1String t) { return table == t; });
}

// Has to run before the new file's link row is inserted: afterwards the new row would match the
// same name and record and be archived along with the old ones. `linkTable` must already have
// passed checkedLinkTable.
void FileStore::archiveVersions(const QString& name, const QString& linkTable, qint64 subjId)
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("UPDATE cm_File SET IsArchive = 1 WHERE Name = :FileName AND id IN "
                            "(SELECT File_id FROM ")
             + linkTable + QStringLiteral(" WHERE Subj_id = :Subj_id)"));
    q.paramByName(QStringLiteral("FileName")).setAsString(name);
    q.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
    q.execSql();
}

qint64 FileStore::storeFile(const QString& path, bool isLink, bool archiveOld, const QString& linkTable,
                            qint64 subjId, bool isCurrent, int userId,
                            const std::optional<QByteArray>& content, const QString& storedName)
{
    const QString table = checkedLinkTable(linkTable);
    // A link keeps its whole path, as that is its only content. For a file a given `storedName`
    // wins over the path, and either is cut to its last part.
    const QString name = isLink ? path : (storedName.isEmpty() ? plainName(path) : plainName(storedName));
    // a name or a link's path longer than its column is refused on either
    // engine alike, before anything is stored
    if (dmModify)
        dmModify->CheckTextLength(QStringLiteral("cm_File"), QStringLiteral("Name"), name,
                                  TranslateText(QStringLiteral("File name")));
    QFile file(path);
    QBuffer buffer;
    // Stays null for a link, which is what later skips writing the content.
    QIODevice* source = nullptr;
    QString sourceName = path;
    qint64 size = 0;
    if (!isLink) {
        if (content) {
            buffer.setData(*content);
            buffer.open(QIODevice::ReadOnly);
            source = &buffer;
            sourceName = name;
            size = content->size();
        } else {
            refuseLiveDatabaseFile(path);
            if (!file.open(QIODevice::ReadOnly))
                throw Error(TranslateText(QStringLiteral("msgCantOpenFile"), path, file.errorString()));
            source = &file;
            size = file.size();
        }
        // Checked before the transaction starts, so a file that is too large changes nothing, not
        // even the archive marks of older versions.
        checkSize(size, sourceName);
    }

    // the record the file is added to may have been deleted by another user
    // meanwhile: that is said by name, and nothing is stored
    qint64 id = 0;
    WriteReferring(table, {{QStringLiteral("Subj_id"), subjId}}, [&] {
        Transaction transaction(m_connection);
        if (archiveOld && !isLink)
            archiveVersions(name, table, subjId);
        const QDateTime now = QDateTime::currentDateTime();
        SqlQuery insert(&m_connection);
        insert.setSql(QStringLiteral("INSERT INTO cm_File (Name, DateCreate, DateModify, IsLink, IsArchive, "
                                     "Creator_id, Modifier_id) VALUES (:Name, :DateCreate, "
                                     ":DateModify, :IsLink, :IsArchive, :Creator_id, :Modifier_id)")
                      + m_connection.dialect().returningIdentity(QStringLiteral("id")));
        insert.paramByName(QStringLiteral("Name")).setAsString(name);
        insert.paramByName(QStringLiteral("DateCreate")).setAsDateTime(now);
        insert.paramByName(QStringLiteral("DateModify")).setAsDateTime(now);
        insert.paramByName(QStringLiteral("IsLink")).setAsInteger(isLink ? 1 : 0);
        // The row is current when it replaces older versions or when the caller says so.
        // saveChangedFile passes archiveOld true and isCurrent false and gets 0; with both false
        // the row is stored as archived from the start.
        insert.paramByName(QStringLiteral("IsArchive")).setAsInteger(archiveOld || isCurrent ? 0 : 1);
        insert.paramByName(QStringLiteral("Creator_id")).setAsInteger(userId);
        insert.paramByName(QStringLiteral("Modifier_id")).setAsInteger(userId);
        insert.execSql();
        // Taken right after the INSERT, before the content and the link row are written over the
        // same connection. The content is addressed by this id, and so is the link.
        id = m_connection.lastInsertId();
        if (source)
            writeContent(id, *source, size, sourceName);

        SqlQuery link(&m_connection);
        link.setSql(QStringLiteral("INSERT INTO ") + table
                    + QStringLiteral(" (Subj_id, File_id) VALUES (:Subj_id, :File_id)"));
        link.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
        link.paramByName(QStringLiteral("File_id")).setAsInteger(id);
        link.execSql();
        transaction.commit();
    });
    return id;
}

std::optional<FileStore::StoredFile> FileStore::file(qint64 id) const
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("SELECT id, Name, IsLink, IsArchive, DateModify, Modifier_id FROM cm_File WHERE id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(id);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    // Flags count as set only when they are exactly 1. The two stamps are passed on as raw values,
    // so that a null reaches sameVersion as a null.
    return StoredFile{q.fieldByName(QStringLiteral("id")).asInteger(),
                      q.fieldByName(QStringLiteral("Name")).asString(),
                      q.fieldByName(QStringLiteral("IsLink")).asInteger() == 1,
                      q.fieldByName(QStringLiteral("IsArchive")).asInteger() == 1,
                      q.fieldByName(QStringLiteral("DateModify")).value(),
                      q.fieldByName(QStringLiteral("Modifier_id")).value()};
}

// An empty result may mean an empty file, a missing row or a read that failed halfway; what had
// arrived by then is dropped. Ask file() first where the difference matters.
QByteArray FileStore::content(qint64 id) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        readContent(id, buffer);
    } catch (const Error&) {
        return {}; // no such file
    }
    return buffer.data();
}

// With history the work goes to storeFile, which adds a row and needs no comparison. Without it
// the version is checked twice: stamps and content before the transaction, then the stamps again
// inside it, directly before the overwrite.
qint64 FileStore::saveChangedFile(const QString& tempFile, qint64 fileId, const QString& linkTable,
                                  qint64 subjId, bool withHistory, int userId, bool overMeanwhile)
{
    const QString table = checkedLinkTable(linkTable);
    const std::optional<StoredFile> stored = file(fileId);
    if (!stored)
        throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDataBase"), tempFile));
    QFile copy(tempFile);
    if (!copy.open(QIODevice::ReadOnly))
        throw Error(TranslateText(QStringLiteral("msgCantOpenFile"), tempFile, copy.errorString()));
    const qint64 size = copy.size();
    checkSize(size, tempFile);

    if (withHistory) {
        // storeFile opens the path itself, so this handle is given up first.
        copy.close();
        // saved under the name it was stored by, whatever the copy is called
        return storeFile(tempFile, false, true, table, subjId, false, userId, std::nullopt, stored->name);
    }

    // the file as stored now, while it still belongs to the record: one
    // deleted meanwhile with its record would take the content unseen
    const auto storedNow = [&] {
        SqlQuery now(&m_connection);
        now.setSql(QStringLiteral("SELECT DateModify, Modifier_id FROM cm_File WHERE id = :id AND id IN "
                                  "(SELECT File_id FROM ")
                   + table + QStringLiteral(" WHERE Subj_id = :Subj_id)"));
        now.paramByName(QStringLiteral("id")).setAsInteger(fileId);
        now.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
        now.open();
        if (now.isEmpty())
            throw Error(TranslateText(QStringLiteral("msgCantFindFileInDataBase")));
        return CopiedVersion{now.field(0).value(), now.field(1).value(), {}};
    };
    // a version someone else stored after the copy was made is not written
    // over unasked
    const QString key = QFileInfo(tempFile).absoluteFilePath();
    // A path that writeTemporaryCopy did not produce has no entry. Nothing is compared then, and
    // the row is overwritten as if asked to.
    const auto copied = copiedVersions().constFind(key);
    const bool compared = !overMeanwhile && copied != copiedVersions().cend();
    const CopiedVersion before = storedNow();
    if (compared) {
        // The stamps are the cheap test, and the stored content is read only when they agree. If
        // user 5 stores twice at 10:15:30, both versions carry the same stamps and only the
        // digests tell them apart.
        bool same = sameVersion(*copied, before.modifiedAt, before.modifierId);
        if (same && !copied->digest.isEmpty()) {
            DigestSink content;
            readContent(fileId, content);
            same = content.result() == copied->digest;
        }
        if (!same)
            throw FileChangedMeanwhile(before.modifierId, before.modifiedAt);
    }

    // Reading a large content for its digest is over by now, so the transaction does not stay open
    // for it. What may have been stored since then is caught by comparing against `before`.
    Transaction transaction(m_connection);
    // stored again since it was compared: still not written over unasked
    const CopiedVersion now = storedNow();
    if (compared && !sameVersion(before, now.modifiedAt, now.modifierId))
        throw FileChangedMeanwhile(now.modifierId, now.modifiedAt);
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("UPDATE cm_File SET DateModify = :DateModify, "
                            "Modifier_id = :Modifier_id WHERE id = :id"));
    q.paramByName(QStringLiteral("DateModify")).setAsDateTime(QDateTime::currentDateTime());
    q.paramByName(QStringLiteral("Modifier_id")).setAsInteger(userId);
    q.paramByName(QStringLiteral("id")).setAsInteger(fileId);
    q.execSql();
    // `copy` was opened at the top and only asked for its size, so it still stands at the start.
    // Reading from it earlier would cut the stored content short.
    writeContent(fileId, copy, size, tempFile);
    // Once this has succeeded the remembered version is renewed from the row. Otherwise the next
    // save of the same copy would take the user's own stamps for someone else's.
    transaction.commit();
    // the copy is now the stored version
    if (copied != copiedVersions().cend())
        if (const std::optional<StoredFile> written = file(fileId))
            copiedVersions()[key] = {written->modifiedAt, written->modifierId, fileDigest(tempFile)};
    return fileId;
}

// All the ids go or none do. Link rows are deleted before their file row, so at no step does a
// link in this table point to a missing file. An id without rows deletes nothing and is no error.
void FileStore::deleteFiles(const std::vector<qint64>& ids, const QString& linkTable)
{
    const QString table = checkedLinkTable(linkTable);
    Transaction transaction(m_connection);
    for (qint64 id : ids) {
        SqlQuery links(&m_connection);
        links.setSql(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE File_id = :id"));
        links.paramByName(QStringLiteral("id")).setAsInteger(id);
        links.execSql();
        SqlQuery row(&m_connection);
        row.setSql(QStringLiteral("DELETE FROM cm_File WHERE id = :id"));
        row.paramByName(QStringLiteral("id")).setAsInteger(id);
        row.execSql();
    }
    transaction.commit();
}

// Made on first use and kept for the life of the store. The system's temporary folder steps in
// when no options are loaded, no path is set or the set path cannot be created.
QString FileStore::temporaryFolder()
{
    if (!m_tempDir) {
        QString base = ServiceOptions ? ServiceOptions->TempPath() : QString();
        if (base.isEmpty() || !QDir().mkpath(base))
            base = QDir::tempPath();
        // QTemporaryDir makes the folder readable by its owner only
        m_tempDir = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("vcrm-files-XXXXXX")));
        if (!m_tempDir->isValid())
            throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), base));
    }
    return m_tempDir->path();
}

QString FileStore::writeTemporaryCopy(qint64 id)
{
    // The stamps are read before the content. If someone stores the file between the two reads,
    // the older stamps no longer match the row, so saving back asks instead of overwriting.
    const std::optional<StoredFile> stored = file(id);
    if (!stored)
        throw Error(TranslateText(QStringLiteral("msgCantFindFileInDataBase")));
    // a folder of its own keeps the stored name (the desktop picks the program
    // by it) without ever meeting another opened file of that name
    QTemporaryDir folder(QDir(temporaryFolder()).filePath(QStringLiteral("open-XXXXXX")));
    if (!folder.isValid())
        throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), folder.errorString()));
    const QString path = QDir(folder.path()).filePath(plainName(stored->name));
    // O_EXCL makes the call fail if the name exists, the mode applies from the moment of creation,
    // and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), path));
    QFile out;
    // The file object owns the descriptor only after a successful open, so on failure it is closed
    // by hand.
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), path));
    }
    DigestSink copy(&out);
    readContent(id, copy); // on any failure the folder goes with `folder`
    // QFile buffers its writes, so a full disk may show up only when close flushes them. That is
    // why the error is asked for after closing.
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), path));
    folder.setAutoRemove(false); // kept while the store lives: the desktop program has it open
    copiedVersions().insert(QFileInfo(path).absoluteFilePath(),
                            {stored->modifiedAt, stored->modifierId, copy.result()});
    return path;
}

QUrl FileStore::linkTarget(const QString& link)
{
    const QString text = link.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty())
        return url;
    const QString local = url.isLocalFile() ? url.toLocalFile() : text;
    const QFileInfo info(local);
    if (info.isAbsolute() && info.exists() && info.isFile())
        return QUrl::fromLocalFile(info.absoluteFilePath());
    return {};
}

bool FileStore::isExecutableType(const QString& fileName)
{
    static const QStringList kinds = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("msi"), QStringLiteral("vbs"),
        QStringLiteral("vbe"), QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("wsf"),
        QStringLiteral("ps1"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("run"),
        QStringLiteral("bin"), QStringLiteral("desktop"), QStringLiteral("jar"), QStringLiteral("py"),
        QStringLiteral("pl"), QStringLiteral("rb"), QStringLiteral("appimage"), QStringLiteral("deb"),
        QStringLiteral("rpm"), QStringLiteral("lnk"), QStringLiteral("reg"), QStringLiteral("hta"),
        QStringLiteral("cpl"), QStringLiteral("application")};
    // Only the last suffix counts, in any case: "report.pdf.EXE" is found by its "exe".
    const QFileInfo info(fileName);
    if (kinds.contains(info.suffix().toLower()))
        return true;
    // Catches programs without a telling suffix by their permission bit, which needs a path to a
    // file on disk. Folders usually carry that bit as well, hence isFile.
    return info.exists() && info.isFile() && info.isExecutable();
}

// 536870912 gives "512" and 1572864 gives "1.5", or "1,5" where the locale writes a comma. One
// byte over 512 MB reads "512.0".
QString FileStore::megabytes(qint64 bytes)
{
    constexpr qint64 kMegabyte = 1024 * 1024;
    if (bytes % kMegabyte == 0)
        return QString::number(bytes / kMegabyte);
    return QLocale().toString(double(bytes) / kMegabyte, 'f', 1);
}

} // namespace vcrm

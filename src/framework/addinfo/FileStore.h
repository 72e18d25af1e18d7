#pragma once

#include "platform/util/Error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QTemporaryDir;

namespace vcrm {

class Connection;
class IniFile;

// A stored file someone else saved again after the copy being written back
// was made of it: who and when, as the record writer's question names them.
// Nothing was written.
class FileChangedMeanwhile : public Error
{
public:
    FileChangedMeanwhile(const QVariant& modifierId, const QVariant& modifiedAt);
    QVariant ModifierId;
    QVariant ModifiedAt;
};

// The files and links attached to records (cm_File and the section's link
// table), without any window: what the attached-files page and the
// changed-files panel do to the database and to the temporary copies.
//
// Every write is one transaction: a file whose content cannot be read leaves
// no row behind, a deleted file takes its link rows with it.
//
// Content moves between the disk and the database in chunks, so a large file
// is never held in memory whole: on SQLite through the engine's incremental
// blob access, on the server through a large object that becomes the bytea
// value in one statement. The stored value is the same single FileImage
// column either way.
class FileStore
{
public:
    // Bytes moved per step between the disk and the database.
    static constexpr qint64 kChunkSize = 2 * 1024 * 1024;
    // Neither engine keeps a value of a gigabyte or more.
    static constexpr qint64 kLargestLimit = 950LL * 1024 * 1024;
    static constexpr qint64 kDefaultLimit = 512LL * 1024 * 1024;

    // Told how far a transfer is: bytes done of total, first with 0 done.
    // Returning false cancels it: what was being stored is not kept (the
    // operation ends with the silent abort), a copy being written is removed.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    struct StoredFile
    {
        qint64 id = 0;
        QString name;
        bool isLink = false;
        bool isArchive = false;
        // the version stored: when and by whom it was last stored
        QVariant modifiedAt;
        QVariant modifierId;
    };

    explicit FileStore(Connection& connection);
    ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // The largest file stored, from Settings.ini [Files] MaxFileSizeMB (in
    // megabytes; kDefaultLimit when absent or not positive, at most
    // kLargestLimit).
    static qint64 sizeLimitFrom(const IniFile& settings);
    // A size in megabytes as the messages about the limit write it: whole
    // megabytes bare, else one decimal in the interface language's form.
    static QString megabytes(qint64 bytes);
    qint64 sizeLimit() const { return m_sizeLimit; }
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The link tables records carry files by; any other name throws Error
    // (the name is put into the statements).
    static bool isLinkTable(const QString& table);

    // Adds a file (its content read from `path`, or `content` when given) or
    // a link (the full path is kept) to record `subjId`; returns the new id.
    // archiveOld: the record's earlier versions of that name become archived.
    // The stored name is `storedName` when given, else the file-name part of
    // `path`. Throws Error (msgCantOpenFile) when the content cannot be read;
    // nothing is then written, and msgFileTooLarge for a file over
    // sizeLimit().
    qint64 storeFile(const QString& path, bool isLink, bool archiveOld, const QString& linkTable,
                     qint64 subjId, bool isCurrent, int userId,
                     const std::optional<QByteArray>& content = std::nullopt,
                     const QString& storedName = QString());

    // Writes a changed temporary copy back into file `fileId`. With history a
    // new current row of the stored name is added and the older ones are
    // archived (a version someone else stored meanwhile stays among them);
    // without, the row is overwritten: when someone else stored the file
    // again after the copy was made (writeTemporaryCopy), FileChangedMeanwhile
    // is thrown and nothing written, unless `overMeanwhile`. Returns the id
    // written. Throws Error (msgCantSaveFileToDataBase) when the row is gone,
    // and msgCantFindFileInDataBase when it no longer belongs to the record
    // (deleted meanwhile with the record): nothing is written.
    qint64 saveChangedFile(const QString& tempFile, qint64 fileId, const QString& linkTable,
                           qint64 subjId, bool withHistory, int userId, bool overMeanwhile = false);

    // Deletes files with their link rows (one transaction).
    void deleteFiles(const std::vector<qint64>& ids, const QString& linkTable);

    std::optional<StoredFile> file(qint64 id) const;
    // The whole content in memory: for small files and tests only.
    QByteArray content(qint64 id) const;
    // Streams the content of file `id` into `target`; throws Error when the
    // row is gone or the device refuses a write.
    void readContent(qint64 id, QIODevice& target) const;
    // Writes the content of file `id` to `path` (replaced only once written
    // whole); throws Error (msgCantSaveFileToDisk) when it cannot.
    void saveContentTo(qint64 id, const QString& path) const;

    // Writes file `id` to a copy of its own: a new folder (0700) in this
    // user's private temporary folder (removed with the store) holds the
    // file (0600) under the file-name part of its stored name, so two files
    // of one name never share a copy. Created new, never through an existing
    // file or link. The version copied is remembered for the copy, for
    // saveChangedFile. Returns its path. Throws Error when the row is gone or
    // the copy cannot be written.
    QString writeTemporaryCopy(qint64 id);
    QString temporaryFolder();

    // Where a link may lead: an existing local file or an http(s) address;
    // an invalid QUrl for anything else.
    static QUrl linkTarget(const QString& link);
    // Whether opening a file of this name would run a program.
    static bool isExecutableType(const QString& fileName);

private:
    void archiveVersions(const QString& name, const QString& linkTable, qint64 subjId);
    // Writes `size` bytes of `source` into the content of row `id` (inside
    // the caller's transaction).
    void writeContent(qint64 id, QIODevice& source, qint64 size, const QString& sourceName);
    void checkSize(qint64 size, const QString& name) const;
    void report(qint64 done, qint64 total) const;

    Connection& m_connection; // not owned
    std::unique_ptr<QTemporaryDir> m_tempDir;
    qint64 m_sizeLimit;
    Progress m_progress;
};

} // namespace vcrm

#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;

namespace vcrm {

class Connection;

// The files and links attached to records (cm_File and the section's link
// table), without any window: what the attached-files page and the
// changed-files panel do to the database and to the temporary copies.
//
// Every write is one transaction: a file whose content cannot be read leaves
// no row behind, a deleted file takes its link rows with it.
class FileStore
{
public:
    struct StoredFile
    {
        qint64 id = 0;
        QString name;
        bool isLink = false;
        bool isArchive = false;
    };

    explicit FileStore(Connection& connection);
    ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // The link tables records carry files by; any other name throws Error
    // (the name is put into the statements).
    static bool isLinkTable(const QString& table);

    // Adds a file (its content read from `path`, or `content` when given) or
    // a link (the full path is kept) to record `subjId`; returns the new id.
    // archiveOld: the record's earlier versions of that name become archived.
    // The stored name is `storedName` when given, else the file-name part of
    // `path`. Throws Error (msgCantOpenFile) when the content cannot be read;
    // nothing is then written.
    qint64 storeFile(const QString& path, bool isLink, bool archiveOld, const QString& linkTable,
                     qint64 subjId, bool isCurrent, int userId,
                     const std::optional<QByteArray>& content = std::nullopt,
                     const QString& storedName = QString());

    // Writes a changed temporary copy back into file `fileId`. With history a
    // new current row of the stored name is added and the older ones are
    // archived; without, the row is overwritten. Returns the id written.
    // Throws Error (msgCantSaveFileToDataBase) when the row is gone.
    qint64 saveChangedFile(const QString& tempFile, qint64 fileId, const QString& linkTable,
                           qint64 subjId, bool withHistory, int userId);

    // Deletes files with their link rows (one transaction).
    void deleteFiles(const std::vector<qint64>& ids, const QString& linkTable);

    void setDescription(qint64 id, const QString& description);

    std::optional<StoredFile> file(qint64 id) const;
    QByteArray content(qint64 id) const;

    // Writes file `id` to a copy in this user's private temporary folder
    // (created 0700, removed with the store) under the file-name part of its
    // stored name; the copy is never executable. Returns its path. Throws
    // Error when the row is gone or the copy cannot be written.
    QString writeTemporaryCopy(qint64 id);
    QString temporaryFolder();

    // Where a link may lead: an existing local file or an http(s) address;
    // an invalid QUrl for anything else.
    static QUrl linkTarget(const QString& link);
    // Whether opening a file of this name would run a program.
    static bool isExecutableType(const QString& fileName);

private:
    void archiveVersions(const QString& name, const QString& linkTable, qint64 subjId);

    Connection& m_connection; // not owned
    std::unique_ptr<QTemporaryDir> m_tempDir;
};

} // namespace vcrm

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vcrm {

// Names of sections and values in the settings files and the registry tree
// compare without regard to case.
inline bool sameStoreName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// What identifies one version of a file on disk. Our writes replace a file by
// renaming a new one over it, so the inode changes with every write; size and
// the nanosecond change time catch writers that rewrite in place.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    static FileStamp of(const QString& fileName);
    bool operator==(const FileStamp&) const = default;
};

// The SQLite database files this process has open.
//
// SQLite keeps its locks on a database file and on its shared-memory index
// (-shm) as POSIX locks, and POSIX drops every lock a process holds on a file
// as soon as any descriptor of that file in the process is closed. Another
// process then takes the database for unused and removes its write-ahead log
// under the program, and pages are lost. So while SQLite holds a file, no
// other code of the program opens it or its -wal, -shm or -journal file:
// every read of a file the user named goes through refuseLiveDatabaseFile
// (readWholeFile calls it), and the file lists Qt shows never open the files
// they list (FileDialogs.h). Files are told apart by device and inode, so a
// second name or a link to the database is refused as well.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    static FileIdentity of(const QString& fileName); // empty when the file cannot be reached
    bool isEmpty() const { return device == 0 && inode == 0; }
    bool operator==(const FileIdentity&) const = default;
};

// Counts the database file as held by one more connection, under the name
// that connection opened it by; the same name releases it when it closes.
void holdLiveDatabaseFile(const QString& fileName);
void releaseLiveDatabaseFile(const QString& fileName);

// Whether the file is an open database of this process or one of its
// companion files (-wal, -shm, -journal).
bool isLiveDatabaseFile(const QString& fileName);

// Throws Error with a message the user can act on when the file is one of
// those: to be called before opening a file the user chose.
void refuseLiveDatabaseFile(const QString& fileName);

// The text of a settings or dictionary file, split into lines as stored:
// a leading UTF-8 byte order mark is dropped and remembered, CR LF and LF both
// end a line and the file's own line ending is remembered for writing back.
struct TextLines
{
    QList<QByteArray> lines;
    bool hadBom = false;
    bool crlf = false;

    static TextLines split(QByteArray content);
    QByteArray join() const;
};

// Reads a whole file, or its first maxBytes bytes when maxBytes is not
// negative. Returns nullopt when the file does not exist; throws Error naming
// the file when it exists but cannot be read or is no regular file (a FIFO,
// a device or a folder), without waiting on it, and when it is an open
// database file of this process (refuseLiveDatabaseFile).
std::optional<QByteArray> readWholeFile(const QString& fileName, qint64 maxBytes = -1);

// A file the user chose (an attachment, a picture, a template's part):
// its content, or nullopt when it is missing or cannot be read (no regular
// file, no permission; the callers say so in their own words). Throws Error
// when it is an open database file of this process (refuseLiveDatabaseFile).
std::optional<QByteArray> readChosenFile(const QString& fileName, qint64 maxBytes = -1);

// Replaces the file with the content in one step (a new file renamed over the
// old one), creating its folder when missing, so readers and other processes
// see either the old or the new file, never half of one. Throws Error naming
// the file when it cannot be written; the old file then stays as it was.
// ownerOnly makes the file readable and writable by its owner alone.
void writeFileAtomically(const QString& fileName, const QByteArray& content, bool ownerOnly = false);

// Decodes one line of UTF-8; nullopt when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8Line(const QByteArray& bytes);

} // namespace vcrm

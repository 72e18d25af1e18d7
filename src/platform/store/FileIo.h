#pragma once

#include "platform/util/Refusal.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace vcrm {

// Names of sections and values in the settings files and the registry tree
// compare without regard to case.
inline bool sameStoreName(const QString& a, const QString& b)
{
    // the comparison folds character by character: names of other lengths
    // never match, and most names a key is searched for differ in length
    return a.size() == b.size() && QString::compare(a, b, Qt::CaseInsensitive) == 0;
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
// (readWholeFile calls it), every write of one through the writers below
// (refuseLiveDatabaseTarget), and the file lists Qt shows never open the
// files they list (FileDialogs.h). Files are told apart by device and inode,
// so a second name or a link to the database is refused as well; a name
// that does not exist yet is compared by its folder and its last part, since
// a -wal or -journal file written under it would be taken up by SQLite.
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
// companion files (-wal, -shm, -journal), or would be one once written: the
// name of a companion file not there yet, or a symbolic link to such a name.
bool isLiveDatabaseFile(const QString& fileName);

// Throws Refusal with a message the user can act on when the file is one of
// those: to be called before opening a file the user chose.
void refuseLiveDatabaseFile(const QString& fileName);

// The same for a file about to be written, replaced, copied over or removed
// (msgLiveDatabaseFileWrite): to be called before asking whether to replace
// the file and before the first byte. Every writer below calls it; a window
// that asks about replacing a file calls it first.
void refuseLiveDatabaseTarget(const QString& fileName);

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
// ownerOnly makes the file readable and writable by its owner alone. Refuses
// an open database file (refuseLiveDatabaseTarget) before anything is made.
void writeFileAtomically(const QString& fileName, const QByteArray& content, bool ownerOnly = false);

// The writers of files the user chose or typed (a saved attachment, an
// export, a report, a script, a picture). Outside this file only the program's
// own files are written by other means; the build checks that
// (cmake/CheckLayers.cmake, the list of writers).

// Writes the content as writeFileAtomically does.
void writeChosenFile(const QString& fileName, const QByteArray& content);

// Copies a file to the chosen name in one step; throws Error naming the target
// when the source cannot be read or the target written.
void copyToChosenFile(const QString& source, const QString& fileName);

// Puts a file the program has just built (beside the target, under a name of
// its own) in the place of the chosen one in one step, with the mode the
// chosen file has or a new file would get; the built file is removed when it
// cannot be. Throws Error naming the target.
void replaceChosenFile(const QString& built, const QString& fileName);

// Removes a file the user chose; false when it is there and cannot be
// removed. Refuses an open database file.
bool removeChosenFile(const QString& fileName);

// A QSaveFile for a file the user chose, for writers that stream into the
// file (a PDF writer, a data stream): opening it refuses an open database
// file (Refusal) before the temporary file is made. open() opens it for
// writing; a writer that opens the device itself gets the same check.
class ChosenSaveFile : public QSaveFile
{
public:
    explicit ChosenSaveFile(const QString& fileName);
    bool open(OpenMode mode) override;
    bool open();
};

// Decodes one line of UTF-8; nullopt when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8Line(const QByteArray& bytes);

} // namespace vcrm

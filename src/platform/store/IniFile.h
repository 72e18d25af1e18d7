#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vcrm {

struct FileStamp;

// An INI file such as Settings.ini beside the executable, read and written with
// the Windows rules the settings were designed for:
// - section and key names are case-insensitive, keys keep their file order;
// - a line "[name]" starts a section, "key=value" is a value, and lines
//   starting with ';' (and any other line) are left alone;
// - names and values are trimmed, and one pair of double or single quotes
//   around a value is dropped (values that need them are written quoted);
// - Booleans are written 0/1 and read as integers, any nonzero being true;
// - a missing file, section or key gives the caller's default.
// The text is UTF-8; a byte order mark and CR LF line ends are accepted and
// kept. Writing keeps every other line of the file byte for byte.
//
// A file that exists but cannot be read counts as empty for reading (defaults
// everywhere, the problem logged once); callers that must know call
// checkReadable(), which throws Error naming the file. Such a file is never
// written over: every write then throws that Error instead.
class IniFile
{
public:
    enum class Mode {
        // Every write goes to the disk at once, and a file that another object
        // or process changed is read again first (the platform's INI file).
        WriteThrough,
        // The file is read once; writes stay in memory until updateFile() puts
        // the whole text back (the platform's in-memory INI file).
        InMemory,
    };

    explicit IniFile(const QString& fileName, Mode mode = Mode::WriteThrough);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& fileName() const { return m_fileName; }
    // Why the file could not be read, empty when it could or does not exist.
    QString loadError() const;
    // Throws Error naming the file when it exists but could not be read.
    void checkReadable() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    // A '.' or ',' decimal separator; anything else gives the default.
    double readFloat(const QString& section, const QString& key, double defaultValue) const;
    // The stored date-time text "YYYY-MM-DD HH:MM:SS" (or a date alone).
    QDateTime readDateTime(const QString& section, const QString& key, const QDateTime& defaultValue) const;

    // Writes throw Error naming the file when it cannot be written (the file
    // and this object then stay as they were) or when a name or value cannot
    // be stored in an INI line (a line break, '=' in a key, ']' in a section).
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);
    void writeDateTime(const QString& section, const QString& key, const QDateTime& value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSection(const QString& section) const; // key names, file order
    QStringList readSections() const; // section names, file order
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // Writes what is still only in memory (InMemory mode); nothing to do when
    // every write already went to the disk.
    void updateFile();

private:
    struct Line
    {
        QByteArray raw; // as stored; written back unchanged unless edited
        QString text;
    };

    void refresh() const;
    void load() const;
    void change(const std::function<void()>& edit);
    void store();
    int findKeyLine(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);

    QString m_fileName;
    Mode m_mode;
    // The file's lines are a cache of the disk, filled again on reads when
    // another writer changed the file (WriteThrough mode).
    mutable QList<Line> m_lines;
    mutable bool m_hadBom = false;
    mutable bool m_crlf = false;
    mutable QString m_loadError;
    mutable std::unique_ptr<FileStamp> m_stamp;
    bool m_dirty = false;
};

} // namespace vcrm

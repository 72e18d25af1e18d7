#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace vcrm {

struct FileStamp;
struct RegistryNode;
struct RegistryValue;
class RegistryTree;

// The user's settings tree, standing in for the Windows registry under
// HKEY_CURRENT_USER: keys such as \Software\Vantorell\Q&R\Options\Global hold
// typed values. The tree lives in one file per user (registry.ini in the
// user's config folder) shared by every Registry object and process.
//
// Key paths: a leading backslash makes a path absolute; without one it is
// relative to the open key (or to the top when none is open). Doubled and
// trailing backslashes are ignored. Key and value names are case-insensitive
// and keep the spelling of their first creation.
//
// Reading: ValueExists before reading where a value may be missing.
// readString of a missing value gives an empty text; the other reads of a
// missing value, and any read of a value of another type, throw Error, as the
// platform's registry does. Floats and date-times are binary values of 8
// bytes; Booleans are integers 0/1, any nonzero integer reading as true.
//
// Writing: changes reach the file when the key is closed or another opened,
// on flush() and when the object goes away; deleteKey writes at once. Before
// writing, a file that another object or process changed is read again and
// this object's changes are applied on top, under a lock file, and the file is
// replaced in one step. A write that fails throws Error naming the file and
// drops the unwritten changes, leaving the file as it was.
//
// A damaged file is never used or overwritten: it is renamed to
// "<file>.bad", the problem is logged once (loadError() tells it), and the
// settings start empty. A file that cannot be read gives an empty tree too,
// and every write then throws instead of replacing it.
class Registry
{
public:
    explicit Registry(const QString& fileName = defaultFileName());
    ~Registry(); // writes what is left; a failure is logged, not thrown
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // registry.ini in Vantorell's folder of the user's config location, or
    // the file set with setDefaultFileName (tests).
    static QString defaultFileName();
    static void setDefaultFileName(const QString& fileName); // empty restores

    const QString& fileName() const { return m_fileName; }
    // The problem met reading the file, empty when none.
    QString loadError() const;

    // Opens a key; a missing key is created when canCreate is set, otherwise
    // the result is false and the open key stays as it was.
    bool openKey(const QString& key, bool canCreate);
    void closeKey();
    bool hasCurrentKey() const { return m_currentKey.has_value(); }
    // The open key's path without a leading backslash ("Software\Vantorell\Q&R").
    QString currentPath() const;
    bool keyExists(const QString& key) const;
    // Deletes the key with its subkeys; false when it does not exist. When the
    // open key was inside it, no key is open afterwards.
    bool deleteKey(const QString& key);
    QStringList getKeyNames() const; // subkeys of the open key, by name
    bool hasSubKeys() const;

    // The operations below act on the open key. Without one, reads and writes
    // throw Error; the other ones answer false or nothing.
    bool valueExists(const QString& name) const;
    QStringList getValueNames() const; // in the order of creation
    bool deleteValue(const QString& name);

    QString readString(const QString& name) const;
    int readInteger(const QString& name) const;
    bool readBool(const QString& name) const;
    double readFloat(const QString& name) const;
    QDateTime readDateTime(const QString& name) const;
    QByteArray readBinaryData(const QString& name) const;

    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeFloat(const QString& name, double value);
    void writeDateTime(const QString& name, const QDateTime& value);
    void writeBinaryData(const QString& name, const QByteArray& value);

    // Writes this object's pending changes to the file.
    void flush();

    // While writes are held, opening, closing and deleting keys write nothing:
    // a caller storing many keys at once (a grid's layout, one key per column)
    // replaces the file once instead of once per key. Holds nest; releasing
    // the last one writes what is pending (and may throw as flush does).
    // Reads of this object see its held changes; other objects and processes
    // see them once written. RegistryWriteHold does both in a scope.
    void holdWrites();
    void releaseWrites();
    bool writesHeld() const { return m_writeHolds > 0; }

    // While reads are held, whether another object or process changed the
    // file is looked at once, by the first call in the hold, instead of by
    // every call: a caller reading many values at once (a grid's layout, ten
    // values per column) reads them from one state of the file, without a
    // look at the disk for each. Writing still reads a changed file again
    // first. Holds nest; RegistryReadHold does it in a scope.
    void holdReads();
    void releaseReads();

private:
    using Change = std::function<void(RegistryTree&)>;

    void refresh() const;
    void reloadIfChanged() const;
    void load() const;
    void change(Change change);
    QStringList resolve(const QString& key) const;
    const QStringList& requireOpenKey() const;
    const RegistryNode* currentNode() const; // nullptr: none open, or deleted meanwhile
    const RegistryValue& requireValue(const QString& name) const;
    [[noreturn]] void throwWrongType(const QString& name) const;

    QString m_fileName;
    // The tree is a cache of the file, read again whenever the file changed
    // on disk, also by a reading call.
    mutable std::unique_ptr<RegistryTree> m_tree;
    mutable std::unique_ptr<FileStamp> m_stamp;
    mutable QString m_loadError;
    mutable bool m_writesRefused = false; // the file on disk must not be replaced
    std::vector<Change> m_pending;        // changes not yet in the file
    std::optional<QStringList> m_currentKey;
    QStringList m_currentKeyFolded; // m_currentKey's names case-folded, while it is open
    // The open key's node in m_tree, found once: a layout reads ten values a
    // column from one key. Forgotten whenever the key or the tree changes.
    mutable const RegistryNode* m_currentNode = nullptr;
    mutable bool m_currentNodeKnown = false;
    int m_writeHolds = 0;
    int m_readHolds = 0;
    mutable bool m_checkedInReadHold = false; // the file was looked at in this hold

    friend class RegistryWriteHold;
};

// Holds a registry's reads for a scope (see Registry::holdReads).
class RegistryReadHold
{
public:
    explicit RegistryReadHold(Registry& registry)
        : m_registry(registry)
    {
        m_registry.holdReads();
    }
    ~RegistryReadHold() { m_registry.releaseReads(); }
    RegistryReadHold(const RegistryReadHold&) = delete;
    RegistryReadHold& operator=(const RegistryReadHold&) = delete;

private:
    Registry& m_registry;
};

// Holds a registry's writes for a scope. release() writes what is pending
// (throwing as flush does); a scope left by an exception only ends the hold,
// and the changes reach the file with the registry's next write or its end.
// Its reads are held too: each value written would otherwise look at the
// disk first, and the replacing of the file reads a changed one again anyway.
class RegistryWriteHold
{
public:
    explicit RegistryWriteHold(Registry& registry)
        : m_registry(registry)
        , m_reads(registry)
    {
        m_registry.holdWrites();
    }
    ~RegistryWriteHold()
    {
        if (!m_released)
            --m_registry.m_writeHolds;
    }
    RegistryWriteHold(const RegistryWriteHold&) = delete;
    RegistryWriteHold& operator=(const RegistryWriteHold&) = delete;

    void release()
    {
        m_released = true;
        m_registry.releaseWrites();
    }

private:
    Registry& m_registry;
    RegistryReadHold m_reads; // ends after the writes' release
    bool m_released = false;
};

// A key open for a scope. close() closes it, writing what is pending
// (throwing as flush does: a lock another process holds, a write refused);
// a scope left without it, by an exception, closes the key without
// throwing, as a destructor must: a write failing then is logged, and its
// changes are dropped as a failed flush drops them. Other keys opened on the
// registry meanwhile are closed with it: one is open at a time. A key that
// could not be opened (a missing one not to be made) closes nothing: the
// key open before stays open.
class RegistryKeyScope
{
public:
    RegistryKeyScope(Registry& registry, const QString& key, bool canCreate)
        : m_registry(registry)
        , m_open(registry.openKey(key, canCreate))
    {
    }
    ~RegistryKeyScope();
    RegistryKeyScope(const RegistryKeyScope&) = delete;
    RegistryKeyScope& operator=(const RegistryKeyScope&) = delete;

    bool open() const { return m_open; }
    void close();

private:
    Registry& m_registry;
    bool m_open;
    bool m_closed = false;
};

// Runs `action` on `key` (made when missing) and closes the key, writing what
// the action changed; what it returns, after the write.
template <class Action>
auto withOpenKey(Registry& registry, const QString& key, Action action)
{
    RegistryKeyScope scope(registry, key, true);
    if constexpr (std::is_void_v<decltype(action(registry))>) {
        action(registry);
        scope.close();
    } else {
        auto result = action(registry);
        scope.close();
        return result;
    }
}

} // namespace vcrm

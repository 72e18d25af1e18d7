/*
 * Keeps a settings file as a tree in memory, answers reads from that tree and records writes as
 * closures that can run again on a fresh one. Reads pass through refresh(), which compares the
 * file's stamp and loads the file again when it differs. Writes go to change(), which applies a
 * closure and queues it; flush() takes the lock file, rereads a changed file, replays the queue
 * and replaces the file. Node pointers and value references point into the tree, so they must not
 * outlive a reload or a change.
 */
#include "platform/store/Registry.h"

#include "platform/db/SqliteLockWait.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/store/RegistryTree.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <map>
#include <mutex>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcRegistry, "vcrm.store.registry")

QString& defaultFileNameOverride()
{
    static QString fileName;
    return fileName;
}

QString native(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Whether path lies at or below top (names compared without regard to case).
bool isWithin(const QStringList& path, const QStringList& top)
{
    if (path.size() < top.size())
        return false;
    for (qsizetype i = 0; i < top.size(); ++i) {
        if (QString::compare(path[i], top[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// The tree last read from each file, with the file's stamp then. Every
// section's opening makes several Registry objects over the same unchanged
// file; copying the tree costs a fraction of reading and parsing the file.
// A file whose stamp differs is read again, as refresh() trusts the stamp.
class ReadTrees
{
public:
    static ReadTrees& instance()
    {
        static ReadTrees trees;
        return trees;
    }
    // Gives a copy, so the caller's changes do not reach the stored tree. It is made under the
    // lock, since another thread's remember() may replace the entry.
    std::optional<RegistryTree> find(const QString& fileName, const FileStamp& stamp)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_trees.find(fileName);
        if (it == m_trees.end() || !(it->second.stamp == stamp))
            return std::nullopt;
        return it->second.tree.clone();
    }
    void remember(const QString& fileName, const FileStamp& stamp, const RegistryTree& tree)
    {
        const std::lock_guard lock(m_mutex);
        m_trees.insert_or_assign(fileName, Entry{stamp, tree.clone()});
    }

private:
    struct Entry
    {
        FileStamp stamp;
        RegistryTree tree;
    };
    std::mutex m_mutex;
    std::map<QString, Entry> m_trees;
};

// How long a write waits for the lock another process holds while it reads
// and replaces the file, and how often it looks again meanwhile.
constexpr qint64 kLockWaitMs = 5000;
constexpr qint64 kLockLookMs = 20;

// Takes the lock of the settings file, waiting while another process holds
// it. On the interface thread the wait window watches the wait (the windows
// stay painted, and its Cancel gives up); false when the lock was not had.
bool takeLock(QLockFile& lock, const QString& fileName)
{
    LockWaitMonitor* monitor = SqliteLockWait::monitorOfThisThread();
    bool watched = false;
    QElapsedTimer waited;
    waited.start();
    bool taken = false;
    for (;;) {
        // A try with 0 returns at once, so the waiting happens in this loop, where the monitor can
        // be told of it. LockFailedError means another holder; other errors, such as a missing
        // permission, end the loop without waiting. Looks 20 ms apart make at most about 250 tries
        // in 5000 ms.
        taken = lock.tryLock(0);
        if (taken || lock.error() != QLockFile::LockFailedError || waited.elapsed() >= kLockWaitMs)
            break;
        if (monitor) {
            watched = true;
            if (monitor->fileLockWaiting(waited.elapsed(), TranslateText(QStringLiteral("msgSettingsFileLocked"),
                                                                          native(fileName))))
                break;
        }
        QThread::msleep(kLockLookMs);
    }
    // Only a wait that was reported is ended. A lock had at the first try leaves the monitor
    // alone, and watched is true only where monitor is not null.
    if (watched)
        monitor->lockWaitEnded();
    return taken;
}

} // namespace

Registry::Registry(const QString& fileName)
    : m_fileName(fileName)
    , m_tree(std::make_unique<RegistryTree>())
    , m_stamp(std::make_unique<FileStamp>())
{
    load();
}

Registry::~Registry()
{
    // flush() writes even while writes are held, so what a hold left pending is still written. An
    // exception leaving a destructor would end the program.
    try {
        flush();
    } catch (const Error& e) {
        qCWarning(lcRegistry).noquote() << e.message();
    }
}

QString Registry::defaultFileName()
{
    if (!defaultFileNameOverride().isEmpty())
        return defaultFileNameOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vantorell/registry.ini");
}

void Registry::setDefaultFileName(const QString& fileName)
{
    defaultFileNameOverride() = fileName;
}

QString Registry::loadError() const
{
    refresh();
    return m_loadError;
}

// Leaves the pending changes out; reloadIfChanged() runs them afterwards. The stamp is taken
// before the content is read: if the file changes in between, the older stamp makes the next check
// read again, where the reverse order would hide that change.
void Registry::load() const
{
    // The node points into the tree replaced below.
    m_currentNodeKnown = false;
    *m_stamp = FileStamp::of(m_fileName);
    *m_tree = RegistryTree();
    m_loadError.clear();
    m_writesRefused = false;
    if (m_stamp->exists) {
        if (std::optional<RegistryTree> known = ReadTrees::instance().find(m_fileName, *m_stamp)) {
            *m_tree = std::move(*known);
            return;
        }
    }
    std::optional<QByteArray> content;
    try {
        content = readWholeFile(m_fileName);
    } catch (const Error& e) {
        m_loadError = e.message();
        m_writesRefused = true;
        qCWarning(lcRegistry).noquote() << m_loadError;
        return;
    }
    if (!content)
        return;
    QString why;
    std::optional<RegistryTree> tree = RegistryTree::fromText(*content, &why);
    if (tree) {
        if (m_stamp->exists)
            ReadTrees::instance().remember(m_fileName, *m_stamp, *tree);
        *m_tree = std::move(*tree);
        return;
    }
    // Keep the damaged file for whoever wants to look at it, and start empty.
    const QString aside = m_fileName + QStringLiteral(".bad");
    // QFile::rename() does not overwrite, so an older .bad file has to go first; only the latest
    // damaged file is kept.
    QFile::remove(aside);
    QFile damaged(m_fileName);
    if (damaged.rename(aside)) {
        // The stamp is taken again after the move. With the old one the next refresh() would see a
        // difference, load again and clear m_loadError.
        m_loadError = TranslateText(QStringLiteral("The settings file %1 is damaged (%2). It was kept as %3 and the settings start empty."))
                          .arg(native(m_fileName), why, native(aside));
        *m_stamp = FileStamp::of(m_fileName);
    } else {
        m_loadError = TranslateText(QStringLiteral("The settings file %1 is damaged (%2) and cannot be moved aside: %3"))
                          .arg(native(m_fileName), why, damaged.errorString());
        m_writesRefused = true;
    }
    qCWarning(lcRegistry).noquote() << m_loadError;
}

void Registry::refresh() const
{
    if (m_readHolds > 0) {
        if (m_checkedInReadHold)
            return;
        m_checkedInReadHold = true;
    }
    reloadIfChanged();
}

void Registry::reloadIfChanged() const
{
    if (FileStamp::of(m_fileName) == *m_stamp)
        return;
    load();
    // Run in the order they were made. If another process stored A=1 while B=2 is pending here,
    // the tree gets both; where both set the same value, the pending one wins.
    for (const Change& change : m_pending)
        change(*m_tree);
}

// A queued closure may run again on a tree read later, so it must find its node by path; a
// captured node pointer would belong to a discarded tree. Inside, the parameter hides the method:
// change(*m_tree) runs the closure.
void Registry::change(Change change)
{
    refresh();
    if (m_writesRefused)
        throw Error(m_loadError);
    change(*m_tree);
    m_currentNodeKnown = false;
    m_pending.push_back(std::move(change));
}

void Registry::flush()
{
    if (m_pending.empty())
        return;
    // Changes that leave the file as it is (a layout stored as it was read)
    // replace nothing: no lock, no new file, no wait for the disk. Should
    // another write land meanwhile, this one is as if written just before it.
    try {
        // In a read hold this may skip the look at the disk, but the content compared is read
        // afresh. Refused writes get their error below.
        refresh();
        const std::optional<QByteArray> onDisk = m_writesRefused ? std::nullopt : readWholeFile(m_fileName);
        if (onDisk && *onDisk == m_tree->toText()) {
            m_pending.clear();
            return;
        }
    } catch (const Error&) {
        // unreadable now: the write below tells why
    }
    try {
        // The lock file lies in the same folder, so the folder has to exist before the lock is
        // taken.
        QDir().mkpath(QFileInfo(m_fileName).absolutePath());
        // another process may be between reading and replacing the file
        QLockFile lock(m_fileName + QStringLiteral(".lock"));
        if (!takeLock(lock, m_fileName)) {
            // met at work, not a fault of the program: said plainly
            throw Refusal(TranslateText(QStringLiteral("The settings file %1 is locked by another program"))
                              .arg(native(m_fileName)));
        }
        // Looked at only with the lock held: the former holder may have replaced the file while
        // this call waited.
        reloadIfChanged(); // also in a read hold: another write is never lost
        if (m_writesRefused)
            throw Error(m_loadError);
        // private to the user, as the user's part of the registry is
        writeFileAtomically(m_fileName, m_tree->toText(), true);
        *m_stamp = FileStamp::of(m_fileName);
        // The new stamp was taken with the lock still held, so this write does not look like
        // another's at the next refresh().
        m_pending.clear();
    } catch (...) {
        // The tree still contains the changes that failed; loading again puts it back to what the
        // file holds, and an emptied queue keeps a later flush from writing them.
        m_pending.clear();
        load();
        throw;
    }
}

RegistryKeyScope::~RegistryKeyScope()
{
    if (m_closed || !m_open)
        return;
    try {
        m_registry.closeKey();
    } catch (const Error& e) {
        qCWarning(lcRegistry).noquote() << e.message();
    }
}

void RegistryKeyScope::close()
{
    // Set before closeKey(), which may throw: the destructor running then must not close a second
    // time.
    m_closed = true;
    if (m_open)
        m_registry.closeKey();
}

// With Software\Vantorell open, Grid gives Software\Vantorell\Grid and \Grid gives Grid alone. An
// empty key gives the open key itself, or the top when none is open.
QStringList Registry::resolve(const QString& key) const
{
    const QStringList path = RegistryTree::splitPath(key);
    if (key.startsWith(QLatin1Char('\\')) || !m_currentKey)
        return path;
    return *m_currentKey + path;
}

const QStringList& Registry::requireOpenKey() const
{
    if (!m_currentKey)
        throw Error(TranslateText(QStringLiteral("No registry key is open")));
    return *m_currentKey;
}

void Registry::holdWrites()
{
    ++m_writeHolds;
}

void Registry::holdReads()
{
    // Only the outermost hold resets the flag; a nested one keeps the look already made.
    if (m_readHolds++ == 0)
        m_checkedInReadHold = false;
}

void Registry::releaseReads()
{
    if (m_readHolds > 0)
        --m_readHolds;
}

void Registry::releaseWrites()
{
    // The count drops before flush(), so the hold is over even when flush() throws. A release
    // without a hold does nothing.
    if (m_writeHolds > 0 && --m_writeHolds == 0)
        flush();
}

bool Registry::openKey(const QString& key, bool canCreate)
{
    if (!writesHeld())
        flush(); // what was written under the key left behind reaches the file
    const QStringList path = resolve(key);
    refresh();
    // one walk down the tree for the key's node and its spelling
    QStringList folded = RegistryTree::foldPath(path);
    QStringList display;
    display.reserve(path.size());
    // Once a name is missing, node stays null and the remaining names keep the caller's spelling.
    // With Software\Vantorell stored, software\VANTORELL\Grid gives Software\Vantorell\Grid.
    const RegistryNode* node = &m_tree->root();
    for (qsizetype i = 0; i < path.size(); ++i) {
        node = node ? node->subKeyFolded(folded[i]) : nullptr;
        display.append(node ? node->name : path[i]);
    }
    if (!node) {
        if (!canCreate)
            return false;
        // change() may read the file again, and another process may have created the key there in
        // another spelling, so the names are looked up once more.
        change([path](RegistryTree& tree) { tree.create(path); });
        display = m_tree->displayPath(path);
    }
    // Assigned only now, so a throw or a false result above leaves the former key open.
    m_currentKey = std::move(display);
    m_currentKeyFolded = std::move(folded);
    m_currentNodeKnown = false;
    return true;
}

void Registry::closeKey()
{
    // Dropped before flush(), so the key is closed even when the write fails.
    m_currentKey.reset();
    m_currentNodeKnown = false;
    if (!writesHeld())
        flush();
}

QString Registry::currentPath() const
{
    return m_currentKey ? m_currentKey->join(QLatin1Char('\\')) : QString();
}

bool Registry::keyExists(const QString& key) const
{
    refresh();
    return m_tree->find(resolve(key)) != nullptr;
}

bool Registry::deleteKey(const QString& key)
{
    const QStringList path = resolve(key);
    refresh();
    // An empty path is the top of the tree, which cannot be deleted. An empty key text while a key
    // is open resolves to that key and deletes it.
    if (path.isEmpty() || !m_tree->find(path))
        return false;
    change([path](RegistryTree& tree) { tree.remove(path); });
    if (m_currentKey && isWithin(*m_currentKey, path))
        m_currentKey.reset();
    m_currentNodeKnown = false;
    if (!writesHeld())
        flush();
    return true;
}

QStringList Registry::getKeyNames() const
{
    const RegistryNode* node = currentNode();
    return node ? node->subKeyNames() : QStringList();
}

bool Registry::hasSubKeys() const
{
    return !getKeyNames().isEmpty();
}

bool Registry::valueExists(const QString& name) const
{
    const RegistryNode* node = currentNode();
    return node && node->value(name);
}

QStringList Registry::getValueNames() const
{
    const RegistryNode* node = currentNode();
    return node ? node->valueNames() : QStringList();
}

bool Registry::deleteValue(const QString& name)
{
    if (!valueExists(name))
        return false;
    const QStringList path = *m_currentKey;
    // Uses find(), not create(): replayed on a file where the key is gone, it must not bring the
    // key back.
    change([path, name](RegistryTree& tree) {
        if (RegistryNode* node = tree.find(path))
            node->removeValue(name);
    });
    return true;
}

const RegistryNode* Registry::currentNode() const
{
    if (!m_currentKey)
        return nullptr;
    refresh(); // a tree read again forgets the node
    // Null can be the answer found, for a key deleted meanwhile, so a separate flag tells whether
    // the search was made.
    if (!m_currentNodeKnown) {
        m_currentNode = m_tree->findFolded(m_currentKeyFolded);
        m_currentNodeKnown = true;
    }
    return m_currentNode;
}

// The reference points into m_tree and is good only until the next reload or change, so callers
// copy the data out before returning.
const RegistryValue& Registry::requireValue(const QString& name) const
{
    requireOpenKey();
    const RegistryNode* node = currentNode();
    const RegistryValue* value = node ? node->value(name) : nullptr;
    if (!value) {
        throw Error(TranslateText(QStringLiteral("The registry value \"%1\" of the key \"%2\" does not exist"))
                        .arg(name, currentPath()));
    }
    return *value;
}

void Registry::throwWrongType(const QString& name) const
{
    throw Error(TranslateText(QStringLiteral("The registry value \"%1\" of the key \"%2\" holds data of another type"))
                    .arg(name, currentPath()));
}

QString Registry::readString(const QString& name) const
{
    // valueExists() is false for a missing value and also when no key is open; requireOpenKey()
    // turns the second case into an Error.
    if (!valueExists(name)) {
        requireOpenKey();
        return QString();
    }
    const RegistryValue& value = requireValue(name);
    if (value.type != RegistryValue::Type::String)
        throwWrongType(name);
    return value.text;
}

int Registry::readInteger(const QString& name) const
{
    const RegistryValue& value = requireValue(name);
    if (value.type != RegistryValue::Type::Integer)
        throwWrongType(name);
    return value.integer;
}

bool Registry::readBool(const QString& name) const
{
    return readInteger(name) != 0;
}

double Registry::readFloat(const QString& name) const
{
    const std::optional<double> number = requireValue(name).asFloat();
    if (!number)
        throwWrongType(name);
    return *number;
}

QDateTime Registry::readDateTime(const QString& name) const
{
    const QDateTime value = daysToDateTime(readFloat(name));
    // A number that gives no valid date counts as data of another type.
    if (!value.isValid())
        throwWrongType(name);
    return value;
}

QByteArray Registry::readBinaryData(const QString& name) const
{
    const RegistryValue& value = requireValue(name);
    if (!value.isBinary())
        throwWrongType(name);
    return value.binaryData();
}

void Registry::writeString(const QString& name, const QString& value)
{
    // Copied, because the change may run again after another key is opened. create() makes the key
    // again if a reread file lacks it; the other writers do the same.
    const QStringList path = requireOpenKey();
    change([path, name, value](RegistryTree& tree) { tree.create(path).setValue(name, RegistryValue::fromString(value)); });
}

void Registry::writeInteger(const QString& name, int value)
{
    const QStringList path = requireOpenKey();
    change([path, name, value](RegistryTree& tree) { tree.create(path).setValue(name, RegistryValue::fromInteger(value)); });
}

void Registry::writeBool(const QString& name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void Registry::writeFloat(const QString& name, double value)
{
    const QStringList path = requireOpenKey();
    change([path, name, value](RegistryTree& tree) { tree.create(path).setValue(name, RegistryValue::fromFloat(value)); });
}

void Registry::writeDateTime(const QString& name, const QDateTime& value)
{
    writeFloat(name, dateTimeToDays(value));
}

void Registry::writeBinaryData(const QString& name, const QByteArray& value)
{
    const QStringList path = requireOpenKey();
    change([path, name, value](RegistryTree& tree) { tree.create(path).setValue(name, RegistryValue::fromBinary(value)); });
}

} // namespace vcrm

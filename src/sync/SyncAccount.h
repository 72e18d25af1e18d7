#pragma once

#include "sync/DavClient.h"
#include "sync/SyncItem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vcrm {

// A folder of the account: a calendar, task list or address book.
struct SyncFolder
{
    QString id; // its address
    QString name;
    SyncItemKind kind = SyncItemKind::Appointment;
    bool hasEvents = false;
    bool hasTasks = false;
};

// The account the synchronisation talks to, in the shape it works in:
// folders, the items of a folder changed after a moment, an item found by
// the database id it carries, a new item in the default folder of its kind,
// and saving an item. Behind it a CalDAV/CardDAV server (DavClient).
class SyncAccount
{
public:
    explicit SyncAccount(const DavAccountSettings& settings);

    // The account's folders, discovered once and kept.
    std::optional<QList<SyncFolder>> folders(QString& error);
    // The folder kept as `id`: the one at that address, else the one at the
    // same path (the server's address changed scheme, host or port). When the
    // account has none there, `missing` is set and `error` names it.
    std::optional<SyncFolder> folder(const QString& id, QString& error, bool* missing = nullptr);

    // Items of the folder modified at or after the moment (the server keeps
    // whole seconds), but for those `known` says the caller holds already
    // (by address and ETag). Items that cannot be read (broken iCalendar or
    // vCard) are left out and named in `broken`.
    std::optional<QList<SyncItem>> itemsChangedAfter(
        const SyncFolder& folder, const QDateTime& after, QString& error, QStringList* broken = nullptr,
        const std::function<bool(const QString& href, const QString& etag)>& known = {});
    // The item of that kind carrying the database id in one of the folders, in order.
    std::optional<SyncItem> findByDatabaseId(const QList<SyncFolder>& folders, SyncItemKind kind, qint64 id);
    // A new, unsaved item in the first folder given that takes the kind
    // (else the account's first); nullopt when the account has none.
    std::optional<SyncItem> createItem(SyncItemKind kind, const QList<SyncFolder>& preferred);

    enum class SaveResult { Saved, Unchanged, Conflict, Gone, Failed };
    // Writes the item over the version it was read as (its ETag) or as a new
    // one. Unchanged: the write would not change the server's copy, so
    // nothing was sent. Conflict: the server's copy changed meanwhile; `item`
    // is then the server's current copy (read again), nothing was
    // overwritten. Gone: the item was deleted on the server meanwhile;
    // nothing was written. Failed: `error` says why (also when the changed
    // copy could not be read again).
    SaveResult save(SyncItem& item, QString& error);

    // Runs just before each write with the item about to be written; lets a
    // test play another client writing between the read and the write.
    std::function<void(const SyncItem&)> beforeWrite;

    DavClient& client() { return m_client; }

private:
    // The items at the listed addresses; each gets the server's time of its
    // last write as its modification time (a client may leave LAST-MODIFIED
    // stale or out).
    std::optional<QList<SyncItem>> fetch(const SyncFolder& folder, const QList<DavClient::Entry>& entries,
                                         QString& error, QStringList* broken);

    DavClient m_client;
    std::optional<QList<SyncFolder>> m_folders;
    // The items of a folder by database id, read once per account object.
    QHash<QString, QHash<qint64, SyncItem>> m_byId;
};

// An item's data read from its text, whichever kind it is.
std::optional<SyncItem> ParseSyncItem(const QByteArray& data, bool addressBook, QString& error);

} // namespace vcrm

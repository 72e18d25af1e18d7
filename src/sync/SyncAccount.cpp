/*
 * Turns the collections and entries of a DAV account into SyncFolder and SyncItem values and
 * writes changed items back under their etag. Reads run from a listing through fetch, which
 * downloads the entries and parses each one as a contact card or as iCalendar text. An item keeps
 * its href, its etag and the text it was read from, and save needs these to tell whether and how
 * to write. The folder list and the per-folder id index are kept in the object once loaded, so
 * later calls do not see folders or items that appear on the server afterwards.
 */
#include "sync/SyncAccount.h"

#include "sync/ContactCardMapping.h"
#include "sync/ICalendarMapping.h"

#include "platform/i18n/TranslateText.h"

#include <QUuid>

namespace vcrm {

// Sets error only on failure, so a caller must test the result and not the text.
std::optional<SyncItem> ParseSyncItem(const QByteArray& data, bool addressBook, QString& error)
{
    if (addressBook) {
        auto r = ContactCardMapping::read(data);
        if (!r.ok) {
            error = r.error;
            return std::nullopt;
        }
        return r.item;
    }
    auto r = ICalendarMapping::read(data);
    if (!r.ok) {
        error = r.error;
        return std::nullopt;
    }
    return r.item;
}

SyncAccount::SyncAccount(const DavAccountSettings& settings) : m_client(settings) {}

std::optional<QList<SyncFolder>> SyncAccount::folders(QString& error)
{
    // Even an empty list counts as loaded; a failed discovery stores nothing, so the next call
    // asks the server again.
    if (m_folders)
        return m_folders;
    const auto found = m_client.discover(error);
    if (!found)
        return std::nullopt;
    QList<SyncFolder> list;
    for (const DavClient::Collection& c : *found)
        list.append({c.url.toString(), c.name, c.kind, c.hasEvents, c.hasTasks});
    m_folders = list;
    return m_folders;
}

std::optional<SyncFolder> SyncAccount::folder(const QString& id, QString& error, bool* missing)
{
    // Stays false when the list itself could not be loaded, which lets the caller tell an
    // unreachable account from a folder that is gone.
    if (missing)
        *missing = false;
    const auto all = folders(error);
    if (!all)
        return std::nullopt;
    for (const SyncFolder& f : *all)
        if (f.id == id)
            return f;
    // A second pass, so that an exact id wins. It accepts an id whose host or scheme differs but
    // whose path, say /dav/work/, is the same; an id without a path matches nothing here.
    const QString path = QUrl(id).path();
    for (const SyncFolder& f : *all)
        if (!path.isEmpty() && QUrl(f.id).path() == path)
            return f;
    if (missing)
        *missing = true;
    error = TranslateText(QStringLiteral("The account has no folder %1.")).arg(id);
    return std::nullopt;
}

std::optional<QList<SyncItem>> SyncAccount::fetch(const SyncFolder& folder, const QList<DavClient::Entry>& entries,
                                                  QString& error, QStringList* broken)
{
    const bool addressBook = folder.kind == SyncItemKind::Contact;
    QList<QUrl> urls;
    // Keyed by the URL text, because the download is matched to its listing entry by URL and not
    // by position.
    QHash<QString, QDateTime> modified;
    for (const DavClient::Entry& e : entries) {
        urls.append(e.url);
        modified.insert(e.url.toString(), e.lastModified);
    }
    const auto got = m_client.multiget(QUrl(folder.id), addressBook, urls, error);
    if (!got)
        return std::nullopt;
    QList<SyncItem> items;
    for (const DavClient::Fetched& f : *got) {
        QString why;
        auto item = ParseSyncItem(f.data, addressBook, why);
        // One unreadable entry does not fail the whole fetch: it is reported in broken, if given,
        // and left out of the result.
        if (!item) {
            if (broken)
                broken->append(f.url.toString() + QStringLiteral(": ") + why);
            continue;
        }
        item->href = f.url.toString();
        item->etag = f.etag;
        // The listing's time replaces the one parsed from the text; without a valid one the parsed
        // time stays.
        const QDateTime server = modified.value(item->href);
        if (server.isValid())
            item->lastModificationTime = server;
        items.append(*item);
    }
    return items;
}

std::optional<QList<SyncItem>> SyncAccount::itemsChangedAfter(
    const SyncFolder& folder, const QDateTime& after, QString& error, QStringList* broken,
    const std::function<bool(const QString& href, const QString& etag)>& known)
{
    const auto entries = m_client.list(QUrl(folder.id), error);
    if (!entries)
        return std::nullopt;
    QList<DavClient::Entry> changed;
    // An entry without a time counts as changed, since nothing shows it is old. With after at
    // 10:00, one stamped 10:00 is fetched and one stamped 09:59 is not. An entry that known
    // recognises by href and etag is skipped whatever its time.
    for (const DavClient::Entry& e : *entries)
        if ((!e.lastModified.isValid() || e.lastModified >= after) && !(known && known(e.url.toString(), e.etag)))
            changed.append(e);
    return fetch(folder, changed, error, broken);
}

std::optional<SyncItem> SyncAccount::findByDatabaseId(const QList<SyncFolder>& folders, SyncItemKind kind, qint64 id)
{
    for (const SyncFolder& f : folders) {
        // Tasks and appointments go by the content flags, because one calendar can hold both while
        // its kind is a single value.
        const bool takes = kind == SyncItemKind::Task ? f.hasTasks : kind == SyncItemKind::Appointment ? f.hasEvents
                                                                                                         : f.kind == kind;
        if (!takes)
            continue;
        if (!m_byId.contains(f.id)) {
            QString error;
            const auto entries = m_client.list(QUrl(f.id), error);
            if (!entries)
                continue; // a folder that cannot be searched is skipped
            const auto items = fetch(f, *entries, error, nullptr);
            if (!items)
                continue;
            // Created only after listing and fetch succeed, so a failed folder is tried again on
            // the next call, while one without matching items is not downloaded twice.
            QHash<qint64, SyncItem>& index = m_byId[f.id];
            for (const SyncItem& item : *items) {
                bool ok = false;
                const qint64 itemId = item.billingInformation.toLongLong(&ok);
                // Text that is not a number is passed over, and of two items with the same id the
                // first one stays.
                if (ok && !index.contains(itemId))
                    index.insert(itemId, item);
            }
        }
        const auto it = m_byId.value(f.id).constFind(id);
        if (it != m_byId.value(f.id).cend() && it->kind == kind)
            return *it;
    }
    return std::nullopt;
}

std::optional<SyncItem> SyncAccount::createItem(SyncItemKind kind, const QList<SyncFolder>& preferred)
{
    QString error;
    QList<SyncFolder> candidates = preferred;
    // Preferred folders come first; if the account's list fails to load, they alone are tried.
    if (const auto all = folders(error))
        candidates += *all;
    for (const SyncFolder& f : candidates) {
        const bool takes = kind == SyncItemKind::Task ? f.hasTasks : kind == SyncItemKind::Appointment ? f.hasEvents
                                                                                                         : f.kind == kind;
        if (!takes)
            continue;
        SyncItem item;
        item.kind = kind;
        item.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Relies on the folder URL ending in a slash: /cal/work/ gives /cal/work/uid.ics, whereas
        // /cal/work would lose its last segment. Nothing is sent until save.
        item.href = QUrl(f.id).resolved(QUrl(item.uid + (kind == SyncItemKind::Contact ? u".vcf" : u".ics"))).toString();
        return item;
    }
    return std::nullopt;
}

SyncAccount::SaveResult SyncAccount::save(SyncItem& item, QString& error)
{
    const bool card = item.kind == SyncItemKind::Contact;
    const QByteArray data = card ? ContactCardMapping::write(item) : ICalendarMapping::write(item);
    if (data == item.source && !item.etag.isEmpty())
        return SaveResult::Unchanged; // nothing of ours differs from the server's copy
    // Runs before the outcome is known, with the item still holding its old source and etag.
    if (beforeWrite)
        beforeWrite(item);
    const QByteArray type = card ? "text/vcard; charset=utf-8" : "text/calendar; charset=utf-8";
    const DavClient::Reply r = m_client.put(QUrl(item.href), data, type, item.etag);
    if (r.ok()) {
        // Source and etag move on together, so the next save compares against what was just
        // written.
        item.source = data;
        item.etag = r.etag;
        return SaveResult::Saved;
    }
    // The precondition failed, so the current copy is read to tell a deletion from a change made
    // elsewhere.
    if (r.status == 412) {
        const DavClient::Reply fresh = m_client.get(QUrl(item.href));
        if (fresh.error.isEmpty() && (fresh.status == 404 || fresh.status == 410)) {
            error = TranslateText(QStringLiteral("The item was deleted on the server meanwhile."));
            return SaveResult::Gone;
        }
        if (!fresh.ok()) {
            error = DavClient::describe(fresh);
            return SaveResult::Failed;
        }
        QString why;
        auto again = ParseSyncItem(fresh.body, card, why);
        if (!again) {
            error = why;
            return SaveResult::Failed;
        }
        again->href = item.href;
        again->etag = fresh.etag;
        // written after our read, which came after the run started
        again->lastModificationTime = QDateTime::currentDateTime();
        // The caller's edits are replaced by the server's copy and must be applied again before
        // another save, which then goes out under the fresh etag.
        item = *again;
        error = DavClient::describe(r);
        return SaveResult::Conflict;
    }
    error = DavClient::describe(r);
    return SaveResult::Failed;
}

} // namespace vcrm

#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vcrm {

class IniFile;

// The last version of each account item that the database and the account
// agreed on: its ETag and its text. A run tells from it which side changed an
// item since then; changed on both sides is a conflict. Kept in the
// synchronisation settings file beside LastSyncTime, section [SyncedItems],
// one line per item keyed by the item's path on the server (a new scheme,
// host or port of the server keeps the record).
class SyncState
{
public:
    struct Version
    {
        QString etag;
        QByteArray text;
    };

    // An empty file name keeps the records in memory only.
    explicit SyncState(const QString& fileName = {});
    ~SyncState();
    SyncState(const SyncState&) = delete;
    SyncState& operator=(const SyncState&) = delete;

    std::optional<Version> last(const QString& href) const;
    void remember(const QString& href, const QString& etag, const QByteArray& text);
    // Puts the records into the file; throws Error when it cannot be written.
    void save();

private:
    std::unique_ptr<IniFile> m_file;
    bool m_kept = false; // written to a file of the caller's
};

} // namespace vcrm

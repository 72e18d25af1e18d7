#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vcrm {

// A folder of the calendar and address-book account, as the options dialog lists it.
struct SyncFolderInfo
{
    QString id; // its address, the value kept in SyncFolders
    QString name;
    int kind = 0; // 1 calendar, 2 address book, 3 task list
};

// Lists the folders of the account at Address for User; throws Error with
// the reason for the user. With Ask the user may be asked for the account's
// password (or to trust its certificate); without it nullopt says a question
// is needed first. The synchronisation subsystem serves it.
using SyncFolderLister =
    std::function<std::optional<QList<SyncFolderInfo>>(const QString& Address, const QString& User, bool Ask)>;
void SetSyncFolderLister(SyncFolderLister lister);
// Empty when no subsystem serves it.
const SyncFolderLister& GetSyncFolderLister();

// The account's server as the user is told it: its host, with the port when
// the address names one (two servers on one host are two accounts).
QString SyncServerName(const QUrl& address);

} // namespace vcrm

#include "sync/SyncModule.h"

#include "core/registry/MainCommandRegistry.h"
#include "core/registry/SyncFolderRegistry.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "sync/SyncAccount.h"
#include "sync/TfrmOutlookSynchronize.h"

#include <QApplication>

namespace vcrm {

void RegisterSyncModule()
{
    RegisterMainCommand(QStringLiteral("Synchronize with Outlook"), [] {
        TfrmOutlookSynchronize dialog(QApplication::activeWindow());
        dialog.exec();
    });
    SetSyncFolderLister([](const QString& address, const QString& user) {
        DavAccountSettings account = TfrmOutlookSynchronize::readAccount();
        account.url = QUrl(address);
        account.user = user;
        // the settings page lists the folders by itself: after a Cancel it
        // shows why there are none instead of asking again
        try {
            TfrmOutlookSynchronize::fillPassword(account, QApplication::activeWindow(), false);
        } catch (const Abort&) {
            throw Error(TranslateText(QStringLiteral("No password was given for the calendar account.")));
        }
        TfrmOutlookSynchronize::ApproveServerCertificate(account);
        SyncAccount sync(account);
        QString error;
        const auto folders = sync.folders(error);
        if (!folders)
            throw Error(error);
        QList<SyncFolderInfo> list;
        for (const SyncFolder& f : *folders)
            list.append({f.id, f.name, int(f.kind)});
        return list;
    });
}

} // namespace vcrm

/*
 * Hooks synchronisation into the core registries through two callbacks: a main-window command that
 * runs the dialog modally, and a lister that returns an account's folders. The lister builds
 * account settings, obtains the password, checks the server certificate and only then asks a
 * SyncAccount for its folders.
 */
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
    SetSyncFolderLister([](const QString& address, const QString& user, bool ask) -> std::optional<QList<SyncFolderInfo>> {
        // Address and user from the caller replace the stored ones in this local copy only.
        DavAccountSettings account = TfrmOutlookSynchronize::readAccount();
        account.url = QUrl(address);
        account.user = user;
        try {
            if (!TfrmOutlookSynchronize::fillPassword(account, QApplication::activeWindow(), ask))
                return std::nullopt;
        } catch (const Abort&) {
            throw Error(TranslateText(QStringLiteral("No password was given for the calendar account.")));
        }
        // Without `ask`, an unapproved certificate ends quietly with nullopt; with `ask`, the
        // listing is still tried and its failure is thrown as an Error.
        if (!TfrmOutlookSynchronize::ApproveServerCertificate(account, ask) && !ask)
            return std::nullopt;
        SyncAccount sync(account);
        QString error;
        const auto folders = sync.folders(error);
        // a refused password is not sent again by the next click or F5: it is asked for
        TfrmOutlookSynchronize::forgetRefusedPassword(sync.client());
        // Tested only after the refused password is forgotten, because the throw would skip that
        // step.
        if (!folders)
            throw Error(error);
        QList<SyncFolderInfo> list;
        for (const SyncFolder& f : *folders)
            list.append({f.id, f.name, int(f.kind)});
        return list;
    });
}

} // namespace vcrm

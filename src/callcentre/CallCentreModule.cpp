#include "callcentre/CallCentreModule.h"

#include "callcentre/CallCentreCommands.h"
#include "callcentre/TCallProcessor.h"
#include "callcentre/TdmCallCenter.h"
#include "callcentre/TfmCallDetails.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "core/services/IPhoneList.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/services/IMainWindow.h"
#include "platform/i18n/TranslatePlural.h"
#include "platform/i18n/TranslateText.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <utility>

namespace vcrm {

namespace {

// The cards' phones go into the phone lists through the call-centre module.
class PhoneListService : public IPhoneList
{
public:
    bool SavePhones(int Kind, qint64 SubjectID, const QStringList& Phones, const QList<QVariant>& PhoneTypes,
                    const QStringList& OldPhones) override
    {
        return dmCallCenter && dmCallCenter->SavePhones(Kind, SubjectID, Phones, PhoneTypes, OldPhones);
    }
};

PhoneListService phoneListService;

// The phone migration's progress in the main window's status bar; the
// window stays responsive while it runs (input waits: the rows must not
// change under it).
void reportMigration(const QString& text, int count, int position)
{
    static QElapsedTimer sinceRepaint;
    IMainWindow* window = MainWindow();
    if (!window)
        return;
    const bool boundary = count == 0 || position <= 1 || position >= count;
    if (!boundary && sinceRepaint.isValid() && sinceRepaint.elapsed() < 100)
        return;
    sinceRepaint.start();
    window->SetStatusText(text);
    window->SetStatusProgress(count, position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void RegisterCallCentreModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    RegisterDataModule({QStringLiteral("TdmCallCenter"), StartupOrder::CallCenter,
                        [] {
                            dmCallCenter = new TdmCallCenter(nullptr, &dmConnection->ADOConnection());
                            dmCallCenter->setProgress(reportMigration);
                            InstallPhoneList(&phoneListService);
                        },
                        [] {
                            // the connection goes first, whatever state it is in
                            FreeCallProcessor();
                            if (PhoneList() == &phoneListService)
                                InstallPhoneList(nullptr);
                            delete std::exchange(dmCallCenter, nullptr);
                        }});
    RegisterCallCentreCommands();
    RegisterCallCentreViews();
    // the main window checks the administrator right and shows the list again afterwards
    RegisterMainCommand(QStringLiteral("mnuOptimizePhoneNumbers"), [] {
        if (!dmCallCenter)
            return;
        // the status bar's progress is gone when it ends: the user is told the outcome
        const bool done = dmCallCenter->OptimizePhoneNumbers();
        ShowMessageDlg(TranslateText(done ? QStringLiteral("msgPhoneNumbersOptimized")
                                          : QStringLiteral("msgPhoneNumbersNotAllOptimized"))
                           .arg(TranslatePlural(QStringLiteral("%n contacts"),
                                                dmCallCenter->MigratedCount(TdmCallCenter::Contact)),
                                TranslatePlural(QStringLiteral("%n companies"),
                                                dmCallCenter->MigratedCount(TdmCallCenter::Company))),
                       done ? mtInformation : mtWarning, MsgButtons::OK, 0);
    });
}

} // namespace vcrm

#include "callcentre/CallCentreCommands.h"

#include "callcentre/CallRegistrationServices.h"
#include "callcentre/ICallViews.h"
#include "callcentre/TCallProcessor.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmMain.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/StartupStepRegistry.h"
#include "core/services/IMainWindow.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QWidget>

namespace vcrm {

namespace {

QString tr(const char* source)
{
    return TranslateText(QString::fromLatin1(source));
}

// Says that a part of the call centre is not in this program yet.
void unavailable(const char* command)
{
    QString caption = tr(command);
    if (IMainWindow* window = MainWindow())
        if (QAction* action = window->FindCommand(QString::fromLatin1(command)))
            caption = action->text();
    caption.remove(u'&');
    ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgFunctionNotAvailable%s")), {caption}), mtInformation, MsgButtons::OK, 0);
}

// The current row's id of a shared list, -1 while it is closed.
int currentId(const ClientDataSet& list)
{
    if (!list.isActive() || list.isEmpty())
        return -1;
    return int(list.fieldByName(QStringLiteral("id")).asInteger());
}

void showIncomingCall()
{
    // The server numbers its calls from 1: the calls typed in here count
    // down from -1, and their tabs belong to no server, so that neither is
    // ever taken for the other.
    static int lastCallId = 0;
    static QString lastNumber;
    bool ok = false;
    QWidget* parent = MainWindow() ? MainWindow()->Window() : nullptr;
    const QString number = QInputDialog::getText(parent, TranslateText(QStringLiteral("Incoming call")), TranslateText(QStringLiteral("Phone number")), QLineEdit::Normal,
                                                 lastNumber, &ok);
    if (!ok)
        return;
    lastNumber = number;
    TCallDetails details;
    details.CallID = --lastCallId;
    details.IsOutgoing = false;
    details.Phone = number.trimmed();
    details.ContactID = -1;
    details.CompanyID = -1;
    if (!CallViewMakers().CallDetails) {
        unavailable("Incoming call");
        return;
    }
    CallProcessorInstance()->OpenTypedInCallDetails(details);
}

} // namespace

void DialCurrent()
{
    TCallProcessor* processor = CallProcessorInstance();
    const QString section = MainWindow() ? MainWindow()->CurrentSectionButton() : QString();
    if (section == QLatin1String("bTask")) {
        const auto& current = CallRegistrationServices().CurrentTaskID;
        processor->DialTask(current ? current() : -1);
        return;
    }
    TDialSubjectType mode = TDialSubjectType::dsPhoneNumber;
    int subject = -1;
    if (section == QLatin1String("bContact") && dmMain) {
        const ClientDataSet& contacts = dmMain->cdContact();
        subject = currentId(contacts);
        const bool worker = subject > 0 && contacts.fieldByName(QStringLiteral("isWorker")).asInteger() == 1;
        mode = worker ? TDialSubjectType::dsEmployee : TDialSubjectType::dsContact;
    } else if (section == QLatin1String("bCompany") && dmMain) {
        mode = TDialSubjectType::dsCompany;
        subject = currentId(dmMain->cdCompany());
    }
    processor->ShowDialFrame(0, mode, subject, QString(), -1);
}

void RegisterCallCentreCommands()
{
    // the menu asks whether the processor is connected; it is made once the
    // system settings are read (it connects for the logged-in user). The
    // menu follows every change of the commands, which is nothing the user
    // asked of the server: it asks the server nothing (a lost server is
    // noticed by the check and by the requests that fail), so that a server
    // the user stopped waiting for is never waited for again by it.
    SetCallCentreConnectionTest([] {
        const TCallProcessor* processor = ExistingCallProcessor();
        return processor && processor->HasLine();
    });
    RegisterStartupStep(QStringLiteral("msgOptionsDataOpens"), [] {
        CallProcessorInstance();
        CallCentreConnectionChanged();
    });

    RegisterMainCommand(QStringLiteral("Call centre options"), [] {
        if (!CallViewMakers().Options) {
            unavailable("Call centre options");
            return;
        }
        CallProcessorInstance()->ShowOptions(0);
        CallCentreConnectionChanged();
    });
    RegisterMainCommand(QStringLiteral("ccDial"), [] {
        if (!CallProcessorInstance()->CheckConnection(true))
            return;
        if (!CallViewMakers().Dial) {
            unavailable("ccDial");
            return;
        }
        DialCurrent();
    });
    RegisterMainCommand(QStringLiteral("ccOperators"), [] {
        if (!CallProcessorInstance()->CheckConnection(true))
            return;
        if (!CallViewMakers().SelectOperator) {
            unavailable("ccOperators");
            return;
        }
        CallProcessorInstance()->SelectOperator();
    });
    const char* statuses[] = {"ccOperatorReady", "ccOperatorBusy", "ccOperatorPause"};
    for (int status = 0; status < 3; ++status)
        RegisterMainCommand(QString::fromLatin1(statuses[status]), [status] {
            TCallProcessor* processor = CallProcessorInstance();
            try {
                if (processor->CheckConnection(true))
                    processor->SetOperatorStatus(status);
            } catch (const PeerWaitCancelled&) {
                // the button clicked does not stay down for a status the
                // server never took; the server is not asked again
                ShowLastOperatorState();
                throw;
            }
            SyncOperatorState();
        });
    RegisterMainCommand(QStringLiteral("Incoming call"), [] {
        if (CallProcessorInstance()->CheckConnection(true))
            showIncomingCall();
    });
}

} // namespace vcrm

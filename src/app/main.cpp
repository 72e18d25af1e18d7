// The program body: the update check, the application object, the program's
// long-lived objects in their order, the progress window, the message loop.
#include "app/ProgramModules.h"
#include "core/ExceptionReporter.h"
#include "shell/ProgramBody.h"
#include "shell/TfrmMain.h"
#include "core/TfrmProgress.h"
#include "platform/widgets/DateTimeTyping.h"
#include "platform/widgets/ScriptStopWindow.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>

int main(int argc, char* argv[])
{
    if (vcrm::UpdateCheckWanted(argc, argv)) {
        // before the application object exists: the running file is read from the system
        const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        const auto launch = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
        if (!executable.isEmpty() && vcrm::CheckForUpdate(executable, launch))
            return 0;
    }

    vcrm::CrmApplication app(argc, argv);
    vcrm::CrmApplication::setApplicationName(QStringLiteral("Vantorell CRM"));
    vcrm::CrmApplication::setApplicationDisplayName(QStringLiteral("Vantorell CRM"));
    vcrm::installCrashHandlers();
    vcrm::InstallProgramHandlers();
    vcrm::installDateTimeTyping();
    vcrm::installScrollBarPainting();

    // a script that runs for more than a few seconds can be stopped
    vcrm::ScriptStopWindow scriptStopWindow;
    vcrm::ScriptEngine::setDefaultRunMonitor(&scriptStopWindow);

    vcrm::RegisterProgramModules();
    vcrm::TProgramObjects objects;
    vcrm::setExceptionReportOwner(vcrm::frmMain);
    vcrm::frmProgress->lblStatus()->setText(QStringLiteral("Initialization..."));
    vcrm::frmProgress->progressBar()->setValue(0);
    vcrm::frmProgress->show();
    vcrm::CrmApplication::processEvents();
    vcrm::frmMain->show();
    const int result = vcrm::CrmApplication::exec();
    return result != 0 ? result : vcrm::frmMain->StartupExitCode();
}

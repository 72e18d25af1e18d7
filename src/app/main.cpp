#include "app/MainWindow.h"
#include "core/ExceptionReporter.h"
#include "platform/widgets/ScriptStopWindow.h"

int main(int argc, char* argv[])
{
    vcrm::CrmApplication app(argc, argv);
    vcrm::CrmApplication::setApplicationName(QStringLiteral("Vantorell CRM"));
    vcrm::CrmApplication::setApplicationDisplayName(QStringLiteral("Vantorell CRM"));
    vcrm::installCrashHandlers();

    // a script that runs for more than a few seconds can be stopped
    vcrm::ScriptStopWindow scriptStopWindow;
    vcrm::ScriptEngine::setDefaultRunMonitor(&scriptStopWindow);

    vcrm::MainWindow window;
    vcrm::setExceptionReportOwner(&window);
    window.show();
    return vcrm::CrmApplication::exec();
}

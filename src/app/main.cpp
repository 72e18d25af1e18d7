#include "app/MainWindow.h"
#include "core/ExceptionReporter.h"

int main(int argc, char* argv[])
{
    vcrm::CrmApplication app(argc, argv);
    vcrm::CrmApplication::setApplicationName(QStringLiteral("Vantorell CRM"));
    vcrm::CrmApplication::setApplicationDisplayName(QStringLiteral("Vantorell CRM"));
    vcrm::installCrashHandlers();

    vcrm::MainWindow window;
    vcrm::setExceptionReportOwner(&window);
    window.show();
    return vcrm::CrmApplication::exec();
}

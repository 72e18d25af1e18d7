#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorell CRM"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantorell CRM"));

    vcrm::MainWindow window;
    window.show();
    return QApplication::exec();
}

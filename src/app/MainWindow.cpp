#include "app/MainWindow.h"

#include <QLabel>

namespace vcrm {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vantorell CRM"));
    auto* label = new QLabel(QStringLiteral("Vantorell CRM"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}

} // namespace vcrm

#include "moc_MainWindow.cpp"

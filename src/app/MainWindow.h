#pragma once

#include <QMainWindow>

namespace vcrm {

// The program's main window. It grows its sections, navigation and commands as
// they are built; for now it only shows the program's name.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace vcrm

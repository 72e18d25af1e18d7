#include "app/MainWindow.h"

#include "platform/i18n/Dictionary.h"
#include "platform/i18n/Localization.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"

#include <QLabel>

namespace vcrm {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    // The dictionary and the interface language come first, before any text is
    // shown; a dictionary that is missing or has bad lines is logged and the
    // texts show untranslated.
    Dictionary& dictionary = Dictionary::instance();
    dictionary.load(Dictionary::defaultFileName());
    applyLocalization(IniFile(applicationFilePath(QStringLiteral("Settings.ini"))), dictionary);

    setWindowTitle(QStringLiteral("Vantorell CRM"));
    auto* label = new QLabel(QStringLiteral("Vantorell CRM"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1024, 700);
}

} // namespace vcrm

#include "moc_MainWindow.cpp"

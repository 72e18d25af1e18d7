// The notes program: the user's desktop notes, one window each, driven by the
// CRM over the session bus. One runs per login; it keeps running after the
// CRM ends, until the user quits it from its list window.
#include "notes/NotesList.h"
#include "notes/program/NotesProgram.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/DictionaryTranslator.h"
#include "platform/i18n/Localization.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStringList>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantorell-notes"));
    QApplication::setQuitOnLastWindowClosed(false);
    const bool background = app.arguments().contains(QStringLiteral("--background"));
    // the program's dictionary and language, as the CRM beside it has them
    vcrm::Dictionary& dictionary = vcrm::Dictionary::instance();
    dictionary.load(vcrm::Dictionary::defaultFileName());
    vcrm::applyLocalization(vcrm::IniFile(vcrm::applicationFilePath(QStringLiteral("Settings.ini"))), dictionary);
    vcrm::InstallDictionaryTranslator();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "notes: no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 2;
    }
    vcrm::TNotesStore store(vcrm::NotesList::FileName());
    QString damaged;
    store.Load(&damaged);
    if (!damaged.isEmpty())
        std::fprintf(stderr, "notes: the damaged list file was kept as %s\n", qPrintable(damaged));
    vcrm::TNotesProgram program(store);
    if (!bus.registerObject(QString::fromLatin1(vcrm::NotesList::Path), &program,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        std::fprintf(stderr, "notes: cannot offer the notes on the bus\n");
        return 2;
    }
    // the bus name, taken once the object answers, is the one instance of the
    // user's login
    if (bus.interface()->registerService(QString::fromLatin1(vcrm::NotesList::Service),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement)
        != QDBusConnectionInterface::ServiceRegistered) {
        std::fprintf(stderr, "notes: already running for this user\n");
        return 0;
    }

    // the login's bus gone, the login is over: so is the program
    QTimer busCheck;
    QObject::connect(&busCheck, &QTimer::timeout, &app, [] {
        if (!QDBusConnection::sessionBus().isConnected())
            QApplication::quit();
    });
    busCheck.start(2000);

    program.ShowVisibleNotes();
    if (!background)
        program.ListWindow().show();
    return app.exec();
}

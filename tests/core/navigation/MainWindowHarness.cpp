// Not a test: the real program on a temporary database, logged in as the
// administrator, showing the change-log section ("options": and the general
// settings dialog over it; "extra": the changed-files tab of the extra
// panel beside it), for a look with tools/shot.
#include "app/ProgramModules.h"
#include "../CountryDataSet.h"
#include "MainWindowFixture.h"

#include "core/TdmConnection.h"
#include "shell/changelog/TfmChangeLog.h"
#include "shell/changelog/TfmChangeLogData.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/data/ClientDataSet.h"
#include "shell/options/TfrmOptions.h"
#include "controls/TWebPageControl.h"
#include "framework/templates/TfmExtraFile.h"
#include "support/BuildPaths.h"

#include <QStandardPaths>

using namespace vcrm;

// Starts the whole program on throwaway storage and leaves its main window open to be looked at.
// The registry file, application directory and database are temporary and are prepared before the
// program objects are built, because start-up reads them. Showing the windows and running the
// event loop starts the program. When start-up reports success, a handler makes some country
// changes so the change log has rows, opens that section and, depending on the first argument,
// adds the extra panel or the settings dialog. If start-up fails, the handler does nothing more.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir registryDir;
    Registry::setDefaultFileName(registryDir.filePath(QStringLiteral("registry.ini")));
    test::TempAppDir appDir;
    test::TempDatabase db;
    QFile::copy(test::BuiltDictionary(), appDir.filePath(QStringLiteral("VantorellCRM.mld")));
    appDir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=" + db.connectionString().toUtf8()
                                                         + "\n[Localization]\nLanguage=english\n");
    QSqlQuery insert(db.connection().database());
    insert.prepare(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker, IsAdmin, Passwd) VALUES ('Administrator', 1, 2, :p)"));
    test::ProgramDriver driver;
    driver.onOtherModal = [](QWidget*) {}; // the settings dialog stays open for the look
    // The stored hash is made from the same password the driver holds, so the administrator row
    // and the simulated login agree.
    insert.bindValue(QStringLiteral(":p"), hashPassword(driver.password, 1000));
    insert.exec();
    test::FakeKeyring keyring;
    SetLoginKeyring(&keyring);
    // Closing windows does not end the event loop, so the run goes on until something exits it, as
    // the debug timer below does.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    RegisterProgramModules();
    // Declared after the database, the directories and the keyring, and so destroyed before them.
    TProgramObjects objects;
    QObject::connect(frmMain, &TfrmMain::startupEnded, [&](bool ok) {
        if (!ok)
            return;
        // Four inserts and one update go through the data set, so the log has changes of both
        // kinds to show.
        test::CountryDataSet countries(dmConnection->ADOConnection());
        for (const char* name : {"Peru", "Chile", "Norway", "Japan"})
            countries.add(QString::fromLatin1(name), QStringLiteral("Added from the harness"));
        countries.data().first();
        countries.data().edit();
        countries.field("Name").setValue(QStringLiteral("Republic of Peru"));
        countries.data().post();
        frmMain->OpenChangeLog();
        // With this variable set, the state is printed after two seconds and the process ends by
        // itself; -1 stands for a section that is not the change log.
        if (qEnvironmentVariableIsSet("HARNESS_DEBUG"))
            QTimer::singleShot(2000, [] {
                qInfo() << "options visible" << frmOptions->isVisible() << frmOptions->geometry();
                auto* log = qobject_cast<TfmChangeLog*>(frmMain->CurrentSection());
                qInfo() << "section" << frmMain->CurrentSection() << "rows"
                        << (log ? log->LogData().GetDataSet().recordCount() : -1) << "grid"
                        << (log ? log->LogData().GetGrid().model()->rowCount() : -1);
                QCoreApplication::exit(0);
            });
        if (mode == QLatin1String("extra")) {
            // the changed-files tab as the watcher fills it
            frmMain->ShowExtraFiles(true);
            frmMain->ExtraFiles()->AddFile(QStringLiteral("/tmp/q/Offer 2026.odt"), QStringLiteral("Offer 2026.odt"),
                                           1, QStringLiteral("cm_FileInCompany"), 1);
            frmMain->ExtraFiles()->AddFile(QStringLiteral("/tmp/q/Price list.ods"), QStringLiteral("Price list.ods"),
                                           1, QStringLiteral("cm_FileInCompany"), 2);
        }
        if (mode == QLatin1String("options")) {
            // A second argument that is not a number gives 0, just like no second argument.
            const int page = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
            // as the Tools menu opens it
            QTimer::singleShot(500, [page] { frmMain->ShowOptions(page); });
        }
    });
    frmProgress->show();
    frmMain->show();
    return app.exec();
}

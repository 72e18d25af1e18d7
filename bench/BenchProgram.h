#pragma once

// The program as a user starts it, for the benchmarks that time or watch the
// whole window: a database filled with raw sqlite3, the dictionary and
// Settings.ini beside it, and a login typed by a timer.
#include "controls/TWebStyleButton.h"
#include "core/PasswordKeyring.h"
#include "core/TfrmProgress.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/util/AppPaths.h"
#include "platform/util/PasswordHash.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace vcrm::bench {

inline const QString kProgramPassword = QStringLiteral("bench password");

class NoKeyring : public IPasswordKeyring
{
public:
    QString unavailableReason() override { return QStringLiteral("none in the benchmark"); }
    std::optional<QString> readPassword(const QString&) override { return std::nullopt; }
    void writePassword(const QString&, const QString&) override {}
    void deletePassword(const QString&) override {}
};

inline void execRaw(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(1);
    }
}

// The schema, the administrator (a cheap password hash: the check's
// deliberate cost is not what is measured), 10,000 companies, 50,000
// contacts and 100,000 tasks.
// A new database with its schema and the administrator, in an open
// transaction on the raw handle returned (the caller fills, commits, closes).
inline sqlite3* beginProgramDatabase(const QString& file)
{
    {
        Connection c;
        c.open(Connection::sqliteConnectionString(file), OpenMode::CreateIfMissing);
        SchemaInstaller::install(c);
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    // the schema's collation, which writing these tables needs
    registerSqliteFunctions(db);
    execRaw(db, "BEGIN");
    const QByteArray admin = "INSERT INTO cm_Contact (Name, isWorker, IsAdmin, Passwd) VALUES ('Administrator', 1, 2, '"
                             + hashPassword(kProgramPassword, 1000).toUtf8() + "')";
    execRaw(db, admin.constData());
    return db;
}

// Runs `insertSelect` (an INSERT ... SELECT whose values are made from i,
// without its FROM) once for every i from 1 to `rows`, in one statement.
inline void insertNumbered(sqlite3* db, int rows, const char* insertSelect)
{
    const QByteArray sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                           + QByteArray::number(rows) + ") " + insertSelect + " FROM n";
    execRaw(db, sql.constData());
}

inline void fillProgramDatabase(const QString& file)
{
    sqlite3* db = beginProgramDatabase(file);
    execRaw(db, "INSERT INTO cm_TaskType (Name) VALUES ('Call')");
    insertNumbered(db, 10000, "INSERT INTO cm_Company (Name, Phone1) SELECT 'Company ' || i, '555-' || i");
    insertNumbered(db, 50000,
                   "INSERT INTO cm_Contact (Name, Company_id, isWorker, IsAdmin, EMailAddress1) "
                   "SELECT 'Contact ' || i, 1 + i % 10000, CASE WHEN i % 1000 = 0 THEN 1 ELSE 0 END, 0, "
                   "'c' || i || '@example.org'");
    insertNumbered(db, 100000,
                   "INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, EndDateTime) "
                   "SELECT 'Task ' || i, (SELECT min(id) FROM cm_TaskType), (SELECT min(id) FROM cm_TaskState), 1, "
                   "'2026-01-01 09:00:00', '2026-01-01 10:00:00'");
    execRaw(db, "COMMIT");
    sqlite3_close(db);
}

// Lays out the program's folder in `dir` (database, dictionary, settings)
// and points the program at it.
inline void prepareProgramFolder(const QTemporaryDir& dir, const QString& dictionary)
{
    const QString file = dir.filePath(QStringLiteral("VantorellCRM.db"));
    std::printf("filling %s ...\n", qPrintable(file));
    std::fflush(stdout);
    fillProgramDatabase(file);
    QFile::copy(dictionary, dir.filePath(QStringLiteral("VantorellCRM.mld")));
    QFile settings(dir.filePath(QStringLiteral("Settings.ini")));
    settings.open(QIODevice::WriteOnly);
    settings.write("[Connection]\nConnectionString=Provider=SQLite;Data Source=VantorellCRM.db\n"
                   "[Localization]\nLanguage=english\n");
    settings.close();
    setApplicationDirOverride(dir.path());
}

inline void waitExposed(QWidget& w)
{
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the start-up of the program objects already made (TProgramObjects)
// to the main window shown, logging in as the administrator; `onStep` hears
// each progress step. With `userName` that user is chosen in the login
// dialog (the password being the program's); else the one it offers.
inline void runProgramStartup(const std::function<void(const QString&)>& onStep = {},
                              const QString& userName = QString())
{
    bool ended = false;
    QMetaObject::Connection steps;
    if (onStep)
        steps = QObject::connect(frmMain, &TfrmMain::progressStepped, onStep);
    const QMetaObject::Connection end = QObject::connect(frmMain, &TfrmMain::startupEnded, [&](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "start-up failed\n");
            std::exit(1);
        }
        ended = true;
    });
    QTimer login;
    login.setInterval(1);
    QObject::connect(&login, &QTimer::timeout, [userName] {
        auto* dialog = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget());
        // once the dialog's show step has filled the user list
        if (dialog && dialog->edtUser()->count() > 0) {
            if (!userName.isEmpty()) {
                const int index = dialog->edtUser()->findText(userName);
                if (index < 0) {
                    std::fprintf(stderr, "no user %s to log in as\n", qPrintable(userName));
                    std::exit(1);
                }
                dialog->edtUser()->setCurrentIndex(index);
            }
            dialog->edtPassword()->setText(kProgramPassword);
            dialog->btnOK()->click();
        }
    });
    login.start();
    frmProgress->show();
    frmMain->show();
    while (!ended)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    login.stop();
    QObject::disconnect(end);
    if (steps)
        QObject::disconnect(steps);
    waitExposed(*frmMain);
}

} // namespace vcrm::bench

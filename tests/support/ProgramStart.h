#pragma once

// What the program needs in its folder and its database before a test starts
// it as a user would: the dictionary, Settings.ini on the database, an
// administrator to log in as, no remembered login and the test's keyring.
#include "app/ProgramModules.h"
#include "core/PasswordKeyring.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "support/BuildPaths.h"
#include "support/FakeKeyring.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"

#include <QFile>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

namespace vcrm::test {

// Settings.ini: the connection (any `moreConnection` lines, each ending in a
// new line, follow it in [Connection]) and the language ("english",
// "russian").
inline void WriteProgramSettings(const TempAppDir& dir, const QString& connectionString, const QByteArray& language,
                                 const QByteArray& moreConnection = {})
{
    dir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=" + connectionString.toUtf8() + "\n"
                                                      + moreConnection + "[Localization]\nLanguage=" + language
                                                      + "\n");
}

// The administrator ("Administrator", a worker) who logs in with `password`;
// its id, 0 (and the test failed) when it could not be stored.
inline qint64 InsertAdministrator(TempDatabase& db, const QString& password)
{
    QSqlQuery insert(db.connection().database());
    insert.prepare(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker, IsAdmin, Passwd) VALUES "
                                  "('Administrator', 1, 2, :p)"));
    insert.bindValue(QStringLiteral(":p"), hashPassword(password, 1000));
    if (!insert.exec()) {
        ADD_FAILURE() << insert.lastError().text().toStdString();
        return 0;
    }
    QSqlQuery id(db.connection().database());
    if (!id.exec(QStringLiteral("SELECT id FROM cm_Contact WHERE Name = 'Administrator'")) || !id.next()) {
        ADD_FAILURE() << "the administrator was not stored";
        return 0;
    }
    return id.value(0).toLongLong();
}

struct ProgramStartSettings
{
    QByteArray language = "english";
    QString connectionString; // empty: the test database's own
    QByteArray moreConnection;
    QString password = QStringLiteral("first-run secret");
};

// The program's modules registered, the dictionary copied, Settings.ini
// written, the administrator inserted, the login form's memory cleared and
// `keyring` in place of the desktop's; the administrator's id (0 on failure).
inline qint64 PrepareProgramStart(const TempAppDir& dir, TempDatabase& db, FakeKeyring& keyring,
                                  const ProgramStartSettings& settings = {})
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    RegisterProgramModules();
    QFile::copy(BuiltDictionary(), dir.filePath(QStringLiteral("VantorellCRM.mld")));
    WriteProgramSettings(dir, settings.connectionString.isEmpty() ? db.connectionString() : settings.connectionString,
                         settings.language, settings.moreConnection);
    const qint64 admin = InsertAdministrator(db, settings.password);
    SharedRegistry().deleteKey(TStorage::defaultRoot() + QStringLiteral("\\LoginForm"));
    SetLoginKeyring(&keyring);
    return admin;
}

// What the start-up and a login leave behind, taken away for the next test.
inline void EndProgramStart()
{
    SetLoginKeyring(nullptr);
    CurrentUserID = 0;
    CurrentUserIsAdmin = false;
}

} // namespace vcrm::test

#include "app/DatabaseCreator.h"

#include "core/LoginController.h"
#include "core/ServiceRoutines.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/Transaction.h"
#include "shell/StarterData.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vcrm {

namespace {

// IsAdmin 2: the special administrator whose worker and administrator flags
// cannot be changed and who cannot be deleted, so the database always keeps
// someone who can administer it.
constexpr int kSpecialAdministrator = 2;

// The files SQLite may keep beside a database.
QStringList databaseFiles(const QString& file)
{
    return {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"), file + QStringLiteral("-journal")};
}

void insertAdministrator(Connection& connection, const QString& password, int hashIterations)
{
    QSqlQuery insert(connection.lentDatabase());
    insert.prepare(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker, IsAdmin, Passwd, CreateDate, EditDate) "
                                  "VALUES (:name, 1, :admin, :passwd, :now, :now)"));
    const QVariant now = connection.dialect().dateTimeValue(QDateTime::currentDateTime());
    insert.bindValue(QStringLiteral(":name"), DatabaseCreator::administratorName());
    insert.bindValue(QStringLiteral(":admin"), kSpecialAdministrator);
    insert.bindValue(QStringLiteral(":passwd"), hashPassword(password, hashIterations));
    insert.bindValue(QStringLiteral(":now"), now);
    if (!insert.exec())
        throw Error(QStringLiteral("Cannot create the administrator: %1").arg(insert.lastError().text()));
}

void fillDatabase(Connection& connection, const QString& password, int language, int hashIterations)
{
    Transaction transaction(connection);
    SchemaInstaller::install(connection);
    insertAdministrator(connection, password, hashIterations);
    // the sections' starter scripts name their author
    CurrentUserName = DatabaseCreator::administratorName();
    StarterData::fill(connection, language);
    transaction.commit();
}

// The same connection string naming another database of the server.
QString withDatabase(const QString& connectionString, const QString& database)
{
    QString result;
    for (const QString& part : connectionString.split(u';', Qt::SkipEmptyParts)) {
        if (part.section(u'=', 0, 0).trimmed().compare(QLatin1String("Database"), Qt::CaseInsensitive) != 0)
            result += part + u';';
    }
    return result + QStringLiteral("Database=") + database;
}

bool holdsTables(Connection& connection)
{
    QSqlQuery query(connection.lentDatabase());
    if (!query.exec(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"))
        || !query.next())
        throw Error(QStringLiteral("Cannot read the tables of the database: %1").arg(query.lastError().text()));
    return query.value(0).toInt() > 0;
}

// Gives the file its final name, failing (instead of replacing) when that
// name was taken meanwhile.
void moveWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // a file system without that rename: a hard link cannot replace either
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return;
        }
        error = errno;
    }
    if (error == EEXIST)
        throw Error(QStringLiteral("The file \"%1\" already exists; it is left as it is").arg(to));
    throw Error(QStringLiteral("Cannot give the new database its name \"%1\": %2")
                    .arg(to, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

void DatabaseCreator::createOnServer(const QString& connectionString, const QString& administratorPassword,
                                     int language, int hashIterations)
{
    if (!Connection::namesServer(connectionString))
        throw Error(QStringLiteral("The connection string names no database server (Provider=PostgreSQL)"));
    if (administratorPassword.trimmed().isEmpty())
        throw Error(QStringLiteral("The administrator password must not be empty"));
    const QString database = Connection::connectionValue(connectionString, QStringLiteral("Database"));
    if (database.isEmpty())
        throw Error(QStringLiteral("The connection string names no database"));
    Connection connection;
    bool created = false;
    try {
        connection.open(connectionString);
    } catch (const Error& e) {
        if (!e.message().contains(QLatin1String("does not exist")))
            throw;
        // a new database: made through the server's maintenance database
        Connection maintenance;
        maintenance.open(withDatabase(connectionString, QStringLiteral("postgres")));
        maintenance.execute(QStringLiteral("CREATE DATABASE ") + maintenance.dialect().quoteName(database)
                            + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
        created = true;
        connection.open(connectionString);
    }
    try {
        if (holdsTables(connection))
            throw Error(QStringLiteral("The database \"%1\" already holds tables; it is left as it is").arg(database));
        fillDatabase(connection, administratorPassword, language, hashIterations);
    } catch (...) {
        connection.close();
        if (created) {
            Connection maintenance;
            maintenance.open(withDatabase(connectionString, QStringLiteral("postgres")));
            maintenance.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + maintenance.dialect().quoteName(database));
        }
        throw;
    }
}

QString DatabaseCreator::administratorName()
{
    return QStringLiteral("Administrator");
}

void DatabaseCreator::create(const QString& file, const QString& administratorPassword, int language,
                             int hashIterations)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    for (const QString& existing : databaseFiles(path)) {
        if (QFileInfo::exists(existing) || QFileInfo(existing).isSymLink())
            throw Error(QStringLiteral("The file \"%1\" already exists; it is left as it is").arg(existing));
    }
    // blanks alone are no password either: a login form would hardly tell them apart
    if (administratorPassword.trimmed().isEmpty())
        throw Error(QStringLiteral("The administrator password must not be empty or blank"));
    // the login takes no longer password, so a longer one could never be typed there
    if (administratorPassword.size() > kMaxPasswordLength)
        throw Error(QStringLiteral("The administrator password must not be longer than %1 characters")
                        .arg(kMaxPasswordLength));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw Error(QStringLiteral("The folder of \"%1\" does not exist").arg(path));

    // Built under a hidden name in the same folder and given its name only
    // when complete: a creation killed part-way leaves no file under the name,
    // which would be taken for a database (and skipped by the set-up script).
    // The temporary file is made private to the user, and SQLite gives its
    // journal files the same rights.
    QTemporaryFile temporary(QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName()
                             + QStringLiteral(".creating-XXXXXX"));
    if (!temporary.open())
        throw Error(QStringLiteral("Cannot create a file beside \"%1\": %2").arg(path, temporary.errorString()));
    temporary.close(); // SQLite opens it by name; the object removes it in the end
    const QString building = temporary.fileName();
    try {
        {
            Connection connection;
            connection.open(Connection::sqliteConnectionString(building), OpenMode::CreateIfMissing);
            fillDatabase(connection, administratorPassword, language, hashIterations);
            // the last connection to close folds the journal back into the file
            connection.close();
        }
        if (QFileInfo::exists(building + QStringLiteral("-wal")))
            throw Error(QStringLiteral("The journal of \"%1\" was not folded back into it").arg(building));
        moveWithoutReplacing(building, path);
    } catch (...) {
        for (const QString& created : databaseFiles(building))
            QFile::remove(created);
        throw;
    }
}

} // namespace vcrm

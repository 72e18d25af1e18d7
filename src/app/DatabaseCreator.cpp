#include "app/DatabaseCreator.h"

#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/Transaction.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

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
    QSqlQuery insert(connection.database());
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

} // namespace

QString DatabaseCreator::administratorName()
{
    return QStringLiteral("Administrator");
}

void DatabaseCreator::create(const QString& file, const QString& administratorPassword, int hashIterations)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    for (const QString& existing : databaseFiles(path)) {
        if (QFileInfo::exists(existing))
            throw Error(QStringLiteral("The file \"%1\" already exists; it is left as it is").arg(existing));
    }
    if (administratorPassword.isEmpty())
        throw Error(QStringLiteral("The administrator password must not be empty"));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw Error(QStringLiteral("The folder of \"%1\" does not exist").arg(path));

    try {
        Connection connection;
        connection.open(Connection::sqliteConnectionString(path), OpenMode::CreateIfMissing);
        Transaction transaction(connection);
        SchemaInstaller::install(connection);
        insertAdministrator(connection, administratorPassword, hashIterations);
        transaction.commit();
    } catch (...) {
        for (const QString& created : databaseFiles(path))
            QFile::remove(created);
        throw;
    }
}

} // namespace vcrm

#include "app/DatabaseCreator.h"

#include "core/LoginController.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/Transaction.h"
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

QString DatabaseCreator::administratorName()
{
    return QStringLiteral("Administrator");
}

void DatabaseCreator::create(const QString& file, const QString& administratorPassword, int hashIterations)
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
            Transaction transaction(connection);
            SchemaInstaller::install(connection);
            insertAdministrator(connection, administratorPassword, hashIterations);
            transaction.commit();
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

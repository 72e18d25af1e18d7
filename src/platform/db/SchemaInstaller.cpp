/*
 * Builds a new database from the SQL scripts held as program resources. The sorted scripts run one
 * after another inside one transaction, the version row follows, and the commit comes last. An
 * Error thrown on the way leaves before the commit, so no half-built schema is kept.
 */
#include "platform/db/SchemaInstaller.h"

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/util/Error.h"
#include "platform/util/Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vcrm {

QStringList SchemaInstaller::scriptFiles()
{
    const QDir dir(QStringLiteral(":/db"));
    QStringList files;
    // Name order is run order, so a script must sort after those whose tables it needs.
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

void SchemaInstaller::install(Connection& connection)
{
    const QStringList files = scriptFiles();
    if (files.isEmpty())
        throw Error(QStringLiteral("The program holds no database schema"));
    Transaction transaction(connection);
    for (const QString& file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read the schema file %1").arg(file));
        try {
            connection.executeScript(QString::fromUtf8(f.readAll()));
        } catch (const Error& e) {
            // The script's file name goes before the message, since the engine's own text would
            // not tell which script failed.
            throw Error(QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), e.message()));
        }
    }
    // Written after the scripts, which create cm_Version, and before the commit, so the version
    // row and the schema appear together.
    QSqlQuery version(connection.database());
    version.prepare(QStringLiteral("INSERT INTO cm_Version (version, type) VALUES (:version, :type)"));
    version.bindValue(QStringLiteral(":version"), kProgramVersion);
    version.bindValue(QStringLiteral(":type"), kEmbeddedDatabaseType);
    if (!version.exec())
        throw Error(QStringLiteral("Cannot write the database version: %1").arg(version.lastError().text()));
    transaction.commit();
}

} // namespace vcrm

#include "support/TempDatabase.h"

#include "platform/db/SchemaInstaller.h"
#include "platform/util/Error.h"

#include <QFile>

namespace vcrm::test {

namespace {

QString buildTemplate(const QTemporaryDir& dir)
{
    const QString file = dir.filePath(QStringLiteral("template.db"));
    Connection connection;
    connection.open(Connection::sqliteConnectionString(file), OpenMode::CreateIfMissing);
    SchemaInstaller::install(connection);
    // closing the last connection checkpoints the WAL into the file
    connection.close();
    return file;
}

const QString& templateFile()
{
    static const QTemporaryDir dir;
    static const QString file = buildTemplate(dir);
    return file;
}

} // namespace

TempDatabase::TempDatabase()
    : m_file(m_dir.filePath(QStringLiteral("test.db")))
{
    if (!QFile::copy(templateFile(), m_file))
        throw Error(QStringLiteral("Cannot copy the template database to %1").arg(m_file));
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    m_connection.open(connectionString());
}

QString TempDatabase::connectionString() const
{
    return Connection::sqliteConnectionString(m_file);
}

} // namespace vcrm::test

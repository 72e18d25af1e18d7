#include "platform/db/Connection.h"

#include "platform/util/Error.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vcrm {

namespace {

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("vcrm-%1").arg(counter.fetchAndAddRelaxed(1));
}

// "Key=Value;Key=Value" with keys compared without regard to case.
QString connectionValue(const QString& connectionString, const QString& key)
{
    const QStringList parts = connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

Connection::Connection()
    : m_name(uniqueConnectionName())
{
}

Connection::~Connection()
{
    close();
}

void Connection::open(const QString& connectionString)
{
    close();
    const QString provider = connectionValue(connectionString, QStringLiteral("Provider"));
    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("Unknown database provider \"%1\"").arg(provider));
    const QString file = connectionValue(connectionString, QStringLiteral("Data Source"));
    if (file.isEmpty())
        throw Error(QStringLiteral("The connection string names no data source"));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_commandTimeout * 1000));
    if (!db.open()) {
        const QString message = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw Error(QStringLiteral("Cannot open the database \"%1\": %2").arg(file, message));
    }
    m_connectionString = connectionString;
    try {
        execute(QStringLiteral("PRAGMA foreign_keys=ON"));
        execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    } catch (...) {
        close();
        throw;
    }
}

void Connection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void Connection::setCommandTimeout(int seconds)
{
    m_commandTimeout = seconds;
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

qint64 Connection::lastInsertId() const
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT last_insert_rowid()")) || !query.next())
        throw Error(QStringLiteral("Cannot read the identity of the last insert: %1").arg(query.lastError().text()));
    return query.value(0).toLongLong();
}

void Connection::execute(const QString& sql)
{
    QSqlQuery query(database());
    if (!query.exec(sql))
        throw Error(QStringLiteral("%1\n%2").arg(query.lastError().text(), sql));
}

} // namespace vcrm

#include "support/TempDatabase.h"

#include "platform/db/ConnectionDefaults.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/util/Error.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <libpq-fe.h>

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

// The run's server as tools/pg-test-server.sh describes it in its state
// folder (VCRM_TEST_PG): a libpq connection string, or the reason
// there is none.
struct ServerInfo
{
    QString host;
    QString port;
    QString user;
    QString unavailable;
};

ServerInfo readServerInfo()
{
    ServerInfo info;
    const QString state = qEnvironmentVariable("VCRM_TEST_PG");
    if (state.isEmpty()) {
        info.unavailable = QStringLiteral("VCRM_TEST_PG names no server state folder (run the tests through ctest)");
        return info;
    }
    QFile f(state + QStringLiteral("/conninfo"));
    if (!f.open(QIODevice::ReadOnly)) {
        info.unavailable = QStringLiteral("no server was started for this run (%1 is missing)").arg(f.fileName());
        return info;
    }
    const QString text = QString::fromUtf8(f.readAll()).trimmed();
    if (text.startsWith(QLatin1String("unavailable:"))) {
        info.unavailable = text.mid(12).trimmed();
        return info;
    }
    for (const QString& pair : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = pair.section(u'=', 0, 0);
        const QString value = pair.section(u'=', 1);
        if (key == QLatin1String("host"))
            info.host = value;
        else if (key == QLatin1String("port"))
            info.port = value;
        else if (key == QLatin1String("user"))
            info.user = value;
    }
    return info;
}

const ServerInfo& serverInfo()
{
    static const ServerInfo info = readServerInfo();
    return info;
}

QString serverConnectionString(const QString& database)
{
    const ServerInfo& info = serverInfo();
    return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4")
        .arg(info.host, info.port, database, info.user);
}

// A libpq session on the server's maintenance database, for creating and
// dropping the test databases.
class AdminSession
{
public:
    AdminSession()
    {
        const ServerInfo& info = serverInfo();
        const QByteArray conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=postgres connect_timeout=60")
                                        .arg(info.host, info.port, info.user)
                                        .toUtf8();
        m_conn = PQconnectdb(conninfo.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw Error(QStringLiteral("Cannot connect to the test server: %1")
                            .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
    }
    ~AdminSession() { PQfinish(m_conn); }
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    // Runs a statement; returns the first value of the first row.
    QString run(const QString& sql)
    {
        PGresult* result = PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        QString value;
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = QString::fromUtf8(PQgetvalue(result, 0, 0));
        const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw Error(QStringLiteral("%1\n%2").arg(message, sql));
        return value;
    }

private:
    PGconn* m_conn = nullptr; // owned
};

// The template's name carries a digest of the schema, so a server that
// outlives a change of db/ never hands out the old schema.
QString templateName()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& file : SchemaInstaller::scriptFiles()) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            hash.addData(f.readAll());
    }
    return QStringLiteral("vcrm_template_") + QString::fromLatin1(hash.result().toHex().left(12));
}

// Builds the template database once per server: the first test process
// builds it under a lock, the others wait and find it.
QString buildServerTemplate()
{
    const QString name = templateName();
    AdminSession admin;
    admin.run(QStringLiteral("SELECT pg_advisory_lock(58317)"));
    try {
        if (admin.run(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name)) == u'0') {
            const QString building = name + QStringLiteral("_build");
            admin.run(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(building));
            admin.run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(building));
            {
                Connection connection;
                connection.open(serverConnectionString(building));
                SchemaInstaller::install(connection);
            }
            admin.run(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
        }
    } catch (...) {
        admin.run(QStringLiteral("SELECT pg_advisory_unlock(58317)"));
        throw;
    }
    admin.run(QStringLiteral("SELECT pg_advisory_unlock(58317)"));
    return name;
}

struct ServerTemplate
{
    QString name;
    // How a test database is copied from the template: a plain file copy is
    // about twice as fast as writing the copy through the server's log (the
    // default since version 15), and the test server keeps nothing durable.
    QString copyStrategy;
    QString unavailable; // no server to use: the server runs are skipped
    QString failure;     // a server that cannot hold the schema: they fail
};

const ServerTemplate& serverTemplate()
{
    static const ServerTemplate result = [] {
        ServerTemplate t;
        t.unavailable = serverInfo().unavailable;
        if (!t.unavailable.isEmpty())
            return t;
        try {
            AdminSession probe; // throws when the server cannot be reached
        } catch (const Error& e) {
            t.unavailable = e.message();
            return t;
        }
        try {
            t.name = buildServerTemplate();
            if (AdminSession().run(QStringLiteral("SHOW server_version_num")).toInt() >= 150000)
                t.copyStrategy = QStringLiteral(" STRATEGY FILE_COPY");
        } catch (const Error& e) {
            t.failure = QStringLiteral("Cannot build the template database: %1").arg(e.message());
        }
        return t;
    }();
    return result;
}

QString uniqueDatabaseName()
{
    static QAtomicInt counter;
    return QStringLiteral("vcrm_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

bool onServer()
{
    static const bool server = qEnvironmentVariableIsSet("VCRM_TEST_PG");
    return server;
}

QString TempDatabase::serverUnavailableReason()
{
    return onServer() ? serverTemplate().unavailable : QString();
}

QString TempDatabase::serverFailure()
{
    return onServer() ? serverTemplate().failure : QString();
}

TempDatabase::TempDatabase()
{
    if (onServer()) {
        const ServerTemplate& t = serverTemplate();
        if (!t.unavailable.isEmpty() || !t.failure.isEmpty())
            throw Error(QStringLiteral("The test server is unusable: %1").arg(t.unavailable + t.failure));
        // the test server shares a machine that may be loaded with many test
        // runs: connecting, here and in the code under test, may take longer
        // than a user's network should
        ConnectionTimeouts timeouts = defaultConnectionTimeouts();
        timeouts.connect = qMax(timeouts.connect, 60);
        setDefaultConnectionTimeouts(timeouts);
        m_serverDatabase = uniqueDatabaseName();
        AdminSession().run(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2%3").arg(m_serverDatabase, t.name, t.copyStrategy));
        m_connection.open(connectionString());
        return;
    }
    m_file = m_dir.filePath(QStringLiteral("test.db"));
    if (!QFile::copy(templateFile(), m_file))
        throw Error(QStringLiteral("Cannot copy the template database to %1").arg(m_file));
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    m_connection.open(connectionString());
}

TempDatabase::~TempDatabase()
{
    m_connection.close();
    if (m_serverDatabase.isEmpty())
        return;
    try {
        // other sessions a test left open (a second connection) go with it
        AdminSession().run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverDatabase));
    } catch (const Error& e) {
        qWarning("Cannot drop the test database %s: %s", qPrintable(m_serverDatabase), e.what());
    }
}

void executeSchemaScript(Connection& connection, const QString& script)
{
    SchemaInstaller::executeScript(connection, script);
}

namespace {

// On a server: the trigger function `name` that fails its statement with `message`.
void createRaisingTriggerFunction(Connection& connection, const QString& name, const QString& message)
{
    connection.execute(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ "
                                      "BEGIN RAISE EXCEPTION '%', %2; END $body$")
                           .arg(name, connection.dialect().stringLiteral(message)));
}

} // namespace

void refuseNewRows(Connection& connection, const QString& table, const QString& name, const QString& message)
{
    const SqlDialect& dialect = connection.dialect();
    if (!dialect.isServer()) {
        connection.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 BEGIN SELECT RAISE(ABORT, %3); END")
                               .arg(name, table, dialect.stringLiteral(message)));
        return;
    }
    createRaisingTriggerFunction(connection, name, message);
    connection.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION %1()").arg(name, table));
}

void refuseRowsWhere(Connection& connection, const QString& table, const QString& name, const QString& event,
                     const QString& condition, const QString& message)
{
    const SqlDialect& dialect = connection.dialect();
    if (!dialect.isServer()) {
        connection.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, %5); END")
                               .arg(name, event, table, condition, dialect.stringLiteral(message)));
        return;
    }
    createRaisingTriggerFunction(connection, name, message);
    connection.execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW WHEN (%4) EXECUTE FUNCTION %1()")
                           .arg(name, event, table, condition));
}

void refuseAtCommit(Connection& connection, const QString& table, const QString& name, const QString& column,
                    const QString& value, const QString& message)
{
    const SqlDialect& dialect = connection.dialect();
    if (!dialect.isServer())
        throw Error(QStringLiteral("Refusing a commit needs the database server"));
    createRaisingTriggerFunction(connection, name, message);
    connection.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT ON %2 DEFERRABLE INITIALLY DEFERRED "
                                      "FOR EACH ROW WHEN (NEW.%3 = %4) EXECUTE FUNCTION %1()")
                           .arg(name, table, column, dialect.stringLiteral(value)));
}

void acceptNewRows(Connection& connection, const QString& table, const QString& name)
{
    if (!connection.dialect().isServer()) {
        connection.execute(QStringLiteral("DROP TRIGGER %1").arg(name));
        return;
    }
    connection.execute(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
    connection.execute(QStringLiteral("DROP FUNCTION %1()").arg(name));
}

QString TempDatabase::connectionString() const
{
    if (!m_serverDatabase.isEmpty())
        return serverConnectionString(m_serverDatabase);
    return Connection::sqliteConnectionString(m_file);
}

} // namespace vcrm::test

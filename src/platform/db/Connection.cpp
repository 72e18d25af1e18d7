#include "platform/db/Connection.h"
#include "platform/db/LentSessionDriver.h"
#include "platform/i18n/TranslateText.h"
#include "platform/db/ConnectionDefaults.h"
#include "platform/db/PgReadScope.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/PgStatementCache.h"
#include "platform/db/PgText.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/db/SqliteLockWait.h"
#include "platform/db/StatementCache.h"
#include "platform/store/FileIo.h"
#include "platform/util/AppPaths.h"
#include "platform/util/CallbackErrors.h"
#include "platform/util/Error.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>

namespace vcrm {

namespace {

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("vcrm-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Reads a value quoted with " or ' (the quote doubled inside) from position
// pos, which is at the opening quote; leaves pos after the closing quote.
QString readQuoted(const QString& text, qsizetype& pos)
{
    const QChar quote = text.at(pos++);
    QString value;
    while (pos < text.size()) {
        const QChar c = text.at(pos++);
        if (c != quote) {
            value += c;
        } else if (pos < text.size() && text.at(pos) == quote) {
            value += quote;
            ++pos;
        } else {
            break;
        }
    }
    return value;
}

} // namespace

// "Key=Value;Key=Value" with keys compared without regard to case; a value may
// be quoted so that it can hold a ';'.
QString Connection::connectionValue(const QString& connectionString, const QString& key)
{
    qsizetype pos = 0;
    const qsizetype size = connectionString.size();
    while (pos < size) {
        const qsizetype eq = connectionString.indexOf(QLatin1Char('='), pos);
        if (eq < 0)
            break;
        QString name = connectionString.mid(pos, eq - pos);
        name = name.mid(name.lastIndexOf(QLatin1Char(';')) + 1).trimmed();
        pos = eq + 1;
        while (pos < size && connectionString.at(pos).isSpace())
            ++pos;
        QString value;
        if (pos < size && (connectionString.at(pos) == QLatin1Char('"') || connectionString.at(pos) == QLatin1Char('\''))) {
            value = readQuoted(connectionString, pos);
            const qsizetype semicolon = connectionString.indexOf(QLatin1Char(';'), pos);
            pos = semicolon < 0 ? size : semicolon + 1;
        } else {
            const qsizetype semicolon = connectionString.indexOf(QLatin1Char(';'), pos);
            const qsizetype end = semicolon < 0 ? size : semicolon;
            value = connectionString.mid(pos, end - pos).trimmed();
            pos = end + 1;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

// set on the interface thread, read by connections made in any thread
std::atomic<int> g_defaultCommandTimeout{ConnectionTimeouts{}.command};
std::atomic<int> g_defaultConnectTimeout{ConnectionTimeouts{}.connect};
std::atomic<int> g_defaultNetworkTimeout{ConnectionTimeouts{}.network};

} // namespace

void setDefaultConnectionTimeouts(const ConnectionTimeouts& timeouts)
{
    g_defaultCommandTimeout = timeouts.command;
    g_defaultConnectTimeout = qMax(1, timeouts.connect);
    g_defaultNetworkTimeout = qMax(1, timeouts.network);
}

ConnectionTimeouts defaultConnectionTimeouts()
{
    return {g_defaultCommandTimeout, g_defaultConnectTimeout, g_defaultNetworkTimeout};
}

Connection::Connection()
    : m_name(uniqueConnectionName())
    , m_commandTimeout(g_defaultCommandTimeout)
    , m_connectTimeout(g_defaultConnectTimeout)
    , m_networkTimeout(g_defaultNetworkTimeout)
    , m_statements(std::make_unique<StatementCache>())
    , m_pgStatements(std::make_unique<PgStatementCache>())
{
}

Connection::~Connection()
{
    close();
}

QString Connection::sqliteConnectionString(const QString& file)
{
    QString source = file;
    if (source.contains(QLatin1Char(';')) || source.contains(QLatin1Char('"')) || source.contains(QLatin1Char('\''))
        || source != source.trimmed()) {
        source.replace(QLatin1String("\""), QLatin1String("\"\""));
        source = QLatin1Char('"') + source + QLatin1Char('"');
    }
    return QStringLiteral("Provider=SQLite;Data Source=") + source;
}

void Connection::open(const QString& connectionString, OpenMode mode)
{
    close();
    const QString provider = connectionValue(connectionString, QStringLiteral("Provider"));
    if (provider.isEmpty())
        throw Error(TranslateText(QStringLiteral("The connection string names no provider")));
    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        openSqlite(connectionString, mode);
    else if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        openPostgreSql(connectionString);
    else
        throw Error(TranslateText(QStringLiteral("Unknown database provider \"%1\"")).arg(provider));
}

void Connection::openSqlite(const QString& connectionString, OpenMode mode)
{
    QString file = connectionValue(connectionString, QStringLiteral("Data Source"));
    if (file.isEmpty())
        throw Error(TranslateText(QStringLiteral("The connection string names no data source")));
    if (QFileInfo(file).isRelative())
        file = applicationDir() + file;
    file = QFileInfo(file).absoluteFilePath();
    checkDatabaseFile(file, mode);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_commandTimeout * 1000));
        if (!db.open()) {
            const QString message = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw Error(TranslateText(QStringLiteral("Cannot open the database \"%1\": %2")).arg(file, message));
        }
    }
    m_connectionString = connectionString;
    m_fileName = file;
    m_displayName = file;
    m_dialect = SqlDialect(SqlEngine::Sqlite);
    m_openFileKey = file;
    holdLiveDatabaseFile(file);
    try {
        prepareOpenedDatabase();
    } catch (...) {
        close();
        throw;
    }
}

namespace {

// libpq's connection text of these values: each value quoted, the options'
// separators turned into spaces.
QByteArray driverConnectText(const QString& host, int port, const QString& database, const QString& user,
                             const QString& password, QString options)
{
    const auto quoted = [](QString value) -> QString {
        value.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        value.replace(QStringLiteral("'"), QStringLiteral("\\'"));
        return u'\'' + value + u'\'';
    };
    QString text = QStringLiteral("host=") + quoted(host);
    if (!database.isEmpty())
        text += QStringLiteral(" dbname=") + quoted(database);
    if (!user.isEmpty())
        text += QStringLiteral(" user=") + quoted(user);
    if (!password.isEmpty())
        text += QStringLiteral(" password=") + quoted(password);
    text += QStringLiteral(" port=") + quoted(QString::number(port));
    if (!options.isEmpty())
        text += u' ' + options.replace(u';', u' ');
    return text.toLocal8Bit();
}

} // namespace

// The password goes to libpq only: it never appears in a message.
void Connection::openPostgreSql(const QString& connectionString)
{
    const QString host = connectionValue(connectionString, QStringLiteral("Host"));
    const QString portText = connectionValue(connectionString, QStringLiteral("Port"));
    const QString database = connectionValue(connectionString, QStringLiteral("Database"));
    if (host.isEmpty() || database.isEmpty())
        throw Error(TranslateText(QStringLiteral("The connection string names no host or no database")));
    bool portOk = true;
    const int port = portText.isEmpty() ? 5432 : portText.toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535)
        throw Error(TranslateText(QStringLiteral("The connection string names an invalid port \"%1\"")).arg(portText));
    const QString display = serverDisplayName(connectionString);
    // The session is libpq's own, opened within the connect time-out and, on
    // the interface thread, watched while the server keeps it waiting: a
    // server that takes the connection and says nothing can be cancelled.
    // Qt's own driver would connect and set its session up unwatched, with
    // no limit on the answers to its setup. The password stays with libpq,
    // which keeps it to open the session again (PQreset).
    QString failure;
    m_pgHandle = pg::openSession(serverConnectText(connectionString), {m_connectTimeout, display}, failure);
    if (!m_pgHandle)
        throw Error(TranslateText(QStringLiteral("Cannot connect to the database server \"%1\": %2")).arg(display, failure));
    m_connectionString = connectionString;
    m_displayName = display;
    m_dialect = SqlDialect(SqlEngine::PostgreSql);
    try {
        prepareServerSession();
    } catch (...) {
        close();
        throw;
    }
}

// The stored dates are the workstation's local time, and the server's own
// clock (now()) must write the same, in the ISO form the results are read
// in; binary values come as text in the escaped form (what SQL that turns
// one into text has always read); every statement gets the command timeout. Quiet notices: the server's "there is no transaction in progress"
// and the like are no concern of the user's. The settings go in one round
// trip: a session opened for a single read (a count in the background) or
// opened again after a drop waits for the server once, not once a setting.
void Connection::prepareServerSession() const
{
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    QStringList settings = {QStringLiteral("SET client_min_messages = warning"), QStringLiteral("SET DateStyle = ISO"),
                            QStringLiteral("SET bytea_output = escape")};
    if (!zone.isEmpty())
        settings << QStringLiteral("SET TimeZone = ") + m_dialect.stringLiteral(QString::fromUtf8(zone));
    settings << QStringLiteral("SET statement_timeout = %1").arg(qint64(m_commandTimeout) * 1000);
    // Long values (message bodies, files) are compressed with lz4 where the
    // server has it: the server's default method takes about ten times as
    // long for the same body, on every message stored. Values stored either
    // way read back the same; a server without lz4 keeps its default.
    settings << QStringLiteral("SELECT set_config('default_toast_compression', 'lz4', false) FROM pg_settings "
                               "WHERE name = 'default_toast_compression' AND 'lz4' = ANY (enumvals)");
    if (m_readOnlySession)
        settings << m_dialect.readOnlySessionStatement();
    executeServer(settings.join(QStringLiteral("; ")));
    if (m_readOnlySession)
        beginReadOnlyTransaction();
}

void Connection::setReadOnlySession()
{
    if (!pgHandle()) {
        execute(m_dialect.readOnlySessionStatement());
        m_readOnlySession = true;
        return;
    }
    m_readOnlySession = true;
    executeServer(m_dialect.readOnlySessionStatement());
    beginReadOnlyTransaction();
}

// The session's default keeps a statement run outside the transaction
// read-only too; the transaction is what a template cannot undo: the first
// read fixes it read-only (PostgreSQL refuses to switch a transaction to
// read-write once it has taken its snapshot). The session's default is set
// apart from the transaction: a setting sent with the BEGIN would belong to
// the transaction and go if it were rolled back.
void Connection::beginReadOnlyTransaction() const
{
    executeServer(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SELECT 1"));
}

QString Connection::serverConnectOptions(const QString& connectionString) const
{
    // keepalives probe an idle session, the user time-out a session whose
    // data goes unacknowledged: either way a vanished network is noticed
    // within the network time-out instead of the system's quarter of an hour
    const int idle = qMax(1, m_networkTimeout / 3);
    const int interval = qMax(1, m_networkTimeout / 9);
    QStringList options = {
        QStringLiteral("connect_timeout=%1").arg(m_connectTimeout),
        QStringLiteral("keepalives=1"),
        QStringLiteral("keepalives_idle=%1").arg(idle),
        QStringLiteral("keepalives_interval=%1").arg(interval),
        QStringLiteral("keepalives_count=3"),
        QStringLiteral("tcp_user_timeout=%1").arg(qint64(m_networkTimeout) * 1000),
        // the texts go both ways in UTF-8, whatever the database's encoding,
        // on every session and on one opened again
        QStringLiteral("client_encoding=UTF8"),
    };
    const auto value = [&](const char* key, const char* alias) {
        const QString v = connectionValue(connectionString, QLatin1String(key));
        return v.isEmpty() ? connectionValue(connectionString, QLatin1String(alias)) : v;
    };
    const QString sslMode = value("SSLMode", "SSL Mode").toLower();
    if (!sslMode.isEmpty()) {
        static const QStringList kModes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                           QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        if (!kModes.contains(sslMode))
            throw Error(TranslateText(QStringLiteral("The connection string names an unknown SSL mode \"%1\" (one of %2)"))
                            .arg(sslMode, kModes.join(QStringLiteral(", "))));
        options << QStringLiteral("sslmode=") + sslMode;
    }
    QString rootCertificate = value("SSLRootCert", "Root Certificate");
    if (!rootCertificate.isEmpty()) {
        if (QFileInfo(rootCertificate).isRelative())
            rootCertificate = applicationDir() + rootCertificate;
        // the driver joins the options at ';'
        if (rootCertificate.contains(u';'))
            throw Error(TranslateText(QStringLiteral("The root certificate's path \"%1\" must not hold a ';'")).arg(rootCertificate));
        QString quoted = rootCertificate;
        quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        quoted.replace(QStringLiteral("'"), QStringLiteral("\\'"));
        options << QStringLiteral("sslrootcert='") + quoted + u'\'';
    }
    return options.join(u';');
}

bool Connection::namesServer(const QString& connectionString)
{
    return connectionValue(connectionString, QStringLiteral("Provider")).compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)
           == 0;
}

QString Connection::serverDisplayName(const QString& connectionString)
{
    const QString port = connectionValue(connectionString, QStringLiteral("Port"));
    return QStringLiteral("%1@%2:%3")
        .arg(connectionValue(connectionString, QStringLiteral("Database")),
             connectionValue(connectionString, QStringLiteral("Host")))
        .arg(port.isEmpty() ? 5432 : port.toInt());
}

QByteArray Connection::serverConnectText(const QString& connectionString) const
{
    const QString port = connectionValue(connectionString, QStringLiteral("Port"));
    return driverConnectText(connectionValue(connectionString, QStringLiteral("Host")),
                             port.isEmpty() ? 5432 : port.toInt(),
                             connectionValue(connectionString, QStringLiteral("Database")),
                             connectionValue(connectionString, QStringLiteral("User ID")),
                             connectionValue(connectionString, QStringLiteral("Password")),
                             serverConnectOptions(connectionString));
}

pg::AnswerWait Connection::answerWait() const
{
    // the server itself cancels a statement at the command timeout: silence
    // past that and a network time-out more is a server that is not there
    return {m_commandTimeout > 0 ? m_commandTimeout + m_networkTimeout : 0, m_displayName};
}

void Connection::ensureSession() const
{
    pg_conn* conn = pgHandle();
    if (!conn)
        return;
    // A restarted server has closed the socket: reading what is waiting on it
    // (nothing, or the server's goodbye) tells, without a round trip.
    if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_ACTIVE)
        PQconsumeInput(conn);
    if (PQstatus(conn) == CONNECTION_OK)
        return;
    if (m_noReopening.load())
        throw Error(QStringLiteral("The statement on \"%1\" was stopped; the session is not opened again").arg(m_displayName));
    // a statement further down the stack still waits on this session, or the
    // session is being opened again there: it must not be reset under them
    if (pg::awaitingAnswer(conn))
        throw Error(QStringLiteral("The database server \"%1\" has not answered the previous statement yet; nothing was "
                                   "done. Try again when it has answered")
                        .arg(m_displayName));
    // a transaction the server dropped is gone: its statements must not go on
    // in a new session as if nothing had happened
    if (m_openTransactions > 0)
        throw DatabaseError(DatabaseError::Kind::ConnectionLost,
                            TranslateText(QStringLiteral("The connection to the database server \"%1\" was lost; the transaction was rolled back"))
                                .arg(m_displayName));
    m_pgStatements->forget();
    pg::forgetBatch(conn); // what it had pending went with the session
    ++m_generation;
    // a stopped server would hold the interface thread for the connect
    // time-out: the wait is watched as a statement's is
    const QString failure = pg::resetSession(conn, {m_connectTimeout, m_displayName});
    if (!failure.isEmpty())
        throw DatabaseError(DatabaseError::Kind::Unreachable, QStringLiteral("\"%1\": %2").arg(m_displayName, failure));
    prepareServerSession();
}

// Everything that can be refused is refused here, before SQLite touches the
// file: opening would create a missing file, and the WAL pragma rewrites the
// header of an existing one.
void Connection::checkDatabaseFile(const QString& file, OpenMode mode) const
{
    const QFileInfo info(file);
    if (!info.exists()) {
        if (mode == OpenMode::CreateIfMissing)
            return;
        throw Error(TranslateText(QStringLiteral("The database file \"%1\" does not exist")).arg(file));
    }
    if (!info.isFile())
        throw Error(TranslateText(QStringLiteral("The file \"%1\" is not a SQLite database")).arg(file));
    // a file SQLite already holds here is never opened outside it again (it
    // was checked when it was first opened): see holdLiveDatabaseFile
    if (!isLiveDatabaseFile(file)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(TranslateText(QStringLiteral("The database file \"%1\" cannot be read: %2")).arg(file, f.errorString()));
        static const QByteArray kHeader("SQLite format 3\0", 16);
        const bool emptyForCreation = info.size() == 0 && mode == OpenMode::CreateIfMissing;
        if (!emptyForCreation && f.read(kHeader.size()) != kHeader)
            throw Error(TranslateText(QStringLiteral("The file \"%1\" is not a SQLite database")).arg(file));
    }
    // A file nobody may write counts as read-only even for a user (root) whom
    // the system would let write anyway.
    constexpr QFile::Permissions kAnyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!info.isWritable() || !(info.permissions() & kAnyWrite))
        throw Error(TranslateText(QStringLiteral("The database file \"%1\" is read-only")).arg(file));
}

void Connection::prepareOpenedDatabase()
{
    sqlite3* db = handle();
    if (!db)
        throw Error(TranslateText(QStringLiteral("The SQLite driver gives no handle for \"%1\"")).arg(m_fileName));
    SqliteLockWait::install(db, m_fileName, m_commandTimeout);
    registerSqliteFunctions(db);
    // A damaged file with a good header fails on its first read; nothing has
    // been written yet. Only the engine's verdict on the file says it is no
    // database: an intact file on a full disk or a failing device says what
    // happened instead.
    QSqlQuery probe(database());
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const int code = sqlite3_errcode(db);
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            throw Error(TranslateText(QStringLiteral("The file \"%1\" is not a SQLite database: %2"))
                            .arg(m_fileName, SqliteResultText(QString::fromUtf8(sqlite3_errmsg(db)))));
        const DatabaseError failure = DatabaseError::fromSqlite(db, code, probe.lastQuery());
        throw Error(TranslateText(QStringLiteral("Cannot open the database \"%1\": %2")).arg(m_fileName, failure.message()));
    }
    probe.finish();
    execute(QStringLiteral("PRAGMA foreign_keys=ON"));
    execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    // the temporary tables and indexes of one statement (IN lists, sorts,
    // DISTINCT) stay in memory instead of going to a temporary file
    execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
    // An index on a UNOCASE column keeps the order of the collation it was
    // built with: one built by another order (an older file, another ICU) is
    // rebuilt once. The file's user version records the order.
    if (probe.exec(QStringLiteral("PRAGMA user_version")) && probe.next()
        && probe.value(0).toInt() != unoCaseOrderVersion()) {
        probe.finish();
        execute(dialect().beginTransactionStatement());
        try {
            execute(QStringLiteral("REINDEX UNOCASE"));
            execute(QStringLiteral("PRAGMA user_version = %1").arg(unoCaseOrderVersion()));
            execute(QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

bool Connection::inTransaction() const
{
    if (pg_conn* conn = pgHandle())
        return holdsBegin()
               || (!pg::settlingPending(conn) // an ending transaction's: the session is busy with its COMMIT
                   && PQtransactionStatus(conn) != PQTRANS_IDLE && PQtransactionStatus(conn) != PQTRANS_UNKNOWN);
    sqlite3* db = handle();
    return db && !sqlite3_get_autocommit(db);
}

void Connection::runAfterCommit(std::function<void()> action)
{
    settleCommit(); // what was written so far includes a commit not known yet
    if (inTransaction()) {
        m_afterCommit.push_back(std::move(action));
        return;
    }
    try {
        action();
    } catch (const std::exception& e) {
        qWarning("An action after a commit failed: %s", e.what());
    }
}

void Connection::close()
{
    if (!m_openFileKey.isEmpty()) {
        releaseLiveDatabaseFile(m_openFileKey);
        m_openFileKey.clear();
    }
    // a commit whose answer is pending is told its outcome before the session goes
    settleCommit();
    m_commitWatch.reset();
    m_afterCommit.clear();
    m_heldControl.clear();
    m_serverTransactionId.clear();
    if (m_pgHandle)
        pg::forgetBatch(m_pgHandle);
    m_readOnlySession = false;
    m_fileName.clear();
    m_displayName.clear();
    if (m_handle)
        SqliteLockWait::remove(m_handle);
    m_handle = nullptr;
    m_statements->clear(); // a handle with statements left open does not close
    m_pgStatements->forget(); // the server drops them with the session
    if (m_pgHandle)
        PQfinish(std::exchange(m_pgHandle, nullptr));
    m_returnedIdentity.reset();
    const QString lent = lentDatabaseName();
    if (QSqlDatabase::contains(lent)) {
        {
            // a handle a plugin still holds fails from now on
            QSqlDatabase db = QSqlDatabase::database(lent, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(lent);
    }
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
    // the driver counts a dropped server session as closed; ours opens again
    if (m_pgHandle)
        return true;
    // the handle is kept only while the file is open (see handle()): every
    // statement asks, and the Qt lookup by name takes a global lock
    if (m_handle)
        return true;
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void Connection::setCommandTimeout(int seconds)
{
    m_commandTimeout = seconds;
    if (sqlite3* db = handle())
        SqliteLockWait::setTimeout(db, seconds);
    if (pgHandle())
        executeServer(QStringLiteral("SET statement_timeout = %1").arg(qint64(seconds) * 1000));
}

QSqlDatabase Connection::database() const
{
    if (!m_pgHandle)
        return QSqlDatabase::database(m_name, false);
    // refused at once while a statement further down the stack awaits the
    // session's answer, as the data layer's own statements are
    if (pg::awaitingAnswer(m_pgHandle))
        throw Error(QStringLiteral("The database server \"%1\" has not answered the previous statement yet; nothing was "
                                   "done. Try again when it has answered")
                        .arg(m_displayName));
    return lentDatabase();
}

QString Connection::lentDatabaseName() const
{
    return m_name + QStringLiteral("/lent");
}

QSqlDatabase Connection::lentDatabase() const
{
    if (!pgHandle())
        return QSqlDatabase::database(m_name, false);
    const QString name = lentDatabaseName();
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase lent = QSqlDatabase::addDatabase(new LentSessionDriver(*this), name);
        // what names the database, never the password
        const QString port = connectionValue(m_connectionString, QStringLiteral("Port"));
        lent.setHostName(connectionValue(m_connectionString, QStringLiteral("Host")));
        lent.setPort(port.isEmpty() ? 5432 : port.toInt());
        lent.setDatabaseName(connectionValue(m_connectionString, QStringLiteral("Database")));
        lent.setUserName(connectionValue(m_connectionString, QStringLiteral("User ID")));
        lent.open();
    }
    return QSqlDatabase::database(name, false);
}

sqlite3* Connection::handle() const
{
    // kept while open: every statement asks, and the Qt lookup of the
    // connection by name takes a global lock
    if (m_handle)
        return m_handle;
    if (m_pgHandle || !isOpen())
        return nullptr;
    const QVariant value = database().driver()->handle();
    if (!value.isValid() || qstrcmp(value.typeName(), "sqlite3*") != 0)
        return nullptr;
    m_handle = *static_cast<sqlite3* const*>(value.constData());
    return m_handle;
}

pg_conn* Connection::pgHandle() const
{
    return m_pgHandle;
}

pg::Result Connection::execServerText(const QByteArray& sql) const
{
    pg_conn* conn = pgHandle();
    if (!conn)
        throw Error(TranslateText(QStringLiteral("The database is not open\n%1")).arg(QString::fromUtf8(sql)));
    ensureSession();
    return runCarrying([&](pg::Carried* carried) { return pg::exec(conn, sql, answerWait(), carried); });
}

void Connection::executeServer(const QString& sql) const
{
    const pg::Result result = execServerText(sql.toUtf8());
    if (!result.succeeded())
        throw DatabaseError::fromServer(pgHandle(), result.get(), m_displayName, sql);
}

void Connection::sendHeldControl() const
{
    pg_conn* conn = pgHandle();
    if (m_heldControl.empty() || !conn)
        return;
    const QString texts = QString::fromUtf8(heldControlTexts().join("; "));
    ensureSession();
    pg::Result result = runCarrying([&](pg::Carried* carried) { return pg::exec(conn, {}, answerWait(), carried); });
    if (!result.succeeded())
        throw DatabaseError::fromServer(conn, result.get(), m_displayName, texts);
}

pg::Result Connection::execPrepared(const QByteArray& name, int count, const char* const* values, const int* lengths,
                                    const int* formats) const
{
    pg_conn* conn = pgHandle();
    return runCarrying([&](pg::Carried* carried) {
        return pg::execPrepared(conn, name, count, values, lengths, formats, answerWait(), carried);
    });
}

std::shared_ptr<pg::BatchedRows> Connection::sendBatched(const QByteArray& name, int count, const char* const* values,
                                                         const int* lengths, const int* formats,
                                                         pg::FailureRaiser raise) const
{
    pg_conn* conn = pgHandle();
    // a held BEGIN goes with a statement whose answer is awaited: the
    // transaction's id comes back in it, for the outcome of a lost COMMIT
    if (m_batchScopes == 0 || !conn || holdsBegin())
        return nullptr;
    if (PQtransactionStatus(conn) != PQTRANS_INTRANS && !pg::batchPending(conn))
        return nullptr; // outside a transaction each write is its own
    const QList<QByteArray> carried = heldControlTexts();
    // sent now whatever comes back, as runCarrying does
    m_heldControl.clear();
    return pg::sendBatched(conn, name, count, values, lengths, formats, answerWait(), carried, std::move(raise));
}

void Connection::commitServerOrFile()
{
    pg_conn* conn = pgHandle();
    if (!conn || !m_heldControl.empty() || !pg::batchPending(conn))
        return execute(QStringLiteral("COMMIT"));
    const pg::Result result = pg::execAfterBatch(conn, QByteArrayLiteral("COMMIT"), answerWait());
    if (!result.succeeded())
        throw DatabaseError::fromServer(conn, result.get(), m_displayName, QStringLiteral("COMMIT"));
}

bool Connection::commitUnawaited(std::function<void(std::exception_ptr failure)> settled)
{
    pg_conn* conn = pgHandle();
    // the event loop of the interface thread settles it if nothing else does
    const QCoreApplication* app = QCoreApplication::instance();
    if (!conn || !app || QThread::currentThread() != app->thread() || !m_heldControl.empty() || !pg::batchPending(conn))
        return false;
    auto actions = std::make_shared<std::vector<std::function<void()>>>(std::exchange(m_afterCommit, {}));
    const QString database = m_displayName;
    const auto raise = [conn, database](pg_result* failed) {
        throw DatabaseError::fromServer(conn, failed, database, QStringLiteral("COMMIT"));
    };
    auto told = [conn, actions, settled = std::move(settled)](std::exception_ptr failure) {
        if (!failure) {
            // the actions may run statements: never inside the one that learned the outcome
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [actions] { runCommittedActions(*actions); }, Qt::QueuedConnection);
        } else if (PQstatus(conn) != CONNECTION_OK) {
            // the session went before the answer came: the work may be saved or not
            failure = std::make_exception_ptr(lostCommitAnswer(exceptionMessage(failure)));
        }
        settled(failure);
    };
    if (!pg::sendAfterBatch(conn, QByteArrayLiteral("COMMIT"), raise, std::move(told))) {
        m_afterCommit = std::move(*actions);
        return false;
    }
    watchCommitAnswer(conn);
    return true;
}

// While the program is idle, the commit's answer is taken as soon as it is
// in: the socket tells. A wait on the event loop's turn instead would hold
// the work queued meanwhile (the next message) until the server answered.
void Connection::watchCommitAnswer(pg_conn* conn)
{
    const int socket = PQsocket(conn);
    if (!m_commitWatch || m_commitWatch->socket() != socket) {
        m_commitWatch = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        QObject::connect(m_commitWatch.get(), &QSocketNotifier::activated, [this] {
            pg_conn* handle = m_pgHandle;
            if (!handle || !pg::settlingPending(handle)) {
                m_commitWatch->setEnabled(false);
                return;
            }
            // a whole answer is taken at once; a part waits for the rest
            if (PQconsumeInput(handle) && PQisBusy(handle))
                return;
            m_commitWatch->setEnabled(false);
            settleCommit();
        });
    }
    m_commitWatch->setEnabled(true);
}

void Connection::settleCommit() const noexcept
{
    if (!m_pgHandle || !pg::settlingPending(m_pgHandle))
        return;
    try {
        pg::awaitBatch(m_pgHandle);
    } catch (...) {
        // told to the commit's sender; a lost session is the next statement's to meet
    }
}

void Connection::runCommittedActions(const std::vector<std::function<void()>>& actions)
{
    for (const std::function<void()>& action : actions) {
        try {
            action();
        } catch (const std::exception& e) {
            // the data is committed: an action cannot make the commit fail
            qWarning("An action after a commit failed: %s", e.what());
        }
    }
}

Error Connection::lostCommitAnswer(const QString& failure)
{
    // one statement: the failure's own words (the connection lost, nothing
    // saved) would contradict it, and go to the log instead
    qWarning("The answer to a commit was lost: %s", qUtf8Printable(failure));
    return Error(TranslateText(QStringLiteral("The answer to the commit was lost with the connection to the database "
                                              "server: whether the changes were saved cannot be learned now. Look at "
                                              "the data before saving them again.")));
}

QList<QByteArray> Connection::heldControlTexts() const
{
    QList<QByteArray> texts;
    for (const HeldControl& held : m_heldControl)
        texts.append(held.sql);
    return texts;
}

pg::Result Connection::runCarrying(const std::function<pg::Result(pg::Carried*)>& statement) const
{
    if (m_heldControl.empty())
        return statement(nullptr);
    pg::Carried carried;
    carried.statements = heldControlTexts();
    // sent now whatever comes back: a lost session takes the transaction with it
    const std::vector<HeldControl> held = std::exchange(m_heldControl, {});
    pg::Result result = statement(&carried);
    pg_conn* conn = pgHandle();
    if (carried.failed) {
        // A transaction whose BEGIN or SAVEPOINT failed cannot go on (the
        // server refuses its statements): it is rolled back now, as one
        // begun apart would be, and its Transactions find nothing to undo.
        try {
            if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
                pg::exec(conn, QByteArrayLiteral("ROLLBACK"), answerWait());
        } catch (const Error&) {
            // the session went with the transaction: nothing is left to undo
        }
        return result;
    }
    for (size_t i = 0; i < held.size() && i < carried.answers.size(); ++i) {
        if (held[i].asksTransactionId && PQntuples(carried.answers[i].get()) == 1)
            m_serverTransactionId = PQgetvalue(carried.answers[i].get(), 0, 0);
    }
    return result;
}

qint64 Connection::lastInsertId() const
{
    if (pg_conn* conn = pgHandle()) {
        if (m_returnedIdentity)
            return *m_returnedIdentity;
        ensureSession();
        pg::Result result = runCarrying([&](pg::Carried* carried) {
            return pg::exec(conn, QByteArrayLiteral("SELECT lastval()"), answerWait(), carried);
        });
        if (!result.succeeded() || PQntuples(result.get()) != 1)
            throw Error(TranslateText(QStringLiteral("Cannot read the identity of the last insert: %1"))
                            .arg(pg::errorMessage(conn, result.get(), m_displayName)));
        return QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong();
    }
    sqlite3* db = handle();
    if (!db)
        throw Error(TranslateText(QStringLiteral("Cannot read the identity of the last insert: the database is not open")));
    return sqlite3_last_insert_rowid(db);
}

void Connection::execute(const QString& sql)
{
    if (pgHandle())
        return executeServer(sql);
    sqlite3* db = handle();
    if (!db)
        throw Error(TranslateText(QStringLiteral("The database is not open\n%1")).arg(sql));
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    int tail = 0;
    int rc = m_statements->acquire(db, text, 0, &statement, &tail);
    if (rc != SQLITE_OK)
        throw DatabaseError::fromSqlite(db, rc, sql);
    if (!statement)
        return; // blanks and comments only
    if (!text.mid(tail).trimmed().isEmpty()) {
        m_statements->release(statement);
        throw Error(TranslateText(QStringLiteral("Only one statement can run at a time\n%1")).arg(sql));
    }
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const DatabaseError error = DatabaseError::fromSqlite(db, rc, sql);
        m_statements->release(statement);
        throw error;
    }
    m_statements->release(statement);
}

void Connection::executeScript(const QString& sql)
{
    if (pgHandle()) {
        for (const QString& statement : pg::splitStatements(sql))
            executeServer(statement);
        return;
    }
    sqlite3* db = handle();
    if (!db)
        throw Error(TranslateText(QStringLiteral("Cannot run the script: the database is not open")));
    const QByteArray utf8 = sql.toUtf8();
    const char* next = utf8.constData();
    while (*next) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const char* start = next;
        int rc = sqlite3_prepare_v2(db, start, -1, &statement, &tail);
        next = tail;
        const auto statementText = [&] { return QString::fromUtf8(start, tail - start).trimmed(); };
        if (rc != SQLITE_OK)
            throw DatabaseError::fromSqlite(db, rc, statementText());
        if (!statement) // only blanks or comments
            continue;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            const DatabaseError error = DatabaseError::fromSqlite(db, rc, statementText());
            sqlite3_finalize(statement);
            throw error;
        }
        sqlite3_finalize(statement);
    }
}

} // namespace vcrm

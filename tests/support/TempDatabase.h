#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vcrm::test {

// Whether this test run's databases are on the PostgreSQL server rather than
// in SQLite files: the environment variable VCRM_TEST_PG names the server's
// state folder, as ctest sets it for the "pg." run of every database test.
bool onServer();

// A test that cannot run on the server (an SQLite file's own behaviour) skips
// there with the reason:  VCRM_SKIP_ON_SERVER("tests the file's header");
#define VCRM_SKIP_ON_SERVER(reason)                                                                   \
    do {                                                                                              \
        if (::vcrm::test::onServer())                                                                 \
            GTEST_SKIP() << "SQLite file only: " << (reason);                                         \
    } while (false)

// A temporary database with the program's full schema and reference rows
// (built from db/ through SchemaInstaller), open on connection(). Each fixture
// gets its own database, removed when it goes; the schema is installed once
// and copied, so a fixture costs little.
//
// On SQLite it is a file in a temporary folder. On the server (onServer()) it
// is a database created from a template on the test run's private server
// (tools/pg-test-server.sh); where that server is unavailable, every test of
// the run is skipped with the reason (TestMain).
class TempDatabase
{
public:
    TempDatabase();
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    Connection& connection() { return m_connection; }
    // The SQLite file; empty on the server.
    QString filePath() const { return m_file; }
    // The string that opens this database on another Connection.
    QString connectionString() const;

    // Why the run's server cannot be used; empty when it can (or the run
    // is on SQLite). Builds the template database on first use.
    static QString serverUnavailableReason();
    // Why a reachable server cannot hold the schema (a fault to report, not
    // a reason to skip); empty when it can.
    static QString serverFailure();

private:
    QTemporaryDir m_dir;
    QString m_file;
    QString m_serverDatabase;
    Connection m_connection;
};

// Runs a test's own schema script, written in SQLite's syntax as the files of
// db/ are, on the connection's engine (translated as SchemaInstaller does).
void executeSchemaScript(Connection& connection, const QString& script);

// Makes `table` refuse every new row with an error whose text holds
// `message` (a trigger named `name`, in each engine's own words), and takes
// the refusal away again.
void refuseNewRows(Connection& connection, const QString& table, const QString& name, const QString& message);
void acceptNewRows(Connection& connection, const QString& table, const QString& name);
// Makes `table` refuse the rows an `event` ("INSERT" or "UPDATE") would leave
// meeting `condition` (written over NEW, in the common SQL of both engines)
// with `message`; acceptNewRows takes the refusal away again.
void refuseRowsWhere(Connection& connection, const QString& table, const QString& name, const QString& event,
                     const QString& condition, const QString& message);
// On a server: makes the COMMIT of a transaction that inserted a row of
// `table` whose `column` holds `value` fail with `message` (a deferred
// constraint trigger named `name`): every statement before it succeeds.
void refuseAtCommit(Connection& connection, const QString& table, const QString& name, const QString& column,
                    const QString& value, const QString& message);

} // namespace vcrm::test

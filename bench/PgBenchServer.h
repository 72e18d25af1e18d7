#pragma once

// A private PostgreSQL server for one benchmark run, started and stopped by
// tools/pg-test-server.sh as for the tests, with a fresh database on it.

#include "platform/db/Connection.h"
#include "support/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <libpq-fe.h>

namespace vcrm::bench {

class PgBenchServer
{
public:
    PgBenchServer()
    {
        run(QStringLiteral("start"));
        QFile f(m_state.filePath(QStringLiteral("conninfo")));
        const QString info = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
        if (info.isEmpty() || info.startsWith(QLatin1String("unavailable"))) {
            std::printf("PostgreSQL figures skipped: %s\n", qPrintable(info.isEmpty() ? QStringLiteral("no server") : info));
            return;
        }
        m_conninfo = info;
        for (const QString& pair : info.split(u' ', Qt::SkipEmptyParts)) {
            if (pair.startsWith(QLatin1String("host=")))
                m_host = pair.mid(5);
            else if (pair.startsWith(QLatin1String("port=")))
                m_port = pair.mid(5);
            else if (pair.startsWith(QLatin1String("user=")))
                m_user = pair.mid(5);
        }
        PGconn* admin = PQconnectdb(m_conninfo.toUtf8().constData());
        PQclear(PQexec(admin, "CREATE DATABASE vcrm_bench"));
        PQfinish(admin);
    }
    ~PgBenchServer() { run(QStringLiteral("stop")); }
    PgBenchServer(const PgBenchServer&) = delete;
    PgBenchServer& operator=(const PgBenchServer&) = delete;

    bool available() const { return !m_conninfo.isEmpty(); }
    // The program's connection string and libpq's for the bench database.
    QString connectionString() const
    {
        return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=vcrm_bench;User ID=%3").arg(m_host, m_port, m_user);
    }
    QByteArray libpqConnInfo() const
    {
        return QStringLiteral("host=%1 port=%2 user=%3 dbname=vcrm_bench").arg(m_host, m_port, m_user).toUtf8();
    }
    // Runs `measure` on an SQLite file, then on this server when it is
    // available; `measure` gets the engine's name, the program's connection
    // string (empty for the file) and libpq's.
    void measureOnEachEngine(const std::function<void(const char*, const QString&, const QByteArray&)>& measure) const
    {
        measure("sqlite", QString(), QByteArray());
        if (available())
            measure("postgresql", connectionString(), libpqConnInfo());
    }

private:
    void run(const QString& command)
    {
        QProcess::execute(test::SourcePath(QStringLiteral("tools/pg-test-server.sh")), {command, m_state.path()});
    }

    QTemporaryDir m_state;
    QString m_conninfo, m_host, m_port, m_user;
};

// Opens a benchmark's database: a new SQLite file in `dir` when `server` is
// empty, else the server's database that connection string names.
inline void openBenchDatabase(Connection& c, const QTemporaryDir& dir, const QString& server)
{
    if (server.isEmpty())
        c.open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("bench.db"))), OpenMode::CreateIfMissing);
    else
        c.open(server);
}

} // namespace vcrm::bench

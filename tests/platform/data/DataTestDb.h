#pragma once

#include "platform/db/Connection.h"
#include "support/TempDatabase.h"

namespace vcrm::test {

// A fresh temporary database (on the run's engine) with a small
// contact/company schema for the data layer's tests.
class DataTestDb
{
public:
    DataTestDb()
        : m_connection(m_database.connection())
    {
        executeSchemaScript(m_connection, QStringLiteral(
            "CREATE TABLE company (id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(40) NOT NULL, "
            "Rating REAL, IsActive INTEGER, Founded TEXT, Logo BLOB);\n"
            "CREATE TABLE contact (id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(40), "
            "Company_id INTEGER REFERENCES company(id));"));
        m_connection.execute(QStringLiteral(
            "INSERT INTO company (Name, Rating, IsActive, Founded) VALUES "
            "('Alpha', 1.5, 1, '2001-02-03 04:05:06'), ('beta', NULL, 0, NULL), ('Gamma', 3, 1, '1999-12-31')"));
        m_connection.execute(QStringLiteral(
            "INSERT INTO contact (Name, Company_id) VALUES ('Ann', 1), ('Bob', 1), ('Cid', 2)"));
    }

    Connection* connection() { return &m_connection; }
    // Opens this database on another Connection.
    QString connectionString() const { return m_database.connectionString(); }
    // The SQLite file (off the server).
    QString filePath() const { return m_database.filePath(); }

private:
    TempDatabase m_database;
    Connection& m_connection;
};

} // namespace vcrm::test

#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QTemporaryDir>

namespace vcrm::test {

// A temporary SQLite database with the program's full schema and reference
// rows (built from db/ through SchemaInstaller), open on connection(). Each
// fixture gets its own file, removed when it goes; the schema is installed
// once per test program and copied, so a fixture costs little.
class TempDatabase
{
public:
    TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    Connection& connection() { return m_connection; }
    QString filePath() const { return m_file; }
    QString connectionString() const;

private:
    QTemporaryDir m_dir;
    QString m_file;
    Connection m_connection;
};

} // namespace vcrm::test

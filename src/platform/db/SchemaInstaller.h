#pragma once

#include <QStringList>

namespace vcrm {

class Connection;

// The database type this build states in cm_Version (1: the embedded engine;
// the program refuses a database of another type).
inline constexpr int kEmbeddedDatabaseType = 1;

// Creates the program's database from the schema files of db/, which are
// built into the program (resource prefix ":/db"), so no file is needed at run
// time.
class SchemaInstaller
{
public:
    // The embedded schema files in the order they run (by name: the tables of
    // each subsystem, then the reference rows).
    static QStringList scriptFiles();

    // Creates every table, index and reference row, and the cm_Version row
    // (type kEmbeddedDatabaseType, the program's version), all in one
    // transaction: on failure it throws Error and the database is as it was.
    // Inside a caller's Transaction it becomes part of that one.
    static void install(Connection& connection);
};

} // namespace vcrm

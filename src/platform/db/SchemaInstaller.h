#pragma once

#include <QStringList>

namespace vcrm {

class Connection;
class SqlDialect;

// The database type cm_Version states for an SQLite file (a server database
// states 0: SqlDialect::databaseType()).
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

    // One schema script as the server runs it: the files are written in the
    // subset both engines share, and the few words that differ (identity
    // keys, integer and real widths, blobs, sized texts, the default
    // time-stamp) are translated here. The references between tables are
    // taken out and appended to `references` as ALTER TABLE statements, run
    // once every table exists (SQLite allows a reference to a later table).
    static QString serverText(const QString& script, const SqlDialect& dialect, QStringList& references);

    // Creates every table, index and reference row, and the cm_Version row
    // (the engine's database type, the program's version), all in one
    // transaction: on failure it throws Error and the database is as it was.
    // Inside a caller's Transaction it becomes part of that one.
    static void install(Connection& connection);

    // On a server: moves every identity past the highest id its table holds,
    // after rows were written with their own ids (as the reference rows are);
    // else the next generated id would collide with one of them. Nothing on
    // SQLite, which always goes on after the highest id.
    static void moveIdentitiesPastRows(Connection& connection);

    // Runs a schema script written as the files of db/ are on the
    // connection's engine (translated by serverText on a server, the
    // references added last).
    static void executeScript(Connection& connection, const QString& script);
};

} // namespace vcrm

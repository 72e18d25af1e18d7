#pragma once

#include <QString>

#include <optional>

namespace vcrm {

class Connection;

// The rows a database needs so that every section can be used at once, in
// one language, and the bringing up to date of a database made by an older
// program.
//
// Each database states its data version in cm_DataVersion (a database older
// than that table states none: version 0). Every version is one step that
// adds rows; a step runs once in a database's life, so a row a user deleted
// or renamed afterwards is never brought back or changed.
class StarterData
{
public:
    // A new database, right after SchemaInstaller::install (inside the
    // caller's transaction): the reference rows named in the language, the
    // dictionaries a task, a project and a document need, and the rows of
    // every upgrade step. Throws Error.
    static void fill(Connection& connection, int language);

    // The data version the database states; 0 for one made before the
    // version was kept.
    static int dataVersion(Connection& connection);

    enum class Upgrade { Current, Upgraded };
    // Brings an older database up to this program's data version in one
    // transaction, adding missing rows in the language. Throws Error (the
    // database then is as it was) when a step fails or when the database
    // states a newer data version than this program knows; that one is not
    // touched.
    static Upgrade upgrade(Connection& connection, int language);
};

} // namespace vcrm

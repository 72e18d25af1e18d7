#pragma once

#include "platform/util/PasswordHash.h"

#include <QString>

namespace vcrm {

// Creates a new database file that a user can log in to: the schema with its
// reference rows, the starter rows every section needs in the language asked
// for (StarterData), and one administrator worker whose password the person
// creating the database chose.
class DatabaseCreator
{
public:
    // The administrator's name in the login list.
    static QString administratorName();

    // Throws Error when the file (or a journal of an earlier database with its
    // name) exists already, the password is empty or blank, or creation
    // fails; a failed creation leaves no file behind. The file appears under
    // its name only complete, readable and writable by its owner alone.
    static void create(const QString& file, const QString& administratorPassword, int language,
                       int hashIterations = kPasswordHashIterations);

    // The same on a database server ("Provider=PostgreSQL;Host=...;
    // Database=..."): a database that does not exist yet is created (the
    // login must be allowed to), an empty one is filled; one that already
    // holds tables is refused and left as it is. Throws Error; a failed
    // creation leaves no half-filled database behind.
    static void createOnServer(const QString& connectionString, const QString& administratorPassword, int language,
                               int hashIterations = kPasswordHashIterations);
};

} // namespace vcrm

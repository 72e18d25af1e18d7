#pragma once

struct sqlite3;

namespace vcrm {

// Registers on one SQLite handle what the program's SQL needs and SQLite lacks
// or gets wrong for Russian data (SQLite folds ASCII letters only):
//   upper(x), lower(x)     Unicode upper and lower case;
//   x LIKE p [ESCAPE e]    case-insensitive for every alphabet, Cyrillic
//                          included, with the usual %, _ and ESCAPE;
//   COLLATE UNOCASE        compares and sorts text without regard to case
//                          (the schema uses it for names, codes and addresses);
//   now()                  the current local date-time in the stored format
//                          "YYYY-MM-DD HH:MM:SS".
// Throws Error when SQLite refuses a registration.
void registerSqliteFunctions(sqlite3* db);

} // namespace vcrm

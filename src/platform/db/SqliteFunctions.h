#pragma once

struct sqlite3;

namespace vcrm {

// The one rule names sort by on both engines, as an ICU locale (BCP 47): the
// root alphabetical order compared at the second level, so case is ignored,
// Ё stands beside Е and an accented letter beside its base letter. SQLite's
// UNOCASE compares with it here; the server's "unocase" collation is created
// from it (SchemaInstaller).
inline constexpr char kUnoCaseLocale[] = "und-u-ks-level2";
// Bumped with the ICU major version: indexes on UNOCASE columns of a file are
// rebuilt when the order they were built in may have changed (Connection).
int unoCaseOrderVersion();

// Registers on one SQLite handle what the program's SQL needs and SQLite lacks
// or gets wrong for Russian data (SQLite folds ASCII letters only):
//   upper(x), lower(x)     Unicode upper and lower case;
//   x LIKE p [ESCAPE e]    case-insensitive for every alphabet, Cyrillic
//                          included, with the usual %, _ and ESCAPE;
//   COLLATE UNOCASE        compares and sorts text in the alphabetical
//                          order of kUnoCaseLocale, without regard to case
//                          (the schema uses it for names, codes and addresses);
//   now()                  the current local date-time in the stored format
//                          "YYYY-MM-DD HH:MM:SS".
// Throws Error when SQLite refuses a registration.
void registerSqliteFunctions(sqlite3* db);

} // namespace vcrm

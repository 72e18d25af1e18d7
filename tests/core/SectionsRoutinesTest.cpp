/*
 * Checks the text helpers and the lookup from dictionary code to table name. The plain helpers run
 * on literals, while the last test needs a temporary database to compare the lookup with the
 * schema.
 */
#include "core/SectionsRoutines.h"
#include "platform/util/Error.h"
#include "support/TempDatabase.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace vcrm;

TEST(SectionsRoutines, ReplaceStringsInOrderIgnoringCase)
{
    // "#a#" replaces both "#A#" and "#a#": each occurrence counts, whatever its case.
    EXPECT_EQ(ReplaceStrings(QStringLiteral("#A#.#b#;#a#"), {QStringLiteral("#a#"), QStringLiteral("#B#")},
                             {QStringLiteral("x"), QStringLiteral("y")}),
              QStringLiteral("x.y;x"));
    // a later pattern also applies inside an earlier replacement
    EXPECT_EQ(ReplaceStrings(QStringLiteral("#E#"), {QStringLiteral("#E#"), QStringLiteral("\n")},
                             {QStringLiteral("\n"), QStringLiteral("|")}),
              QStringLiteral("|"));
    // One pattern without a replacement is refused, even though the text is empty.
    EXPECT_THROW(ReplaceStrings(QString(), {QStringLiteral("a")}, {}), Error);
}

TEST(SectionsRoutines, SmallHelpers)
{
    EXPECT_EQ(StripTrailingColons(QStringLiteral("Name::")), QStringLiteral("Name"));
    EXPECT_EQ(StripTrailingColons(QStringLiteral(":::")), QString());
    EXPECT_EQ(StripTrailingColons(QString()), QString());
    EXPECT_EQ(StripTrailingColons(QStringLiteral("a:b")), QStringLiteral("a:b"));
    EXPECT_EQ(QuoteName(QStringLiteral("Name")), QStringLiteral("[Name]"));
    // A closing bracket inside the name would end the bracket form early, so double quotes are
    // used.
    EXPECT_EQ(QuoteName(QStringLiteral("a]b")), QStringLiteral("\"a]b\""));
    EXPECT_EQ(GetDictionaryTableName(3), QStringLiteral("cm_Country"));
    EXPECT_EQ(GetDictionaryTableName(66), QStringLiteral("cm_ABCCalculation"));
    // Codes have gaps: 11 lies between valid ones and still throws.
    EXPECT_THROW(GetDictionaryTableName(11), Error);
    EXPECT_THROW(GetDictionaryTableName(0), Error);
}

TEST(SectionsRoutines, EveryDictionaryNamesATableOfTheSchema)
{
    test::TempDatabase db;
    int known = 0;
    // Runs past both ends of the valid codes, so gaps and outer values go through the catch.
    for (int code = -1; code <= 100; ++code) {
        QString table;
        try {
            table = GetDictionaryTableName(code);
        } catch (const Error&) {
            continue; // no dictionary has that code
        }
        SCOPED_TRACE(code);
        ++known;
        // the name is our own constant; a statement on it runs only if the table exists
        QSqlQuery query(db.connection().database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM ") + table))
            << table.toStdString() << " is not a table of the schema";
    }
    // Without this count, a lookup that threw for every code would pass. Adding or removing a
    // dictionary means changing the number.
    EXPECT_EQ(known, 41);
}

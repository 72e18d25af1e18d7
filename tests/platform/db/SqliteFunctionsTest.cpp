/*
 * Checks how text is compared and changed in case by the database that a TempDatabase opens: upper
 * and lower, LIKE with and without ESCAPE, and the equality, sorting and uniqueness of text
 * columns. Each test creates its own TempDatabase, inserts the rows it needs and reads single
 * values back through scalar, so the exact counts depend on no other test. tryExec returns an
 * error text that is empty on success, which is why inserts are checked with isEmpty. Tests that
 * open with VCRM_SKIP_ON_SERVER cover functions registered for SQLite; the last two have no such
 * line.
 */
#include "DbTestUtil.h"

#include "support/TempDatabase.h"

#include <QSqlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vcrm;
using vcrm::test::scalar;

TEST(SqliteFunctions, UpperAndLowerKnowEveryAlphabet)
{
    VCRM_SKIP_ON_SERVER("SQLite's registered functions; the server's case-insensitive LIKE is SqlDialect::like, tested on both engines");
    test::TempDatabase database;
    // The expected upper and lower forms are written out separately because case mapping does not
    // always reverse: ß becomes SS in upper case, making the text one character longer, while
    // lower leaves ß as it is.
    struct Case { const char* name; QString in, upper, lower; };
    const Case cases[] = {
        {"latin", QStringLiteral("Smith & Co"), QStringLiteral("SMITH & CO"), QStringLiteral("smith & co")},
        {"cyrillic", QStringLiteral("Иванов Пётр"), QStringLiteral("ИВАНОВ ПЁТР"), QStringLiteral("иванов пётр")},
        {"greek and german", QStringLiteral("Ωmega straße"), QStringLiteral("ΩMEGA STRASSE"), QStringLiteral("ωmega straße")},
    };
    for (const Case& c : cases) {
        // The same expectations run for every case, so the trace puts the case's name into a
        // failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scalar(database.connection(), QStringLiteral("SELECT upper(?)"), {c.in}).toString(), c.upper);
        EXPECT_EQ(scalar(database.connection(), QStringLiteral("SELECT lower(?)"), {c.in}).toString(), c.lower);
    }
    // NULL must come back as NULL rather than as an empty string, and a number is converted to its
    // text.
    EXPECT_TRUE(scalar(database.connection(), QStringLiteral("SELECT upper(NULL)")).isNull());
    EXPECT_EQ(scalar(database.connection(), QStringLiteral("SELECT upper(12)")).toString(), QStringLiteral("12"));
}

TEST(SqliteFunctions, LikeFoldsCyrillicAndKeepsWildcardsAndEscape)
{
    VCRM_SKIP_ON_SERVER("SQLite's registered functions; the server's case-insensitive LIKE is SqlDialect::like, tested on both engines");
    test::TempDatabase database;
    struct Case { const char* name; QString text, pattern, escape; int expected; };
    // A pattern has to cover the whole text, so иванов does not match Иванова. In the backtracking
    // case, %abd first tries abc at the start of abcabcabd, fails on c, moves on, fails again at
    // the second abc and succeeds at the final abd. Folding removes case only, so е and ё stay
    // different letters. The empty pattern uses QString("") because that is an empty string but
    // not a null one, and a null operand would make LIKE yield NULL.
    const Case cases[] = {
        {"latin any case", QStringLiteral("Vantorell"), QStringLiteral("vANTO%"), {}, 1},
        {"cyrillic any case", QStringLiteral("Иванов"), QStringLiteral("иван%"), {}, 1},
        {"cyrillic upper pattern", QStringLiteral("пётр"), QStringLiteral("%ПЁТР"), {}, 1},
        {"е is not ё", QStringLiteral("Пётр"), QStringLiteral("петр"), {}, 0},
        {"percent inside", QStringLiteral("ООО Ромашка и Ко"), QStringLiteral("%ромашка%"), {}, 1},
        {"underscore is one character", QStringLiteral("Кот"), QStringLiteral("к_т"), {}, 1},
        {"underscore is exactly one", QStringLiteral("Кт"), QStringLiteral("к_т"), {}, 0},
        {"whole text must match", QStringLiteral("Иванова"), QStringLiteral("иванов"), {}, 0},
        {"backtracking over percent", QStringLiteral("abcabcabd"), QStringLiteral("%abd"), {}, 1},
        {"phone suffix", QStringLiteral("74951234567"), QStringLiteral("%1234567"), {}, 1},
        {"escaped percent is literal", QStringLiteral("100%"), QStringLiteral("100!%"), QStringLiteral("!"), 1},
        {"escaped percent matches no other", QStringLiteral("1000"), QStringLiteral("100!%"), QStringLiteral("!"), 0},
        {"escaped underscore", QStringLiteral("a_b"), QStringLiteral("A!_B"), QStringLiteral("!"), 1},
        {"escaped underscore is literal", QStringLiteral("axb"), QStringLiteral("A!_B"), QStringLiteral("!"), 0},
        {"lone escape at the end matches nothing", QStringLiteral("ab"), QStringLiteral("ab!"), QStringLiteral("!"), 0},
        {"cyrillic escape character", QStringLiteral("50%"), QStringLiteral("50ж%"), QStringLiteral("ж"), 1},
        {"empty pattern", QString(""), QString(""), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty escape selects the form without ESCAPE, since SQLite accepts only a single
        // character there. SQLite calls like with two arguments for the first form and with three
        // for the second, so the table exercises both.
        const QVariant result = c.escape.isEmpty()
            ? scalar(database.connection(), QStringLiteral("SELECT ? LIKE ?"), {c.text, c.pattern})
            : scalar(database.connection(), QStringLiteral("SELECT ? LIKE ? ESCAPE ?"), {c.text, c.pattern, c.escape});
        EXPECT_EQ(result.toInt(), c.expected);
    }
    // A NULL on either side gives NULL, not 0; toInt would turn both into 0, hence the check with
    // isNull.
    EXPECT_TRUE(scalar(database.connection(), QStringLiteral("SELECT NULL LIKE 'a'")).isNull());
    EXPECT_TRUE(scalar(database.connection(), QStringLiteral("SELECT 'a' LIKE NULL")).isNull());
    EXPECT_FALSE(test::tryExec(database.connection(), QStringLiteral("SELECT 'a' LIKE 'a' ESCAPE 'xy'")).isEmpty())
        << "an escape of two characters is an error, as in SQLite";
}

TEST(SqliteFunctions, LikeSearchesTheSchemaColumns)
{
    VCRM_SKIP_ON_SERVER("SQLite's registered functions; the server's case-insensitive LIKE is SqlDialect::like, tested on both engines");
    test::TempDatabase database;
    Connection& c = database.connection();
    for (const char* name : {"Иванов Иван", "ИВАНОВА Мария", "Петров Пётр", "ivanov ivan"})
        EXPECT_TRUE(test::tryExec(c, QStringLiteral("INSERT INTO cm_Contact (Name) VALUES (?)"), {QString::fromUtf8(name)}).isEmpty());
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Contact WHERE Name LIKE ?"), {QStringLiteral("иванов%")}).toInt(), 2);
    // Both sides are folded by upper before LIKE sees them. The two Cyrillic Иванов names match,
    // while the Latin ivanov ivan becomes IVANOV IVAN, whose letters are different characters.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Contact WHERE upper(Name) LIKE upper(?)"), {QStringLiteral("%ИВАН%")}).toInt(), 2);
    // The space in the pattern is literal, so only a name with a separate last word ivan matches.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Contact WHERE Name LIKE ?"), {QStringLiteral("% IVAN")}).toInt(), 1);
}

// A statement's pattern is parsed once and kept from row to row; the rows'
// texts, ASCII or not, are each folded afresh, and a pattern that changes from
// row to row is matched as it stands on each.
TEST(SqliteFunctions, APatternKeptAcrossRowsMatchesEachRowsOwnText)
{
    VCRM_SKIP_ON_SERVER("SQLite's registered functions; the server's case-insensitive LIKE is SqlDialect::like, tested on both engines");
    test::TempDatabase database;
    Connection& c = database.connection();
    for (const char* phone : {"74950054321", "84950054321", "4950054320", "ИВАН4950054321", "Ivan", "IVANOV", "иван"})
        EXPECT_TRUE(test::tryExec(c, QStringLiteral("INSERT INTO cm_Contact (Name) VALUES (?)"), {QString::fromUtf8(phone)}).isEmpty());
    // The underscore takes exactly one character: 74950054321 and 84950054321 match _4950054321,
    // but the row with ИВАН in front has four characters too many. The empty pattern matches none,
    // as no row is empty.
    const struct
    {
        const char* pattern;
        int rows;
    } cases[] = {{"%4950054321", 3}, {"ivan%", 2}, {"%ВАН%", 2}, {"_4950054321", 2}, {"", 0}};
    for (const auto& k : cases)
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Contact WHERE Name LIKE ?"), {QString::fromUtf8(k.pattern)}).toInt(),
                  k.rows)
            << k.pattern;
    // each row its own pattern: its own name, then its name's first letter
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Contact WHERE Name LIKE Name")).toInt(), 7);
    // Here the column supplies the pattern, so it changes with each row. Only Ivan and IVANOV
    // begin with a Latin I; the Cyrillic И does not match i.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Contact WHERE 'i' LIKE substr(Name, 1, 1)")).toInt(), 2);
}

TEST(SqliteFunctions, UnocaseCollationComparesAndSortsWithoutCase)
{
    test::TempDatabase database;
    Connection& c = database.connection();
    for (const char* name : {"борисов", "Андреев", "ВЕТРОВ", "анисимов", "Zeta", "alpha"})
        EXPECT_TRUE(test::tryExec(c, QStringLiteral("INSERT INTO cm_Country (Name) VALUES (?)"), {QString::fromUtf8(name)}).isEmpty());

    QSqlQuery query(c.database());
    // A failed query must stop the test here, or the loop would just leave an empty list and hide
    // the cause.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT Name FROM cm_Country ORDER BY Name")));
    QStringList order;
    while (query.next())
        order << query.value(0).toString();
    // Comparison by plain character codes would put Zeta before alpha and ВЕТРОВ before анисимов.
    EXPECT_EQ(order, QStringList({QStringLiteral("alpha"), QStringLiteral("Zeta"), QStringLiteral("Андреев"),
                                  QStringLiteral("анисимов"), QStringLiteral("борисов"), QStringLiteral("ВЕТРОВ")}));

    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Country WHERE Name = ?"), {QStringLiteral("ветров")}).toInt(), 1);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Country WHERE Name = ?"), {QStringLiteral("ALPHA")}).toInt(), 1);
    // Equality ignores case but still compares the whole text, so a name one letter short finds
    // nothing.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Country WHERE Name = ?"), {QStringLiteral("ветро")}).toInt(), 0);

    // a unique code is unique without regard to case, in every alphabet
    EXPECT_TRUE(test::tryExec(c, QStringLiteral("INSERT INTO cm_EditFormScript (Code) VALUES ('фрмКонтакт')")).isEmpty());
    EXPECT_THAT(test::tryExec(c, QStringLiteral("INSERT INTO cm_EditFormScript (Code) VALUES ('ФРМКОНТАКТ')")).toStdString(),
                test::RefusesDuplicate());
    // A count of one also shows that the refused insert left no second row behind.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_EditFormScript WHERE code = ?"), {QStringLiteral("ФрмКонтакт")}).toInt(), 1);
}

TEST(SqliteFunctions, SystemParameterCodesStayCaseSensitive)
{
    test::TempDatabase database;
    // The row is already there in a new database. Finding it by its exact code first proves that
    // the zero below comes from letter case and not from a missing row.
    EXPECT_EQ(scalar(database.connection(), QStringLiteral("SELECT count(*) FROM cm_SysInfo WHERE Code = ?"),
                     {QStringLiteral("ChangeLogEnabled")}).toInt(), 1);
    EXPECT_EQ(scalar(database.connection(), QStringLiteral("SELECT count(*) FROM cm_SysInfo WHERE Code = ?"),
                     {QStringLiteral("changelogenabled")}).toInt(), 0);
}

#include "core/SectionsRoutines.h"
#include "platform/util/Error.h"

#include <gtest/gtest.h>

using namespace vcrm;

TEST(SectionsRoutines, ReplaceStringsInOrderIgnoringCase)
{
    EXPECT_EQ(ReplaceStrings(QStringLiteral("#A#.#b#;#a#"), {QStringLiteral("#a#"), QStringLiteral("#B#")},
                             {QStringLiteral("x"), QStringLiteral("y")}),
              QStringLiteral("x.y;x"));
    // a later pattern also applies inside an earlier replacement
    EXPECT_EQ(ReplaceStrings(QStringLiteral("#E#"), {QStringLiteral("#E#"), QStringLiteral("\n")},
                             {QStringLiteral("\n"), QStringLiteral("|")}),
              QStringLiteral("|"));
    EXPECT_THROW(ReplaceStrings(QString(), {QStringLiteral("a")}, {}), Error);
}

TEST(SectionsRoutines, SmallHelpers)
{
    EXPECT_EQ(StripTrailingColons(QStringLiteral("Name::")), QStringLiteral("Name"));
    EXPECT_EQ(StripTrailingColons(QStringLiteral(":::")), QString());
    EXPECT_EQ(StripTrailingColons(QString()), QString());
    EXPECT_EQ(StripTrailingColons(QStringLiteral("a:b")), QStringLiteral("a:b"));
    EXPECT_EQ(QuoteName(QStringLiteral("Name")), QStringLiteral("[Name]"));
    EXPECT_EQ(QuoteName(QStringLiteral("a]b")), QStringLiteral("\"a]b\""));
    EXPECT_EQ(GetDictionaryTableName(3), QStringLiteral("cm_Country"));
    EXPECT_EQ(GetDictionaryTableName(66), QStringLiteral("cm_ABCCalculations"));
    EXPECT_THROW(GetDictionaryTableName(11), Error);
    EXPECT_THROW(GetDictionaryTableName(0), Error);
}

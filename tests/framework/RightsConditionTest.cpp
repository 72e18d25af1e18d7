#include "core/ServiceRoutines.h"
#include "core/sql/TSQLRightsCondition.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Error.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// Contacts: 1 an administrator, 15 "O'Neil" in group 7, 16 in group 8, 17
// without a group or a right. Companies 100 to 105 with these rights rows:
//   100 user 15 reads; 101 group 7 reads; 102 user 15 writes only (CanRead 0);
//   103 user 16 reads; 104 group 8 reads and writes; 105 nobody.
const char* const kRows[] = {
    "insert into cm_Contact (id, Name, IsAdmin) values (1, 'Admin', 1), (15, 'O''Neil', 0), (16, 'Other', 0), "
    "(17, 'Nobody', 0)",
    "insert into cm_Group (id, Name) values (7, 'Sales'), (8, 'Support')",
    "insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 7), (16, 8)",
    "insert into cm_Company (id, Name) values (100, 'A'), (101, 'B'), (102, 'C'), (103, 'D'), (104, 'E'), "
    "(105, 'F')",
    "insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
    "(100, 15, null, 1, 0), (101, null, 7, 1, 0), (102, 15, null, 0, 1), (103, 16, null, 1, 0), "
    "(104, null, 8, 1, 1)",
};

class RightsConditionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* sql : kRows)
            m_connection.execute(QString::fromLatin1(sql));
    }

    // The ids of the companies the condition lets through, run as our
    // statements run: text and bound values apart.
    QList<qint64> readable(const TSQLBoundText& condition)
    {
        SqlQuery query(&m_connection);
        query.setSql(QStringLiteral("select cm_Company.id from cm_Company")
                     + (condition.IsEmpty() ? QString() : QStringLiteral(" where ") + condition.Text)
                     + QStringLiteral(" order by cm_Company.id"));
        BindSQLParams(query, condition.Params);
        query.open();
        QList<qint64> ids;
        for (query.first(); !query.eof(); query.next())
            ids << query.fieldByName(QStringLiteral("id")).asInteger();
        return ids;
    }

    test::TempDatabase m_database;
    Connection& m_connection = m_database.connection();
};

TEST_F(RightsConditionTest, OwnAndGroupRowsWithTheRightSetLetARecordThrough)
{
    struct Case { const char* name; qint64 contact; bool admin; TRightsColumn column; QList<qint64> ids; };
    const Case kCases[] = {
        {"an administrator is not narrowed", 1, true, TRightsColumn::CanRead, {100, 101, 102, 103, 104, 105}},
        {"own row and group row; CanRead 0 and others' rows do not count", 15, false, TRightsColumn::CanRead,
         {100, 101}},
        {"another user: his row and his group's", 16, false, TRightsColumn::CanRead, {103, 104}},
        {"no row at all: nothing", 17, false, TRightsColumn::CanRead, {}},
        {"the write right alike", 15, false, TRightsColumn::CanWrite, {102}},
        {"the write right through a group", 16, false, TRightsColumn::CanWrite, {104}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const TSQLBoundText condition = RightsCondition(QStringLiteral("cm_Company.id"),
                                                        QStringLiteral("cm_admCompanyRight"), c.contact, c.admin,
                                                        c.column);
        EXPECT_EQ(condition.IsEmpty(), c.admin);
        // the contact is a value beside the text, never part of it
        EXPECT_FALSE(condition.Text.contains(QString::number(c.contact)));
        EXPECT_EQ(readable(condition), c.ids);
    }
}

TEST_F(RightsConditionTest, TheCurrentUserIsAskedAndOneStatementMayHoldTheConditionTwice)
{
    CurrentUserID = 15;
    CurrentUserIsAdmin = false;
    const TSQLBoundText own = CurrentUserReadRights(QStringLiteral("cm_Company.id"), QStringLiteral("cm_admCompanyRight"));
    // the same user twice: one name, one value, on both engines
    TSQLBoundText twice{own.Text + QStringLiteral(" and ") + own.Text, own.Params};
    EXPECT_EQ(readable(twice), (QList<qint64>{100, 101}));
    CurrentUserIsAdmin = true;
    EXPECT_TRUE(CurrentUserReadRights(QStringLiteral("cm_Company.id"), QStringLiteral("cm_admCompanyRight")).IsEmpty());
    CurrentUserID = 0;
    CurrentUserIsAdmin = false;
}

TEST_F(RightsConditionTest, NamesWithAQuoteOrMoreThanANameAreRefused)
{
    const char* const kBadNames[][2] = {
        {"cm_Company.id", "cm_admCompanyRight' or '1'='1"},
        {"cm_Company.id) or (1 = 1", "cm_admCompanyRight"},
        {"cm_Company.id", "cm_admCompanyRight where 1 = 1 --"},
        {"x.y.z", "cm_admCompanyRight"},
        {"", "cm_admCompanyRight"},
    };
    for (const auto& names : kBadNames) {
        SCOPED_TRACE(names[0] + std::string(" / ") + names[1]);
        // refused even for an administrator, whose condition would be empty
        EXPECT_THROW(RightsCondition(QString::fromLatin1(names[0]), QString::fromLatin1(names[1]), 1, true), Error);
        EXPECT_THROW(RightsCondition(QString::fromLatin1(names[0]), QString::fromLatin1(names[1]), 15, false),
                     Error);
    }
    EXPECT_THROW(RightsCondition(QStringLiteral("cm_Company.id"), QStringLiteral("cm_admCompanyRight"), 15, false,
                                 TRightsColumn::CanRead, QStringLiteral("user; drop")),
                 Error);
    // a user whose name holds a quote: his id is all the condition takes
    const TSQLBoundText condition =
        RightsCondition(QStringLiteral("cm_Company.id"), QStringLiteral("cm_admCompanyRight"), 15, false);
    EXPECT_FALSE(condition.Text.contains(u'\''));
    EXPECT_EQ(readable(condition), (QList<qint64>{100, 101}));
}

} // namespace

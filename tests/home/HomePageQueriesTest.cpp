// The statements of the home page's panels on a real database: which rows
// each one lists for a given day, with and without the overdue options, and
// under the rights of a user who is not an administrator.
#include "tasks/TaskFixture.h"

#include "core/sql/TSQLBoundText.h"
#include "home/HomePageQueries.h"
#include "platform/data/SqlQuery.h"

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Runs the statements that HomePageQueries builds against the fixture's database and compares the
// names they return with a list written out by hand. Each test inserts its own rows, then passes a
// fixed day, a user's id and a flag that is true for an administrator, so the result does not
// depend on the machine's clock. The helper rows() binds, opens and reads a statement and sorts
// what it finds, so the tests check which rows are listed and not in what order. For the rights,
// the same statement is asked again with the flag off, after a few rows are put into the rights
// tables.
class HomePageQueriesTest : public TaskFixture
{
protected:
    // The values of Column of the statement's rows, sorted.
    QStringList rows(const TSQLBoundText& s, const char* column = "Name")
    {
        SqlQuery q(&db());
        q.setSql(s.Text);
        BindSQLParams(q, s.Params);
        q.open();
        QStringList values;
        for (q.first(); !q.eof(); q.next())
            values << q.fieldByName(QString::fromLatin1(column)).asString();
        // The sort is case-sensitive, so expected lists put capitals first: "Deal" stands before
        // "due the day before" and "in July".
        values.sort();
        return values;
    }
};

// ---- contacts' memorable dates

TEST_F(HomePageQueriesTest, ContactDatesListTheNextAnniversaryWithinTheRangeAcrossTheYearEnd)
{
    login(5, true);
    exec("insert into cm_ContactDateType (id, Name) values (1, 'Birthday')");
    // one contact per date, named after it
    const char* const dates[] = {"1980-01-02", "1990-12-31", "1985-12-30", "1975-01-06", "1975-01-07",
                                 "2000-02-29", "2001-02-28", "2001-03-01", "1999-03-03", "1970-06-15",
                                 "1970-06-21", "1970-06-22", "1970-06-14"};
    int id = 300;
    for (const char* date : dates) {
        exec(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (%1, '%2', 0, 0)")
                 .arg(id)
                 .arg(QString::fromLatin1(date)));
        // The id moves on only here, after both inserts, so each contact and its date share one
        // number.
        exec(QStringLiteral("insert into cm_ContactDate (Contact_id, ContactDateType_id, ContactDate) values "
                            "(%1, 1, '%2 00:00:00')")
                 .arg(id++)
                 .arg(QString::fromLatin1(date)));
    }
    struct Case
    {
        const char* name;
        QDate today;
        // Length of the range with today as its first day.
        int days;
        QStringList listed;
    };
    // Seven days from 31 December end on 6 January, so 1975-01-06 is listed and 1975-01-07 is not.
    // In the same way seven days from 15 June take in the 21st and leave out the 22nd.
    const Case cases[] = {
        {"31 December: the new year's first days follow", QDate(2026, 12, 31), 7,
         {"1975-01-06", "1980-01-02", "1990-12-31"}},
        {"no days: nothing", QDate(2026, 12, 31), 0, {}},
        {"one day: today only", QDate(2026, 6, 15), 1, {"1970-06-15"}},
        {"seven days within the year", QDate(2026, 6, 15), 7, {"1970-06-15", "1970-06-21"}},
        {"29 February shows on 28 February of a common year", QDate(2027, 2, 28), 1, {"2000-02-29", "2001-02-28"}},
        {"in a leap year it waits for its own day", QDate(2028, 2, 28), 1, {"2001-02-28"}},
        {"its own day in a leap year", QDate(2028, 2, 29), 1, {"2000-02-29"}},
        {"a common year's range from 1 March passes it by", QDate(2027, 3, 1), 3, {"1999-03-03", "2001-03-01"}},
        {"a range ending on 28 February of a common year", QDate(2027, 2, 20), 9, {"2000-02-29", "2001-02-28"}},
        {"a whole year lists every date", QDate(2026, 6, 15), 366, [&] {
             // From 15 June 2026, 366 days end on 15 June 2027. The date 1970-06-15 falls on both
             // the first and the last day and is still expected once. 2000-02-29 comes in through
             // 28 February 2027.
             QStringList all;
             for (const char* d : dates)
                 all << QString::fromLatin1(d);
             all.sort();
             return all;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows(HomePageQueries::ContactDates(c.days, c.today, 5, true), "ResponsibleName"), c.listed);
    }
}

TEST_F(HomePageQueriesTest, ContactDatesTitleEndsOnTheListsLastDayAndReadRightsNarrowTheList)
{
    struct Case
    {
        int days;
        QDate last;
    };
    // The last day is today plus days minus one: 31 December and 7 give 6 January. A range of no
    // days does not step back to 30 December but ends on today, like a range of one.
    for (const Case& c : {Case{7, QDate(2027, 1, 6)}, Case{1, QDate(2026, 12, 31)}, Case{0, QDate(2026, 12, 31)}})
        EXPECT_EQ(HomePageQueries::ContactDatesLastDay(c.days, QDate(2026, 12, 31)), c.last) << c.days;

    exec("insert into cm_ContactDateType (id, Name) values (1, 'Birthday')");
    exec("insert into cm_ContactDate (Contact_id, ContactDateType_id, ContactDate) values "
         "(20, 1, '1980-05-10 00:00:00'), (16, 1, '1981-05-10 00:00:00'), (17, 1, '1982-05-10 00:00:00')");
    // User reads Customer himself and Third through his group
    exec("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(20, 15, null, 1, 0), (17, null, 7, 1, 0), (16, 15, null, 0, 1)");
    const QDate day(2026, 5, 10);
    // Contact 16 has a rights row for this user too, but with CanRead 0 and CanWrite 1, so "Other"
    // stays out: the right to write does not include the right to read.
    EXPECT_EQ(rows(HomePageQueries::ContactDates(3, day, 15, false), "ResponsibleName"),
              (QStringList{"Customer", "Third"}));
    // The administrator gets all three, though no rights row was inserted for user 5.
    EXPECT_EQ(rows(HomePageQueries::ContactDates(3, day, 5, true), "ResponsibleName"),
              (QStringList{"Customer", "Other", "Third"}));
}

// ---- tasks and appointments

TEST_F(HomePageQueriesTest, TodaysTasksOfTheUserAndHisOverdueOnesWithTheOption)
{
    const QDate today(2030, 3, 10);
    // Noon lies between the end of "today" at 10:00 and the end of "ends later today" at 14:00.
    // Both belong to the day's list, whether their end has passed or not.
    const QDateTime now(today, QTime(12, 0));
    task(1, "today", 1, 15, "2030-03-10 09:00:00", "2030-03-10 10:00:00");
    task(2, "overdue open", 1, 15, "2030-03-08 09:00:00", "2030-03-09 10:00:00");
    // Same dates as the open task above, but in state 2, so it must not appear even with the
    // overdue option.
    task(3, "overdue done", 2, 15, "2030-03-08 09:00:00", "2030-03-09 10:00:00");
    // Its planned dates are long past; the finishing time in the last argument, on the day itself,
    // brings it into the list.
    task(4, "finished today", 2, 15, "2030-03-01 09:00:00", "2030-03-02 10:00:00", "2030-03-10 08:00:00");
    task(5, "tomorrow", 1, 15, "2030-03-11 09:00:00", "2030-03-11 10:00:00");
    task(6, "not his", 1, 16, "2030-03-10 09:00:00", "2030-03-10 10:00:00");
    task(7, "taking part", 1, 16, "2030-03-10 11:00:00", "2030-03-10 12:00:00");
    task(8, "ends later today", 1, 15, "2030-03-10 13:00:00", "2030-03-10 14:00:00");
    exec("insert into cm_ContactInTask (Task_id, Contact_id) values (7, 15)");
    // With isTask 0 and isAppointment 1 these two stay out of the task lists. The old meeting is
    // past its end and still in state 1, as the overdue task is, so it would show up if
    // appointments had an overdue part.
    exec("insert into cm_Task (id, Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, EndDateTime, isTask, "
         "isAppointment) values (9, 'meeting', 2, 1, 15, '2030-03-10 15:00:00', '2030-03-10 16:00:00', 0, 1), "
         "(10, 'old meeting', 2, 1, 15, '2030-03-01 15:00:00', '2030-03-01 16:00:00', 0, 1)");
    const QStringList everyDay = {"ends later today", "finished today", "taking part", "today"};
    EXPECT_EQ(rows(HomePageQueries::Tasks(false, false, today, now, 15, true)), everyDay);
    EXPECT_EQ(rows(HomePageQueries::Tasks(false, true, today, now, 15, true)),
              (QStringList{"ends later today", "finished today", "overdue open", "taking part", "today"}));
    // the appointments have no overdue part
    EXPECT_EQ(rows(HomePageQueries::Tasks(true, true, today, now, 15, true)), QStringList{"meeting"});

    // a user who is not an administrator sees only the tasks he may read
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(1, 15, null, 1, 1), (7, null, 7, 1, 0), (8, 15, null, 0, 1)");
    // Managing a task is not enough here: "finished today" is the user's own but has no rights
    // row, and "ends later today" has one that only lets him write. "taking part" is readable
    // through group 7.
    EXPECT_EQ(rows(HomePageQueries::Tasks(false, false, today, now, 15, false)),
              (QStringList{"taking part", "today"}));
}

// ---- projects

TEST_F(HomePageQueriesTest, ProjectsOfThePeriodAndThoseOverdueSinceTheDayBeforeYesterday)
{
    const QDate today(2030, 6, 15);
    // Counted from 15 June, a close date of the 14th is not yet overdue and one of the 13th is.
    // Project 53 closed in February but is in state 2, so it never counts as overdue.
    exec("insert into cm_Sale (id, Name, SaleType_id, SaleState_id, Responsible_id, Company_id, StartDate, "
         "CloseByDate, CurrencyRate, Amount, Probability) values "
         "(51, 'due yesterday', 1, 1, 15, 100, '2030-01-01 00:00:00', '2030-06-14 00:00:00', 1, 0, 50), "
         "(52, 'due the day before', 1, 1, 15, 100, '2030-01-01 00:00:00', '2030-06-13 00:00:00', 1, 0, 50), "
         "(53, 'won long ago', 1, 2, 15, 100, '2030-01-01 00:00:00', '2030-02-01 00:00:00', 1, 0, 50), "
         "(54, 'in July', 1, 1, 15, 100, '2030-07-05 00:00:00', '2030-08-01 00:00:00', 1, 0, 50), "
         "(55, 'next year', 1, 1, 15, 100, '2031-01-05 00:00:00', '2031-08-01 00:00:00', 1, 0, 50)");
    const QDate from(2030, 7, 1), to(2030, 7, 31);
    // project 50 of the fixture runs through the whole year
    EXPECT_EQ(rows(HomePageQueries::Sales(from, to, false, today, 15, true)), (QStringList{"Deal", "in July"}));
    EXPECT_EQ(rows(HomePageQueries::Sales(from, to, true, today, 15, true)),
              (QStringList{"Deal", "due the day before", "in July"}));
    // a project the user may not read stays out, overdue or not
    exec("insert into cm_admSaleRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(54, 15, null, 1, 0), (52, null, 7, 1, 0)");
    // "Deal" drops out because no rights row is inserted for project 50. The overdue project is
    // readable through group 7, so the rights apply to the overdue part as well.
    EXPECT_EQ(rows(HomePageQueries::Sales(from, to, true, today, 15, false)),
              (QStringList{"due the day before", "in July"}));
}

} // namespace

/*
 * Builds the SQL text and the bound values for the home page's lists of tasks, contact dates and
 * sales; nothing is executed here. Each function joins a select with a date condition and the
 * user's rights condition, and adds the parameters that the text names. Today and the current time
 * come in as arguments, so the same arguments give the same date limits.
 */
#include "home/HomePageQueries.h"

#include "core/sql/TSQLRightsCondition.h"
#include "tasks/TdmTask.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace vcrm::HomePageQueries {

namespace {

// The inner join leaves out dates without a contact; the outer join keeps those without a type,
// with a Null type name.
const char* const kContactDateSelect =
    "SELECT cm_ContactDate.ContactDate, cm_ContactDate.ID, cm_ContactDateType.Name AS ContactDateTypeName,\r\n"
    "  cm_ContactDate.Contact_id, cm_Contact.Name AS ResponsibleName, cm_Contact.IsWorker\r\n"
    "FROM (cm_ContactDate INNER JOIN cm_Contact ON cm_ContactDate.Contact_id = cm_Contact.ID)\r\n"
    "  LEFT OUTER JOIN cm_ContactDateType ON cm_ContactDate.ContactDateType_id = cm_ContactDateType.ID";

const char* const kSaleSelect =
    "SELECT cm_Sale.ID, cm_Sale.Name, cm_Sale.Company_id, cm_Sale.Probability, cm_Sale.StartDate,\r\n"
    "  cm_Sale.CloseByDate, cm_Sale.ActualCloseDate, cm_Sale.SaleState_id, cm_Sale.Amount, cm_Sale.RecordCreator_id,\r\n"
    "  cm_Sale.CreateDate, cm_Sale.RecordModifier_id, cm_Sale.EditDate, cm_Sale.Responsible_id,\r\n"
    "  cm_Company.Name AS CompanyName, cm_SaleState.Name AS SaleStateName, cm_SaleState.color,\r\n"
    "  cm_SaleState.IsFinish, cm_Contact.Name AS ResponsibleName, cm_SaleType.Name AS SaleTypeName\r\n"
    "FROM cm_Sale\r\n"
    "  LEFT OUTER JOIN cm_Company ON cm_Sale.Company_id = cm_Company.ID\r\n"
    "  LEFT OUTER JOIN cm_SaleState ON cm_Sale.SaleState_id = cm_SaleState.ID\r\n"
    "  LEFT OUTER JOIN cm_Contact ON cm_Sale.Responsible_id = cm_Contact.ID\r\n"
    "  LEFT OUTER JOIN cm_SaleType ON cm_Sale.SaleType_id = cm_SaleType.id";

// The project's span from its start to its planned close meets the period.
const char* const kSaleOverlap =
    "((cm_Sale.StartDate <= :StartDate) AND (:StartDate <= cm_Sale.CloseByDate))\r\n"
    "  OR ((cm_Sale.StartDate <= :EndDate) AND (:EndDate <= cm_Sale.CloseByDate))\r\n"
    "  OR ((:StartDate <= cm_Sale.StartDate) AND (cm_Sale.CloseByDate <= :EndDate))";

// The month and day of a stored date ("MM-DD" of "YYYY-MM-DD ..."); the
// same text on both engines, which keep dates as ISO text.
const char* const kMonthDay = "substr(cm_ContactDate.ContactDate, 6, 5)";

// Both parts have two digits, so comparing the texts gives calendar order: "03-09" comes before
// "03-10".
QString monthDay(const QDate& d)
{
    return d.toString(QStringLiteral("MM-dd"));
}

// The text added starts with AND, so c must already end in a complete, bracketed WHERE condition.
// An empty rights condition adds nothing.
void appendRights(TSQLBoundText& c, const QString& Column, const QString& Table, qint64 User, bool IsAdmin)
{
    const TSQLBoundText rights = RightsCondition(Column, Table, User, IsAdmin);
    if (rights.IsEmpty())
        return;
    c.Text += QStringLiteral("\r\n AND ") + rights.Text;
    AppendSQLParams(c.Params, rights.Params);
}

} // namespace

TSQLBoundText Tasks(bool Appointments, bool Overdue, const QDate& Today, const QDateTime& Now, qint64 User,
                    bool IsAdmin)
{
    TTaskListFilter filter;
    filter.From = filter.To = Today;
    // Overdue has an effect for tasks only; with Appointments it is ignored.
    filter.ShowAllOverdue = Overdue && !Appointments;
    filter.ParticipantId = User;
    filter.Now = Now;
    TSQLBoundText c = TdmTask::TaskListCondition(filter, User, IsAdmin);
    // Only the text is replaced: the condition is wrapped into the full statement, while the
    // parameters it came with stay in c.
    c.Text = TdmTask::TaskSelect()
             + (Appointments ? QStringLiteral("\r\nWHERE (cm_Task.isAppointment = 1)\r\n AND ")
                             : QStringLiteral("\r\nWHERE (cm_Task.isTask = 1)\r\n AND "))
             + c.Text + QStringLiteral("\r\nORDER BY cm_Task.StartDateTime");
    return c;
}

QDate ContactDatesLastDay(int Days, const QDate& Today)
{
    // Today counts as the first day: 7 days from 10 March end on 16 March, and 0 and 1 both give
    // Today.
    return Today.addDays(std::max(Days - 1, 0));
}

TSQLBoundText ContactDates(int Days, const QDate& Today, qint64 User, bool IsAdmin)
{
    TSQLBoundText c;
    const QString md = QString::fromLatin1(kMonthDay);
    QString where;
    if (Days <= 0) {
        where = QStringLiteral("(1 = 0)");
    } else {
        // the days of the range as month-day keys: at most one year end lies
        // within a range shorter than a year, so they are one or two runs
        const QDate last = Today.addDays(Days - 1);
        // the month-day keys the range covers; a 28 February of a common
        // year also shows the dates of 29 February
        QSet<QString> keys;
        bool leapDayShown = false;
        // The loop ends once all 366 month-day keys are present, so a very large Days costs no
        // more than about a year of steps.
        for (QDate d = Today; d <= last && keys.size() < 366; d = d.addDays(1)) {
            keys.insert(monthDay(d));
            if (d.month() == 2 && d.day() == 28 && !QDate::isLeapYear(d.year())) {
                keys.insert(QStringLiteral("02-29"));
                leapDayShown = true;
            }
        }
        // 365 days from 1 January 2023 give 365 keys plus the added "02-29", which makes 366, so
        // no date filter is needed.
        const bool allYear = keys.size() >= 366;
        if (allYear) {
            where = QStringLiteral("(1 = 1)");
        } else {
            c.Params.append({QStringLiteral("FromDay"), monthDay(Today)});
            c.Params.append({QStringLiteral("ToDay"), monthDay(last)});
            // Within one year the keys form a single run. Across the year end they form two: 7
            // days from 28 December 2023 give FromDay "12-28" and ToDay "01-03", which BETWEEN
            // could never match, hence the OR.
            if (last.year() == Today.year())
                where = QStringLiteral("(%1 BETWEEN :FromDay AND :ToDay)").arg(md);
            else
                where = QStringLiteral("((%1 >= :FromDay) OR (%1 <= :ToDay))").arg(md);
            // For 27 and 28 February 2023 the run ends at "02-28" and would miss "02-29", so that
            // key gets its own term.
            if (leapDayShown) {
                where = QStringLiteral("(%1 OR (%2 = :LeapDay))").arg(where, md);
                c.Params.append({QStringLiteral("LeapDay"), QStringLiteral("02-29")});
            }
        }
    }
    c.Text = QString::fromLatin1(kContactDateSelect) + QStringLiteral("\r\nWHERE ") + where;
    appendRights(c, QStringLiteral("cm_ContactDate.Contact_id"), QStringLiteral("cm_admContactRight"), User, IsAdmin);
    // listed by the contact's name
    c.Text += QStringLiteral("\r\nORDER BY cm_Contact.Name");
    return c;
}

TSQLBoundText Sales(const QDate& From, const QDate& To, bool Overdue, const QDate& Today, qint64 User, bool IsAdmin)
{
    TSQLBoundText c;
    const TSQLBoundText rights =
        RightsCondition(QStringLiteral("cm_Sale.id"), QStringLiteral("cm_admSaleRight"), User, IsAdmin);
    // The three cases are: the period's start lies in the sale's span, its end does, or the whole
    // span lies in the period. For 1 to 31 March they take in 20 February to 5 March, 25 March to
    // 10 April, and 10 to 20 March. A sale with a Null start or close date meets none of them.
    QString period = QStringLiteral("(") + QString::fromLatin1(kSaleOverlap) + u')';
    if (Overdue) {
        // With Today 10 March the limit is 9 March at midnight, so a close date of 8 March is
        // listed and one of 9 March at midnight is not. A sale without a state has a Null IsFinish
        // and is not matched.
        period += QStringLiteral("\r\n OR ((cm_SaleState.IsFinish = 0) AND (cm_Sale.CloseByDate < :Yesterday))");
    }
    c.Text = QString::fromLatin1(kSaleSelect) + QStringLiteral("\r\nWHERE ");
    if (!rights.IsEmpty()) {
        c.Text += rights.Text + QStringLiteral("\r\n AND ");
        AppendSQLParams(c.Params, rights.Params);
    }
    // The outer brackets keep the ORs of the period together; without them an overdue sale would
    // get past the rights condition.
    c.Text += QStringLiteral("(") + period + u')';
    c.Params.append({QStringLiteral("StartDate"), QVariant(QDateTime(From, QTime(0, 0)))});
    c.Params.append({QStringLiteral("EndDate"), QVariant(QDateTime(To, QTime(0, 0)))});
    // Bound only when the text above names it.
    if (Overdue)
        c.Params.append({QStringLiteral("Yesterday"), QVariant(QDateTime(Today.addDays(-1), QTime(0, 0)))});
    return c;
}

} // namespace vcrm::HomePageQueries

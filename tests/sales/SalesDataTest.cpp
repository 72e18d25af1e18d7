/*
 * Checks two parts of the sales code against a real database: refusing currency rates whose
 * periods overlap, and the ABC run that ranks companies or products by a measure. Two fixtures
 * fill a prepared database with a few fixed rows, so that expected results can be worked out by
 * hand. The rate tests first ask the overlap search directly and then go through the dataset,
 * where a refused post must leave the table as it was. The ABC tests change the stored measure or
 * calculation with SQL, call RunABCCalculation and read back the stored classes, the stamp and the
 * reported progress. Two of them need a database server and are skipped without one.
 */
#include "SalesDictionaryFixture.h"

#include "core/ServiceRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "sales/ABCCalculationRun.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/db/ServerSilentError.h"
#include "platform/widgets/ServerWaitWindow.h"
#include "support/HeldInterface.h"
#include "support/HungServer.h"
#include "support/ServerProxy.h"

#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Gives the euro rates for January and March, with February free, and the dollar a rate for just
// that February. A period in the gap therefore also shows that another currency's rate does not
// count.
class CurrencyRates : public SalesDictionaryFixture
{
protected:
    void SetUp() override
    {
        SalesDictionaryFixture::SetUp();
        exec("insert into cm_Currency (id, Name, Code, isDefault) values (11, 'Euro', 'EUR', 0), "
             "(12, 'Dollar', 'USD', 0)");
        exec("insert into cm_CurrencyRate (id, Currency_id, DateBegin, DateEnd, Rate, CurCount) values "
             "(1, 11, '2024-01-01 00:00:00', '2024-01-31 00:00:00', 1.1, 10), "
             "(2, 11, '2024-03-01 00:00:00', '2024-03-31 00:00:00', 1.2, 10), "
             "(3, 12, '2024-02-01 00:00:00', '2024-02-29 00:00:00', 0.9, 1)");
        // The rows above were inserted with ids of their own choosing. The counters are moved on
        // so that a rate appended later does not get an id already in use.
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    // Puts the currency dataset on the euro and returns the rate dataset holding the euro's two
    // rows. The rates are closed before they are opened so that the query runs with the parameter
    // just set.
    ClientDataSet& rates()
    {
        ClientDataSet& currency = dmSales->cdCurrency();
        currency.open();
        EXPECT_TRUE(currency.locate("id", 11));
        dmSales->qrCurrencyRate().paramByName("Currency_id").setValue(11);
        ClientDataSet& r = dmSales->cdCurrencyRate();
        r.close();
        r.open();
        return r;
    }
};

} // namespace

TEST_F(CurrencyRates, OverlapIsFoundForTheSameCurrencyOnly)
{
    // The rate is the id of the row being checked, so that it does not collide with itself; 0
    // stands for a rate not yet stored.
    struct Case { const char* name; qint64 currency, rate; QDate begin, end; TRateOverlap expected; };
    // Both end days belong to a period: 31 January to 5 February meets rate 1 on its last day, and
    // 10 February to 1 March meets rate 2 on its first. DateExists is expected when an end of the
    // given period falls inside a stored one. RangeExists is for 1 February to 30 April, where
    // neither end does but all of March lies between them. Rate 1 may keep its own January, yet
    // moving it to 5 March runs into rate 2.
    const Case cases[] = {
        {"between two periods", 11, 0, QDate(2024, 2, 1), QDate(2024, 2, 29), TRateOverlap::None},
        {"another currency's period", 12, 0, QDate(2024, 1, 10), QDate(2024, 1, 20), TRateOverlap::None},
        {"begins inside", 11, 0, QDate(2024, 1, 31), QDate(2024, 2, 5), TRateOverlap::DateExists},
        {"ends on the first day of one", 11, 0, QDate(2024, 2, 10), QDate(2024, 3, 1), TRateOverlap::DateExists},
        {"encloses one", 11, 0, QDate(2024, 2, 1), QDate(2024, 4, 30), TRateOverlap::RangeExists},
        {"the rate itself", 11, 1, QDate(2024, 1, 1), QDate(2024, 1, 31), TRateOverlap::None},
        {"moving a rate onto another", 11, 1, QDate(2024, 3, 5), QDate(2024, 3, 6), TRateOverlap::DateExists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TdmSales::FindRateOverlap(db(), c.currency, c.rate, c.begin, c.end), c.expected);
    }
}

TEST_F(CurrencyRates, AnOverlappingRateIsRefusedWhenSavedAndANewRateStartsToday)
{
    ClientDataSet& r = rates();
    ASSERT_EQ(r.recordCount(), 2);
    // This one appended record serves the rest of the test. A refused post leaves it pending, so
    // the later rounds change its dates and post again without another append.
    r.append();
    EXPECT_EQ(r.fieldByName("DateBegin").asDateTime().date(), QDate::currentDate());
    EXPECT_EQ(r.fieldByName("DateEnd").asDateTime().date(), QDate::currentDate());
    EXPECT_EQ(r.fieldByName("CurCount").asInteger(), 10) << "the CurCount of the first rate loaded";
    EXPECT_EQ(r.fieldByName("Currency_id").asInteger(), 11) << "the current currency";
    r.fieldByName("Rate").setAsFloat(1.15);
    // the refusal names the dates given: a period, or its one day
    const struct
    {
        QDate begin, end;
        QString message;
    } refused[] = {
        {QDate(2024, 1, 20), QDate(2024, 2, 10),
         TranslateText("msgRateForDateRangeExists").arg(FormatShortDate(QDate(2024, 1, 20)),
                                                        FormatShortDate(QDate(2024, 2, 10)))},
        {QDate(2024, 3, 5), QDate(2024, 3, 5), TranslateText("msgRateForDateExists").arg(FormatShortDate(QDate(2024, 3, 5)))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.begin.toString().toStdString());
        // Emptied in each round, so that the comparison below proves exactly one message for this
        // refusal.
        boxes.clear();
        r.fieldByName("DateBegin").setAsDateTime(QDateTime(c.begin, QTime()));
        r.fieldByName("DateEnd").setAsDateTime(QDateTime(c.end, QTime()));
        EXPECT_THROW(r.post(), Abort);
        EXPECT_EQ(boxes.texts(), QStringList({c.message}));
        EXPECT_TRUE(c.message.contains(FormatShortDate(c.begin)));
        // Counted in the table and not in the dataset, which still holds the pending record.
        EXPECT_EQ(scalar("select count(*) from cm_CurrencyRate where Currency_id = 11").toInt(), 2);
    }
    r.fieldByName("DateEnd").setAsDateTime(QDateTime(QDate(2024, 2, 10), QTime()));

    // The period is now 1 to 10 February, in the gap between the euro's rates. Until this line the
    // record ran backwards, from 5 March to 10 February, which does no harm here because the
    // period is judged at the post.
    r.fieldByName("DateBegin").setAsDateTime(QDateTime(QDate(2024, 2, 1), QTime()));
    r.post();
    EXPECT_EQ(scalar("select count(*) from cm_CurrencyRate where Currency_id = 11").toInt(), 3);
    // The first ten characters are the date, so the comparison does not depend on how the time is
    // stored.
    EXPECT_EQ(scalar("select substr(DateBegin, 1, 10) from cm_CurrencyRate where Rate = 1.15").toString(), "2024-02-01");
}

namespace {

// Sets up one measure, turnover, and one calculation for May over the companies 100, 101 and 102.
// The turnover table exists for these tests alone, and its May total of 1000 makes the percentages
// easy to follow.
class ABCRuns : public SalesDictionaryFixture
{
protected:
    void SetUp() override
    {
        SalesDictionaryFixture::SetUp();
        // The rows that follow sit on the edges of May: midnight on the 1st and 18:30 on the 31st
        // count, while 23:59:59 on 30 April and midnight on 1 June do not. The two large amounts
        // outside would upset the ranking at once if a bound slipped.
        executeSchemaScript(db(), "create table abc_turnover (id integer primary key, Company_id integer, "
                                  "Amount real, PaidAt text)");
        // Alpha 700, Beta 200, Gamma 100 in May; more outside the period
        exec("insert into abc_turnover (Company_id, Amount, PaidAt) values (100, 500, '2005-05-02 10:00:00'), "
             "(100, 200, '2005-05-31 18:30:00'), (101, 200, '2005-05-15 00:00:00'), "
             "(102, 100, '2005-05-01 00:00:00'), (102, 5000, '2005-06-01 00:00:00'), (101, 9000, '2005-04-30 23:59:59')");
        // The doubled quotes leave single ones in the stored text, so the placeholders stand there
        // as '#StartDate#' and '#DueDate#'. The subselect refers to cm_Company.id of the select
        // that the run builds around it, and coalesce gives a company without turnover 0 instead
        // of null.
        exec("insert into cm_ABCMeasure (id, Name, SQLText, DataType) values (1, 'Turnover', "
             "'select coalesce(sum(Amount), 0) from abc_turnover where abc_turnover.Company_id = cm_Company.id "
             "and PaidAt between ''#StartDate#'' and ''#DueDate#''', 1)");
        // DataType 1 matches the measure's and means companies; 2 means products. The three
        // percentages must total 100 or the run refuses. DateEnd is midnight at the start of 31
        // May, yet that whole day has to count.
        exec("insert into cm_ABCCalculation (id, Name, DataType, Responsible_id, Measure_id, DateBegin, DateEnd, "
             "APercent, BPercent, CPercent) values (1, 'May', 1, 15, 1, '2005-05-01 00:00:00', '2005-05-31 00:00:00', "
             "60, 30, 10)");
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    // Lists the stored result of calculation 1 as "subject:class", highest ranked first.
    // PositionNumber is selected for the ordering and left out of the text.
    QStringList classes()
    {
        QStringList result;
        SqlQuery q(&db());
        q.setSql("select Subj_id, Category, PositionNumber from cm_ABCCompanyValue where Calculation_id = 1 "
                 "order by PositionNumber");
        q.open();
        for (q.first(); !q.eof(); q.next())
            result << QStringLiteral("%1:%2").arg(q.field(0).asInteger()).arg(q.field(1).asString());
        return result;
    }
};

} // namespace

TEST_F(ABCRuns, TheMeasureSortsTheCompaniesOverThePeriodAndARerunReplacesTheClasses)
{
    TABCRunResult r = RunABCCalculation(db(), 1);
    EXPECT_TRUE(r.Ran);
    EXPECT_EQ(r.Rows, 3);
    // 70% / 20% / 10% with A up to 60 and B up to 90: the running shares 70, 90, 100
    EXPECT_EQ(classes(), (QStringList{"100:B", "101:B", "102:C"})) << "the whole last day counted";
    EXPECT_FALSE(scalar("select CalculatedAt from cm_ABCCalculation where id = 1").isNull());
    EXPECT_NEAR(scalar("select PercentOfTotal from cm_ABCCompanyValue where Subj_id = 100").toDouble(), 70.0, 1e-9);

    // June brings in Gamma's 5000, so the totals are 5100, 700 and 200 out of 6000. The running
    // shares 85, 96.7 and 100 give B up to 90 and C beyond it; nobody stays within A's 60.
    exec("update cm_ABCCalculation set DateEnd = '2005-06-30 00:00:00' where id = 1");
    r = RunABCCalculation(db(), 1);
    EXPECT_EQ(classes(), (QStringList{"102:B", "100:C", "101:C"})) << "85%, 96.7%, 100%";
    // Counts the whole table: classes added to the earlier ones would make six.
    EXPECT_EQ(scalar("select count(*) from cm_ABCCompanyValue").toInt(), 3) << "the earlier classes went";
}

// The run reads the measure on a session of its own: on a server that takes
// no new session (the program's own goes on answering) the wait window shows
// while the windows keep answering, its Cancel ends the wait, and the run
// fails saying no connection was opened, its earlier classes kept.
TEST_F(ABCRuns, ARunOnAServerTakingNoNewSessionWaitsInTheWaitWindowAndCancelEndsIt)
{
    if (!onServer())
        GTEST_SKIP() << "a server that takes no new session";
    // A finished run first, so that there are stored classes which the cancelled run could lose.
    ASSERT_TRUE(RunABCCalculation(db(), 1).Ran);
    const QStringList before = classes();
    const QString direct = db().connectionString();
    // The relay stands between the program and the server for the routed connection alone. db()
    // keeps its direct session, so the classes can be read at the end whatever the relay does.
    ServerProxy relay(Connection::connectionValue(direct, "Host"), Connection::connectionValue(direct, "Port").toInt());
    Connection routed;
    routed.setConnectTimeout(90); // only Cancel ends the wait in time
    routed.open(relay.route(direct));
    ASSERT_NE(dynamic_cast<ServerWaitWindow*>(pg::answerMonitor()), nullptr) << "the program's wait window";
    // Comes after the routed connection is open, since that connection would otherwise be a new
    // session itself and get no answer.
    relay.setSilentToNew(true);

    int cancelled = 0;
    HungServer probe(0); // no server stopped: only its steps, posted while a wait lets them through
    probe.cancelEveryWait(500, 60000, cancelled);
    // The callback lets new sessions through again, so that a run blocking the whole program can
    // still come to an end and be reported below.
    HeldInterface hold([&relay] { relay.setSilentToNew(false); });
    probe.start();
    QString failure;
    // A run that returns normally leaves the failure text empty, and the check on its wording then
    // fails.
    try {
        RunABCCalculation(routed, 1);
    } catch (const ServerSilentError& e) {
        failure = e.message();
    }
    probe.stop();
    hold.stop();
    EXPECT_FALSE(hold.held()) << "the run held the program without the wait window";
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(failure.contains(QLatin1String("no connection to it was opened"))) << failure.toStdString();
    EXPECT_EQ(classes(), before);
}

// Needs no fixture, because ClassifyABC works on the values alone. B's percentage is a width added
// to A's and not a limit of its own: with 80 and 15, the values 50, 30, 15, 5 have running shares
// 50, 80, 95, 100, and a share equal to a limit still belongs to the better class, hence AABC.
TEST(ABCClasses, TheRunningShareWithTheSubjectsOwnDecidesItsClass)
{
    struct Case
    {
        const char* name;
        std::vector<double> values; // in value order
        qint64 a, b;
        std::string classes;
    };
    // In the negative case the total is -5, so the first running share is 10 / -5, or -200%. It
    // lies below A's limit and must still come out as C. With a total of 0 there is nothing to
    // divide by, so the shares count as 0 and fall within A.
    const Case cases[] = {
        {"the second reaches exactly A and stays A", {50, 30, 15, 5}, 80, 15, "AABC"},
        {"a single subject within A", {7}, 100, 0, "A"},
        {"a single subject within B", {7}, 80, 20, "B"},
        {"a single subject beyond B", {7}, 80, 10, "C"},
        {"a dominant first subject beyond A", {70, 20, 10}, 60, 30, "BBC"},
        {"negative values make the running share negative", {10, -5, -10}, 80, 15, "CCC"},
        {"nothing to share: every share is 0", {0, 0, 0}, 60, 30, "AAA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string classes;
        for (const TABCClass& k : ClassifyABC(c.values, c.a, c.b))
            classes += k.Category;
        EXPECT_EQ(classes, c.classes);
    }
}

TEST_F(ABCRuns, ARunWithoutSubjectsKeepsTheStoredClasses)
{
    ASSERT_TRUE(RunABCCalculation(db(), 1).Ran);
    const QVariant stamped = scalar("select CalculatedAt from cm_ABCCalculation where id = 1");
    // the same calculation over products, of which there are none
    exec("update cm_ABCMeasure set DataType = 2, SQLText = '1' where id = 1");
    exec("update cm_ABCCalculation set DataType = 2 where id = 1");
    // A class put in by hand, with no subject because there are no products. A run that cleared
    // the old classes before looking for subjects would remove it.
    exec("insert into cm_ABCProductValue (Calculation_id, Subj_id, CalculationValue, Category, PositionNumber, "
         "PercentOfTotal) values (1, null, 5, 'A', 1, 100)");
    const TABCRunResult r = RunABCCalculation(db(), 1);
    EXPECT_FALSE(r.Ran);
    EXPECT_EQ(scalar("select count(*) from cm_ABCProductValue where Calculation_id = 1").toInt(), 1);
    EXPECT_EQ(scalar("select CalculatedAt from cm_ABCCalculation where id = 1"), stamped);
}

TEST_F(ABCRuns, ARunReportsItsStepsAndProgressAndClearsThemOnEveryWayOut)
{
    QStringList steps;
    QList<QPair<int, int>> positions;
    TABCProgress progress;
    progress.Status = [&](const QString& text) { steps << text; };
    // Takes the maximum first and then the position. The maximum is the last index, so three
    // companies report 2, and a maximum of 0 hides the progress.
    progress.Progress = [&](int max, int position) { positions.append({max, position}); };
    ASSERT_TRUE(RunABCCalculation(db(), 1, progress).Ran);
    EXPECT_EQ(steps, (QStringList{TranslateText(QStringLiteral("ABCAnalisys: Open data...")),
                                  TranslateText(QStringLiteral("ABCAnalisys: Calculating...")),
                                  TranslateText(QStringLiteral("ABCAnalisys: Writing data...")), QString()}));
    // three companies: the first of every hundred classified, of every ten written, then hidden
    EXPECT_EQ(positions, (QList<QPair<int, int>>{{2, 0}, {2, 0}, {0, 0}}));

    steps.clear();
    positions.clear();
    // The unknown column makes the read fail before anything is classified or written. That leaves
    // the closing {0, 0} as the one position reported.
    exec("update cm_ABCMeasure set SQLText = 'no_such_column' where id = 1");
    EXPECT_THROW(RunABCCalculation(db(), 1, progress), Error);
    // An assertion and not an expectation, because last() must not be called on an empty list.
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), QString()) << "a failed run leaves no step in the status bar";
    EXPECT_EQ(positions, (QList<QPair<int, int>>{{0, 0}}));
}

TEST_F(ABCRuns, TheMeasureRunsReadOnlyAsOneSelectWithTheDatesBound)
{
    struct Case { const char* name; const char* sql; };
    const Case refused[] = {
        {"a second statement", "0; delete from cm_Contact"},
        {"a write hidden in a function", "(select 1 from (select 1) x where 0) ; update cm_Contact set Name = 'x'"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ABCMeasureStatement(QString::fromLatin1(c.sql), 1), Error);
    }
    EXPECT_NO_THROW(ABCMeasureStatement("select ';' ;", 1)) << "a semicolon in a text or at the end";
    // A placeholder becomes a bound parameter with or without quotes around it. The quotes have to
    // go with it, since ':StartDate' inside them would be plain text and no parameter. Type 2
    // selects from cm_Product.
    EXPECT_EQ(ABCMeasureStatement("x between '#StartDate#' and #DueDate#", 2),
              "select cm_Product.id as Subj_id, (x between :StartDate and :DueDate) as CalculationValue\r\nfrom cm_Product");

    // run through the calculation: refused before anything is read or written
    exec("update cm_ABCMeasure set SQLText = '0; delete from abc_turnover' where id = 1");
    EXPECT_THROW(RunABCCalculation(db(), 1), Error);
    EXPECT_EQ(scalar("select count(*) from abc_turnover").toInt(), 6) << "nothing was deleted";
    EXPECT_EQ(scalar("select count(*) from cm_ABCCompanyValue").toInt(), 0);
}

TEST_F(ABCRuns, PercentagesMustTotalAHundredAndMeasuresAreWrittenByAdministratorsOnly)
{
    // 60 + 30 + 20 makes 110, so the run itself refuses, even though this change did not pass
    // through the dataset's own check.
    exec("update cm_ABCCalculation set CPercent = 20 where id = 1");
    EXPECT_THROW(RunABCCalculation(db(), 1), Error);

    ClientDataSet& calc = dmCalculations->cdCalculation();
    calc.open();
    ASSERT_TRUE(calc.locate("id", 1));
    calc.edit();
    calc.fieldByName("BPercent").setAsInteger(35);
    EXPECT_THROW(calc.post(), Abort) << "60 + 35 + 20 refused, 50 + 30 + 20 taken";
    // The refused post left the record in edit, so the new values go in without another edit call.
    // CPercent is still the 20 written above.
    calc.fieldByName("APercent").setAsInteger(50);
    calc.fieldByName("BPercent").setAsInteger(30);
    calc.post();
    EXPECT_EQ(scalar("select APercent from cm_ABCCalculation where id = 1").toInt(), 50);
    EXPECT_TRUE(boxes.texts().contains(TranslateText("msgABCPercentsMustTotal100")));

    ClientDataSet& measures = dmCalculations->cdMeasure();
    measures.open();
    ASSERT_TRUE(measures.locate("id", 1));
    measures.edit();
    measures.fieldByName("Name").setAsString("Changed");
    EXPECT_THROW(measures.post(), Abort);
    // Drops the refused change, so that the delete is tried on an unedited row.
    measures.cancel();
    EXPECT_THROW(measures.deleteRecord(), Abort);
    EXPECT_EQ(scalar("select Name from cm_ABCMeasure where id = 1").toString(), "Turnover");
    // The same edit succeeds after this login, which shows that the refusals came from the user's
    // rights and not from the change. The dataset is still on measure 1, since the refused delete
    // left it there.
    login(5, true);
    measures.edit();
    measures.fieldByName("Name").setAsString("Changed");
    measures.post();
    EXPECT_EQ(scalar("select Name from cm_ABCMeasure where id = 1").toString(), "Changed");
}

TEST_F(ABCRuns, AMeasureCallingAWritingFunctionIsStoppedByTheQueryOnlyConnection)
{
    if (!onServer())
        GTEST_SKIP() << "the file database has no functions that write";
    // The call reads like an ordinary expression, with no second statement for the text check to
    // find, so the connection has to stop the insert. "returning 1" gives the function a number,
    // as a measure must have.
    db().execute("create function abc_write() returns integer language sql as "
                 "$$ insert into abc_turnover (Company_id, Amount, PaidAt) values (100, 1, 'x') returning 1 $$");
    exec("update cm_ABCMeasure set SQLText = 'abc_write()' where id = 1");
    EXPECT_THROW(RunABCCalculation(db(), 1), Error);
    // Still the fixture's six rows; an insert that got through would have added to them.
    EXPECT_EQ(scalar("select count(*) from abc_turnover").toInt(), 6);
}

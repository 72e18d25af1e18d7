/*
 * Checks the campaign data module and the rules of its editor: stages laid out over working days,
 * coverage and responses, return on investment, the defaults of new campaigns and groups, and the
 * figures and dates of the edit form. The tests prepare rows with SQL or through a dataset, call
 * the module and compare what it returns with what is stored. Those that use the campaign dataset
 * give it BaseEventSQL before opening it. The editor works on that same dataset, so its tests put
 * a row into edit or insert state before showing the window.
 */
#include "MarketingFixture.h"

#include "core/MessageBoxRecorder.h"
#include "marketing/MarketingAudience.h"
#include "marketing/TfrmMarketingEdit.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"
#include "support/TypedDates.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QLocale>
#include <QTest>

using namespace vcrm;
using namespace vcrm::test;

namespace {

QString span(const TEventStageSpan& s)
{
    return s.Begin.toString(QStringLiteral("ddd d MMM")) + QStringLiteral(" - ")
           + s.End.toString(QStringLiteral("ddd d MMM"));
}

} // namespace

TEST(MarketingStageLayout, EachStageCoversItsWorkingDaysAndTheNextBeginsAfterIt)
{
    // A default-constructed QLocale is the default of this moment, kept to be put back at the end.
    // The expected texts hold English day and month names, so the test runs under the C locale.
    const QLocale was;
    QLocale::setDefault(QLocale::c());
    struct Case
    {
        const char* name;
        QDate start;
        QList<int> durations;
        QStringList spans;
    };
    // A duration counts working days, the start day included. Three days from Thursday 2 May are
    // Thursday, Friday and Monday, so the next stage starts on Tuesday. Seven days from Friday 3
    // May are that Friday, the five days from 6 to 10 May and Monday 13 May. A duration of 0 uses
    // up no day: the stage still gets a span, but the next one begins on the day it ends.
    const Case cases[] = {
        {"Thursday, 3 and 2 days: the weekend counts into the first", QDate(2024, 5, 2), {3, 2},
         {"Thu 2 May - Mon 6 May", "Tue 7 May - Wed 8 May"}},
        {"a Saturday begin stays; its end is Monday", QDate(2024, 5, 4), {1, 1},
         {"Sat 4 May - Mon 6 May", "Tue 7 May - Tue 7 May"}},
        {"duration 0 on a Wednesday: one day, the next begins the same day", QDate(2024, 5, 8), {0, 1},
         {"Wed 8 May - Wed 8 May", "Wed 8 May - Wed 8 May"}},
        {"duration 0 on a Sunday ends on Monday", QDate(2024, 5, 5), {0, 1},
         {"Sun 5 May - Mon 6 May", "Mon 6 May - Mon 6 May"}},
        {"a stage over two weekends", QDate(2024, 5, 3), {7}, {"Fri 3 May - Mon 13 May"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TEventStageDuration> stages;
        // The stages are numbered from 1 in the order of their durations. The spans are compared
        // as a list, so the layout has to keep that order.
        for (int d : c.durations)
            stages.append({stages.size() + 1, d});
        QStringList got;
        for (const TEventStageSpan& s : TdmMarketing::LayOutStages(stages, c.start))
            got << span(s);
        EXPECT_EQ(got, c.spans);
    }
    // A length of 0 contains no weekend day, even when the start itself is a Saturday.
    EXPECT_EQ(TdmMarketing::CountWeekendDays(0, QDate(2024, 5, 4)), 0);
    QLocale::setDefault(was);
}

TEST_F(MarketingFixture, StagesOfTheTypeAreWrittenInOrderAndATypelessCampaignOnlyWarns)
{
    MessageBoxRecorder boxes;
    // Type 0 stands for a campaign without a type. The call has to give up before it writes a row,
    // hence the count after it.
    EXPECT_FALSE(dmMarketing->FillEventStages(2, 0, QDate(2024, 5, 2)));
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgMarketingTypeMustBeSet"))});
    EXPECT_EQ(count("select count(*) from cm_EventStageInEvent"), 0);

    // The 3 and 2 days of type 1 give the same dates as the Thursday case of the layout test. The
    // fixture inserts Stand before Prepare, yet Prepare has to be written first, as its
    // OrderNumber is lower.
    EXPECT_EQ(TdmMarketing::WriteEventStages(db(), 1, 1, QDate(2024, 5, 2)), 2);
    SqlQuery q(&db());
    // Ordering by the row id shows the order in which the stages were written; substr cuts the
    // time off the stored dates.
    q.setSql("select EventStage_id, substr(DateBegin, 1, 10), substr(DateEnd, 1, 10) from cm_EventStageInEvent "
             "where MarketingEvent_id = 1 order by id");
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << QStringLiteral("%1 %2 %3").arg(q.field(0).asInteger()).arg(q.field(1).asString(), q.field(2).asString());
    EXPECT_EQ(rows, (QStringList{"1 2024-05-02 2024-05-06", "2 2024-05-07 2024-05-08"}));
    // the stage list of the campaign reads them as dates, in stage order
    dmMarketing->OpenEventStages(1);
    ClientDataSet& stages = dmMarketing->cdEventStageInEvent();
    ASSERT_EQ(stages.recordCount(), 2);
    stages.first();
    EXPECT_EQ(stages.fieldByName("EventStageName").asString(), QStringLiteral("Prepare"));
    EXPECT_EQ(stages.fieldByName("DateEnd").asDateTime().date(), QDate(2024, 5, 6));

    // a second set is asked for first; No adds nothing
    boxes.clear();
    // The answer has to be queued before the call that asks. The recorder was emptied first, so
    // texts() holds this question alone and not the warning from above.
    boxes.answerWith({mbNo});
    EXPECT_FALSE(dmMarketing->FillEventStages(1, 1, QDate(2024, 5, 2)));
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgMarketingEventHasStages"))});
    EXPECT_EQ(count("select count(*) from cm_EventStageInEvent"), 2);
}

TEST_F(MarketingFixture, ResponsesAndCoverageAreCountedAndStoredOnlyWhereTheCampaignFollowsThem)
{
    // a decimal comma in the user's locale must not reach the statement
    const QLocale was;
    // Written the German way, 42.8571 becomes 42,8571, which SQL would read as two values.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    exec("insert into cm_Contact (id, Name, isWorker) values (40, 'A', 0), (41, 'B', 0), (42, 'C', 0), "
         "(43, 'D', 0)");
    // Seven members, of whom 15, 16 and 40 responded. The Null of contact 41 counts as no
    // response, but the member still belongs to the coverage.
    exec("insert into cm_EventMember (MarketingEvent_id, Contact_id, HasResponse) values (1, 15, 1), (1, 16, 1), "
         "(1, 20, 0), (1, 40, 1), (1, 41, null), (1, 42, 0), (1, 43, 0)");

    // This has to come before UpdateResponse: it stores the 7 in PlanningCoverage, and the
    // percentage is taken from that stored figure, not from a fresh count of the members.
    EXPECT_EQ(dmMarketing->UpdateCoverage(1), 7);
    EXPECT_EQ(count("select PlanningCoverage from cm_MarketingEvent where id = 1"), 7);
    // Start values that no count can give, so that an output left unset would show.
    int responses = -1;
    double percent = -1;
    dmMarketing->UpdateResponse(1, responses, percent);
    EXPECT_EQ(responses, 3);
    // 3 of 7 is 42.857142..., rounded to four decimals.
    EXPECT_DOUBLE_EQ(percent, 42.8571);
    EXPECT_EQ(count("select RealRespCount from cm_MarketingEvent where id = 1"), 3);
    EXPECT_DOUBLE_EQ(scalar("select RealRespPercent from cm_MarketingEvent where id = 1").toDouble(), 42.8571);

    // a campaign that does not follow its audience keeps what was typed
    exec("update cm_MarketingEvent set CalcCoverage = 0, CalcResp = 0, PlanningCoverage = 50, RealRespCount = 9 "
         "where id = 1");
    EXPECT_EQ(dmMarketing->UpdateCoverage(1), 7) << "the count whatever the flag";
    // With CalcResp at 0 nothing may be stored: the typed 9 stays although 3 members responded.
    dmMarketing->UpdateResponse(1, responses, percent);
    EXPECT_EQ(count("select PlanningCoverage from cm_MarketingEvent where id = 1"), 50);
    EXPECT_EQ(count("select RealRespCount from cm_MarketingEvent where id = 1"), 9);

    // a coverage of 0: the responses still count, only the percentage is 0
    exec("update cm_MarketingEvent set CalcResp = 1, PlanningCoverage = 0 where id = 1");
    // PlanningCoverage is the divisor, so 0 needs a case of its own. The number of responses does
    // not depend on it, and with CalcResp back at 1 it replaces the typed 9.
    dmMarketing->UpdateResponse(1, responses, percent);
    EXPECT_EQ(responses, 3);
    EXPECT_EQ(percent, 0.0);
    EXPECT_EQ(count("select RealRespCount from cm_MarketingEvent where id = 1"), 3);
    // a campaign that does not exist
    dmMarketing->UpdateResponse(999, responses, percent);
    // The variable still held 3 from the call before, so the 0 shows that the output is written
    // even when no campaign is found.
    EXPECT_EQ(responses, 0);
    // The default locale belongs to the whole process. The checks above are EXPECTs, which go on
    // after a failure, so a failed one still reaches this line; an ASSERT would return before it
    // and leave later tests with the German locale.
    QLocale::setDefault(was);
}

TEST_F(MarketingFixture, ReturnOnInvestmentUsesThePaidInvoicesAndIsZeroWithoutACost)
{
    exec("insert into cm_AddInfoType (id, Code, DataType, FieldDataType) values (70, 'PaymentAmount', 12, 2)");
    exec("insert into cm_DocumentType (id, Code, Name) values (5, 'Invoice', 'Invoice'), (6, 'Offer', 'Offer')");
    // Documents 1 and 2 are invoices of campaign 1, for 300 and 200. Document 3 is an offer, whose
    // 10000 would stand out in the sum if the document type were ignored.
    exec("insert into cm_Document (id, Name, DocumentType_id, MarketingEvent_id) values (1, 'I1', 5, 1), "
         "(2, 'I2', 5, 1), (3, 'O1', 6, 1)");
    exec("insert into cm_DocumentInfo (Subj_id, InfoType_id, FloatValue) values (1, 70, 300), (2, 70, 200), "
         "(3, 70, 10000)");
    // The return is the sale amount as a percentage of the cost, not the gain: 500 on a cost of
    // 250 is 200, and 75 on 50 is 150. A cost that rounds to 0 leaves nothing to divide by and
    // gives 0.
    exec("update cm_MarketingEvent set PlanningAmount = 0.4, ExpSaleAmount = 100, RealAmount = 250 where id = 1");
    exec("update cm_MarketingEvent set PlanningAmount = 50, ExpSaleAmount = 75, RealAmount = 0.6 where id = 2");
    ClientDataSet& events = dmMarketing->cdMarketingEvent();
    // The order makes first() campaign 1 and next() campaign 2; the checks below rely on it.
    events.provider()->setSql(TdmMarketing::BaseEventSQL() + " ORDER BY cm_MarketingEvent.id");
    events.open();
    ASSERT_EQ(events.recordCount(), 2);
    events.first();
    EXPECT_DOUBLE_EQ(events.fieldByName("RealSaleAmount").asFloat(), 500.0) << "invoices only";
    EXPECT_EQ(events.fieldByName("ExpROI").asFloat(), 0.0) << "a planned 0.40 rounds to 0";
    EXPECT_DOUBLE_EQ(events.fieldByName("RealROI").asFloat(), 200.0);
    events.next();
    EXPECT_EQ(events.fieldByName("RealSaleAmount").asFloat(), 0.0) << "no invoices: 0, not Null";
    EXPECT_DOUBLE_EQ(events.fieldByName("ExpROI").asFloat(), 150.0);
    // Nothing was sold here, so the return is 0 whatever the cost of 0.6 counts as.
    EXPECT_EQ(events.fieldByName("RealROI").asFloat(), 0.0);
}

TEST_F(MarketingFixture, ANewCampaignIsTheUsersAndSavingGivesHimTheRights)
{
    ClientDataSet& events = dmMarketing->cdMarketingEvent();
    events.provider()->setSql(TdmMarketing::BaseEventSQL());
    events.open();
    events.append();
    // The defaults are read before post, while the row exists only in the dataset: the logged-in
    // user as responsible, today as the begin, and a coverage that follows the audience.
    EXPECT_EQ(events.fieldByName("Responsible_id").asInteger(), 15);
    EXPECT_EQ(events.fieldByName("DateBegin").asDateTime().date(), QDate::currentDate());
    EXPECT_EQ(events.fieldByName("CalcCoverage").asInteger(), 1);
    events.fieldByName("Name").setAsString("Autumn");
    events.post();
    // Read after post, when the row is stored under its id; the query for the right needs that id.
    const qint64 id = events.fieldByName("id").asInteger();
    // The test inserts no right itself, so this row can only come from posting the campaign.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_admMarketingEventRight where Subj_id = %1 and "
                                   "Contact_id = 15 and CanRead = 1")
                        .arg(id)),
              1);
    // the campaign lookup follows the list
    dmMarketing->RefreshLookups();
    EXPECT_TRUE(dmMarketing->cdEventLookup().locate("Name", QStringLiteral("Autumn")));

    // a required field from the system setting
    dmMarketing->ApplyObligatoryFields(QStringLiteral("#NAME#code#"));
    MessageBoxRecorder boxes;
    events.append();
    events.fieldByName("Name").setAsString("Winter");
    // Winter is not posted; the test looks only at the flag of the field.
    EXPECT_TRUE(events.fieldByName("Code").isRequired());
}

TEST_F(MarketingFixture, APrivateGroupIsItsOwnersAndAPublicOneHasNoOwner)
{
    ClientDataSet& groups = dmMarketing->cdMarketingEventGroup();
    groups.open();
    groups.append();
    // Private is the default of a new group. The test sets no owner: posting the private group has
    // to fill Owner_id with the logged-in user, 15.
    EXPECT_EQ(groups.fieldByName("IsPrivate").asInteger(), 1);
    groups.fieldByName("Name").setAsString("Mine");
    groups.post();
    EXPECT_EQ(count("select Owner_id from cm_MarketingEventGroup where Name = 'Mine'"), 15);
    groups.edit();
    groups.fieldByName("IsPrivate").setAsInteger(0);
    groups.post();
    // scalar() is used here because count() would turn Null into 0. Making the group public has to
    // clear the owner instead of keeping 15.
    EXPECT_TRUE(scalar("select Owner_id from cm_MarketingEventGroup where Name = 'Mine'").isNull());
}

TEST_F(MarketingFixture, ResponseFiguresFollowWhicheverOfCountAndPercentWasEditedLast)
{
    ClientDataSet& events = dmMarketing->cdMarketingEvent();
    events.provider()->setSql(TdmMarketing::BaseEventSQL());
    events.open();
    ASSERT_TRUE(events.locate("id", 1));
    events.edit();
    events.fieldByName("PlanningCoverage").setAsInteger(200);
    events.fieldByName("ExpRespCount").setAsInteger(25);
    // The first flag tells which figure drives the other. With true the percentage follows the
    // count, 25 of 200 being 12.5; with false the count follows the percentage, 30 % of 200 being
    // 60. The caller has to pass the flag that fits the last edit.
    TfrmMarketingEdit::RecalcResponseFigures(events, true, true);
    EXPECT_DOUBLE_EQ(events.fieldByName("ExpRespPercent").asFloat(), 12.5);
    events.fieldByName("ExpRespPercent").setAsFloat(30);
    TfrmMarketingEdit::RecalcResponseFigures(events, false, true);
    EXPECT_EQ(events.fieldByName("ExpRespCount").asInteger(), 60);
    // a coverage of 0 leaves a percentage alone and makes a driven count 0
    events.fieldByName("PlanningCoverage").setAsInteger(0);
    events.fieldByName("ExpRespCount").setAsInteger(5);
    // With nothing to divide by, the 30 from the step before stays although the count is now 5.
    // The other way round, 30 % of 0 is 0 and replaces the 5.
    TfrmMarketingEdit::RecalcResponseFigures(events, true, true);
    EXPECT_DOUBLE_EQ(events.fieldByName("ExpRespPercent").asFloat(), 30.0);
    TfrmMarketingEdit::RecalcResponseFigures(events, false, true);
    EXPECT_EQ(events.fieldByName("ExpRespCount").asInteger(), 0);
    events.cancel();

    // the end must not be before the begin; an empty end counts as before
    struct Case { QDate begin, end; bool ok; };
    // An empty end is refused once there is a begin, but accepted when both are empty. Equal dates
    // pass, so a campaign may last a single day.
    for (const Case& c : {Case{QDate(2024, 5, 2), QDate(2024, 5, 1), false}, Case{QDate(2024, 5, 2), QDate(), false},
                          Case{QDate(2024, 5, 2), QDate(2024, 5, 2), true}, Case{QDate(), QDate(), true}}) {
        events.edit();
        // An invalid date is passed on as a null QDateTime to stand for an empty field. A valid
        // one comes with a null QTime, which QDateTime turns into midnight.
        events.fieldByName("DateBegin").setAsDateTime(c.begin.isValid() ? QDateTime(c.begin, QTime()) : QDateTime());
        events.fieldByName("DateEnd").setAsDateTime(c.end.isValid() ? QDateTime(c.end, QTime()) : QDateTime());
        EXPECT_EQ(TfrmMarketingEdit::DatesAcceptable(events), c.ok) << c.begin.toString().toStdString() << " "
                                                                    << c.end.toString().toStdString();
        // Drops the dates of this case, so that the next one edits the unchanged row.
        events.cancel();
    }
}

// Each of the editor's three dates has a Today button beside it that puts
// today's date into its box, clicked as a user clicks it.
TEST_F(MarketingFixture, TheEditorsTodayButtonsPutTodayIntoTheirDates)
{
    ClientDataSet& events = dmMarketing->cdMarketingEvent();
    events.provider()->setSql(TdmMarketing::BaseEventSQL());
    events.open();
    // A new row is opened before the editor is made, so that its boxes have a row to write to. The
    // row's DateBegin is already today.
    events.append();
    TfrmMarketingEdit editor(nullptr);
    editor.resize(900, 600);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const struct
    {
        const char* box;
        const char* field;
    } cases[] = {{"edtStartDate", "DateBegin"}, {"edtCloseByDate", "DateEnd"}, {"edtStartPrepare", "StartPrepare"}};
    for (const auto& c : cases) {
        const char* name = c.box;
        SCOPED_TRACE(name);
        auto* box = editor.findChild<QDateTimeEdit*>(QString::fromLatin1(name));
        // The button is found by the object name of its box with "Today" added, so renaming one of
        // the two in the editor breaks this lookup.
        auto* today = editor.findChild<QAbstractButton*>(QString::fromLatin1(name) + QStringLiteral("Today"));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(today, nullptr);
        // A date far from today goes in first. Without it the start date, which a new row already
        // sets to today, would pass even if the click did nothing.
        box->setDate(QDate(2001, 2, 3));
        QTest::mouseClick(today, Qt::LeftButton);
        EXPECT_EQ(box->date(), QDate::currentDate());
        // The click has to reach the field of the row as well, not just the box on the screen.
        EXPECT_EQ(events.fieldByName(c.field).asDateTime().date(), QDate::currentDate());
    }
    events.cancel();
}

// A campaign expecting more responses than it reaches stores a percentage
// above 100: its editor shows it as stored, showing it changes no count, and
// a percentage typed above 100 drives the count.
TEST_F(MarketingFixture, AnExpectedPercentageAboveAHundredIsShownAndTakenAsItIs)
{
    ClientDataSet& events = dmMarketing->cdMarketingEvent();
    events.provider()->setSql(TdmMarketing::BaseEventSQL());
    events.open();
    ASSERT_TRUE(events.locate("id", 1));
    events.edit();
    events.fieldByName("PlanningCoverage").setAsInteger(3);
    events.fieldByName("ExpRespCount").setAsInteger(7);
    TfrmMarketingEdit::RecalcResponseFigures(events, true, true);
    // 7 of 3 is 233.3333 %, rounded to four decimals.
    ASSERT_DOUBLE_EQ(events.fieldByName("ExpRespPercent").asFloat(), 233.3333);
    TfrmMarketingEdit editor(nullptr);
    editor.resize(900, 600);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QDoubleSpinBox* percent = editor.edtExpRespPercent;
    // cleanText leaves out any prefix or suffix. The expected text is made with the default
    // locale, so the check holds with a decimal point as well as with a comma.
    EXPECT_EQ(percent->cleanText(), QLocale().toString(233.3333, 'f', 4));
    // A count worked out again from the shown percentage would start from 3 * 233.3333 / 100 =
    // 6.999999, and dropping the fraction would leave 6. Filling the box must therefore not be
    // taken for an edit.
    EXPECT_EQ(events.fieldByName("ExpRespCount").asInteger(), 7) << "nobody changed the count";
    EXPECT_DOUBLE_EQ(events.fieldByName("ExpRespPercent").asFloat(), 233.3333);

    // 250 % of 3 is 7.5: 7 responses
    ASSERT_TRUE(enterBox(percent, BoxEntry::OnDigit));
    // Selecting everything makes the typed digits replace the old text. Tab then leaves the box,
    // which ends the entry before the fields are checked.
    QTest::keyClick(percent, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(percent, QStringLiteral("250"));
    QTest::keyClick(percent, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(events.fieldByName("ExpRespPercent").asFloat(), 250.0);
    // The half response is dropped, not rounded up to 8.
    EXPECT_EQ(events.fieldByName("ExpRespCount").asInteger(), 7);
    EXPECT_EQ(percent->cleanText(), QLocale().toString(250.0, 'f', 4));
    events.cancel();
}

/*
 * Checks the projects part of the program from its database rules up to its windows: lists and
 * rights, currency rates, money arithmetic, stages and their chart, and the section with its
 * commands. Layered fixtures add rows to the shared data modules, and a test then works on the
 * current project, which the datasets, pages and commands have in common. Small recording objects
 * take the place of the main window, mail, reports and options, and a test reads from them what
 * was asked for. Most project dates are counted from today, while rates and stages use fixed days.
 * Dialog answers are timers, since opening a modal dialog blocks the test.
 */
#include "SalesDictionaryFixture.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MoneyField.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/util/Error.h"
#include "sales/SaleArithmetic.h"
#include "sales/SaleSums.h"
#include "sales/TfrmSaleEdit.h"
#include "sales/ContactSalesPage.h"
#include "sales/TfmSaleGantt.h"
#include "sales/TfmSales.h"
#include "sales/TfmSaleStages.h"
#include "sales/TfrmStageInSaleEdit.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/SectionOpeners.h"
#include "core/SystemSettings.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/services/IEmailService.h"
#include "core/services/IMainWindow.h"
#include "core/services/IReportRunner.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/IDetailPage.h"
#include "framework/templates/TDetailsPanel.h"
#include "platform/flowchart/FlowChartObject.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DisplayFormat.h"
#include "platform/grid/GridTypes.h"
#include "core/TdmConnection.h"
#include "core/sql/TSQLBoundText.h"
#include "controls/TGanttTdxFcObject.h"
#include "controls/TGanttTdxFlowChart.h"
#include "controls/TCSetka.h"
#include "framework/StageGanttFiller.h"
#include "platform/util/DateTimeUtil.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <QDate>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Shortens the expected amounts in the tables below. The parsed result is used without a check, so
// the text has to be a number Money accepts.
Money M(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Projects of user 15 and others, with states, a type and currencies:
//   1 Running: started last month, planned close next week (state open)
//   2 Closed: started last month, planned and actual close yesterday (state finished)
//   3 Stalled: like Closed but in an open state
//   4 Future: starts next week
//   5 NoState: like Closed without a state
// User 15 may read 1, 2, 3, 5 (3 through his group 7); 4 only Other.
class Projects : public SalesDictionaryFixture
{
protected:
    void SetUp() override
    {
        SalesDictionaryFixture::SetUp();
        const QDate today = QDate::currentDate();
        // Gives a midnight date the given number of days from today, with its quotes, so it goes
        // into the statement as it is and sits beside a bare null.
        const auto day = [&](int offset) {
            return QStringLiteral("'%1 00:00:00'").arg(today.addDays(offset).toString(QStringLiteral("yyyy-MM-dd")));
        };
        // a new database brings a base currency and the usual states: the fixture has its own
        exec("delete from cm_SaleState");
        exec("delete from cm_Currency");
        exec("insert into cm_SaleType (id, Name) values (1, 'Deal')");
        exec("insert into cm_SaleState (id, Name, IsStart, IsFinish, Color) values (1, 'Open', 1, 0, 255), "
             "(2, 'Won', 0, 1, 0)");
        // The dates move with the clock: Running spans day -35 to day 7 and so holds today
        // whenever the tests run, Closed, Stalled and NoState end on day -1, and Future starts on
        // day 8.
        exec(QStringLiteral("insert into cm_Sale (id, Name, SaleType_id, SaleState_id, Responsible_id, StartDate, "
                            "CloseByDate, ActualCloseDate, CurrencyRate, Amount, Probability) values "
                            "(1, 'Running', 1, 1, 15, %1, %2, null, 1, 1000, 30), "
                            "(2, 'Closed', 1, 2, 15, %1, %3, %3, 1, 0, 100), "
                            "(3, 'Stalled', 1, 1, null, %1, %3, %3, 1, 0, 100), "
                            "(4, 'Future', 1, 1, 16, %4, %4, null, 1, 0, 100), "
                            "(5, 'NoState', 1, null, 15, %1, %3, %3, 1, 0, 100)")
                 .arg(day(-35), day(7), day(-1), day(8)));
        // User 15 can change only project 1; 2, 3 and 5 are readable without the write right, 3 by
        // way of group 7. Project 4 belongs to user 16. The tests for refused changes rely on this
        // split.
        exec("insert into cm_admSaleRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(1, 15, null, 1, 1), (2, 15, null, 1, 0), (3, null, 7, 1, 0), (4, 16, null, 1, 1), "
             "(5, 15, null, 1, 0)");
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    // Opens the list for today alone and returns the names sorted, so the comparison does not
    // depend on the query's order. The shared dataset is left at its end; a test that needs a
    // current project has to locate it afterwards.
    QStringList listed(bool showAllOpen)
    {
        const QDate today = QDate::currentDate();
        dmSales->OpenSaleList({today, today, showAllOpen});
        QStringList names;
        ClientDataSet& list = dmSales->cdSale();
        for (list.first(); !list.eof(); list.next())
            names << list.fieldByName("Name").asString();
        names.sort();
        return names;
    }
};

} // namespace

TEST_F(Projects, TheListTakesThePeriodTheOpenFlagAndTheReadRights)
{
    // Only Running's dates hold today. Closed, Stalled and NoState ended yesterday and Future has
    // not begun.
    EXPECT_EQ(listed(false), QStringList({"Running"}));
    // open: a project in an open state, and one without a state
    EXPECT_EQ(listed(true), QStringList({"NoState", "Running", "Stalled"}));
    // As an administrator Future appears as well: the open flag takes it whatever its dates, and
    // until now just the missing read right kept it out.
    login(5, true);
    EXPECT_EQ(listed(true), QStringList({"Future", "NoState", "Running", "Stalled"}));
    // a period reaching next week takes the project starting then
    dmSales->OpenSaleList({QDate::currentDate(), QDate::currentDate().addDays(8), false});
    // Running and Future. The new project starts on day 8, which is the last day of the period, so
    // the end day counts.
    EXPECT_EQ(dmSales->cdSale().recordCount(), 2);
    login(16, false);
    // User 16 has a right on project 4 alone, so the three open projects of the others drop out.
    EXPECT_EQ(listed(true), QStringList({"Future"}));
}

TEST_F(Projects, PotentialLookupAndRequiredFields)
{
    login(5, true);
    listed(false);
    ClientDataSet& list = dmSales->cdSale();
    ASSERT_TRUE(list.locate("id", 1));
    // The potential is the amount times the probability: 1000 at 30 percent is 300.
    EXPECT_EQ(FieldAsMoney(list.fieldByName("PrSumm")), M("300"));
    EXPECT_EQ(list.fieldByName("ResponsibleName").asString(), "User");
    EXPECT_EQ(list.fieldByName("SaleStateName").asString(), "Open");

    // the lookup leaves out a project without a responsible, and narrows by rights
    login(15, false);
    ClientDataSet& lookup = dmSales->cdSaleLookup();
    lookup.open();
    QStringList names;
    for (lookup.first(); !lookup.eof(); lookup.next())
        names << lookup.fieldByName("Name").asString();
    // Stalled is readable for user 15 but has no responsible, so the lookup drops it; Future is
    // dropped for want of a right. The names are compared unsorted, so the lookup's own order by
    // name is checked too.
    EXPECT_EQ(names, QStringList({"Closed", "NoState", "Running"}));

    // The field names come as one text with "#" before, between and after them. The requirement
    // must outlast the dataset being opened again, which the second check covers.
    dmSales->ApplyObligatoryFields("#Name#AgreementNumber#");
    EXPECT_TRUE(list.fieldByName("AgreementNumber").isRequired());
    listed(false);
    EXPECT_TRUE(list.fieldByName("AgreementNumber").isRequired()) << "kept after a reopening";
}

TEST_F(Projects, ANewProjectIsStampedGivenRightsAndItsFinishFlagFollowsTheState)
{
    login(5, true);
    dmSales->cdSaleState().open();
    listed(false);
    ClientDataSet& list = dmSales->cdSale();
    list.append();
    // The first two values are defaults the new row gets on append, before the test has set
    // anything.
    EXPECT_EQ(list.fieldByName("StartDate").asDateTime(), QDateTime(QDate::currentDate(), QTime()));
    EXPECT_EQ(list.fieldByName("Probability").asInteger(), 100);
    list.fieldByName("Name").setAsString("Big deal");
    list.fieldByName("SaleType_id").setAsInteger(1);
    list.fieldByName("SaleState_id").setAsInteger(2);
    list.fieldByName("Responsible_id").setAsInteger(16);
    SetFieldMoney(list.fieldByName("CurrencyRate"), M("1"));
    // the largest amount the columns keep to the cent; amounts past the cent
    // are stored rounded to it, half away from zero
    SetFieldMoney(list.fieldByName("AmountInCurrency"), M("9999999999999.99"));
    SetFieldMoney(list.fieldByName("Amount"), M("-12345678901.2345"));
    // Half a cent goes away from zero on both sides: 0.005 is stored as 0.01 and -0.005 as -0.01.
    // The amount ending in .2345 goes to .23, since its third decimal is below five.
    SetFieldMoney(list.fieldByName("DiscountAmount"), M("0.005"));
    SetFieldMoney(list.fieldByName("TaxAmount"), M("-0.005"));
    list.post();
    const qint64 id = list.fieldByName("id").asInteger();
    // State 2 is the one marked IsFinish; the project's own flag was not set by the test and
    // follows from the state when the row is posted.
    EXPECT_EQ(list.fieldByName("IsFinish").asInteger(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select RecordCreator_id from cm_Sale where id = %1").arg(id)).toInt(), 5);
    EXPECT_FALSE(rightsRows("cm_admSaleRight", id).isEmpty()) << "the responsible gets his rights";

    login(5, true);
    // Reads the list again, so the amounts compared below are those the database kept and not the
    // ones still in memory. The project is found because it starts today.
    dmSales->OpenSaleList({QDate::currentDate(), QDate::currentDate(), false});
    ASSERT_TRUE(list.locate("id", id));
    EXPECT_EQ(FieldAsMoney(list.fieldByName("AmountInCurrency")), M("9999999999999.99"));
    EXPECT_EQ(FieldAsMoney(list.fieldByName("Amount")), M("-12345678901.23"));
    EXPECT_EQ(FieldAsMoney(list.fieldByName("DiscountAmount")), M("0.01"));
    EXPECT_EQ(FieldAsMoney(list.fieldByName("TaxAmount")), M("-0.01"));
    EXPECT_EQ(FieldAsMoney(list.fieldByName("CurrencyRate")), M("1"));
}

TEST_F(Projects, DeletingWithoutTheWriteRightIsRefusedByName)
{
    listed(true);
    ClientDataSet& list = dmSales->cdSale();
    ASSERT_TRUE(list.locate("id", 3)); // read through the group only
    // The refusal shows a message and then throws Abort, so the deletion stops before the database
    // is touched; the count below confirms that the row is still there.
    EXPECT_THROW(list.deleteRecord(), Abort);
    EXPECT_EQ(boxes.texts().value(0), TranslateText("msgCantDeleteProject").arg("Stalled"));
    EXPECT_EQ(scalar("select count(*) from cm_Sale where id = 3").toInt(), 1);
    // with the write right the project goes (the writer's own delete rights
    // on the kind of record are an administrator's in this fixture)
    login(5, true);
    ASSERT_TRUE(list.locate("id", 1));
    boxes.clear();
    EXPECT_NO_THROW(list.deleteRecord()) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(scalar("select count(*) from cm_Sale where id = 1").toInt(), 0);
}

TEST_F(Projects, AProcessStepSetsTheStateAndStampsTheStagesInOneGo)
{
    exec("insert into cm_SaleStage (id, Name, OrderNumber) values (1, 'Offer', 1), (2, 'Contract', 2)");
    exec("insert into cm_SaleStageInSale (Sale_id, SaleStage_id, DateBegin, DateEnd) values "
         "(1, 1, '2024-01-01 00:00:00', '2024-01-02 00:00:00'), (1, 1, '2024-02-01 00:00:00', '2024-02-02 00:00:00'), "
         "(1, 2, '2024-03-01 00:00:00', '2024-03-02 00:00:00'), (2, 1, '2024-01-01 00:00:00', '2024-01-02 00:00:00')");
    exec("insert into cm_TaskType (id, Name) values (1, 'Call')");
    exec("insert into cm_ProcessItem (id, Name, TaskType_id, SaleState_id, SaleStage_id, StopStage_id) values "
         "(1, 'Nothing', 1, null, null, null), (2, 'Stop', 1, null, null, 1), (3, 'All', 1, 2, 2, 1)");
    // Counting a column skips nulls, so this gives the number of stages with an actual begin, a
    // slash, and the number with an actual end. "0/2" means none begun and two ended.
    const char* stamps = "select count(ActualDateBegin) || '/' || count(ActualDateEnd) from cm_SaleStageInSale "
                         "where Sale_id = 1";
    // Neither call may change a thing: item 1 names no state and no stage, and in the second call
    // the project id is 0.
    TdmSales::ApplyProcessItemToSale(db(), 1, 1);
    TdmSales::ApplyProcessItemToSale(db(), 0, 3);
    EXPECT_EQ(scalar(stamps).toString(), "0/0");
    // Item 2 names stage 1 as the one to stop. Project 1 has that stage twice and both rows get an
    // end, while the same stage in project 2 stays untouched.
    TdmSales::ApplyProcessItemToSale(db(), 1, 2);
    EXPECT_EQ(scalar(stamps).toString(), "0/2") << "every row of the stop stage";
    EXPECT_EQ(scalar("select count(ActualDateEnd) from cm_SaleStageInSale where Sale_id = 2").toInt(), 0);
    // Item 3 does three things at once: it begins stage 2, which makes one actual begin, stops
    // stage 1, whose two rows already had an end, and sets state 2 on the project.
    TdmSales::ApplyProcessItemToSale(db(), 1, 3);
    EXPECT_EQ(scalar(stamps).toString(), "1/2");
    EXPECT_EQ(scalar("select SaleState_id from cm_Sale where id = 1").toInt(), 2);
}

TEST_F(Projects, FillingLaysOutTheGroupsStagesInOrder)
{
    exec("insert into cm_SaleStageGroup (id, Name) values (1, 'Standard'), (2, 'Other')");
    // The rows are out of order on purpose: Contract has id 1 but order number 2, and stage 4
    // belongs to another group and must not be laid out.
    exec("insert into cm_SaleStage (id, Name, OrderNumber, Group_id, FromBegin, AverageDuration) values "
         "(1, 'Contract', 2, 1, 5, 10), (2, 'Offer', 1, 1, 0, 3), (3, 'Quick', 3, 1, 20, 0), "
         "(4, 'Elsewhere', 1, 2, 0, 1)");
    ASSERT_FALSE(TdmSales::SaleHasStages(db(), 1));
    // A stage begins FromBegin days after the start and lasts AverageDuration days, both ends
    // counted. From 1 March, Offer with 0 and 3 runs from the 1st to the 3rd, and Contract with 5
    // and 10 from the 6th to the 15th. Quick has duration 0 and still takes one day, the 21st. The
    // call returns the number of stages added.
    EXPECT_EQ(TdmSales::FillSaleStages(db(), 1, 1, QDate(2024, 3, 1)), 3);
    EXPECT_TRUE(TdmSales::SaleHasStages(db(), 1));
    dmSales->OpenStagesOfSale(1);
    QStringList rows;
    ClientDataSet& stages = dmSales->cdSaleStageInSale();
    for (stages.first(); !stages.eof(); stages.next())
        rows << stages.fieldByName("SaleStageName").asString() + ' '
                    + stages.fieldByName("DateBegin").asDateTime().date().toString("MM-dd") + ' '
                    + stages.fieldByName("DateEnd").asDateTime().date().toString("MM-dd");
    EXPECT_EQ(rows, QStringList({"Offer 03-01 03-03", "Contract 03-06 03-15", "Quick 03-21 03-21"}));
}

namespace {

// Currency 1 is the base one and has no rate row. Euro is quoted for 10 units and Yen for 3, both
// from 1 to 10 March 2024, so a day outside those ten has no rate at all.
class Rates : public SalesDictionaryFixture
{
protected:
    void SetUp() override
    {
        SalesDictionaryFixture::SetUp();
        // a new database brings a base currency and the usual states: the fixture has its own
        exec("delete from cm_SaleState");
        exec("delete from cm_Currency");
        exec("insert into cm_Currency (id, Name, Code, isDefault) values (1, 'Rouble', 'RUB', 1), "
             "(11, 'Euro', 'EUR', 0), (12, 'Yen', 'JPY', 0)");
        exec("insert into cm_CurrencyRate (id, Currency_id, DateBegin, DateEnd, Rate, CurCount) values "
             "(1, 11, '2024-03-01 00:00:00', '2024-03-10 00:00:00', 27.5, 10), "
             "(2, 12, '2024-03-01 00:00:00', '2024-03-10 00:00:00', 1, 3)");
        exec("insert into cm_Tax (id, Name, FixedAmount, PercentAmount, IsDefault) values "
             "(1, 'VAT', 0, 20, 1), (2, 'None', 0, 0, 0)");
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
};

} // namespace

// A rate is divided by the number of units it is quoted for: 27.5 for 10 gives 2.75, and 1 for 3
// gives 0.3333. The end day still counts and the next one does not. A missing rate comes back as
// no value, which the caller can tell from a rate of 0.
TEST_F(Rates, TheRateOfADayComesFromItsRowAndTheBaseCurrencyIsOne)
{
    struct Case { const char* name; qint64 currency; QDate day; std::optional<Money> expected; };
    const Case cases[] = {
        {"base currency, no rate rows", 1, QDate(2030, 1, 1), M("1")},
        {"27.5 for 10 units", 11, QDate(2024, 3, 5), M("2.75")},
        {"the last day of the period", 11, QDate(2024, 3, 10), M("2.75")},
        {"the day after", 11, QDate(2024, 3, 11), std::nullopt},
        {"1 for 3 units rounds at the fourth decimal", 12, QDate(2024, 3, 1), M("0.3333")},
        {"unknown currency", 99, QDate(2024, 3, 5), std::nullopt},
    };
    dmSales->cdCurrency().close(); // the base is found in the database, not in an open list
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TdmSales::GetCurrencyRate(db(), c.currency, c.day), c.expected);
    }
}

// Currency and tax have the same rule, so one loop runs both; they differ in the dataset, the
// spelling of the flag field and the message.
TEST_F(Rates, OnlyOneDefaultCurrencyAndOneDefaultTax)
{
    struct Case { const char* list; ClientDataSet* data; const char* flag; const char* key; const char* other; };
    const Case cases[] = {
        {"currency", &dmSales->cdCurrency(), "isDefault", "msgThereIsCanBeOnlyOneBaseCur", "Rouble"},
        {"tax", &dmSales->cdTax(), "IsDefault", "cmdSaleOnlyOneTaxByDefault", "VAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        boxes.clear();
        ClientDataSet& d = *c.data;
        // Reopened so that the rows are the stored ones, whatever state the dataset was in before.
        d.close();
        d.open();
        // the default one unmarked and marked again
        ASSERT_TRUE(d.locate(c.flag, 1));
        // Taking the mark off and setting it again on the same row must pass, so the check has to
        // look for another default row and must also see that the first one was just cleared.
        d.edit();
        d.fieldByName(c.flag).setAsInteger(0);
        d.post();
        d.edit();
        d.fieldByName(c.flag).setAsInteger(1);
        d.post();
        EXPECT_TRUE(boxes.texts().isEmpty());
        // a second one is refused, naming the first
        ASSERT_TRUE(d.locate(c.flag, 0));
        d.edit();
        d.fieldByName(c.flag).setAsInteger(1);
        // The second default is refused when the row is posted, not when the field is set. Abort
        // leaves the row in editing, so the test cancels it.
        EXPECT_THROW(d.post(), Abort);
        EXPECT_EQ(boxes.texts().value(0), TranslateText(c.key).arg(c.other));
        d.cancel();
    }
    // The result is a message key, or empty when there is nothing to report. With true a default
    // tax is demanded; with false its absence is accepted.
    EXPECT_EQ(dmSales->CheckDefaultTax(true), QString());
    exec("update cm_Tax set IsDefault = 0");
    // The flag was changed by a statement, so the dataset is closed; left open it would still hold
    // the old default.
    dmSales->cdTax().close();
    EXPECT_EQ(dmSales->CheckDefaultTax(true), "msgDefaultTaxInProductIsNotSet");
    EXPECT_EQ(dmSales->CheckDefaultTax(false), QString());
}

// Needs no database: the calculation takes a plain input and returns a plain result. In the first
// case 1000 at 2.5 is 2500 gross, 10 percent off is 250, which leaves 2250. The tax is 20 percent
// of that, 450, plus the fixed 5, so 455, and the total is 2705.
TEST(SaleMoney, RecalculationCases)
{
    struct Case
    {
        const char* name;
        TSaleMoneyInput in;
        const char* message;
        const char* amount;
        const char* tax;
        const char* withTax;
        const char* discount;
        const char* percent;
    };
    // A null text leaves the input unset, which is not the same as "0": an unset rate is reported
    // as required and a rate of 0 as not positive.
    const auto in = [](const char* amount, const char* rate, const char* percent, const char* discount, bool byPercent,
                       bool hasTax = false, const char* taxPercent = "0", const char* taxFixed = "0") {
        TSaleMoneyInput i;
        if (amount)
            i.AmountInCurrency = M(amount);
        if (rate)
            i.CurrencyRate = M(rate);
        if (percent)
            i.DiscountPercent = M(percent);
        if (discount)
            i.DiscountAmount = M(discount);
        // Decides which discount field drives the other. When true the amount follows from the
        // percent; when false the percent follows from the amount, as 500 of 2500 gives 20.
        i.DiscountByPercent = byPercent;
        i.HasTax = hasTax;
        i.TaxPercent = M(taxPercent);
        i.TaxFixed = M(taxFixed);
        return i;
    };
    // The net is the gross less the rounded discount and is not rounded by itself. For 1000.30 at
    // 15 percent the discount 150.045 becomes 150.05, and the net is 850.25. Taking 85 percent
    // directly would give 850.255, rounded to 850.26, and the two would add up to a cent too much.
    // The gross is rounded in one step: 0.99 times 0.005 is 0.00495 and becomes 0, whereas
    // rounding to four decimals first would make it 0.01.
    const Case cases[] = {
        {"10 % off, tax 20 % + 5", in("1000", "2.5", "10", nullptr, true, true, "20", "5"), "", "2250", "455", "2705",
         "250", "10"},
        {"discount typed as 500", in("1000", "2.5", nullptr, "500", false, true, "20", "5"), "", "2000", "405", "2405",
         "500", "20"},
        {"gross 0 with a discount amount", in("0", "2.5", nullptr, "100", false), "", "-100", "0", "-100", "100", "0"},
        {"no tax", in("10", "3", nullptr, nullptr, false), "", "30", "0", "30", "0", "0"},
        // every step to the cent, half away from zero: discount + net = gross
        {"1000.30 at 15 %", in("1000.30", "1", "15", nullptr, true), "", "850.25", "0", "850.25", "150.05", "15"},
        {"gross half a cent rounds up", in("0.01", "0.5", "0", nullptr, true), "", "0.01", "0", "0.01", "0", "0"},
        {"negative gross half a cent rounds down", in("-0.01", "0.5", "0", nullptr, true), "", "-0.01", "0", "-0.01",
         "0", "0"},
        {"gross rounds once, not at the fourth decimal first", in("0.99", "0.005", "0", nullptr, true), "", "0", "0",
         "0", "0", "0"},
        {"rate of four decimals", in("100.01", "1.2345", nullptr, nullptr, false), "", "123.46", "0", "123.46", "0",
         "0"},
        {"discount percent half a cent", in("10.10", "1", "5", nullptr, true), "", "9.59", "0", "9.59", "0.51", "5"},
        {"tax half a cent", in("10.10", "1", nullptr, nullptr, false, true, "5", "0"), "", "10.1", "0.51", "10.61", "0",
         "0"},
        {"amounts typed past the cent", in("10.005", "1", nullptr, "0.005", false), "", "10", "0", "10", "0.01", "0.1"},
        {"percent half a hundredth", in("800", "1", nullptr, "1", false), "", "799", "0", "799", "1", "0.13"},
        {"fixed tax half a cent", in("10", "1", nullptr, nullptr, false, true, "0", "0.005"), "", "10", "0.01", "10.01",
         "0", "0"},
        {"a third as percent", in("3", "1", nullptr, "1", false), "", "2", "0", "2", "1", "33.33"},
        {"two thirds as percent", in("3", "1", nullptr, "2", false), "", "1", "0", "1", "2", "66.67"},
        {"rate missing", in("1000", nullptr, nullptr, nullptr, false), "msgSaleRateRequired", "0", "0", "0", "0", "0"},
        {"rate 0", in("1000", "0", nullptr, nullptr, false), "msgSaleRateNotPositive", "0", "0", "0", "0", "0"},
        {"amount missing", in(nullptr, "1", nullptr, nullptr, false), "msgSaleAmountRequired", "0", "0", "0", "0",
         "0"},
        {"overflow", in("900000000000000", "100", nullptr, nullptr, false), "msgSaleCalculationFailed", "0", "0", "0",
         "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSaleMoneyResult r = CalculateSaleMoney(c.in);
        // A case that fails carries a message key and has 0 in its amounts, so both sides are
        // compared in each case and no partial result can slip through.
        EXPECT_EQ(r.MessageKey, QString::fromLatin1(c.message));
        EXPECT_EQ(r.Amount, M(c.amount));
        EXPECT_EQ(r.TaxAmount, M(c.tax));
        EXPECT_EQ(r.AmountWithTax, M(c.withTax));
        EXPECT_EQ(r.DiscountAmount, M(c.discount));
        EXPECT_EQ(r.DiscountPercent, M(c.percent));
    }
}

namespace {

// Makes FormShow callable from the tests, so the card can be prepared without putting the window
// on the screen.
struct OpenSaleEdit : TfrmSaleEdit
{
    using TfrmSaleEdit::FormShow;
};

// A project card on a newly appended row, with the administrator logged in. The order in SetUp
// matters: the list and the taxes are opened, the card is built, a row is appended, and then
// FormShow fills that row with its defaults.
class SaleCard : public Rates
{
protected:
    void SetUp() override
    {
        Rates::SetUp();
        exec("delete from cm_SaleState");
        exec("insert into cm_SaleType (id, Name) values (1, 'Deal')");
        exec("insert into cm_SaleState (id, Name, IsStart, IsFinish, Color) values (1, 'New', 1, 0, 255), "
             "(2, 'Won', 0, 1, 0)");
        // Three stored projects of company 100, two in state 1 and one in state 2, which the
        // company's project summary counts.
        exec("insert into cm_Sale (id, Name, SaleType_id, SaleState_id, Company_id, StartDate, CurrencyRate, Amount) "
             "values (1, 'A', 1, 1, 100, '2024-01-01 00:00:00', 1, 0), (2, 'B', 1, 1, 100, '2024-01-01 00:00:00', 1, 0), "
             "(3, 'C', 1, 2, 100, '2024-01-01 00:00:00', 1, 0)");
        SchemaInstaller::moveIdentitiesPastRows(db());
        login(5, true);
        dmSales->OpenSaleList({QDate::currentDate(), QDate::currentDate(), false});
        dmSales->cdTax().open();
        card = std::make_unique<OpenSaleEdit>();
        dmSales->cdSale().append();
        card->FormShow();
    }
    void TearDown() override
    {
        // The card goes before the data modules, because it works on their datasets.
        card.reset();
        Rates::TearDown();
    }
    Money money(const char* field) { return FieldAsMoney(dmSales->cdSale().fieldByName(field)); }
    // Setting the text in code does not emit textEdited, which Qt keeps for changes made by the
    // user. The helper sends it and editingFinished by hand, so the card reacts as it would to
    // typing.
    void type(QLineEdit* box, const QString& text)
    {
        box->setText(text);
        Q_EMIT box->textEdited(text);
        Q_EMIT box->editingFinished();
    }
    std::unique_ptr<OpenSaleEdit> card;
};

} // namespace

TEST_F(SaleCard, ANewProjectStartsWithTheUserTheStartingStateAndTheBaseCurrency)
{
    ClientDataSet& sale = dmSales->cdSale();
    // The defaults come from the surroundings: 5 is the user logged in, state 1 is the one marked
    // IsStart, and currency 1 is the default one, whose rate is 1.
    EXPECT_EQ(sale.fieldByName("Responsible_id").asInteger(), 5);
    EXPECT_EQ(sale.fieldByName("SaleState_id").asInteger(), 1);
    EXPECT_EQ(sale.fieldByName("Currency_id").asInteger(), 1);
    EXPECT_EQ(money("CurrencyRate"), M("1"));
    EXPECT_TRUE(card->Ready);
}

TEST_F(SaleCard, TheBoxesDriveTheArithmeticAndBadInputIsCaught)
{
    ClientDataSet& sale = dmSales->cdSale();
    // The rate and the discount percent are typed before the amount. The gross is then 1000 times
    // 2.5, so 2500; 10 percent off is 250, the net is 2250, tax at 20 percent is 450 and the total
    // is 2700.
    sale.fieldByName("Tax_id").setAsInteger(1); // 20 %
    type(card->edtRate, "2.5");
    type(card->edtDiscountPercent, "10");
    type(card->edtAmountInCurrency, "1000");
    EXPECT_EQ(money("DiscountAmount"), M("250"));
    EXPECT_EQ(money("Amount"), M("2250"));
    EXPECT_EQ(money("TaxAmount"), M("450"));
    EXPECT_EQ(money("AmountWithTax"), M("2700"));
    // The card is not shown in this test, so isVisible would be false for the bar in any case.
    // isVisibleTo tells whether it would be seen if the card were.
    EXPECT_FALSE(card->MessageBar()->isVisibleTo(card.get()));

    // typing the discount amount makes it the driver
    type(card->edtDiscountAmount, "500");
    // The discount of 500 is compared with the gross of 2500, which makes 20 percent, and the
    // earlier 10 percent is replaced by it.
    EXPECT_EQ(money("DiscountPercent"), M("20"));
    EXPECT_EQ(money("Amount"), M("2000"));

    // rate 0: the bar says why and the amounts stay
    type(card->edtRate, "0");
    EXPECT_TRUE(card->MessageBar()->isVisibleTo(card.get()));
    EXPECT_EQ(card->MessageBar()->text(), "  " + TranslateText("msgSaleRateNotPositive"));
    // The net keeps its last good value while the rate cannot be used; it is not overwritten with
    // 0.
    EXPECT_EQ(money("Amount"), M("2000"));

    // letters: a warning naming them, and the box is 0
    boxes.clear();
    type(card->edtAmountInCurrency, "12abc");
    EXPECT_EQ(boxes.texts().value(0), TranslateText("msgInvalidNumber").arg("12abc"));
    // The text is refused as a whole; the leading 12 is not taken as a number.
    EXPECT_EQ(card->edtAmountInCurrency->text(), "0");
    EXPECT_EQ(money("AmountInCurrency"), M("0"));
}

// Typed as a user types them: 1000.30 at 15 % is 150.05 off and 850.25 net,
// which add up to the gross, and they are stored so.
TEST_F(SaleCard, AmountsAreKeptToTheCentAndTheDiscountAndNetAddUpToTheGross)
{
    // Unlike the other card tests this one shows the window, since a box can take the focus and
    // key strokes only in a visible, active window.
    card->show();
    ClientDataSet& sale = dmSales->cdSale();
    sale.fieldByName("Name").setAsString("Cents");
    sale.fieldByName("SaleType_id").setAsInteger(1);
    type(card->edtRate, "1");
    QApplication::setActiveWindow(card.get());
    // into the box that has the focus, as a user types
    const auto typeInto = [](QLineEdit* box, const QString& text) {
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, 5000));
        // The old content is selected so that the first key replaces it instead of adding to it.
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    typeInto(card->edtAmountInCurrency, QStringLiteral("1000.30"));
    typeInto(card->edtDiscountPercent, QStringLiteral("15"));
    // Checked right after the last key, while the percent box still has the focus, so the amounts
    // have to follow the typing and not wait for the box to be left.
    EXPECT_EQ(money("DiscountAmount"), M("150.05"));
    EXPECT_EQ(money("Amount"), M("850.25"));
    EXPECT_EQ(money("AmountWithTax"), M("850.25"));
    EXPECT_EQ(card->edtAmount->text(), QStringLiteral("850.25"));
    sale.post();
    const qint64 id = sale.fieldByName("id").asInteger();
    // Read from the table and not from the dataset, so a discount stored with its third decimal,
    // 150.045, would show up here.
    EXPECT_EQ(scalar(QStringLiteral("select DiscountAmount from cm_Sale where id = %1").arg(id)).toDouble(), 150.05);
    EXPECT_EQ(scalar(QStringLiteral("select Amount from cm_Sale where id = %1").arg(id)).toDouble(), 850.25);
}

TEST_F(SaleCard, StatesCurrenciesAndTheCompanysProjects)
{
    ClientDataSet& sale = dmSales->cdSale();
    sale.fieldByName("SaleState_id").setAsInteger(2);
    // The rules are applied by hand because the state was set in code. Entering a finishing state
    // stamps today as the actual close date, and going back to an open one clears it again.
    card->ApplyStateRules();
    EXPECT_EQ(sale.fieldByName("ActualCloseDate").asDateTime(), QDateTime(QDate::currentDate(), QTime()));
    sale.fieldByName("SaleState_id").setAsInteger(1);
    card->ApplyStateRules();
    EXPECT_TRUE(sale.fieldByName("ActualCloseDate").isNull());

    // a currency without a rate today: a warning and rate 1
    boxes.clear();
    // The fixture has Euro rates for March 2024 only, so there is none for today. The rate is set
    // to 5 first, so that the fall back to 1 can be seen.
    sale.fieldByName("Currency_id").setAsInteger(11);
    sale.fieldByName("CurrencyName").setAsString("Euro");
    SetFieldMoney(sale.fieldByName("CurrencyRate"), M("5"));
    card->UpdateCurrencyRate();
    EXPECT_EQ(boxes.texts().value(0), TranslateText("msgThereIsNoRateForCurrency").arg("Euro"));
    EXPECT_EQ(money("CurrencyRate"), M("1"));

    // Company 100 has projects A and B in state New and C in state Won, so the text lists each
    // state with its count. A company without projects gives an empty text.
    EXPECT_EQ(TfrmSaleEdit::CompanySalesText(100),
              TranslateText("msgSalesExists") + "\nNew \t2\nWon \t1");
    EXPECT_EQ(TfrmSaleEdit::CompanySalesText(101), QString());
}

TEST(StageGantt, ColoursFactBarsCaptionsAndRange)
{
    TGanttTdxFlowChart chart;
    // A bar that is neither under way nor complete keeps this colour, so it is set to a known
    // value before the chart is filled.
    chart.setDefaultWorkColor(0x808080);
    const QDate d(2024, 3, 1);
    TStageBarOwner first{7, "Alpha", {}};
    // One row for each way the actual dates can be filled: none, begin only, both, end only, and
    // an end before the begin. The aggregate's fields are id, name, planned begin and end, actual
    // begin and end.
    first.Rows = {
        {1, "Plan", d, d.addDays(2), {}, {}},                                // not started
        {2, "Work", d.addDays(3), d.addDays(5), d.addDays(3), {}},           // under way
        {3, "Done", d.addDays(6), d.addDays(7), d.addDays(6), d.addDays(9)}, // finished, late
        {4, "NoBegin", d, d, {}, d.addDays(1)},                             // fact from the planned begin
        {5, "Reversed", d, d, d.addDays(4), d.addDays(2)},                  // one day at the actual begin
    };
    // An owner without a name and with the earliest day. Its caption is the bare stage name, with
    // no prefix, and its begin on day -2 sets the start of the chart's range.
    const TStageBarOwner second{8, QString(), {{6, "Other", d.addDays(-2), d.addDays(-1), {}, {}}}};

    auto bars = FillStageGantt(chart, {first, second}, true);
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_EQ(chart.RowCaptions(), QStringList({"Alpha: Plan", "Alpha: Work", "Alpha: Done", "Alpha: NoBegin",
                                                "Alpha: Reversed", "Other"}));
    const WinColor colours[] = {0x808080, kStageInProgressColor, kStageCompleteColor, 0x808080,
                                kStageCompleteColor, 0x808080};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The bar's tag is the stage id and its parent tag the project id; a click handler can
        // find the stage through them.
        EXPECT_EQ(bars[size_t(i)]->tag(), i + 1);
        EXPECT_EQ(bars[size_t(i)]->parentTag(), i < 5 ? 7 : 8);
        // The colour depends on the actual begin: a stage with just an actual end keeps the
        // default colour, although it does get an actual bar.
        EXPECT_EQ(bars[size_t(i)]->bkColor(), colours[i]);
        // Rows 2 to 4 are the ones with an actual end. A stage under way, row 1, shows its
        // progress by colour and has no actual bar yet.
        EXPECT_EQ(bars[size_t(i)]->GetFactBar() != nullptr, i >= 2 && i <= 4);
    }
    const auto factDays = [&](int i) {
        const TGanttTdxFcObject* fact = bars[size_t(i)]->GetFactBar();
        // The bars keep their dates as day numbers, so they are turned back into dates for
        // comparison.
        return qMakePair(daysToDateTime(fact->factDateFrom()).date(), daysToDateTime(fact->factDateTo()).date());
    };
    EXPECT_EQ(factDays(2), qMakePair(d.addDays(6), d.addDays(9)));
    EXPECT_EQ(factDays(3), qMakePair(d, d.addDays(1)));
    // The actual end, day 2, lies before the actual begin, day 4. The bar is drawn as one day at
    // the begin instead of running backwards.
    EXPECT_EQ(factDays(4), qMakePair(d.addDays(4), d.addDays(4)));
    // from the first day's start to the last day's end, where the next day starts
    EXPECT_EQ(daysToDateTime(chart.dateFrom()).date(), d.addDays(-2));
    // The latest day is the actual end of row 2, day 9. The range closes where the following day
    // starts, hence day 10.
    EXPECT_EQ(daysToDateTime(chart.dateTo()).date(), d.addDays(10));
    // so the grid's last day column reaches as far as the last actual bar
    EXPECT_GE(chart.grid().gridWidth(), chart.grid().DateToX(bars[2]->GetFactBar()->factDateTo()));

    // without "Show fact" no actual bars, the range still takes the actual days in
    bars = FillStageGantt(chart, {first}, false);
    for (auto* bar : bars)
        EXPECT_EQ(bar->GetFactBar(), nullptr);
    EXPECT_EQ(daysToDateTime(chart.dateTo()).date(), d.addDays(10));
    // nothing to draw: now to now
    bars = FillStageGantt(chart, {TStageBarOwner{9, "Empty", {}}}, true);
    // Filling the chart replaces what was in it, so no bar and no line of the earlier projects may
    // remain.
    EXPECT_TRUE(bars.empty());
    EXPECT_EQ(chart.linesCount(), 0);
    EXPECT_EQ(daysToDateTime(chart.dateFrom()).date(), QDate::currentDate());
    EXPECT_EQ(daysToDateTime(chart.dateTo()).date(), QDate::currentDate());
}

// The section over the Projects fixture: the list follows the dates, the
// open flag and the read rights, and is read again only when one changed.
TEST_F(Projects, TheSectionReadsTheListOnlyWhenThePeriodOrTheFlagChanged)
{
    TfmSales section(nullptr);
    section.Start();
    // Reads the shared dataset as the section left it, without opening it again, which would hide
    // a list that was not refreshed.
    const auto names = [] {
        QStringList n;
        ClientDataSet& list = dmSales->cdSale();
        for (list.first(); !list.eof(); list.next())
            n << list.fieldByName("Name").asString();
        n.sort();
        return n;
    };
    EXPECT_EQ(names(), QStringList({"Running"}));
    // The number of reads so far is kept as a base, so the test does not depend on how many the
    // start took.
    const int reads = section.ReadCount();
    EXPECT_FALSE(section.RefreshSales()) << "nothing changed";
    EXPECT_EQ(section.ReadCount(), reads);

    section.SetShowAllOpen(true);
    EXPECT_EQ(names(), QStringList({"NoState", "Running", "Stalled"}));
    // Exactly one more read for one changed flag.
    EXPECT_EQ(section.ReadCount(), reads + 1);

    // the statistics get the condition with the dates bound, never as text
    const TSQLBoundText& condition = section.StatisticsCondition();
    // The year stands for any date written into the text: it must be absent, while the parameter's
    // name must be there.
    EXPECT_FALSE(condition.Text.contains(QDate::currentDate().toString("yyyy")));
    EXPECT_TRUE(condition.Text.contains(":DateBegin"));

    // a reversed range is refused and the other date follows
    boxes.clear();
    section.SetShowAllOpen(false);
    // From moves to day 3 while To is still today, so To is drawn along to day 3. Running, planned
    // until day 7, holds that day too and stays in the list; the projects that ended yesterday do
    // not come back.
    section.edtFrom()->setDate(QDate::currentDate().addDays(3));
    EXPECT_EQ(boxes.texts().value(0), TranslateText("msgNeedValidDateRange"));
    EXPECT_EQ(section.To(), section.From());
    EXPECT_EQ(names(), QStringList({"Running"}));
}

TEST_F(Projects, AContactsProjectsAreListedOnceWithTheirReadability)
{
    // user 15 takes part in project 4 twice over (two roles); 16 is responsible
    exec("insert into cm_ContactInSale (Contact_id, Sale_id) values (15, 4), (15, 4), (15, 1)");
    // A second rights row on project 1, for user 16. Together with the doubled participation it
    // would list a project twice if the statement simply joined these tables.
    exec("insert into cm_admSaleRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (1, 16, null, 1, 0)");
    const auto read = [&](bool showAll) {
        const TSQLBoundText s = ContactSalesStatement(15, 15, false, showAll);
        SqlQuery q(&dmConnection->ADOConnection());
        q.setSql(s.Text);
        // The statement carries parameters, so the values are bound after the text is set and
        // before the query is opened.
        BindSQLParams(q, s.Params);
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.fieldByName("Name").asString() + ":" + q.fieldByName("CanRead").asString();
        rows.sort();
        return rows;
    };
    // his own projects and those he takes part in, each once
    EXPECT_EQ(read(true), QStringList({"Closed:1", "Future:0", "NoState:1", "Running:1"}));
    EXPECT_EQ(read(false), QStringList({"Closed:1", "NoState:1", "Running:1"}));
}

TEST_F(Projects, TheGanttPageReadsTheStagesOfEachProjectInOrder)
{
    // The ids and the order numbers run against each other, so rows sorted by id would come out as
    // Second, First.
    exec("insert into cm_SaleStage (id, Name, OrderNumber) values (1, 'Second', 2), (2, 'First', 1)");
    exec("insert into cm_SaleStageInSale (Sale_id, SaleStage_id, DateBegin, DateEnd, ActualDateBegin, ActualDateEnd) "
         "values (1, 1, '2024-03-05 00:00:00', '2024-03-09 00:00:00', '2024-03-06 00:00:00', null), "
         "(1, 2, '2024-03-01 00:00:00', '2024-03-04 00:00:00', '2024-03-01 00:00:00', '2024-03-03 00:00:00'), "
         "(3, 2, '2024-04-01 00:00:00', '2024-04-02 00:00:00', null, null)");
    // The page asks this function for the projects to draw, as pairs of id and name, and reads
    // their stages itself.
    TfmSaleGantt gantt([] { return QList<QPair<qint64, QString>>{{1, "Running"}, {2, "Closed"}, {3, "Stalled"}}; });
    gantt.SetShowFact(true);
    gantt.FillGantt();
    QStringList captions = gantt.GanttChart()->RowCaptions();
    EXPECT_EQ(captions, QStringList({"Running: First", "Running: Second", "Stalled: First"}));
    // All three projects stay in the list of owners, also Closed, which has no stages. Code that
    // walks the owners must be ready for an empty set of rows.
    ASSERT_EQ(gantt.Owners().size(), 3);
    EXPECT_EQ(gantt.Owners().at(0).Rows.at(0).ActualEnd, QDate(2024, 3, 3));
    EXPECT_TRUE(gantt.Owners().at(1).Rows.isEmpty()) << "a project without stages adds no rows";
}

namespace {

// What the section asks of the main window.
struct RecordingWindow : IMainWindow
{
    RecordingWindow() { SetMainWindow(this); }
    ~RecordingWindow() override { SetMainWindow(nullptr); }
    QWidget* Window() override { return nullptr; }
    const TSystemSettings& SystemSettings() const override { return settings; }
    bool OpenSection(const QString& button, const TSectionRequest& request) override
    {
        opened << button + u':' + QString::number(request.id);
        return true;
    }
    bool OpenContacts(int contactId, int detailPage) override
    {
        opened << QStringLiteral("contacts:%1:%2").arg(contactId).arg(detailPage);
        return true;
    }
    void SetStatusText(const QString&) override {}
    void SetStatusProgress(int, int) override {}
    TSystemSettings settings;
    QStringList opened;
};

// Service options with one switch: a test turns the highlighting of overdue rows on or off through
// the field while the section is using the object.
struct OverdueOption : IServiceOptions
{
    QString TempPath() const override { return {}; }
    void SetTempPath(const QString&) override {}
    bool IsWorkDayChecked(int day) const override { return day <= 5; }
    bool HighLightDelayed() const override { return on; }
    bool on = true;
};

// Answers the stage dialog each time it shows: notes whether OK could be
// pressed and which stage row it showed, then presses OK when it can and
// Answer says so, otherwise Cancel.
struct StageDialogAnswer
{
    // Has to be made before the click that opens the dialog, because that click does not return
    // until the dialog closes. The dialog runs its own event loop, and the timer keeps firing
    // inside it. Leaving the scope destroys the timer and ends the answering.
    explicit StageDialogAnswer(bool Ok)
        : ok(Ok)
    {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TfrmStageInSaleEdit*>(QApplication::activeModalWidget());
            // Until the stage dialog is on the screen each tick does nothing and the next one
            // looks again.
            if (!dialog || !dialog->isVisible())
                return;
            // One entry is added each time the dialog is answered, so comparing with a list of one
            // value also checks that the dialog showed exactly once.
            okEnabled << dialog->btnOK()->isEnabled();
            stageIds << dialog->MainDataSet()->fieldByName("id").asInteger();
            if (ok && dialog->btnOK()->isEnabled())
                dialog->btnOK()->click();
            else
                dialog->reject();
        });
        timer.start();
    }
    bool ok;
    QTimer timer;
    QList<bool> okEnabled;
    QList<qint64> stageIds;
};

// The projects section built as the program builds it, inside a host widget, with the open
// projects Running, Stalled and NoState listed. User 15 can change Running and only read Stalled,
// which has the one stage of the starting data, id 50.
class ProjectSection : public Projects
{
protected:
    void SetUp() override
    {
        Projects::SetUp();
        exec("update cm_Sale set Company_id = 100 where id = 1");
        exec("insert into cm_SaleStageGroup (id, Name) values (1, 'Standard')");
        // With these numbers group 1 gives two stages: Offer from the start day for 3 days and
        // Contract from 5 days later for 10.
        exec("insert into cm_SaleStage (id, Name, OrderNumber, Group_id, FromBegin, AverageDuration) values "
             "(1, 'Offer', 1, 1, 0, 3), (2, 'Contract', 2, 1, 5, 10)");
        // Stalled (3) has a stage; user 15 only reads it
        exec("insert into cm_SaleStageInSale (id, Sale_id, SaleStage_id, DateBegin, DateEnd) values "
             "(50, 3, 1, '2024-03-01 00:00:00', '2024-03-03 00:00:00')");
        SchemaInstaller::moveIdentitiesPastRows(db());
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        // the section as the program makes it
        const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bSales"));
        ASSERT_NE(opener, nullptr);
        // The section becomes a child of the host, which owns it from then on; the plain pointer
        // in the fixture is for access only.
        section = qobject_cast<TfmSales*>(opener->create(host.get()));
        ASSERT_NE(section, nullptr);
        host->layout()->addWidget(section);
        host->resize(1000, 800);
        host->show();
        section->SetShowAllOpen(true); // Running, Stalled, NoState
    }
    void TearDown() override
    {
        // Destroying the host takes the section with it, and this has to happen before the base
        // TearDown removes the data modules the section reads.
        host.reset();
        // A test may have pointed this global at an object of its own, so it is cleared for the
        // next one.
        ServiceOptions = nullptr;
        Projects::TearDown();
    }
    // Makes a project current in the shared list, which the pages and commands follow. The
    // assertion ends just this helper, so the test goes on after a failure.
    void current(qint64 id) { ASSERT_TRUE(dmSales->cdSale().locate("id", id)); }
    template <class T>
    T* page(const char* key)
    {
        // The page is made active before its content is asked for, so that it is shown and follows
        // the current project.
        section->pcDetail()->setActivePage(section->DetailsPanel()->Page(QString::fromLatin1(key)));
        IDetailPage* content = section->DetailsPanel()->Content(QString::fromLatin1(key));
        if (!content)
            return nullptr;
        // T can be the page object itself or something inside it, such as its menu, so the page is
        // tried first and then its children. The result is null when neither fits.
        if (auto* own = dynamic_cast<T*>(content))
            return own;
        return content->Widget()->findChild<T*>();
    }
    // Takes a complete statement. It hides the inherited count, which takes a table name and an
    // optional condition and is used in the tests of the Projects fixture, so the two calls are
    // not interchangeable.
    qint64 count(const QString& sql) { return scalar(sql).toLongLong(); }

    std::unique_ptr<QWidget> host;
    TfmSales* section = nullptr; // child of host
};

} // namespace

// An employee added to a project gets the rights the system settings give in
// the participant's own transaction: when the rights row or the participant's
// row is refused, neither is saved (no rights on a project he is not part of).
TEST_F(Projects, AParticipantAndHisRightsAreSavedWholeOrNotAtAll)
{
    // The two settings below are what makes the program give a new participant rights, here both
    // read and write.
    RecordingWindow window;
    window.settings.SetReadAccessAfterInsert = true;
    window.settings.SetWriteAccessAfterInsert = true;
    ClientDataSet& participants = dmSales->cdContactInSale();
    // Adds contact 16 to project 1 through the dataset, the same way on each try. The dataset is
    // opened again first, so a row left from a failed try is not carried over.
    const auto add = [&participants] {
        dmSales->OpenContactsOfSale(1);
        participants.append();
        participants.fieldByName("Sale_id").setAsInteger(1);
        participants.fieldByName("Contact_id").setAsInteger(16);
        participants.post();
    };
    // The refusal is tried on each of the two tables in turn. Whichever insert fails, the other
    // one has to be undone, so the order in which they are made does not matter to the test.
    for (const char* refused : {"cm_admSaleRight", "cm_ContactInSale"}) {
        SCOPED_TRACE(refused);
        refuseInserts(QString::fromLatin1(refused), true);
        EXPECT_ANY_THROW(add());
        // A failed post leaves the row in editing; it is cancelled so that the next try starts
        // clean.
        if (participants.isEditing())
            participants.cancel();
        refuseInserts(QString::fromLatin1(refused), false);
        EXPECT_EQ(count("cm_ContactInSale"), 0);
        // The text reads contact 15 with read 1 and write 1, the row the fixture put there. A
        // second entry would mean that rights had outlived the refused participant.
        EXPECT_EQ(rightsRows("cm_admSaleRight", 1), QStringList{"c15:1/1"});
    }
    add();
    EXPECT_EQ(count("cm_ContactInSale", "Sale_id = 1 and Contact_id = 16"), 1);
    EXPECT_EQ(rightsRows("cm_admSaleRight", 1), (QStringList{"c15:1/1", "c16:1/1"}));
}

// The user adds an employee on the project's participants page as he does:
// Add..., his name chosen in the list with the mouse, OK. The participant
// and his rights on the project are stored together: while the rights row is
// refused neither is, the dialog stays open with his choice, and the next OK
// stores both once.
TEST_F(ProjectSection, AParticipantAddedOnThePageIsStoredWithHisRights)
{
    RecordingWindow window;
    window.settings.SetReadAccessAfterInsert = true;
    window.settings.SetWriteAccessAfterInsert = true;
    current(1);
    TWebTabSheet* sheet = section->DetailsPanel()->Page(QStringLiteral("tsPersonInSale"));
    ASSERT_NE(sheet, nullptr);
    section->pcDetail()->setActivePage(sheet);
    auto* add = sheet->findChild<TWebStyleButton*>(QStringLiteral("btnNewPersonInSale"));
    ASSERT_NE(add, nullptr);
    // The button is enabled only once the page has caught up with the current project and the
    // user's rights, so the test waits for it instead of clicking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isEnabled(); }, 10000));
    refuseInserts(QStringLiteral("cm_admSaleRight"), true);
    // Starts at -1, which no count can give, so a driver that never got as far as the first OK
    // fails the check for 0.
    int participantsAfterFailure = -1;
    QStringList rightsAfterFailure;
    bool stayedOpen = false;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TfrmContactInSaleEdit*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before anything else, because the waits below run the event loop and a further
        // tick would start this handler again inside itself.
        driver.stop();
        // the list opens on a click
        QComboBox* person = dialog->edtPerson_id;
        QTest::mouseClick(person, Qt::LeftButton);
        QAbstractItemView* list = person->view();
        // If the list does not open, the dialog is rejected so that the click that opened it can
        // return and the test fails instead of hanging.
        if (!QTest::qWaitFor([&] { return list->isVisible(); }, 10000)) {
            dialog->reject();
            return;
        }
        // The row is looked up by the name shown and reached with the arrow keys, one step for
        // each turn. The number of turns is limited to the number of rows, so a name that is not
        // found cannot keep the loop going.
        const QModelIndex other = list->model()->index(person->findText(QStringLiteral("Other")), 0);
        // the arrow keys go to his row and Enter takes it (a click into the
        // list is not taken as a choice by the offscreen popup)
        for (int i = 0; i < list->model()->rowCount() && list->currentIndex() != other; ++i)
            QTest::keyClick(list, list->currentIndex().row() < other.row() ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        const bool closed = QTest::qWaitFor([&] { return !list->isVisible(); }, 10000);
        if (!closed) {
            dialog->reject();
            return;
        }
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton); // refused
        // What the first OK left behind is noted here, between the two clicks, since the second OK
        // changes it. The checks themselves follow after the dialog has closed.
        stayedOpen = dialog->isVisible() && person->currentText() == QLatin1String("Other");
        participantsAfterFailure = int(count("select count(*) from cm_ContactInSale"));
        rightsAfterFailure = rightsRows("cm_admSaleRight", 1);
        // The block is lifted while the dialog is still open, so the second OK saves the same
        // choice without anything being entered again.
        refuseInserts(QStringLiteral("cm_admSaleRight"), false);
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject(); // never left hanging
    });
    driver.start();
    // Returns when the dialog is closed by the driver, which therefore has to be running already.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(stayedOpen) << "the refusal keeps the dialog and his choice";
    EXPECT_EQ(participantsAfterFailure, 0);
    EXPECT_EQ(rightsAfterFailure, QStringList{"c15:1/1"}) << "no rights without the participant";
    EXPECT_EQ(count("select count(*) from cm_ContactInSale where Sale_id = 1 and Contact_id = 16"), 1);
    EXPECT_EQ(rightsRows("cm_admSaleRight", 1), (QStringList{"c15:1/1", "c16:1/1"}));
}

// The list's cells: the state's colour as text unless it cannot be read,
// and open projects past their close date on the overdue colour while the
// option is on.
TEST_F(ProjectSection, OverdueOpenProjectsAndStateColoursInTheList)
{
    // 16777215 is 0xFFFFFF, white, which would be unreadable as text on the list's light
    // background.
    exec("insert into cm_SaleState (id, Name, IsStart, IsFinish, Color) values (3, 'Pale', 0, 0, 16777215)");
    // The close date lies in 2099, so this project is open and not overdue, and its row tests the
    // colour rule alone.
    exec("insert into cm_Sale (id, Name, SaleType_id, SaleState_id, Responsible_id, StartDate, CloseByDate, "
         "CurrencyRate, Amount) values (6, 'Pale', 1, 3, 15, '2020-01-01 00:00:00', '2099-01-01 00:00:00', 1, 0)");
    exec("insert into cm_admSaleRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (6, 15, null, 1, 0)");
    OverdueOption option;
    ServiceOptions = &option;
    // The rows were added by statements, so the list is read again although neither the period nor
    // the flag has changed; true forces that.
    section->RefreshSales(true);
    DataGrid* grid = section->grdData();
    QAbstractItemModel* model = grid->view()->model();
    const int nameColumn = grid->columnOfField("Name");
    const QColor overdue(0xFF, 0xDF, 0xDF);
    // State 1 has the colour number 255. These numbers keep red in the lowest byte, so 255 is pure
    // red and not blue.
    const QColor red(0xFF, 0, 0);
    const QColor plain = grid->palette().color(QPalette::Text);
    const struct
    {
        const char* name;
        bool overdue;
        QColor text;
    } cases[] = {
        {"Running", false, red},  // closes next week
        {"Stalled", true, red},   // planned close yesterday, still open
        {"NoState", true, plain}, // no state counts as open
        {"Pale", false, plain},   // white text on white would vanish
    };
    // The option is switched without reading the list again: the style is worked out when a cell
    // is asked for it, so the next request has to follow the new value.
    for (bool on : {true, false}) {
        option.on = on;
        int found = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const GridCellStyle cell = grid->cellStyle(model->index(row, nameColumn), false);
            for (const auto& c : cases) {
                if (cell.text != QLatin1String(c.name))
                    continue;
                SCOPED_TRACE(std::string(c.name) + (on ? " on" : " off"));
                ++found;
                // The focused cell is still counted as found, but its colours are those of the
                // highlight and say nothing about the rule.
                if (cell.focused)
                    continue; // the highlight's colours
                EXPECT_EQ(cell.textColor, c.text);
                EXPECT_EQ(cell.background == overdue, on && c.overdue);
                if (!(on && c.overdue)) {
                    // A row that is not marked overdue keeps the usual striping, grey on even
                    // rows. The overdue colour takes the place of the stripe.
                    EXPECT_EQ(cell.background == QColor(0xF2, 0xF2, 0xF2), row % 2 == 0);
                }
            }
        }
        // Makes sure that each of the four projects was met in the list; without it a missing row
        // would leave its case unchecked.
        EXPECT_EQ(found, 4);
    }
}

// The list shows amounts to the cent, whatever an older row holds.
TEST_F(ProjectSection, TheListShowsAmountsWithTwoDecimals)
{
    // Four decimals are written straight into the table, past the rounding the program does when
    // it saves, to get a row like an older one.
    exec("update cm_Sale set Amount = 2338.2012, AmountWithTax = 2810.8414");
    section->RefreshSales(true);
    DataGrid* grid = section->grdData();
    QAbstractItemModel* model = grid->view()->model();
    ASSERT_GT(model->rowCount(), 0);
    const int amount = grid->columnOfField("Amount");
    const int withTax = grid->columnOfField("AmountWithTax");
    ASSERT_GE(amount, 0);
    ASSERT_GE(withTax, 0);
    const QString shown = model->index(0, amount).data().toString();
    // Only the end of the text is compared, and with a point or a comma, because the group and
    // decimal signs depend on the locale the test runs under.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("338.20")) || shown.endsWith(QStringLiteral("338,20"))) << shown.toStdString();
    const QString shownWithTax = model->index(0, withTax).data().toString();
    EXPECT_TRUE(shownWithTax.endsWith(QStringLiteral("810.84")) || shownWithTax.endsWith(QStringLiteral("810,84")))
        << shownWithTax.toStdString();
}

// The list's menu and the participants page's menu go to the company and
// the contacts of the current row, each only when there is one to go to.
TEST_F(ProjectSection, GoToItemsOfTheListAndOfTheParticipants)
{
    RecordingWindow window;
    // Contact 20 gets a company and a responsible so that the three menu items have somewhere to
    // go; contact 17, added to project 5 below, has neither.
    exec("update cm_Contact set Company_id = 101, AccountManager_id = 16 where id = 20");
    exec("insert into cm_ContactInSale (Sale_id, Contact_id) values (1, 20), (5, 17)");
    current(1);
    // The actions are enabled from the current row, so they are updated after the project was
    // chosen and before they are checked.
    section->UpdateButtons();
    EXPECT_TRUE(section->actGotoCompany()->isEnabled());
    EXPECT_TRUE(section->actGotoResponsible()->isEnabled());
    section->actGotoCompany()->trigger();
    section->actGotoResponsible()->trigger();
    // The company goes by the project's Company_id, 100, and the responsible by its
    // Responsible_id, 15, with detail page 0.
    EXPECT_EQ(window.opened, QStringList({"bCompany:100", "contacts:15:0"}));
    current(3); // neither company nor responsible
    section->UpdateButtons();
    EXPECT_FALSE(section->actGotoCompany()->isEnabled());
    EXPECT_FALSE(section->actGotoResponsible()->isEnabled());

    window.opened.clear();
    current(1);
    auto* menu = page<QMenu>("tsPersonInSale");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("pmContacts"));
    const auto item = [&](const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); };
    for (const char* name : {"miGotoContact", "miGotoResponsible", "miGotoCompany"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(item(name), nullptr);
        EXPECT_TRUE(item(name)->isEnabled());
        item(name)->trigger();
    }
    // The ids come from the participant and not from the project: contact 20, his responsible 16
    // and his company 101, where the project itself has 15 and 100.
    EXPECT_EQ(window.opened, QStringList({"contacts:20:0", "contacts:16:0", "bCompany:101"}));
    current(5); // Third: no company, no responsible
    EXPECT_TRUE(item("miGotoContact")->isEnabled());
    EXPECT_FALSE(item("miGotoResponsible")->isEnabled());
    EXPECT_FALSE(item("miGotoCompany")->isEnabled());
}

// Without the write right on the project its stage opens read-only; with it
// the stage can be changed, and the stages of a group are laid out, asking
// before a second set.
TEST_F(ProjectSection, StagesAreReadOnlyWithoutTheWriteRightAndAGroupFillsAfterAQuestion)
{
    // Project 3 is readable through a group but not writable, so its stage can be opened while
    // adding, deleting and filling are switched off.
    current(3);
    auto* stages = page<TfmSaleStages>("tsStage");
    ASSERT_NE(stages, nullptr);
    ASSERT_EQ(dmSales->cdSaleStageInSale().recordCount(), 1);
    EXPECT_FALSE(stages->btnNewStage()->isEnabled());
    EXPECT_FALSE(stages->btnDeleteStage()->isEnabled());
    EXPECT_FALSE(stages->btnFillStages()->isEnabled());
    EXPECT_TRUE(stages->btnEditStage()->isEnabled());
    {
        // Told to press OK, but it can do so only if the button is enabled. The dialog opens on
        // stage 50 with OK disabled, so it ends in Cancel. The block ends the answerer before
        // another dialog is opened.
        StageDialogAnswer answer(true);
        stages->btnEditStage()->click();
        EXPECT_EQ(answer.okEnabled, QList<bool>({false}));
        EXPECT_EQ(answer.stageIds, QList<qint64>({50}));
    }
    // Called directly, past the disabled button: without the write right it adds nothing and
    // returns 0, and the count below stays at the one existing stage.
    EXPECT_EQ(stages->FillFromGroup(1, QDate(2024, 5, 1)), 0);
    EXPECT_EQ(count("select count(*) from cm_SaleStageInSale where Sale_id = 3"), 1);

    current(1);
    ASSERT_EQ(dmSales->cdSaleStageInSale().recordCount(), 0);
    EXPECT_TRUE(stages->btnFillStages()->isEnabled());
    boxes.clear();
    // Returns how many stages were added, here the two of group 1. The project had none, so no
    // question is asked.
    EXPECT_EQ(stages->FillFromGroup(1, QDate(2024, 5, 1)), 2);
    EXPECT_TRUE(boxes.texts().isEmpty()) << "nothing to ask about the first set";
    EXPECT_EQ(dmSales->cdSaleStageInSale().recordCount(), 2) << "the list shows the new stages";
    // a second set only when the user says so
    boxes.answerWith({mbNo});
    // The answer No was prepared before the call. The project already has stages, so the question
    // comes up, and nothing is added.
    EXPECT_EQ(stages->FillFromGroup(1, QDate(2024, 6, 1)), 0);
    EXPECT_EQ(boxes.texts(), QStringList({TranslateText("msgSaleHasStagesAddMore")}));
    boxes.answerWith({mbYes});
    EXPECT_EQ(stages->FillFromGroup(1, QDate(2024, 6, 1)), 2);
    // Two stages from the first set and two from the one confirmed with Yes; the refused attempt
    // in between left no rows.
    EXPECT_EQ(count("select count(*) from cm_SaleStageInSale where Sale_id = 1"), 4);
    // no group chosen
    boxes.clear();
    // Group 0 stands for no choice. It is turned down with its own message before the question
    // about existing stages, which would otherwise appear too.
    EXPECT_EQ(stages->FillFromGroup(0, QDate(2024, 6, 1)), 0);
    EXPECT_EQ(boxes.texts(), QStringList({TranslateText("cmdSaleProjectGroupMustBeSet")}));

    // his own project's stage may be changed
    StageDialogAnswer answer(false);
    // The answerer was made with false, so it cancels a dialog whose OK is enabled, and the stage
    // is looked at but not changed.
    stages->btnEditStage()->click();
    EXPECT_EQ(answer.okEnabled, QList<bool>({true}));
}

// A click on a bar edits that bar's stage, also of another selected project
// than the current one; read-only without the write right; the stage list is
// back on the current project afterwards.
TEST_F(ProjectSection, AClickOnAGanttBarEditsItsStage)
{
    exec("insert into cm_SaleStageInSale (id, Sale_id, SaleStage_id, DateBegin, DateEnd) values "
         "(60, 1, 2, '2024-03-02 00:00:00', '2024-03-05 00:00:00')");
    current(1);
    // The chart draws the stages of the projects selected in the list, not just of the current
    // one. NoState has no stages and so adds no caption.
    section->grdData()->selectAll(); // Running, Stalled, NoState
    auto* gantt = page<TfmSaleGantt>("tsGantt");
    ASSERT_NE(gantt, nullptr);
    TGanttTdxFlowChart* chart = gantt->GanttChart();
    QStringList captions = chart->RowCaptions();
    captions.sort();
    ASSERT_EQ(captions, QStringList({"Running: Contract", "Stalled: Offer"}));
    // Lets the chart finish its layout, since the click below is aimed at a position computed from
    // the bar's bounds.
    QApplication::processEvents();
    // Clicks the middle of the bar whose tag is the given stage id, turning its place in the scene
    // into viewport coordinates first. It returns false when no such bar exists, so a missing bar
    // fails the test instead of being passed over.
    const auto click = [&](int stageId) {
        for (FlowChartObject* object : chart->objects()) {
            auto* bar = dynamic_cast<TGanttTdxFcObject*>(object);
            if (!bar || bar->tag() != stageId)
                continue;
            const QPoint at = chart->mapFromScene(QRectF(bar->bounds()).center());
            QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, at);
            return true;
        }
        return false;
    };
    {
        StageDialogAnswer answer(true);
        // Stage 50 belongs to Stalled while Running is the current project, so editing it needs a
        // stage list that is not the current one.
        ASSERT_TRUE(click(50));
        EXPECT_EQ(answer.stageIds, QList<qint64>({50}));
        EXPECT_EQ(answer.okEnabled, QList<bool>({false})) << "Stalled is only read";
    }
    {
        StageDialogAnswer answer(true);
        ASSERT_TRUE(click(60));
        EXPECT_EQ(answer.stageIds, QList<qint64>({60}));
        EXPECT_EQ(answer.okEnabled, QList<bool>({true}));
    }
    // the list of the stages page is the current project's again
    ClientDataSet& list = dmSales->cdSaleStageInSale();
    // One row, stage 60 of project 1. If the list were still on Stalled it would also hold one
    // row, which is why the project id is checked as well.
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.fieldByName("Sale_id").asInteger(), 1);
}

// A contact's projects page shows the amount only of projects the user may
// read when every project of the contact is listed; the others say so, and
// their amount is never read.
TEST_F(Projects, AContactsProjectsSayNoAccessForAmountsTheUserMayNotRead)
{
    RecordingWindow window;
    // With this setting the page lists projects the user has no right to, which is the case under
    // test.
    window.settings.ShowAllSalesInDetail = true;
    // A recognisable amount on the project that user 15 may not read, so that it could not be
    // mistaken for an empty or zero one.
    exec("update cm_Sale set Amount = 777 where id = 4");
    exec("insert into cm_ContactInSale (Contact_id, Sale_id) values (15, 4)");
    TDetailPageFactory factory;
    for (const TDetailPageFactory& f : RegisteredDetailPages(2))
        if (f.Key == QLatin1String("tsContactSales"))
            factory = f;
    // Without this check a page that is not registered would lead to a call of an empty function
    // further down.
    ASSERT_TRUE(bool(factory.Create));
    TWebPageControl pages;
    auto* sheet = new TWebTabSheet(&pages, QStringLiteral("Projects"));
    new QVBoxLayout(sheet);
    IDetailPage* content = factory.Create(*sheet);
    // Shows the page for contact 15, who is responsible for projects 1, 2 and 5 and has just been
    // made a participant of 4.
    content->ShowRecord(false, 15);
    auto* grid = content->Widget()->findChild<DataGrid*>();
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->view()->model();
    const int nameColumn = grid->columnOfField("Name");
    const int amountColumn = grid->columnOfField("Amount");
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The view row is turned into the row of the data, because valueAt reads the data while
        // cellStyle works on what is displayed.
        const int source = grid->cellStyle(model->index(row, 0), false).sourceRow;
        rows << grid->cellStyle(model->index(row, nameColumn), false).text + '='
                    + grid->cellStyle(model->index(row, amountColumn), false).text;
        if (grid->valueAt(source, "Name").toString() == QLatin1String("Future")) {
            // The text "no access" alone could be laid over a loaded amount. A null value shows
            // that the amount did not reach the grid.
            EXPECT_TRUE(grid->valueAt(source, "Amount").isNull()) << "not read";
        }
    }
    rows.sort();
    // amounts in cents, as every money column shows them
    EXPECT_EQ(rows, QStringList({"Closed=0.00", "Future=" + TranslateText("no access"), "NoState=0.00",
                                 "Running=1,000.00"}));
    // the dates are dates on both engines
    EXPECT_EQ(grid->valueAt(0, "StartDate").typeId(), QMetaType::QDateTime);
}

// Totals over a project's lines: one currency, tax and rate or none at all;
// a package's contents are not added to the package again; a line lacking
// any of its amounts is left out, never counted as 0; the sums are exact
// decimals.
TEST_F(Projects, ProjectSumsComeFromOneCurrencyTaxAndRateOfTheTopLevelLines)
{
    exec("insert into cm_Currency (id, Name, Code) values (1, 'Euro', 'EUR'), (2, 'Dollar', 'USD')");
    exec("insert into cm_Tax (id, Name) values (1, 'VAT'), (2, 'Reduced')");
    // Invoice 70 belongs to project 2, so project 1 has no invoice lines at all, which the last
    // check uses.
    exec("insert into cm_InvoiceInSale (id, Sale_id) values (70, 2)");
    // Each line text holds, in this order, project, currency, parent, tax, rate, amount, discount
    // and amount in currency. In the first case 899.9 and 0.1 make exactly 900, and the discount
    // of 100 on a gross of 1000 is 10 percent.
    const struct
    {
        const char* name;
        std::vector<const char*> lines;
        bool invoices;
        bool refused;
        const char* amount;
        const char* discount;
        const char* percent;
    } cases[] = {
        {"one currency", {"(1, 1, null, 1, 1.5, 899.9, 100, 1000.10)", "(1, 1, null, 1, 1.5, 0.1, 0, 0.2)"}, false,
         false, "900", "100", "10"},
        {"a line lacking its discount", {"(1, 1, null, 1, 1.5, 899.9, 100, 1000.10)", "(1, 1, null, 1, 1.5, 0.1, null, 0.2)"},
         false, false, "899.9", "100", ""},
        {"a second currency", {"(1, 1, null, 1, 1.5, 900, 100, 0)", "(1, 2, null, 1, 1.5, 10, 0, 0)"}, false, true, "", "", ""},
        {"a second rate", {"(1, 1, null, 1, 1.5, 900, 100, 0)", "(1, 1, null, 1, 2, 10, 0, 0)"}, false, true, "", "", ""},
        {"a second tax", {"(1, 1, null, 1, 1.5, 900, 100, 0)", "(1, 1, null, 2, 1.5, 10, 0, 0)"}, false, true, "", "", ""},
        {"no lines", {}, false, true, "", "", ""},
        {"no amounts at all", {"(1, 1, null, 1, 1.5, null, null, null)"}, false, true, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case brings its own lines, so those of the previous one are removed first.
        exec("delete from cm_ProductInSale");
        for (const char* line : c.lines)
            exec(QStringLiteral("insert into cm_ProductInSale (Sale_id, Currency_id, Parent_id, Tax_id, CurrencyRate, "
                                "Amount, DiscountAmount, AmountInCurrency) values %1")
                     .arg(QString::fromLatin1(line)));
        // the tax as the line script writes it, where the line has an amount
        exec("update cm_ProductInSale set TaxAmount = 0, AmountWithTax = Amount where Amount is not null");
        // Gives no value when the lines cannot be summed: mixed currencies, rates or taxes, no
        // lines, or no complete line. In the case with the missing discount the second line is
        // dropped whole, so the amount is 899.9 and not 900.
        const std::optional<SaleSums> sums = ReadSaleSums(db(), 1, SaleSumSource::PlannedProducts);
        ASSERT_EQ(!sums, c.refused);
        if (!sums)
            continue;
        // Compared as text, so a sum that had picked up a binary rounding error, such as 899.9999,
        // would not pass.
        EXPECT_EQ(sums->Amount.toString(), c.amount);
        EXPECT_EQ(sums->DiscountAmount.toString(), c.discount);
        if (*c.percent) {
            EXPECT_EQ(sums->DiscountPercent().toString(), c.percent);
        }
        EXPECT_EQ(sums->CurrencyName, "Euro");
        EXPECT_EQ(sums->CurrencyRate.toString(), "1.5");
    }
    // a package of 500 with a content line of 200: the package's price holds it
    exec("delete from cm_ProductInSale");
    exec("insert into cm_ProductInSale (id, Sale_id, Currency_id, CurrencyRate, Amount) values (80, 1, 1, 1, 500)");
    // Parent_id 80 makes this line part of the package above. Adding it as well would give 700
    // instead of 500.
    exec("insert into cm_ProductInSale (Sale_id, Parent_id, Currency_id, CurrencyRate, Amount) values (1, 80, 1, 1, 200)");
    exec("update cm_ProductInSale set AmountInCurrency = Amount, DiscountAmount = 0, TaxAmount = 0, AmountWithTax = Amount");
    ASSERT_TRUE(ReadSaleSums(db(), 1, SaleSumSource::PlannedProducts));
    EXPECT_EQ(ReadSaleSums(db(), 1, SaleSumSource::PlannedProducts)->Amount.toString(), "500");
    // the lines of the project's invoices
    exec("insert into cm_ProductInInvoice (Invoice_id, Currency_id, CurrencyRate, Amount) values (70, 2, 1, 12.25), "
         "(70, 2, 1, 0.75)");
    // The same sums over invoice lines: 12.25 and 0.75 make 13, found through invoice 70 of
    // project 2. Project 1 has no invoice and gets no value, although it still has product lines.
    const std::optional<SaleSums> invoiced = ReadSaleSums(db(), 2, SaleSumSource::InvoiceProducts);
    ASSERT_TRUE(invoiced);
    EXPECT_EQ(invoiced->Amount.toString(), "13");
    EXPECT_EQ(invoiced->CurrencyId, 2);
    EXPECT_FALSE(ReadSaleSums(db(), 1, SaleSumSource::InvoiceProducts));
}

namespace {

// Keeps the options of each message instead of sending it. The id it returns is set by the test:
// an id that exists plays a stored message, and the starting value -1 one that was not stored.
struct RecordingMail : IEmailService
{
    qint64 SendEmail(const EmailSendOptions& options) override
    {
        sent << options;
        return nextId;
    }
    qint64 SendEmailByTemplate(const EmailSendOptions& options) override { return SendEmail(options); }
    bool CheckDefaultAccount() override { return true; }
    QList<EmailSendOptions> sent;
    qint64 nextId = -1;
};

// Keeps the parameters and the codes of the reports asked for. A run with the filter dialog is
// noted with "+filter", so a comparison with the bare code also checks that no filter was
// requested.
struct RecordingReports : IReportRunner
{
    bool Ready() const override { return true; }
    void ClearParams() override { params.clear(); }
    void SetParam(const QString& name, const QVariant& value) override { params.insert(name, value); }
    void Run(const QString& code, bool withFilters) override { runs << code + (withFilters ? "+filter" : ""); }
    bool CanRead(qint64) override { return true; }
    QVariantMap params;
    QStringList runs;
};

} // namespace

// The sum commands write the project's totals and say what they wrote; they
// refuse mixed lines and do nothing on a project the user may not change.
TEST_F(ProjectSection, TheSumCommandsWriteTheTotalsOrRefuseMixedLines)
{
    exec("insert into cm_Currency (id, Name, Code) values (1, 'Euro', 'EUR'), (2, 'Dollar', 'USD')");
    // One line for project 1 and one for project 3. The second has amounts that could be summed,
    // so leaving project 3 unchanged later on has to come from the missing right.
    exec("insert into cm_ProductInSale (Sale_id, Currency_id, CurrencyRate, Amount, DiscountAmount, AmountInCurrency, "
         "TaxAmount, AmountWithTax) values (1, 1, 1, 900, 100, 900, 180, 1080), (3, 1, 1, 5, 0, 5, 0, 5)");
    current(1);
    boxes.clear();
    // the program's own English locale, which writes bare numbers unless a
    // format asks for groups
    const QLocale savedLocale;
    applyInterfaceLocale(Dictionary::English);
    // Puts the locale back on leaving the test, also when one of the assertions below returns
    // early; later tests compare formatted numbers too.
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(savedLocale); });
    section->CalcSaleSumByProductPlan();
    EXPECT_EQ(count("select Amount from cm_Sale where id = 1"), 900);
    // The discount of 100 is set against the gross, 900 plus 100, which makes 10 percent.
    EXPECT_EQ(count("select DiscountPercent from cm_Sale where id = 1"), 10);
    EXPECT_EQ(count("select AmountWithTax from cm_Sale where id = 1"), 1080);
    EXPECT_EQ(count("select Currency_id from cm_Sale where id = 1"), 1);
    ASSERT_EQ(boxes.texts().size(), 1);
    const QStringList lines = boxes.texts().first().split(u'\n');
    // The count is asserted because the lines are taken by index below.
    ASSERT_EQ(lines.size(), 6) << boxes.texts().first().toStdString();
    EXPECT_EQ(lines.first(), TranslateText("Project") + " \"Running\"");
    EXPECT_TRUE(lines.at(1).endsWith("(Euro)")) << lines.at(1).toStdString();
    // the sums as the project list writes them
    EXPECT_EQ(lines.at(5), TranslateText("Amount with tax") + ": "
                               + DisplayFormat::format(FieldType::Float, 1080.0, QStringLiteral(",0.00")));
    // 1080 is large enough to need a group separator, so a number written without the grouping
    // format fails here.
    EXPECT_TRUE(lines.at(5).contains(QLocale().groupSeparator())) << lines.at(5).toStdString();
    EXPECT_FALSE(boxes.texts().first().contains(u'\r'));
    EXPECT_TRUE(section->grdData()->isEnabled());

    // A second currency on the same project makes the sums impossible. The command says so and the
    // amount written before, 900, stays.
    exec("insert into cm_ProductInSale (Sale_id, Currency_id, CurrencyRate, Amount, DiscountAmount, AmountInCurrency, "
         "TaxAmount, AmountWithTax) values (1, 2, 1, 10, 0, 10, 0, 10)");
    boxes.clear();
    section->CalcSaleSumByProductPlan();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText("msgCantCalculateProjectSums")});
    EXPECT_EQ(count("select Amount from cm_Sale where id = 1"), 900);
    boxes.clear();
    // The project has no order lines, so this command is refused as well, with a message of its
    // own.
    section->CalcSaleSumByProductsInOrder();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText("msgCantCalculateProjectSumsByOrder")});

    // a project the user only reads: no sums, no agreement number, nothing said
    current(3);
    boxes.clear();
    // The three commands are called directly on a project the user only reads. They end without a
    // message and without a change, and the amount stays 0 although a line of 5 is there.
    section->CalcSaleSumByProductPlan();
    section->SetAgreementNumber();
    section->FillSaleStages();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(count("select Amount from cm_Sale where id = 3"), 0);
    current(1);
    section->SetAgreementNumber();
    // With the write right the command gets past the check on rights and answers with a message.
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText("msgCantUseThisFunctionInMSAccess")});

    // scripts reach the commands by name
    exec("delete from cm_ProductInSale where Currency_id = 2");
    exec("update cm_ProductInSale set Amount = 450 where Sale_id = 1");
    ScriptEngine scripter;
    // Makes the program's commands known to the engine. The script passes no argument, so the
    // command works on the current project, here 1.
    ApplyScriptLibraries(scripter, nullptr);
    scripter.setScriptText(QStringLiteral("procedure Run; begin CalcSaleSumByProductPlan; end;"));
    boxes.clear();
    scripter.call(QStringLiteral("Run"));
    // The line in the second currency is gone and the remaining one now says 450, so a change from
    // 900 shows that the script really ran the command.
    EXPECT_EQ(count("select Amount from cm_Sale where id = 1"), 450);
    EXPECT_EQ(boxes.texts().size(), 1);
}

// The notification goes to the project's employees, each address once, and
// links the stored message to the project; without an employee it says so.
// The bill needs the project's company.
TEST_F(ProjectSection, TheNotificationGoesToTheEmployeesOnceAndTheBillNeedsACompany)
{
    RecordingMail mail;
    InstallEmailService(&mail);
    RecordingReports reports;
    InstallReportRunner(&reports);
    // The two services are locals of this test, so they are taken out again on every way out of
    // it; otherwise the program would keep pointers to dead objects.
    const auto uninstall = qScopeGuard([] {
        InstallEmailService(nullptr);
        InstallReportRunner(nullptr);
    });
    exec("update cm_Contact set EMailAddress2 = 'user@example.org' where id = 15"); // the same address twice
    // User 15 is now both responsible and a participant and has one address in two fields, and 16
    // is both participant and, by the next statement, the project's creator. Contact 20 is the one
    // who is no employee.
    exec("insert into cm_ContactInSale (Sale_id, Contact_id) values (1, 16), (1, 20), (1, 15)");
    exec("update cm_Sale set RecordCreator_id = 16 where id = 1");
    exec("insert into cm_MailMessage (id, messagesubject) values (500, 'Running')");
    // The project was changed by statements, so the list is forced to read it again before the
    // command uses the current row.
    section->RefreshSales(true);
    current(1);
    mail.nextId = 500;
    boxes.clear();
    section->SendSaleNotification();
    ASSERT_EQ(mail.sent.size(), 1);
    // Each of the two addresses appears once in spite of the several ways it is reached, and
    // contact 20 is left out.
    EXPECT_EQ(mail.sent.first().Recipients, "user@example.org;other@example.org");
    EXPECT_EQ(mail.sent.first().Subject, "Running");
    EXPECT_TRUE(mail.sent.first().ShowEditor);
    // The link uses the id the mail service returned, which is why message 500 was inserted
    // beforehand.
    EXPECT_EQ(count("select count(*) from cm_SaleInMessage where Subj_id = 1 and Message_id = 500"), 1);
    // a message not stored links nothing
    mail.nextId = -1;
    section->SendSaleNotification();
    // A message was sent a second time but got the id -1, so the number of links stays at the one
    // made before.
    EXPECT_EQ(count("select count(*) from cm_SaleInMessage"), 1);

    // nobody who is an employee
    exec("update cm_Sale set Responsible_id = 20, RecordCreator_id = null where id = 5");
    section->RefreshSales(true);
    current(5);
    mail.sent.clear();
    boxes.clear();
    section->SendSaleNotification();
    EXPECT_TRUE(mail.sent.isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText("msgCantSendMsgWithoutRecpt")});

    // the bill: refused without a company, else the three parameters and no filter dialog
    exec("update cm_Sale set Company_id = null where id = 5");
    section->RefreshSales(true);
    current(5);
    boxes.clear();
    // Refused before the report is started: the message appears and the list of runs stays empty.
    section->RPT_SALE_BILLClick();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText("msgMustSetCompanyInProject")});
    EXPECT_TRUE(reports.runs.isEmpty());
    current(1);
    section->RPT_SALE_BILLClick();
    // The bare code without "+filter" shows that the report ran without its filter dialog.
    EXPECT_EQ(reports.runs, QStringList{"RPT_SALE_BILL"});
    EXPECT_EQ(reports.params.value("Sale_id").toLongLong(), 1);
    EXPECT_EQ(reports.params.value("ClientCompany_id").toLongLong(), 100);
    // Only the presence of the user's company is checked, not its value, while the project and the
    // client company are compared with 1 and 100.
    EXPECT_TRUE(reports.params.contains("UserCompany_id"));
}

/*
 * Runs small XML report templates against a temporary database and compares the prepared pages as
 * text. The fixture's prepare() wraps a body in the report and page elements and hands a new
 * engine the connection, variables and functions, so a test sets those first. texts() then
 * flattens the result to one string per page, and errorOf() turns a failure into its message.
 * Filter splicing is also tested directly, without a report. The last test changes the
 * process-wide default locale and puts it back when it ends.
 */
#include "platform/report/ReportEngine.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/report/ReportExport.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/util/Error.h"
#include "platform/report/ReportTestData.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

using test::Variables;

// GoogleTest builds a new fixture object for each test, so a variable or function set in one test
// does not reach the next.
class ReportEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { test::createReportTables(db.connection()); }

    // The engine ends with this call while the returned pages live on. A test that needs other
    // paper or margins passes its own page element.
    PreparedReport prepare(const QString& body, const QString& page = QStringLiteral("<page size=\"A4\"/>"))
    {
        ReportEngine engine(db.connection());
        engine.setVariables(vars.lookup());
        engine.setFunctions(&functions);
        return engine.prepare(
            (QStringLiteral("<report version=\"1\" name=\"T\">") + page + body + QStringLiteral("</report>")).toUtf8());
    }
    // Every text of the report, page by page, "|" between items.
    static QStringList texts(const PreparedReport& r)
    {
        QStringList pages;
        for (const auto& p : r.pages) {
            // Images and check boxes leave nothing here, not even a separator, so a page holding
            // nothing but images gives an empty string.
            QStringList items;
            for (const auto& it : p.items)
                if (it.kind == DisplayItem::Text)
                    items << it.text;
            pages << items.join(u'|');
        }
        return pages;
    }
    // A template that wrongly succeeds yields a text that matches none of the expected messages,
    // so the caller's check fails instead of passing unnoticed. Exceptions other than Error go on
    // to the test framework.
    QString errorOf(const QString& body)
    {
        try {
            prepare(body);
        } catch (const Error& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    test::TempDatabase db;
    Variables vars;
    ScriptRegistry functions;
};

// Sorted by Region first, because the rows of one region must stand together for the groups to
// come out once each.
const char* const kOrders = "<dataset name=\"O\">select id, Region, Amount from rpt_Orders order by Region, id</dataset>";

TEST_F(ReportEngineTest, GroupsSumsAndTwoPassPageNumbers)
{
    // 7 orders: East 1-3, North 4-5, West 6-7
    const PreparedReport r = prepare(QString::fromLatin1(kOrders) + R"(
        <aggregate name="RegionSum" function="sum" expression="O.Amount" band="Rows" reset="G"/>
        <aggregate name="N" function="count" band="Rows" reset="G"/>
        <aggregate name="All" function="sum" expression="O.Amount" band="Rows"/>
        <aggregate name="Hi" function="max" expression="O.Amount" band="Rows"/>
        <aggregate name="Lo" function="min" expression="O.Amount" band="Rows"/>
        <aggregate name="Mean" function="avg" expression="O.Amount" band="Rows"/>
        <band type="groupHeader" name="G" group="Rows" condition="O.Region" height="400">
          <text width="100" height="10">[O.Region]:</text></band>
        <band type="masterData" name="Rows" dataset="O" height="10">
          <text width="100" height="10">[Line]=[O.Amount]</text></band>
        <band type="groupFooter" group="G" height="10">
          <text width="100" height="10">[O.Region] [N] [RegionSum]</text></band>
        <band type="summary" height="10"><text width="100" height="10">[All] [Hi] [Lo] [Mean]</text></band>
        <band type="pageFooter" height="10"><text width="100" height="10">[Page] of [TotalPages]</text></band>)");
    // group headers are 400 units tall: two per A4 page
    const QStringList pages = texts(r);
    // The groups take 440, 430 and 440 units: a header of 400, the rows and a footer. The first
    // two make 870, and the third would run past the roughly 1046 units of the page, so West opens
    // page 2.
    ASSERT_EQ(pages.size(), 2);
    // [Line] starts again at 1 under each group header, as do the aggregates with reset="G": North
    // has 400.5 + 500.5 = 901 over 2 rows. The aggregates without a reset run on to the summary:
    // 2803.5 over 7 rows, a mean of 400.5. "1 of 2" needs the total before page 2 is laid out,
    // hence the two passes.
    EXPECT_EQ(pages[0],
              QStringLiteral("East:|1=100.5|2=200.5|3=300.5|East 3 601.5|North:|1=400.5|2=500.5|North 2 901|1 of 2"));
    EXPECT_EQ(pages[1], QStringLiteral("West:|1=600.5|2=700.5|West 2 1301|2803.5 700.5 100.5 400.5|2 of 2"));
}

TEST_F(ReportEngineTest, MasterDetailBindsTheMasterRowAndVariables)
{
    // With the template's own value of 100 no order would qualify, so rows 6 and 7 in the result
    // can come only from this one.
    vars.set(QStringLiteral("Least"), 6);
    // The detail query takes :id from the current master row. Order 6 has no lines and prints
    // alone; order 7 has one. The detail's [Line] is 1 although it hangs under the second master
    // row, so it counts detail rows, not master rows.
    const PreparedReport r = prepare(R"(
        <variable name="Least" value="100"/>
        <variable name="Caption" value="From the template"/>
        <dataset name="O">select id from rpt_Orders where id >= :Least order by id</dataset>
        <dataset name="L" master="O">select Item, Qty from rpt_OrderLines where order_id = :id order by Item</dataset>
        <band type="reportTitle" height="10"><text width="200" height="10">[Caption]</text></band>
        <band type="masterData" name="M" dataset="O" height="10"><text width="50" height="10">#[O.id]</text></band>
        <band type="detailData" master="M" dataset="L" height="10">
          <text width="90" height="10">[L.Item]:[L.Qty]:[Line]</text></band>)");
    // the store's Least (6) wins over the template's; Caption keeps the template's
    EXPECT_EQ(texts(r).join(u'/'), QStringLiteral("From the template|#6|#7|Item 1:7:1"));
}

TEST_F(ReportEngineTest, SplicesOnlyFilterVariablesAndBindsTheRest)
{
    vars.set(QStringLiteral("Filter"), QStringLiteral("rpt_Orders.Region = 'West'"));
    // An empty filter must drop out altogether, since an empty pair of brackets after AND would
    // not parse.
    vars.set(QStringLiteral("Filter2"), QString());
    // Pasted into the SQL, this value would end the quoted string and make the condition true for
    // all orders. Bound as a parameter it is compared as plain text and matches no customer, which
    // gives n=0.
    vars.set(QStringLiteral("Who"), QStringLiteral("x' or 1=1 --"));
    // a quoted name in brackets ([id] on SQLite) is no filter and stays
    const PreparedReport r = prepare(QString::fromLatin1(R"(
        <dataset name="O">select id from rpt_Orders where 1 = 1 [Filter] [Filter2] order by %1</dataset>
        <dataset name="P">select count(*) as n from rpt_Orders where Customer = :Who</dataset>
        <band type="masterData" name="M" dataset="O" height="10"><text width="50" height="10">[O.id]</text></band>
        <band type="masterData" name="N" dataset="P" height="10"><text width="50" height="10">n=[P.n]</text></band>)")
                                         .arg(db.connection().dialect().quoteIdentifier(QStringLiteral("id"))));
    EXPECT_EQ(texts(r).join(u'/'), QStringLiteral("6|7|n=0"));
}

TEST(ReportFilterSplice, Cases)
{
    Variables v;
    v.set(QStringLiteral("Filter"), QStringLiteral("a = 1"));
    v.set(QStringLiteral("Filter10"), QStringLiteral("  "));
    v.set(QStringLiteral("FilterText"), QStringLiteral("never spliced"));
    struct Case
    {
        const char* sql;
        const char* expected;
    };
    // A filter goes in as " AND (...)", with brackets so that an "or" inside it cannot change the
    // meaning of the rest of the where clause. Names match in any case. A blank filter (Filter10)
    // and an unset one (Filter3) leave nothing, so the second result ends in the two spaces that
    // stood between the marks. FilterText is no filter, as the name must be "Filter" with or
    // without a number, and quoted strings and comments are left as they are.
    const Case cases[] = {
        {"where 1=1 [Filter]", "where 1=1  AND (a = 1)"},
        {"where 1=1 [filter] [Filter10] [Filter3]", "where 1=1  AND (a = 1)  "},
        {"select [FilterText], '[Filter]' -- [Filter]\n from t", "select [FilterText], '[Filter]' -- [Filter]\n from t"},
        {"select [Name] from [cm_Contact]", "select [Name] from [cm_Contact]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spliceReportFilters(QString::fromLatin1(c.sql), v.lookup()), QString::fromLatin1(c.expected));
    // None of these stays within the brackets put round it: the first closes them and opens new
    // ones, the second starts another statement, and the last two leave a bracket or a quote open
    // that would take in the SQL behind it.
    for (const char* bad : {"a = 1) or (1 = 1", "a = 1; delete from t", "(a = 1", "a = 'x"}) {
        v.set(QStringLiteral("Filter"), QString::fromLatin1(bad));
        EXPECT_THROW(spliceReportFilters(QStringLiteral("where 1=1 [Filter]"), v.lookup()), Error) << bad;
    }
    // A bracket inside quotes must not count. Counting plainly would find three closing brackets
    // against two opening ones and refuse a valid filter.
    v.set(QStringLiteral("Filter"), QStringLiteral("(a = ')') and b in (1, 2)"));
    EXPECT_NO_THROW(spliceReportFilters(QStringLiteral("[Filter]"), v.lookup()));
}

TEST_F(ReportEngineTest, DatasetsCannotChangeData)
{
    // "returning id" makes the update and the insert give back rows, so a check that merely asked
    // for a result set would let them through.
    for (const char* sql : {"delete from rpt_Orders", "update rpt_Orders set Amount = 0 returning id",
                            "insert into rpt_Orders (id) values (99) returning id", "drop table rpt_Orders"}) {
        const QString message = errorOf(QStringLiteral("<dataset name=\"X\">%1</dataset>").arg(QLatin1String(sql)));
        EXPECT_TRUE(message.contains(QStringLiteral("Report dataset \"X\" failed"))) << message.toStdString();
    }
    // An error message alone would not show that nothing was written, so the table is counted and
    // summed again over the test's own connection.
    QSqlQuery count(db.connection().database());
    ASSERT_TRUE(count.exec(QStringLiteral("select count(*), sum(Amount) from rpt_Orders")) && count.next());
    EXPECT_EQ(count.value(0).toInt(), 7);
    EXPECT_DOUBLE_EQ(count.value(1).toDouble(), 2803.5);
}

TEST_F(ReportEngineTest, ErrorsNameTheirDatasetObjectAndBand)
{
    struct Case
    {
        const char* body;
        const char* expected;
    };
    // The first two fail in a dataset, so their messages name no band. The others must name band
    // and object. "1 +* 2" and NoSuchName fail when compiled, while "10 div (Page - 1)" compiles
    // and fails when evaluated, as Page is 1 there and the divisor 0.
    const Case cases[] = {
        {"<dataset name=\"X\">select nothing from nowhere</dataset>", "Report dataset \"X\" failed"},
        {"<dataset name=\"X\">select 1 as a where 1 = :Missing</dataset>", "no value for the parameter :Missing"},
        {"<dataset name=\"O\">select id from rpt_Orders</dataset><band type=\"masterData\" name=\"Rows\" "
         "dataset=\"O\" height=\"10\"><text name=\"Price\">[O.Price]</text></band>",
         "band \"Rows\", object \"Price\": the expression \"O.Price\" failed: The dataset \"O\" has no field \"Price\""},
        {"<band type=\"summary\" name=\"S\" height=\"10\"><text name=\"Bad\">[1 +* 2]</text></band>",
         "band \"S\", object \"Bad\": the expression \"1 +* 2\" does not compile"},
        {"<band type=\"summary\" name=\"S\" height=\"10\"><text name=\"Who\">[NoSuchName + 1]</text></band>",
         "band \"S\", object \"Who\": the expression \"NoSuchName + 1\" does not compile"},
        {"<band type=\"summary\" name=\"S\" height=\"10\"><text name=\"Div\">[10 div (Page - 1)]</text></band>",
         "band \"S\", object \"Div\": the expression \"10 div (Page - 1)\" failed"},
        {"<band type=\"summary\" name=\"S\" height=\"10\"><text name=\"Up\">[UpperCase(1, 2, 3)]</text></band>",
         "band \"S\", object \"Up\""},
    };
    for (const Case& c : cases) {
        const QString message = errorOf(QString::fromLatin1(c.body));
        // Only part of the message is compared, because the database's own wording can be part of
        // it too.
        EXPECT_TRUE(message.contains(QLatin1String(c.expected))) << message.toStdString();
    }
}

TEST_F(ReportEngineTest, EmptyDatasetsImagesAndOversizedBands)
{
    // three bytes that are no image, written as each engine takes a blob
    const QString bytes = test::onServer() ? QStringLiteral("decode('00ff00', 'hex')") : QStringLiteral("x'00ff00'");
    const PreparedReport r = prepare(QString::fromLatin1(R"(
        <dataset name="O">select id, Amount, Note from rpt_Orders where id > 100</dataset>
        <dataset name="B">select %1 as Pic, NULL as Blank</dataset>
        <aggregate name="S" function="sum" expression="O.Amount" band="Rows"/>
        <aggregate name="A" function="avg" expression="O.Amount" band="Rows"/>
        <band type="columnHeader" height="10"><text width="50" height="10">Head</text></band>
        <band type="masterData" name="Rows" dataset="O" height="10"><text width="50" height="10">[O.id]</text></band>
        <band type="masterData" name="Pics" dataset="B" height="5000">
          <image name="Broken" width="10" height="10" expression="B.Pic"/>
          <image name="Empty" width="10" height="10" expression="B.Blank"/>
          <image name="Missing" width="10" height="10" file="/nonexistent/logo.png"/>
          <text y="4000" width="50" height="10">cut away</text></band>
        <band type="summary" height="10"><text width="90" height="10">[S]/[A]/[O.id]</text></band>)")
                                         .arg(bytes));
    const QStringList pages = texts(r);
    ASSERT_EQ(pages.size(), 2); // the tall band is cut to one page, the summary follows
    // The images leave no text and "cut away", at y = 4000, lies far below the page, so the column
    // header is all that page 1 shows. On page 2 it is repeated, and the summary follows: over no
    // rows the sum is 0, while the average and the field are empty.
    EXPECT_EQ(pages[0], QStringLiteral("Head"));
    EXPECT_EQ(pages[1], QStringLiteral("Head|0//"));
    const QString warnings = r.warnings.join(u'\n');
    EXPECT_TRUE(warnings.contains(QStringLiteral("\"/nonexistent/logo.png\" of band \"Pics\", object \"Missing\"")));
    EXPECT_TRUE(warnings.contains(QStringLiteral("band \"Pics\", object \"Broken\" did not load")));
    // A NULL picture is a normal empty value and gives no warning, unlike bytes that do not decode
    // or a file that is not there.
    EXPECT_FALSE(warnings.contains(QStringLiteral("Empty")));
    EXPECT_TRUE(warnings.contains(QStringLiteral("\"Pics\" is taller than the page")));
    // Whatever remains of the cut band must end within the page; the 0.01 allows for rounding in
    // the floating-point coordinates.
    for (const auto& it : r.pages[0].items)
        EXPECT_LE(it.rect.bottom(), r.pageSize().height() + 0.01);
}

TEST_F(ReportEngineTest, ManyRowsBreakPagesAndRepeatHeaders)
{
    // Adds ids 100 to 399, which is 300 rows on top of the 7 from the fixture.
    db.connection().execute(QStringLiteral(
        "with recursive n(i) as (select 100 union all select i + 1 from n where i < 399) "
        "insert into rpt_Orders (id, Region, Amount) select i, 'Z', 1 from n"));
    const PreparedReport r = prepare(R"(
        <dataset name="O">select id from rpt_Orders order by id</dataset>
        <aggregate name="P" function="count" band="Rows" reset="page"/>
        <band type="pageHeader" height="20"><text width="50" height="10">top [Page]</text></band>
        <band type="masterData" name="Rows" dataset="O" height="20"><text width="50" height="10">[O.id]</text></band>
        <band type="columnFooter" height="10"><text width="50" height="10">rows [P]</text></band>
        <band type="pageFooter" height="20"><text width="50" height="10">[Page]/[TotalPages]</text></band>)",
                                     QStringLiteral("<page size=\"A5\" margins=\"10 10 10 10\"/>"));
    // 307 rows of 20 units in (A5 less margins) - header - footers
    const double room = r.pageSize().height() - 20 - 10 - 20;
    // Rows are not split, so this rounds down, and the page count below rounds up. A5 less margins
    // is 190 mm, about 718 units, which leaves 668 for rows: 33 a page, and (307 + 32) / 33 = 10
    // pages.
    const int perPage = int(room / 20);
    const int expectedPages = (307 + perPage - 1) / perPage;
    ASSERT_EQ(r.pageCount(), expectedPages);
    const QStringList pages = texts(r);
    for (int p = 0; p < r.pageCount(); ++p) {
        // The closing "|" keeps "top 1" from matching "top 10".
        EXPECT_TRUE(pages[p].startsWith(QStringLiteral("top %1|").arg(p + 1)));
        EXPECT_TRUE(pages[p].endsWith(QStringLiteral("|%1/%2").arg(p + 1).arg(expectedPages)));
    }
    // The count starts again on each page, and the column footer must show it before the reset.
    // Page 1 is checked because the last page may hold fewer rows.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("|rows %1|").arg(perPage)));
}

TEST_F(ReportEngineTest, ExpressionsCallRegisteredFunctionsAndFormatValues)
{
    // Registered in capitals and called as twice() in the template, so function names are found in
    // any case.
    functions.addFunction(QStringLiteral("TWICE"), 1, 1, [](const QVariantList& a) { return a[0].toInt() * 2; });
    vars.set(QStringLiteral("Flag"), 1);
    const PreparedReport r = prepare(R"(
        <dataset name="O">select id, Amount, Paid from rpt_Orders where id = 3</dataset>
        <band type="masterData" name="Rows" dataset="O" height="20">
          <text width="100" height="10">[twice(O.id)] [IntToStr(O.id) + 'x'] [O.Amount * 2]</text>
          <text width="100" height="10" format="#,##0.00">[O.Amount * 10]</text>
          <checkbox name="Yes" width="10" height="10" expression="Flag = 1"/>
          <checkbox name="No" width="10" height="10" expression="O.Paid"/>
        </band>)");
    // For order 3 the amount is 300.5, so the three expressions of the first text give 6, 3x and
    // 601, each put in its place between the spaces. The second text is 3005 after its format.
    EXPECT_EQ(texts(r).join(u'/'), QStringLiteral("6 3x 601|3,005.00"));
    // texts() skips check boxes, so their state is gathered here. Both are ticked, the one named
    // "No" as well, since its expression is the order's Paid field.
    std::vector<bool> checks;
    for (const auto& it : r.pages[0].items)
        if (it.kind == DisplayItem::CheckBox)
            checks.push_back(it.checked);
    EXPECT_EQ(checks, (std::vector<bool>{true, true}));
}

// A number printed without a format is written as the interface's language
// writes numbers, as the formatted cells beside it are: a decimal comma in
// Russian, a point in English.
TEST_F(ReportEngineTest, UnformattedNumbersFollowTheInterfaceLanguage)
{
    // A default-constructed QLocale is a copy of the current default, so it must be taken before
    // the first change.
    const QLocale before;
    // Runs on every way out, also when prepare() throws, so later tests do not print Russian
    // numbers.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const QString body = QStringLiteral(R"(
        <dataset name="O">select id, Amount from rpt_Orders where id = 3</dataset>
        <band type="masterData" name="Rows" dataset="O" height="20">
          <text width="100" height="10">[O.Amount / 4]</text>
          <text width="100" height="10">[O.id]</text>
        </band>)");
    // 300.5 / 4 is 75.125, which shows the decimal sign; the whole number 3 must look the same in
    // both languages.
    const struct { int language; const char* shown; } cases[] = {
        {Dictionary::Russian, "75,125|3"},
        {Dictionary::English, "75.125|3"},
    };
    for (const auto& c : cases) {
        applyInterfaceLocale(c.language);
        EXPECT_EQ(texts(prepare(body)).join(u'/'), QString::fromLatin1(c.shown)) << c.language;
    }
}

} // namespace
} // namespace vcrm

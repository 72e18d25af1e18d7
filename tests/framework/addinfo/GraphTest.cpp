/*
 * Checks the statistics charts for companies and projects against a small known database, from the
 * SQL text through to the drawn bars. A typical test sets a filter, picks a statistic by its index
 * in graphList(), calls RefreshChart() and reads the bar series back as label and total pairs. The
 * expected numbers follow from the rows the fixture inserts before each test, so a change to those
 * rows changes the results asserted further down. Other checks cover series colours, which need no
 * database, and export to picture files.
 */
#include "framework/addinfo/TfmGraphTemplate.h"

#include "core/CoreDataFixture.h"
#include "core/ServiceRoutines.h"
#include "platform/util/Error.h"

#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QImage>
#include <QStackedBarSeries>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

// Companies A and B belong to Ruritania while C has no country, which gives the tests both a
// shared value and an unknown one. The single project S1 carries an amount of 1000 and a
// probability of 50.
class GraphTest : public test::CoreDataFixture
{
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        QSqlQuery q(db().database());
        // Order matters: each select max(id) picks up the row inserted earlier for that table, so
        // a company inserted before its country would get a null Country_id. The first failing
        // statement ends the setup and prints its SQL.
        for (const char* sql : {
                 "insert into cm_Country (Name) values ('Ruritania')",
                 "insert into cm_Company (Name, Country_id) values ('A', (select max(id) from cm_Country))",
                 "insert into cm_Company (Name, Country_id) values ('B', (select max(id) from cm_Country))",
                 "insert into cm_Company (Name) values ('C')",
                 "insert into cm_SaleType (Name) values ('Retail')",
                 "insert into cm_SaleState (Name) values ('Open')",
                 "insert into cm_Contact (Name) values ('Manager')",
                 "insert into cm_Sale (Name, SaleType_id, SaleState_id, AmountWithTax, Probability, StartDate, "
                 "CurrencyRate, Responsible_id) values ('S1', (select max(id) from cm_SaleType), "
                 "(select max(id) from cm_SaleState), 1000, 50, '2026-01-01', 1, "
                 "(select max(id) from cm_Contact))",
             })
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql << q.lastError().text().toStdString();
    }

    // Reduces one series to the label and sum of each bar set, in series order. An index out of
    // range, or a series of another type, gives an empty list instead of a crash, so an empty
    // result can also mean that there is no such series.
    static std::vector<std::pair<QString, double>> bars(const QChart& chart, int series = 0)
    {
        std::vector<std::pair<QString, double>> out;
        auto* s = qobject_cast<QStackedBarSeries*>(chart.series().value(series));
        if (!s)
            return out;
        for (QBarSet* set : s->barSets())
            out.emplace_back(set->label(), set->sum());
        return out;
    }
};

TEST_F(GraphTest, EveryCompanyStatisticRunsAndUnknownValuesShareOneBar)
{
    TfmCompanyGraph graph;
    // Nothing is asserted about the bars here; the loop only shows that each listed statistic
    // runs. Selecting an index that is already current emits no change signal in Qt, so
    // RefreshChart() is also called explicitly.
    for (int item = 0; item < graph.graphList()->count(); ++item) {
        SCOPED_TRACE(item);
        graph.graphList()->setCurrentIndex(item); // runs the statistic
        graph.RefreshChart();
    }
    graph.graphList()->setCurrentIndex(0);
    const auto countries = bars(*graph.chart());
    // A and B add up to 2 under Ruritania, and C, with its null country, falls under the "-" bar.
    ASSERT_EQ(countries.size(), 2u);
    EXPECT_EQ(countries[0], std::make_pair(QStringLiteral("Ruritania"), 2.0));
    EXPECT_EQ(countries[1], std::make_pair(QStringLiteral("-"), 1.0));
}

TEST_F(GraphTest, TheGroupsStatisticKeepsTheFilterWhole)
{
    TfmCompanyGraph graph;
    graph.WhereClause = QStringLiteral("WHERE cm_Company.Name = 'A' OR cm_Company.Name = 'C'");
    const QString sql = graph.StatisticSql(6);
    // AND binds tighter than OR, so without the brackets around the filter a row for A would pass
    // whatever the privacy of its group.
    EXPECT_TRUE(sql.contains(QStringLiteral(
        "WHERE (cm_Company.Name = 'A' OR cm_Company.Name = 'C') AND ((cm_CompanyGroup.IsPrivate = 0) or "
        "(cm_CompanyGroup.Owner_id = :GraphUserID))")))
        << sql.toStdString();
    graph.graphList()->setCurrentIndex(6);
    // Running the statistic must leave the caller's filter as it was; a group condition written
    // back here would leak into the next statistic.
    EXPECT_EQ(graph.WhereClause, QStringLiteral("WHERE cm_Company.Name = 'A' OR cm_Company.Name = 'C'"));
    graph.WhereClause.clear();
    EXPECT_TRUE(graph.StatisticSql(6).contains(
        QStringLiteral(" WHERE (cm_CompanyGroup.IsPrivate = 0) or (cm_CompanyGroup.Owner_id = :GraphUserID) ")));
}

TEST_F(GraphTest, AFilteredPageCountsTheFilteredRecordsWithTheFiltersValuesBound)
{
    QSqlQuery q(db().database());
    // Puts A in Mine, B in Open and C in Theirs: the cross join offers all pairs and the where
    // clause keeps these three.
    for (const char* sql : {
             "insert into cm_CompanyGroup (Name, IsPrivate, Owner_id) values ('Mine', 1, 5), ('Theirs', 1, 6), "
             "('Open', 0, 6)",
             "insert into cm_CompanyInGroup (Company_id, CompanyGroup_id) select c.id, g.id from cm_Company c, "
             "cm_CompanyGroup g where (c.Name = 'A' and g.Name = 'Mine') or (c.Name = 'B' and g.Name = 'Open') "
             "or (c.Name = 'C' and g.Name = 'Theirs')",
         })
        ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql << q.lastError().text().toStdString();
    // Matches the Owner_id of Mine, so that private group is visible through the owner half of the
    // condition. The value outlives the graph object, hence the reset to 0 at the end.
    CurrentUserID = 5;
    TfmCompanyGraph graph;
    // the filter panel's condition as it comes: text and values apart; a value
    // with a quote stays a value
    graph.SetWhere({QStringLiteral("cm_Company.Name in (:SectionFilter1, :SectionFilter2, :SectionFilter3)"),
                    {{QStringLiteral("SectionFilter1"), QStringLiteral("A")},
                     {QStringLiteral("SectionFilter2"), QStringLiteral("C")},
                     {QStringLiteral("SectionFilter3"), QStringLiteral("B' or 'x' = 'x")}}});
    // Only the condition text goes into the clause, with its placeholders intact; the values
    // travel separately.
    EXPECT_EQ(graph.WhereClause,
              QStringLiteral("WHERE cm_Company.Name in (:SectionFilter1, :SectionFilter2, :SectionFilter3)"));
    graph.graphList()->setCurrentIndex(0);
    graph.RefreshChart();
    const auto countries = bars(*graph.chart());
    ASSERT_EQ(countries.size(), 2u);
    // Only A counts here. The third value is compared as one whole string and matches no company;
    // read as SQL it would let B in and make this 2.
    EXPECT_EQ(countries[0], std::make_pair(QStringLiteral("Ruritania"), 1.0));
    EXPECT_EQ(countries[1], std::make_pair(QStringLiteral("-"), 1.0));
    // the groups statistic binds the user beside the filter: C's group is
    // another user's private one, B is filtered out
    graph.graphList()->setCurrentIndex(6);
    graph.RefreshChart();
    EXPECT_EQ(bars(*graph.chart()), (std::vector<std::pair<QString, double>>{{QStringLiteral("Mine"), 1.0}}));
    // an empty condition counts every company again
    graph.SetWhere({});
    // No condition must give no clause at all, since a bare WHERE would be invalid SQL.
    EXPECT_TRUE(graph.WhereClause.isEmpty());
    graph.graphList()->setCurrentIndex(0);
    graph.RefreshChart();
    EXPECT_EQ(bars(*graph.chart()).front(), std::make_pair(QStringLiteral("Ruritania"), 2.0));
    CurrentUserID = 0;
}

TEST_F(GraphTest, ProjectStatisticsThatDoNotApplyTheFilterStillRunWithIt)
{
    TfmSaleGraph graph;
    graph.SetWhere({QStringLiteral("cm_Sale.Name = :SectionFilter1"), {{QStringLiteral("SectionFilter1"), QStringLiteral("S2")}}});
    graph.graphList()->setCurrentIndex(0);
    graph.RefreshChart();
    EXPECT_TRUE(bars(*graph.chart()).empty()); // no project named S2
    // The filter's value is still set while these two run, and binding it to a query without that
    // placeholder could make the query fail.
    for (int item : {3, 4}) {
        SCOPED_TRACE(item);
        graph.graphList()->setCurrentIndex(item);
        EXPECT_NO_THROW(graph.RefreshChart());
    }
}

TEST_F(GraphTest, ProjectStatisticsAsCountsAndAsAmountWithPotential)
{
    TfmSaleGraph graph;
    for (bool amount : {false, true})
        for (int item = 0; item < graph.graphList()->count(); ++item) {
            SCOPED_TRACE(item);
            graph.setAmountMode(amount);
            graph.graphList()->setCurrentIndex(item);
            graph.RefreshChart();
        }
    // The loop leaves the last statistic selected, so the first one is chosen again before its
    // bars are read.
    graph.graphList()->setCurrentIndex(0);
    graph.setAmountMode(true);
    graph.RefreshChart();
    ASSERT_EQ(graph.chart()->series().size(), 2);
    EXPECT_EQ(bars(*graph.chart(), 0).front(), std::make_pair(QStringLiteral("Retail"), 1000.0));
    // The second series weights the amount by probability: 1000 at 50 percent gives 500.
    EXPECT_EQ(bars(*graph.chart(), 1).front(), std::make_pair(QStringLiteral("Retail"), 500.0));
    auto* potential = qobject_cast<QStackedBarSeries*>(graph.chart()->series().at(1));
    EXPECT_EQ(potential->barSets().front()->color(), TfmGraphTemplate::StatisticColor(0, 2));
}

TEST(GraphColors, LaterSeriesAreDarkerAndColoursRepeatAfterTwentyFour)
{
    // $FE7B01 as red, green, blue; 40 darker in each channel for the second series: $D65300
    EXPECT_EQ(TfmGraphTemplate::StatisticColor(0, 1), QColor(0x01, 0x7B, 0xFE));
    // Channels stop at zero: red 1 - 40 becomes 0, green 123 - 40 is 83 (0x53) and blue 254 - 40
    // is 214 (0xD6).
    EXPECT_EQ(TfmGraphTemplate::StatisticColor(0, 2), QColor(0x00, 0x53, 0xD6));
    // The colour index wraps at 24, so 24 gives the colour of 0 and 25 that of 1.
    EXPECT_EQ(TfmGraphTemplate::StatisticColor(24, 1), TfmGraphTemplate::StatisticColor(0, 1));
    EXPECT_EQ(TfmGraphTemplate::StatisticColor(25, 0), TfmGraphTemplate::StatisticColor(1, 0));
}

TEST_F(GraphTest, ExportWritesKnownPictureTypesOnly)
{
    TfmCompanyGraph graph;
    graph.resize(400, 300);
    graph.RefreshChart();
    QTemporaryDir dir;
    graph.ExportChart(dir.filePath(QStringLiteral("chart.png")));
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("chart.png"))).isNull());
    // The upper-case extension checks that the picture type is recognised regardless of case.
    // Loading the file back proves it holds a readable image, not just that it exists.
    graph.ExportChart(dir.filePath(QStringLiteral("chart.JPG")));
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("chart.JPG"))).isNull());
    // An unknown extension has to raise Error and leave no file behind.
    EXPECT_THROW(graph.ExportChart(dir.filePath(QStringLiteral("chart.xyz"))), Error);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chart.xyz"))));
}

} // namespace
} // namespace vcrm

/*
 * Stores small templates under a code, runs them by that code and judges the run by the first text
 * of the prepared report, or by the message box or error that comes instead. The run variables
 * live in dmReport->ReportParams and outlast a run, so what one run is given can still be there
 * for the next. Hooks take the place of the filter dialog and the rights check, and the frame test
 * empties the preview hook so that its report reaches the real frame. Other tests edit report
 * groups, reports and template bodies, then read the tables or run the report to see what was
 * written.
 */
#include "reports/ReportsFixture.h"

#include "platform/data/Field.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportTestData.h"
#include "platform/util/Error.h"
#include "reports/ReportBlobWriter.h"
#include <QTemporaryDir>

#include <QFile>

namespace vcrm {
namespace {

using test::ReportsFixture;

// The text is escaped, so an expression may hold quotes or angle brackets. The datasets are put in
// as they are and must already be valid XML: a "<" in their SQL would have to be written as an
// entity.
QByteArray textReport(const QString& text, const QString& datasets = QString())
{
    return (QStringLiteral("<report version=\"1\">") + datasets
            + QStringLiteral("<band type=\"summary\" height=\"20\"><text width=\"700\" height=\"16\">")
            + text.toHtmlEscaped() + QStringLiteral("</text></band></report>"))
        .toUtf8();
}

QString shownText(const std::shared_ptr<const PreparedReport>& r)
{
    return r && !r->pages.empty() && !r->pages[0].items.empty() ? r->pages[0].items[0].text : QStringLiteral("<none>");
}

using ReportRunner = ReportsFixture;

TEST_F(ReportRunner, SetReportParamCreatesOrReplacesByNameWithoutRegardToCase)
{
    SetReportParam(QStringLiteral("Sale_id"), 5);
    // The second call also changes the type, from a number to a text. A count of 1 shows that the
    // other spelling did not add an entry.
    SetReportParam(QStringLiteral("SALE_ID"), QStringLiteral("six"));
    ASSERT_EQ(dmReport->ReportParams.count(), 1);
    EXPECT_EQ(dmReport->ReportParams.at(0).value(), QVariant(QStringLiteral("six")));
}

TEST_F(ReportRunner, UnknownCodeWarnsAndShowsNothing)
{
    // Collects the texts of message boxes, so the warning can be counted and read.
    test::MessageBoxRecorder boxes;
    RunReport(QStringLiteral("NO_SUCH"), false);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("\"NO_SUCH\""))) << boxes.texts()[0].toStdString();
    EXPECT_FALSE(shown);
}

TEST_F(ReportRunner, ChecksTheReadRight)
{
    const qint64 id = addReport(QStringLiteral("R1"), textReport(QStringLiteral("hello")));
    struct Case
    {
        const char* setup;
        bool admin;
        bool shows;
    };
    // The current user is contact 7. A right of contact 8 does not help him, and neither does his
    // own row with CanRead 0. He may read as administrator, by a row of his own, or as a member of
    // group 901, which has the right.
    const Case cases[] = {
        {"", false, false},
        {"insert into cm_admReportRight (Subj_id, Contact_id, CanRead) values (%1, 8, 1)", false, false},
        {"insert into cm_admReportRight (Subj_id, Contact_id, CanRead) values (%1, 7, 0)", false, false},
        {"", true, true},
        {"insert into cm_admReportRight (Subj_id, Contact_id, CanRead) values (%1, 7, 1)", false, true},
        {"insert into cm_ContactInGroup (Contact_id, Group_id) values (7, 901);"
         "insert into cm_admReportRight (Subj_id, Group_id, CanRead) values (%1, 901, 1)",
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        exec(QStringLiteral("delete from cm_admReportRight"));
        exec(QStringLiteral("delete from cm_ContactInGroup"));
        // The report id goes in before the split, because the group case has its %1 in the second
        // statement. Each piece is then run as a statement of its own, and an empty setup runs
        // none.
        for (const QString& sql : QString::fromLatin1(c.setup).arg(id).split(u';', Qt::SkipEmptyParts))
            exec(sql);
        CurrentUserIsAdmin = c.admin;
        // Without the reset a report from the case before would pass for one shown in this case.
        shown.reset();
        test::MessageBoxRecorder boxes;
        RunReport(QStringLiteral("r1"), false); // codes compare without regard to case
        EXPECT_EQ(bool(shown), c.shows);
        // A refusal brings exactly one message, a permitted run none.
        EXPECT_EQ(boxes.texts().size(), c.shows ? 0 : 1);
        if (c.shows) {
            EXPECT_EQ(shownText(shown), QStringLiteral("hello"));
        }
    }
    // a hook of the rights module replaces the built-in check
    CurrentUserIsAdmin = false;
    // With no rights left and no administrator, the built-in check would refuse, so a shown report
    // proves that the hook decided. The hook gets the report's id, not its code.
    exec(QStringLiteral("delete from cm_admReportRight"));
    qint64 asked = 0;
    reportRunnerHooks().canRead = [&](qint64 report) { asked = report; return true; };
    shown.reset();
    RunReport(QStringLiteral("R1"), false);
    EXPECT_EQ(asked, id);
    EXPECT_TRUE(shown);
}

TEST_F(ReportRunner, SetsTheRunVariablesBesideTheCallers)
{
    CurrentUserIsAdmin = true;
    InitReportFooterTitle();
    addReport(QStringLiteral("VARS"),
              textReport(QStringLiteral("[User_id]|[UserName]|[CurrentUserAdmin]|[DBVERSION]|[ReportTitle]|[FooterTitle]|[Sale_id]")));
    // Starts from an empty store, so Sale_id is the one variable the caller brings. The footer
    // title set up before still has to appear in the text, so it must outlive this clearing.
    dmReport->ReportParams.clear();
    SetReportParam(QStringLiteral("Sale_id"), 42);
    RunReport(QStringLiteral("VARS"), false);
    // DBVERSION names the engine the program runs on, for templates that choose their SQL by it
    const QString engine = db().dialect().isServer() ? QStringLiteral("POSTGRESQL") : QStringLiteral("SQLITE");
    // The order is that of the template: user id 7, name Ann, 1 for an administrator, the engine,
    // the report's title, the footer and last the caller's 42.
    EXPECT_EQ(shownText(shown), QStringLiteral("7|Ann|1|%1|Report VARS|Report created by Vantorell CRM - www.vantorell.com|42")
                                    .arg(engine));
    EXPECT_EQ(shownName, QStringLiteral("Report VARS"));
    // Printed text does not tell a number from a string, so the stored types are checked apart:
    // the user id is text, the administrator flag a 64-bit integer.
    EXPECT_EQ(dmReport->ReportParams.find(QStringLiteral("User_id"))->value().typeId(), QMetaType::QString);
    EXPECT_EQ(dmReport->ReportParams.find(QStringLiteral("CurrentUserAdmin"))->value().typeId(), QMetaType::LongLong);
}

// The caller's filter variables (a section's selection) stand in a run with
// filters too; each caller clears the store before it sets them.
TEST_F(ReportRunner, TheRunnerNeverClearsTheCallersFilters)
{
    CurrentUserIsAdmin = true;
    test::createReportTables(db());
    // The dataset shows which filter reached the SQL and [FilterText] which description reached
    // the page. "where 1 = 1" keeps the statement valid without a filter. The values set below
    // carry no "and", so the run has to supply it.
    const QByteArray body = textReport(
        QStringLiteral("[S.n] rows; [FilterText]"),
        QStringLiteral("<dataset name=\"S\">select count(*) as n from rpt_Orders where 1 = 1 [Filter]</dataset>"));
    addReport(QStringLiteral("F"), body, QByteArray("a stored filter set"));
    SetReportParam(QStringLiteral("Filter"), QStringLiteral("rpt_Orders.id = 1"));
    SetReportParam(QStringLiteral("FilterText"), QStringLiteral("(old)"));
    // False leaves out the filter dialog, and the variables set just above give one row.
    RunReport(QStringLiteral("F"), false);
    EXPECT_EQ(shownText(shown), QStringLiteral("1 rows; (old)"));
    // a dialog that leaves the variables alone: the caller's filter stands
    QByteArray offered;
    // True means the user accepted the dialog. The stored filter set must arrive here unchanged.
    reportRunnerHooks().filterDialog = [&](const QByteArray& set) {
        offered = set;
        return true;
    };
    RunReport(QStringLiteral("F"), true);
    EXPECT_EQ(offered, QByteArray("a stored filter set"));
    EXPECT_EQ(shownText(shown), QStringLiteral("1 rows; (old)"));
    // the dialog sets the filters; a cancelled dialog runs nothing
    reportRunnerHooks().filterDialog = [&](const QByteArray&) {
        // The dialog writes into the same store as the caller, and the run must read it after the
        // dialog has closed: "id <= 3" then gives 3 rows instead of 1. The "<" needs no escaping,
        // since the value does not pass through the template's XML.
        SetReportParam(QStringLiteral("Filter"), QStringLiteral("rpt_Orders.id <= 3"));
        SetReportParam(QStringLiteral("FilterText"), QStringLiteral("(first three)"));
        return true;
    };
    RunReport(QStringLiteral("F"), true);
    EXPECT_EQ(shownText(shown), QStringLiteral("3 rows; (first three)"));
    reportRunnerHooks().filterDialog = [](const QByteArray&) { return false; };
    // The report of the run before is still held, so it has to go before "nothing shown" can mean
    // anything.
    shown.reset();
    RunReport(QStringLiteral("F"), true);
    EXPECT_FALSE(shown);
}

TEST_F(ReportRunner, TemplatesCallTheReportUserFunctions)
{
    CurrentUserIsAdmin = true;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Month 0 gives an empty text, which is why
    // two bars stand side by side in the expected result. The function names are written in mixed
    // case.
    addReport(QStringLiteral("FN"),
              textReport(QStringLiteral("[SecToHour(3725)]|[STRINGREPLACE('a-b-c', '-', '+')]|[MonthByNumber(0)]|"
                                        "[SUMBYSTRINGENG(2000000, 'dollars ', ' cents')]")));
    RunReport(QStringLiteral("FN"), false);
    const QString text = shownText(shown);
    EXPECT_TRUE(text.startsWith(QStringLiteral("01:02:05|a+b+c||two million"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" cents"))) << text.toStdString();
}

TEST_F(ReportRunner, ABrokenTemplateReachesTheCaller)
{
    CurrentUserIsAdmin = true;
    addReport(QStringLiteral("BAD"), QByteArray("<report version=\"1\">\n<band type=\"nope\"/></report>"));
    try {
        RunReport(QStringLiteral("BAD"), false);
        // Reached when nothing was thrown, which must count as a failure too.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 2"))) << e.message().toStdString();
    }
    EXPECT_FALSE(shown);
}

// The runner's reports read through a read-only session of their own, which
// on a server the report module keeps from one report to the next.
TEST_F(ReportRunner, ReportsReadThroughTheSessionTheModuleKeeps)
{
    if (!db().dialect().isServer())
        GTEST_SKIP() << "a report on a file opens the file anew";
    CurrentUserIsAdmin = true;
    // pg_backend_pid() names the server process behind a connection, so equal numbers in two runs
    // mean the same session. The second value is "on" in a read-only transaction, and the shown
    // text looks like "1234 on".
    addReport(QStringLiteral("PID"),
              textReport(QStringLiteral("[S.pid] [S.ro]"), QStringLiteral("<dataset name=\"S\">select pg_backend_pid() "
                                                                         "as pid, current_setting('transaction_read_only') "
                                                                         "as ro</dataset>")));
    RunReport(QStringLiteral("PID"), false);
    const QString first = shownText(shown);
    RunReport(QStringLiteral("PID"), false);
    EXPECT_EQ(shownText(shown), first);
    QSqlQuery own(db().database());
    ASSERT_TRUE(own.exec(QStringLiteral("select pg_backend_pid()")) && own.next());
    // Compares the number before the space with that of the program's own connection, which must
    // be another one.
    EXPECT_NE(first.section(u' ', 0, 0), own.value(0).toString()) << "the report reads on the user's session";
    EXPECT_TRUE(first.endsWith(QStringLiteral(" on"))) << first.toStdString();
}

TEST_F(ReportRunner, NewReportsGetACodeAndDuplicateCodesAreRefused)
{
    addReport(QStringLiteral("Sales5"), textReport(QStringLiteral("x")));
    dmReport->cdReportGroup.open();
    ASSERT_TRUE(dmReport->cdReportGroup.locate(QStringLiteral("id"), 902));
    // The SQL text comes before its parameter, because paramByName can find a parameter only in a
    // statement that names it.
    dmReport->qrReport.setSql(dmReport->tmpReportByGroup + QStringLiteral("order by name"));
    dmReport->qrReport.paramByName(QStringLiteral("ReportGroup_id")).setAsInteger(902);
    dmReport->cdReport.open();
    ASSERT_EQ(dmReport->cdReport.recordCount(), 1);
    // the random part is drawn again when the code is taken: the first draw
    // gives "Sales5", which exists
    ClientDataSet& reports = dmReport->cdReport;
    int draws = 0;
    int counted = 0;
    // The number in a code is the record count plus the draw plus 1. With a count of 1 the first
    // draw is 4 - 1 = 3 and gives 1 + 3 + 1 = 5, the taken "Sales5"; the second draw of 40 gives
    // "Sales42". The count is noted inside the draw, so the test works with the value that holds
    // at that moment.
    dmReport->setRandomSource([&](int bound) {
        EXPECT_EQ(bound, 100000);
        counted = reports.recordCount();
        return ++draws == 1 ? 4 - counted : 40;
    });
    reports.append();
    reports.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Generated"));
    reports.post();
    EXPECT_EQ(draws, 2);
    const QString generated = QStringLiteral("Sales%1").arg(counted + 41);
    // The test set just the name. Code, group and filter flag must be filled in by the time the
    // post is done, and the count below shows that the row is in the table as well.
    EXPECT_EQ(reports.fieldByName(QStringLiteral("Code")).asString(), generated);
    EXPECT_EQ(reports.fieldByName(QStringLiteral("ReportGroup_id")).value().toInt(), 902);
    EXPECT_EQ(reports.fieldByName(QStringLiteral("NeedFilterForm")).value().toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("cm_Report"), QStringLiteral("Code = '%1'").arg(generated)), 1);

    reports.append();
    reports.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Copy"));
    // The same code in capitals is still a duplicate, as codes are compared without regard to
    // case.
    reports.fieldByName(QStringLiteral("Code")).setValue(generated.toUpper());
    EXPECT_THROW(reports.post(), Error);
    // The refused row is still being edited, so it is dropped before the dataset is used again.
    // Two reports remain, "Sales5" and the generated one.
    reports.cancel();
    EXPECT_EQ(count(QStringLiteral("cm_Report")), 2);
    // a report keeps its own code when edited
    ASSERT_TRUE(reports.locate(QStringLiteral("Code"), generated));
    // The search for duplicates has to leave out the edited row itself, or no report could be
    // saved a second time.
    reports.edit();
    reports.fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("edited"));
    EXPECT_NO_THROW(reports.post());
}

TEST_F(ReportRunner, GroupsAndTemplatesAreWritten)
{
    // Set before the append, this id becomes the Parent_id of the new group, which is then no
    // root.
    dmReport->NewGroupParentId = 902;
    dmReport->cdReportGroup.open();
    dmReport->cdReportGroup.append();
    dmReport->cdReportGroup.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Sub"));
    dmReport->cdReportGroup.post();
    EXPECT_EQ(count(QStringLiteral("cm_ReportGroup"), QStringLiteral("Name = 'Sub' and Parent_id = 902 and IsRoot = 0")), 1);

    const qint64 id = addReport(QStringLiteral("T"), textReport(QStringLiteral("old")));
    ReportBlobWriter body(db(), QStringLiteral("Body"));
    // Read chooses the report that Save writes to, so it has to come first.
    body.Read(id);
    EXPECT_EQ(body.Save(textReport(QStringLiteral("new"))), ReportBlobWriter::Outcome::Saved);
    CurrentUserIsAdmin = true;
    RunReport(QStringLiteral("T"), false);
    EXPECT_EQ(shownText(shown), QStringLiteral("new"));
    // There is no report with this id. The failed read also gives up the report read before, so
    // the Save that follows throws instead of writing to the old one.
    EXPECT_THROW(body.Read(id + 100), Error);
    EXPECT_THROW(body.Save(QByteArray("x")), Error) << "nothing read, nothing to write over";
}

TEST_F(ReportRunner, PreviewFrameZoomAndExport)
{
    ASSERT_TRUE(fmReportPreview);
    TfmReportPreview& frame = *fmReportPreview;
    CurrentUserIsAdmin = true;
    addReport(QStringLiteral("EXP"), textReport(QStringLiteral("exported")));
    // Without the hook the report goes to the frame itself, whose caption and pages are checked
    // from here on.
    reportRunnerHooks().showPreview = {};
    RunReport(QStringLiteral("EXP"), false);
    EXPECT_TRUE(frame.isVisibleTo(m_main.get()));
    EXPECT_EQ(frame.lblReportCaption->text(), QStringLiteral("Report EXP"));

    // A step is 10 and the zoom must not fall below 5: 14 would become 4 and stays, 15 becomes 5.
    // Two steps up from there give 25.
    frame.frPreview->setZoom(14);
    frame.DecreaseZoom();
    EXPECT_EQ(frame.frPreview->zoom(), 14);
    frame.frPreview->setZoom(15);
    frame.DecreaseZoom();
    EXPECT_EQ(frame.frPreview->zoom(), 5);
    frame.IncreaseZoom();
    frame.IncreaseZoom();
    EXPECT_EQ(frame.frPreview->zoom(), 25);

    QTemporaryDir dir;
    // The ending chooses the kind of export, here plain text, and its capitals do not matter.
    const QString file = dir.filePath(QStringLiteral("Report EXP.TXT"));
    QStringList questions;
    QString opened;
    // The question hook holds this by reference, so the later change to false reaches it without
    // setting the hook again.
    bool answer = true;
    frame.setSaveFileChooser([&](const QString&, const QString& proposed, const QString&) {
        EXPECT_EQ(proposed, QStringLiteral("Report EXP"));
        return file;
    });
    frame.setQuestion([&](const QString& q) { questions << q; return answer; });
    // Notes the file instead of handing it to another program.
    frame.setFileOpener([&](const QString& f) { opened = f; });
    frame.WebStyleLabel6Click();
    EXPECT_EQ(questions.size(), 1); // only "export finished, open it?"
    EXPECT_EQ(opened, file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().trimmed(), QByteArray("exported"));
    written.close();

    // an existing file: asked first; No keeps it and asks nothing more
    questions.clear();
    // Both records are emptied so that the second export is judged by itself.
    opened.clear();
    answer = false;
    frame.WebStyleLabel6Click();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("already exists")));
    EXPECT_TRUE(opened.isEmpty());

    // ".doc" is not a type the export can write, so the caller gets an error.
    frame.setSaveFileChooser([&](const QString&, const QString&, const QString&) { return dir.filePath(QStringLiteral("r.doc")); });
    EXPECT_THROW(frame.WebStyleLabel6Click(), Error);

    // save and open a prepared report
    const QString prepared = dir.filePath(QStringLiteral("saved"));
    frame.setSaveFileChooser([&](const QString&, const QString&, const QString&) { return prepared; });
    frame.SaveToFile();
    // Empties the preview, so the text found at the end can come only from the saved file. Saving
    // adds ".vrp" to the bare name, and the open dialog below therefore returns the full one.
    frame.frPreview->setReport(nullptr);
    frame.setOpenFileChooser([&](const QString&, const QString&, const QString&) { return QString(prepared + QStringLiteral(".vrp")); });
    frame.OpenFromFile();
    EXPECT_EQ(shownText(frame.frPreview->report()), QStringLiteral("exported"));
}

} // namespace
} // namespace vcrm

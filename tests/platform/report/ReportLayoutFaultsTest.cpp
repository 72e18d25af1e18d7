// Layout, typing, size and session faults of the report engine, each with the
// small template that showed it.
#include "platform/db/Connection.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportTestData.h"
#include "platform/richtext/RtfReader.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/util/Error.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

namespace vcrm {
namespace {

using test::Variables;

// The page is fixed to A4 here, so a test can choose its band heights against one known page
// height.
class ReportLayoutFaults : public ::testing::Test
{
protected:
    void SetUp() override { test::createReportTables(db.connection()); }

    // Each call uses a new engine, so a size cap or a progress callback does not carry over to the
    // next one. A maxBytes of 0 leaves the engine's own cap in place.
    PreparedReport prepare(const QString& body, qint64 maxBytes = 0, ReportEngine::Progress progress = {})
    {
        ReportEngine engine(db.connection());
        engine.setVariables(vars.lookup());
        engine.setFunctions(&functions);
        engine.setProgress(std::move(progress));
        if (maxBytes > 0)
            engine.setMaxPreparedBytes(maxBytes);
        return engine.prepare((QStringLiteral("<report version=\"1\" name=\"T\"><page size=\"A4\"/>") + body
                               + QStringLiteral("</report>"))
                                  .toUtf8());
    }
    // Returns the first exact match in page order, or null. The pointer leads into r, so the
    // report must outlive it and stay unchanged. Without a match, page is not written, which is
    // why callers start it at a value that is no page.
    static const DisplayItem* findText(const PreparedReport& r, const QString& text, int* page = nullptr)
    {
        for (int p = 0; p < r.pageCount(); ++p)
            for (const DisplayItem& it : r.pages[size_t(p)].items)
                if (it.kind == DisplayItem::Text && it.text == text) {
                    if (page)
                        *page = p;
                    return &it;
                }
        return nullptr;
    }
    bool isServer() { return db.connection().dialect().isServer(); }
    // Uses EXPECT because GoogleTest's ASSERT macros work only in functions that return void. A
    // failed query is recorded and the count then reads as 0. The table name is pasted into the
    // SQL, so pass fixed names.
    int rowCount(const QString& table)
    {
        QSqlQuery q(db.connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from ") + table) && q.next());
        return q.value(0).toInt();
    }

    test::TempDatabase db;
    Variables vars;
    ScriptRegistry functions;
};

TEST_F(ReportLayoutFaults, TheTitleOpensTheFirstPageAndThePageHeaderFollowsIt)
{
    // The template lists the page header first, yet the title must be printed above it: the order
    // comes from the band types, not from their place in the template. The header then starts at
    // 30, the height of the title band.
    const PreparedReport r = prepare(R"(
        <band type="pageHeader" height="20"><text width="200" height="16">HEADER</text></band>
        <band type="reportTitle" height="30"><text width="200" height="16">TITLE</text></band>
        <band type="summary" height="20"><text width="200" height="16">END</text></band>)");
    const DisplayItem* title = findText(r, QStringLiteral("TITLE"));
    const DisplayItem* header = findText(r, QStringLiteral("HEADER"));
    ASSERT_TRUE(title && header);
    EXPECT_EQ(title->rect.top(), 0);
    EXPECT_EQ(header->rect.top(), 30);
}

TEST_F(ReportLayoutFaults, AGroupHeaderNeverStandsAloneAtThePageBottom)
{
    // A4 leaves about 1046 units; the spacer leaves room for the header of
    // the second group but not for its first row
    const PreparedReport r = prepare(R"(
        <dataset name="O">select id, Region from rpt_Orders where id in (1, 4) order by id</dataset>
        <band type="reportTitle" height="980"><text width="100" height="16">spacer</text></band>
        <band type="groupHeader" name="G" group="Rows" condition="O.Region" height="30">
          <text width="200" height="16">Group [O.Region]</text></band>
        <band type="masterData" name="Rows" dataset="O" height="30">
          <text width="200" height="16">Row [O.id]</text></band>)");
    ASSERT_GE(r.pageCount(), 2);
    // Page indexes start at 0, so -1 cannot be mistaken for a page, and the 1 expected below is
    // the second page.
    int headerPage = -1, rowPage = -1;
    ASSERT_TRUE(findText(r, QStringLiteral("Group North"), &headerPage));
    ASSERT_TRUE(findText(r, QStringLiteral("Row 4"), &rowPage));
    EXPECT_EQ(headerPage, rowPage);
    EXPECT_EQ(headerPage, 1);
}

TEST_F(ReportLayoutFaults, DisplayFormatsApplyToDatesWhateverTypeTheEngineGivesThem)
{
    struct Case
    {
        const char* name;
        const char* expression;
        const char* format;
        const char* shown;
    };
    // The date columns are string literals in the SQL, so they arrive as text and have to be
    // recognised by their ISO form. In these formats mm is the month and nn the minutes. "007"
    // must not be taken for a number or a date, or it would lose its zeros.
    const Case cases[] = {
        {"ISO text of a computed column", "O.D", "dd.mm.yyyy", "01.03.2024"},
        {"ISO date and time", "O.DT", "dd.mm.yyyy hh:nn", "01.03.2024 10:15"},
        {"an expression's date", "EncodeDate(2024, 3, 1)", "dd.mm.yyyy", "01.03.2024"},
        {"a number keeps its number format", "O.N", "#,##0.00", "1,234.50"},
        {"a text that is no date is left as it is", "O.T", "dd.mm.yyyy", "007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedReport r = prepare(
            QStringLiteral("<dataset name=\"O\">select '2024-03-01' as D, '2024-03-01 10:15:00' as DT, 1234.5 as N, "
                           "'007' as T</dataset>"
                           "<band type=\"masterData\" name=\"Rows\" dataset=\"O\" height=\"20\">"
                           "<text width=\"300\" height=\"16\" format=\"%1\">[%2]</text></band>")
                .arg(QLatin1String(c.format), QLatin1String(c.expression)));
        ASSERT_EQ(r.pageCount(), 1);
        ASSERT_FALSE(r.pages[0].items.empty());
        EXPECT_EQ(r.pages[0].items[0].text, QLatin1String(c.shown));
    }
}

TEST_F(ReportLayoutFaults, TextsKeepTheirValuesTypeForTheExports)
{
    const PreparedReport r = prepare(R"(
        <dataset name="O">select id, Amount, Customer, '007' as Code from rpt_Orders where id = 3</dataset>
        <band type="masterData" name="Rows" dataset="O" height="20">
          <text width="100" height="16" format="#,##0.00">[O.Amount]</text>
          <text x="100" width="100" height="16">[O.Code]</text>
          <text x="200" width="100" height="16">No. [O.id]</text>
          <text x="300" width="100" height="16">[O.Amount * 2]</text></band>)");
    ASSERT_EQ(r.pages[0].items.size(), 4u);
    // An item holds the shown string in text and the number behind it in value. The value is there
    // when the whole object is one expression that gives a number: "300.50" is shown, 300.5 is
    // kept.
    const auto& items = r.pages[0].items;
    EXPECT_EQ(items[0].text, QStringLiteral("300.50"));
    EXPECT_EQ(items[0].value, QVariant(300.5));
    EXPECT_FALSE(items[1].value.isValid()) << "a text stays a text";
    EXPECT_FALSE(items[2].value.isValid()) << "a value among other text is text";
    EXPECT_DOUBLE_EQ(items[3].value.toDouble(), 601.0);

    // the xlsx cells: numbers as numbers, "007" as a shared string
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // The checks above have already run and still count; the skip leaves out just the workbook
    // part.
    if (unzip.isEmpty())
        GTEST_SKIP() << "no unzip to read the workbook";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.xlsx"));
    writeReportXlsx(r, file);
    QProcess p;
    // With -p unzip writes the named part to standard output, so nothing has to be unpacked to
    // disk.
    p.start(unzip, {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString sheet = QString::fromUtf8(p.readAllStandardOutput());
    // the amount's cell has a style: the template's number format
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A1\" s=\"1\"><v>300.5</v></c>"))) << sheet.toStdString();
    // t="s" marks a shared string, which keeps the leading zeros that a numeric cell would drop.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B1\" t=\"s\">"))) << sheet.toStdString();
    // The fourth object has no format, so its cell has no style attribute, but it is still a
    // number.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"D1\"><v>601</v></c>"))) << sheet.toStdString();
}

TEST_F(ReportLayoutFaults, TextsAreCutAtTheirFrameOrGrowAndACutIsReported)
{
    // One unbroken word, so wrapping could not make it fit in 100 units.
    const QString longText = QStringLiteral("W").repeated(200);
    const PreparedReport r = prepare(QStringLiteral(R"(
        <band type="summary" height="40">
          <text name="Narrow" width="100" height="16">%1</text>
          <text name="Grows" x="100" y="20" width="100" height="16" wordWrap="true" autoHeight="true">%2</text>
          <text name="Fits" x="300" width="100" height="16">ok</text>
        </band>
        <band type="pageFooter" height="20"><text width="100" height="16">[Page]/[TotalPages]</text></band>)")
                                         .arg(longText, QStringLiteral("word ").repeated(40)));
    // (two passes for the page total: the warning is the last pass's)
    const auto& items = r.pages[0].items;
    // The three texts of the summary and the one of the page footer.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].clipped);
    EXPECT_FALSE(items[1].clipped);
    EXPECT_GT(items[1].rect.height(), 100) << "an auto-height text grows";
    EXPECT_FALSE(items[2].clipped);
    ASSERT_EQ(r.warnings.size(), 1) << r.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("\"Narrow\""))) << r.warnings[0].toStdString();

    // nothing of the cut text is drawn right of its frame (where "ok" is not)
    const QImage page = renderReportPage(r, 0, 96);
    const QPointF origin = r.printableOrigin();
    // Covers the gap between "Narrow", whose frame ends at 100, and "Fits", which starts at 300,
    // keeping a few pixels away from both. The rows stop at 16, above "Grows", which starts at y =
    // 20.
    for (int x = int(origin.x() + 104); x < int(origin.x() + 295); ++x)
        for (int y = int(origin.y()); y < int(origin.y() + 16); ++y)
            ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255)) << "drawn at " << x << "," << y;
}

TEST_F(ReportLayoutFaults, ATextIsCutExactlyWhenItsShapedWidthExceedsTheFrame)
{
    // Widths right at the edge, for texts whose drawn width differs from the
    // sum of their letters' (kerning, ligatures, combining marks, a script
    // that joins its letters): whether a text counts as cut must follow the
    // width it is drawn with, with or without "page N of M".
    const QStringList texts = {QStringLiteral("AVAVAVAVAV To Ty Yo"), QStringLiteral("Customer number 10000"),
                               QStringLiteral("Заказчик номер 42, ООО «Ветер»"), QStringLiteral("office affluent fjord"),
                               QStringLiteral("e\u0301e\u0301e\u0301e\u0301 cafe\u0301"), QStringLiteral("مرحبا بالعالم")};
    // The widths measured here mean something only if the report draws its texts in the same font;
    // the template itself sets just the size, 14.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(14);
    QImage device(1, 1, QImage::Format_ARGB32); // report units: 96 dpi
    const QFontMetricsF fm(font, &device);
    QString objects;
    QList<bool> expected;
    int row = 0;
    for (const QString& text : texts) {
        const double width = fm.horizontalAdvance(text);
        // Three frames for each text: one with room to spare, one at the very edge and one too
        // narrow. For a width of 120.7 they are 126, 124 and 122, which leave 122, 120 and 118 for
        // the text. The first holds it and the other two cut it. At a width of 120.3 the middle
        // one would hold it as well.
        for (const int frame : {int(std::ceil(width)) + 5, int(std::floor(width)) + 4, int(std::floor(width)) + 2}) {
            // Rows are 32 apart and frames 30 high, so the texts do not overlap. The text is
            // filled in last, so a percent mark in it could not be taken for a place to fill.
            objects += QStringLiteral("<text x=\"0\" y=\"%1\" width=\"%2\" height=\"30\" size=\"14\">%3</text>")
                           .arg(row++ * 32)
                           .arg(frame)
                           .arg(text);
            // 4 units of the frame's width are not available to the text, and an overhang of up to
            // half a unit does not count as a cut.
            expected << (width > frame - 4 + 0.5);
        }
    }
    // [TotalPages] in the footer makes the engine lay the report out twice. The same texts must be
    // judged alike in both cases.
    for (const QString& footer : {QString(), QStringLiteral("<band type=\"pageFooter\" height=\"20\"><text width=\"100\" "
                                                            "height=\"16\">[Page]/[TotalPages]</text></band>")}) {
        SCOPED_TRACE(footer.isEmpty() ? "one pass" : "two passes");
        const PreparedReport r = prepare(QStringLiteral("<band type=\"summary\" height=\"%1\">%2</band>%3")
                                             .arg(row * 32)
                                             .arg(objects, footer));
        // Six texts in three frames make 18 objects, 576 units high, so they fit on the first
        // page. The page footer may add an item after them. The loop relies on the items keeping
        // the template's order.
        ASSERT_GE(r.pages[0].items.size(), size_t(expected.size()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const DisplayItem& it = r.pages[0].items[size_t(i)];
            EXPECT_EQ(it.clipped, expected[i]) << it.text.toStdString() << " in " << it.rect.width();
        }
    }
}

TEST_F(ReportLayoutFaults, PageTotalsCountTheRowsThatGrow)
{
    // rows that grow with their text move the page breaks: the pass that
    // counts the pages must lay them out as the printed pass does
    const PreparedReport r = prepare(QStringLiteral(
        "<dataset name=\"O\">select id from rpt_Orders</dataset>"
        "<band type=\"masterData\" name=\"Rows\" dataset=\"O\" height=\"20\">"
        "<text width=\"100\" height=\"16\" wordWrap=\"true\" autoHeight=\"true\">[O.id] %1</text></band>"
        "<band type=\"pageFooter\" height=\"20\"><text width=\"100\" height=\"16\">[Page]/[TotalPages]</text></band>")
                                         .arg(QStringLiteral("word ").repeated(120)));
    // With one page the test would prove nothing. At the template's height of 20 the seven rows
    // take 140 units and would give a total of 1, so a counting pass that ignored the growth would
    // print a wrong total in the footers.
    ASSERT_GT(r.pageCount(), 1);
    for (int p = 0; p < r.pageCount(); ++p)
        EXPECT_TRUE(findText(r, QStringLiteral("%1/%2").arg(p + 1).arg(r.pageCount())));
}

TEST_F(ReportLayoutFaults, HostileTemplatesStopAtTheSizeCapsWithAMessage)
{
    // one text far longer than any page: cut and reported, not measured whole
    const PreparedReport r = prepare(QStringLiteral(
        "<dataset name=\"O\">select id from rpt_Orders where id = 1</dataset>"
        "<band type=\"masterData\" name=\"Rows\" dataset=\"O\" height=\"20\">"
        "<text name=\"Huge\" width=\"100\" height=\"16\" wordWrap=\"true\">[StringOfChar('x', 300000)]</text></band>"));
    // The result must have exactly the engine's limit as its length, so the text is shortened
    // rather than dropped or refused.
    EXPECT_EQ(r.pages[0].items[0].text.size(), ReportEngine::kMaxTextLength);
    EXPECT_TRUE(r.warnings.join(u'\n').contains(QStringLiteral("longer than"))) << r.warnings.join(u'\n').toStdString();

    // the whole report beyond the cap: an error that says so
    try {
        // Seven texts of 20000 characters are 140000, beyond the cap of 100000 even at one byte
        // each. The exception is caught by hand, as its message is checked too.
        prepare(QStringLiteral("<dataset name=\"O\">select id from rpt_Orders</dataset>"
                               "<band type=\"masterData\" name=\"Rows\" dataset=\"O\" height=\"20\">"
                               "<text width=\"100\" height=\"16\">[StringOfChar('x', 20000)]</text></band>"),
                100000);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("larger than"))) << e.message().toStdString();
    }
}

TEST_F(ReportLayoutFaults, PreparationReportsProgressAndCanBeCancelled)
{
    const QString body = QStringLiteral(
        "<dataset name=\"O\">select id from rpt_Orders</dataset>"
        "<band type=\"masterData\" name=\"Rows\" dataset=\"O\" height=\"20\">"
        "<text width=\"100\" height=\"16\">[O.id] of [TotalPages]</text></band>");
    QList<qint64> done;
    qint64 total = 0;
    // The callback gets the steps done and the total, and its return value decides whether
    // preparation goes on.
    prepare(body, 0, [&](qint64 d, qint64 t) {
        done << d;
        total = t;
        return true;
    });
    // seven rows, two passes for the total page count
    EXPECT_EQ(total, 14);
    EXPECT_EQ(done.size(), 14);
    EXPECT_EQ(done.last(), 14);
    int calls = 0;
    // The first two calls return true and the third false. Cancelling throws Abort, and the count
    // staying at 3 shows that nothing is reported after the refusal, neither from the rest of that
    // pass nor from a second one.
    EXPECT_THROW(prepare(body, 0, [&](qint64, qint64) { return ++calls < 3; }), Abort);
    EXPECT_EQ(calls, 3);
}

TEST_F(ReportLayoutFaults, PrintingTakesThePageRange)
{
    const PreparedReport r = prepare(R"(
        <dataset name="O">select id from rpt_Orders</dataset>
        <band type="masterData" name="Rows" dataset="O" height="20" startNewPage="true">
          <text width="100" height="16">[O.id]</text></band>)");
    // startNewPage gives each of the seven rows its own page. An eighth page would mean that the
    // first row had left an empty one before it.
    ASSERT_EQ(r.pageCount(), 7);
    QTemporaryDir dir;
    const auto pagesPrinted = [&](int from, int to) {
        const QString file = dir.filePath(QStringLiteral("p%1-%2.pdf").arg(from).arg(to));
        {
            // The writer is destroyed at the end of this block, so the file is complete before it
            // is read back.
            QPdfWriter pdf(file);
            printReport(r, pdf, from, to);
        }
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        // "/Type /Page" is also found inside "/Type /Pages", the node that lists the pages, so
        // those hits are taken off: a file of two pages gives 3 - 1 = 2.
        return int(data.count("/Type /Page") - data.count("/Type /Pages"));
    };
    EXPECT_EQ(pagesPrinted(2, 3), 2);
    EXPECT_EQ(pagesPrinted(7, 7), 1);
    // A last page of 0 stands for the end of the report.
    EXPECT_EQ(pagesPrinted(1, 0), 7);
    QPdfWriter pdf(dir.filePath(QStringLiteral("bad.pdf")));
    // A range that goes beyond the seven pages is refused, not shortened to the pages that exist.
    EXPECT_THROW(printReport(r, pdf, 5, 9), Error);
}

TEST_F(ReportLayoutFaults, TheRtfExportReadsBackWithItsTexts)
{
    // Braces open and close groups in RTF, and the dash and the umlaut are not ASCII, so the title
    // comes back whole only if the export escapes them. The &lt; is needed because the SQL stands
    // inside XML.
    const PreparedReport r = prepare(R"(
        <dataset name="O">select id, Customer, Region from rpt_Orders where id &lt;= 3</dataset>
        <band type="reportTitle" height="20"><text width="300" height="16">Orders – Übersicht {1}</text></band>
        <band type="masterData" name="Rows" dataset="O" height="20">
          <text width="100" height="16">[O.Customer]</text>
          <text x="150" width="100" height="16">[O.Region]</text></band>)");
    QTemporaryDir dir;
    // The export format follows from the file's extension, here in capitals to show that case does
    // not matter.
    const QString file = dir.filePath(QStringLiteral("orders.RTF"));
    ASSERT_TRUE(exportReport(r, file, {}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    ASSERT_TRUE(RtfReader::isRtf(rtf));
    QTextDocument doc;
    RtfReader::read(rtf, doc);
    const QString text = doc.toPlainText();
    for (const char* expected : {"Orders – Übersicht {1}", "Customer 1", "Customer 3", "East"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in " << text.toStdString();
}

TEST_F(ReportLayoutFaults, RichTextObjectsTakeRtfFromTheTemplateAndFromFields)
{
    // The space after an RTF control word belongs to that word, so of the two spaces after \b0 one
    // remains in the text.
    const QByteArray stored = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Stored \\b bold\\b0  note}";
    vars.set(QStringLiteral("Desc"), QString::fromLatin1(stored));
    // A null value inside the template's RTF must not make the object fail.
    vars.set(QStringLiteral("Desc2"), QVariant());
    // The first object is RTF written in the template with a field inside it; the second is a
    // single expression whose value is itself a whole RTF document.
    const PreparedReport r = prepare(QStringLiteral(R"(
        <dataset name="O">select Customer from rpt_Orders where id = 2</dataset>
        <band type="masterData" name="Rows" dataset="O" height="40">
          <richtext width="300" height="20">{\rtf1\ansi Dear \b [O.Customer]\b0 , {brace} [Desc2]}</richtext>
          <richtext y="20" width="300" height="20">[Desc]</richtext></band>)"));
    const auto& items = r.pages[0].items;
    ASSERT_EQ(items.size(), 2u);
    QTextDocument first;
    // A rich text item holds its content as HTML, so it is loaded into a document to compare the
    // plain text.
    first.setHtml(items[0].text);
    // Just the beginning is compared; how the braces and the null value come out is left open.
    EXPECT_TRUE(first.toPlainText().startsWith(QStringLiteral("Dear Customer 2"))) << first.toPlainText().toStdString();
    QTextDocument second;
    second.setHtml(items[1].text);
    EXPECT_EQ(second.toPlainText().trimmed(), QStringLiteral("Stored bold note"));
}

// The template's SQL runs in a session that stays read-only whatever it
// runs: switching the session back, data-changing statements, and a new
// session after the server dropped the old one between two datasets.
TEST_F(ReportLayoutFaults, TemplatesCannotWriteWhateverTheyRun)
{
    const int before = rowCount(QStringLiteral("rpt_Orders"));
    // The statement returns a row like any query and does not begin with "delete", so looking at
    // its first word would not show that it writes.
    const QString deleting = QStringLiteral(
        "<dataset name=\"W\">with d as (delete from rpt_Orders returning id) select count(*) as n from d</dataset>"
        "<band type=\"summary\" height=\"20\"><text width=\"100\" height=\"16\">[W.n]</text></band>");
    EXPECT_THROW(prepare(deleting), Error);
    EXPECT_EQ(rowCount(QStringLiteral("rpt_Orders")), before);
    if (!isServer())
        return; // the server's own ways of undoing read-only follow
    // The first dataset turns off the read-only default for the whole session, which is what the
    // last argument, false, asks for. The second then tries to write.
    EXPECT_THROW(prepare(QStringLiteral("<dataset name=\"S\">select set_config('default_transaction_read_only', "
                                        "'off', false) as v</dataset>")
                         + deleting),
                 Error);
    // The same for the transaction that is already running, rather than for the ones that follow.
    EXPECT_THROW(prepare(QStringLiteral("<dataset name=\"S\">select set_config('transaction_read_only', 'off', "
                                        "false) as v</dataset>")
                         + deleting),
                 Error);
    EXPECT_EQ(rowCount(QStringLiteral("rpt_Orders")), before);

    // the session ends between the first dataset and the second (another
    // session ends it while the second's parameter is read): the second runs
    // on a new session, which is read-only again
    int ended = 0;
    vars.set(QStringLiteral("Unused"), 0);
    const auto lookup = vars.lookup();
    // Built by hand because prepare() takes its variables straight from vars, while here code has
    // to run at the moment a parameter is read.
    ReportEngine engine(db.connection());
    engine.setVariables([&](const QString& name, QVariant& value) {
        // All other names go to the fixture's variables, through the last line of this callback.
        if (name.compare(QLatin1String("Cut"), Qt::CaseInsensitive) == 0) {
            // Uses the test's own connection, which pg_backend_pid() leaves out of the search. The
            // report's session is found by its state: after the first dataset it sits idle inside
            // its transaction.
            QSqlQuery q(db.connection().database());
            EXPECT_TRUE(q.exec(QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity "
                                              "where datname = current_database() and pid <> pg_backend_pid() "
                                              "and state like 'idle in transaction%'")));
            // Added up rather than assigned, so a second call that ended another session would
            // show in the check for exactly one.
            ended += q.next() ? q.value(0).toInt() : 0;
            // the ended sessions are gone, their sockets closed with them
            // (polled without the event loop, which the report run holds)
            const QDeadlineTimer deadline(30000);
            // pg_terminate_backend() sends a signal and does not wait, so the session may still be
            // listed for a moment.
            const auto gone = [&] {
                return q.exec(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                             "current_database() and pid <> pg_backend_pid() and state like "
                                             "'idle in transaction%'"))
                       && q.next() && q.value(0).toInt() == 0;
            };
            while (!gone() && !deadline.hasExpired())
                QThread::msleep(20);
            EXPECT_TRUE(gone()) << "the ended sessions stayed";
            // Makes the condition in the delete true for all orders, so a session that could write
            // would empty the table and the final count would show it.
            value = 1;
            return true;
        }
        return lookup(name, value);
    });
    // Dataset A comes first because it opens the session that reading B's parameter then ends.
    const QByteArray body =
        "<report version=\"1\"><dataset name=\"A\">select count(*) as n from rpt_Orders</dataset>"
        "<dataset name=\"B\">with d as (delete from rpt_Orders where :Cut = 1 returning id) "
        "select count(*) as n from d</dataset>"
        "<band type=\"summary\" height=\"20\"><text width=\"100\" height=\"16\">[A.n] [B.n]</text></band></report>";
    try {
        engine.prepare(body);
        ADD_FAILURE() << "the second dataset wrote";
    } catch (const Error& e) {
        // Checking the text tells a refused write from a failure caused merely by the lost
        // connection.
        EXPECT_TRUE(e.message().contains(QStringLiteral("read-only"))) << e.message().toStdString();
    }
    // With 0 the report's session would never have been cut and the checks around this would prove
    // nothing about a new one.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(rowCount(QStringLiteral("rpt_Orders")), before);
}

} // namespace
} // namespace vcrm

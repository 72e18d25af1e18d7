// The preview frame as the user meets it: page number and buttons, the
// mouse wheel, the page keys, the chosen export type, the print range and
// the warnings of a report.
#include "reports/ReportsFixture.h"

#include "framework/templates/TMessageStrip.h"
#include "platform/report/ReportExport.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace vcrm {
namespace {

using ReportPreviewFrame = test::ReportsFixture;

// One page per row of a five-row list, and a text too wide for its frame.
QByteArray fivePages()
{
    // The five selected rows become page indexes 0 to 4, and the tests below count on that: "Page
    // 5 of 5", last index 4, five pages offered for printing. Another row here would change all
    // three. "Wide" is the name the warning test looks for, so the text has to stay too long for
    // its 40 units.
    return QByteArrayLiteral(
        "<report version=\"1\"><dataset name=\"N\">select 1 as n union all select 2 union all select 3 "
        "union all select 4 union all select 5</dataset>"
        "<band type=\"masterData\" name=\"Rows\" dataset=\"N\" height=\"20\" startNewPage=\"true\">"
        "<text name=\"Wide\" width=\"40\" height=\"16\">Row number [N.n] of the list</text></band></report>");
}

// Puts the five-page report into the real frame before a test begins. Tests that need just a
// prepared report, without the frame, use the plain ReportPreviewFrame alias.
class ReportPreviewFrameShown : public ReportPreviewFrame
{
protected:
    void SetUp() override
    {
        ReportPreviewFrame::SetUp();
        // An administrator may run a report without any row in the rights table, so no right has
        // to be set up for FIVE.
        CurrentUserIsAdmin = true;
        addReport(QStringLiteral("FIVE"), fivePages());
        // With the fixture's preview hook emptied, the run ends in fmReportPreview. This has to
        // happen before RunReport, or the frame would have no pages to test.
        reportRunnerHooks().showPreview = {};
        m_main->resize(900, 700);
        m_main->show();
        RunReport(QStringLiteral("FIVE"), false);
        // A fatal failure in SetUp keeps googletest from entering the test body, so the tests can
        // use frame without a null check of their own.
        ASSERT_TRUE(fmReportPreview);
        frame = fmReportPreview;
        // A fixed size makes the scroll ranges of the wheel test independent of the layout the
        // window would choose.
        frame->resize(900, 700);
        ASSERT_EQ(frame->frPreview->pageCount(), 5);
    }
    // Borrowed from the global fmReportPreview and not deleted here.
    TfmReportPreview* frame = nullptr;
};

TEST_F(ReportPreviewFrameShown, PageNumberButtonsAndPageKeysMoveThroughThePages)
{
    // The label counts from 1 and pageIndex() from 0, so "Page 5 of 5" is index 4. The checks
    // below use both scales.
    EXPECT_EQ(frame->lblPage->text(), QStringLiteral("Page 1 of 5"));
    EXPECT_FALSE(frame->btnPriorPage->isEnabled());
    // Two clicks lead from index 0 over 1 to 2, which the label shows as page 3.
    frame->btnNextPage->click();
    frame->btnNextPage->click();
    EXPECT_EQ(frame->lblPage->text(), QStringLiteral("Page 3 of 5"));
    frame->btnLastPage->click();
    EXPECT_EQ(frame->frPreview->pageIndex(), 4);
    EXPECT_FALSE(frame->btnNextPage->isEnabled());
    frame->btnFirstPage->click();
    EXPECT_EQ(frame->frPreview->pageIndex(), 0);
    // the page keys the main window hands over
    frame->LastPage();
    EXPECT_EQ(frame->lblPage->text(), QStringLiteral("Page 5 of 5"));
    // The calls go on from the last page: 4 back to 3, then to 0 by FirstPage, then to 1 by
    // NextPage.
    frame->PriorPage();
    EXPECT_EQ(frame->frPreview->pageIndex(), 3);
    frame->FirstPage();
    frame->NextPage();
    EXPECT_EQ(frame->frPreview->pageIndex(), 1);
}

TEST_F(ReportPreviewFrameShown, TheMouseWheelTurnsThePagesOfAFittedView)
{
    // A page that fits as a whole leaves nothing to scroll, so here one notch turns one page.
    frame->OnePage();
    ReportPreview* preview = frame->frPreview;
    // The delta is Qt's angle delta: 120 is one notch of a common mouse wheel, and a negative
    // value rolls towards the user, which means forward in the pages. sendEvent delivers the event
    // before it returns, so the page index can be read in the next statement.
    auto wheel = [&](int delta) {
        const QPointF at(preview->viewport()->rect().center());
        QWheelEvent event(at, preview->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(preview->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(preview->pageIndex(), 1);
    // From index 1 one notch forward gives 2 and one back gives 1 again, which covers both
    // directions.
    wheel(-120);
    wheel(120);
    EXPECT_EQ(preview->pageIndex(), 1);
    // a page taller than the view scrolls first and turns at its end
    frame->PageWidth();
    // Lets pending resize and layout events run, so that the scroll bar has its new range before
    // it is read.
    QCoreApplication::processEvents();
    QScrollBar* bar = preview->verticalScrollBar();
    // Without a range to scroll, the steps below would meet the fitted case again, so the test
    // stops here.
    ASSERT_GT(bar->maximum(), 0);
    // The first notch moves the bar and leaves the page index at 1.
    wheel(-120);
    EXPECT_EQ(preview->pageIndex(), 1);
    EXPECT_GT(bar->value(), 0);
    // Jumps to the lower end instead of counting notches, whose scroll distance depends on the
    // view. The next notch then turns to index 2, and a bar value of 0 shows that the new page
    // begins at its top.
    bar->setValue(bar->maximum());
    wheel(-120);
    EXPECT_EQ(preview->pageIndex(), 2);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ReportPreviewFrameShown, WhatWasCutIsSaidAboveThePages)
{
    // isVisibleTo(frame) leaves aside whether the windows above the frame are on screen, so the
    // check rests on the panel's own state.
    EXPECT_TRUE(frame->pnlWarnings->isVisibleTo(frame));
    EXPECT_TRUE(frame->pnlWarnings->MessageText().contains(QStringLiteral("\"Wide\"")))
        << frame->pnlWarnings->MessageText().toStdString();
}

TEST_F(ReportPreviewFrameShown, ExportAndSaveAddTheExtensionOfTheChosenType)
{
    QTemporaryDir dir;
    // typed is the name the user enters, filter the type picked in the dialog, and written the
    // file that must exist afterwards.
    struct Case
    {
        const char* typed;
        const char* filter;
        const char* written;
    };
    // An ending counts as a type only if the list has it: ".2024" is none, so "sales.2024" gets
    // ".csv" added. ".TXT" is one in spite of its capitals, and it wins over the chosen PDF
    // filter.
    const Case cases[] = {
        {"Report FIVE", "Adobe PDF (*.pdf)", "Report FIVE.pdf"},
        {"Report FIVE", "Microsoft Word (*.rtf)", "Report FIVE.rtf"},
        {"sales.2024", "CSV file (*.csv)", "sales.2024.csv"},
        {"typed.TXT", "Adobe PDF (*.pdf)", "typed.TXT"}, // a type of the list stands as typed
    };
    // Each export goes to a new name, so the question to answer is the one about opening the file.
    // No keeps the test from starting another program.
    frame->setQuestion([](const QString&) { return false; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Stands in for the file dialog. The third argument is the list of types offered, and the
        // result pairs the path with the type chosen. The lambda holds c by reference, so each
        // pass sets a new one.
        frame->setSaveFileChooser([&](const QString&, const QString&, const QString& filter) {
            EXPECT_TRUE(filter.contains(QLatin1String(c.filter)));
            return TfmReportPreview::ChosenFile(dir.filePath(QLatin1String(c.typed)), QLatin1String(c.filter));
        });
        frame->WebStyleLabel6Click();
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(c.written))));
    }
    // Looks into the file as well, because a right name alone would not show that the content is
    // PDF.
    QFile pdf(dir.filePath(QStringLiteral("Report FIVE.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    // SaveToFile writes the prepared report, not an export, and adds its own ending: "kept"
    // becomes "kept.vrp".
    frame->setSaveFileChooser([&](const QString&, const QString&, const QString& filter) {
        return TfmReportPreview::ChosenFile(dir.filePath(QStringLiteral("kept")), filter);
    });
    frame->SaveToFile();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("kept.vrp"))));
}

// The export's questions ("Replace it?", then "Open the file?") come
// without the progress window over them, however long the user takes.
TEST_F(ReportPreviewFrameShown, NoProgressWindowStaysOverTheExportsQuestions)
{
    QTemporaryDir dir;
    // Both exports below get the same path. The first finds no file there, the second finds the
    // one just written and has to ask about it.
    frame->setSaveFileChooser([&](const QString&, const QString&, const QString&) {
        return TfmReportPreview::ChosenFile(dir.filePath(QStringLiteral("r.csv")), QStringLiteral("CSV file (*.csv)"));
    });
    QStringList askedWithProgress;
    int questions = 0;
    frame->setQuestion([&](const QString& question) {
        ++questions;
        // The wait runs the event loop, so a progress window that a timer still had to show would
        // come up during these 900 ms and be found below.
        QTest::qWait(900); // the user reads; the question's window runs the program's events meanwhile
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmReportProgress") && w->isVisible())
                askedWithProgress << question;
        // No fits both questions: the first time it leaves the file unopened, the second time it
        // ends the export before a further question. That makes one question for each export, two
        // in all.
        return false;
    });
    frame->WebStyleLabel6Click(); // written, then "Open the file?"
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("r.csv"))));
    frame->WebStyleLabel6Click(); // "Replace it?", answered No
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(askedWithProgress.isEmpty()) << askedWithProgress.join(u'\n').toStdString();
}

// The text of one part of an exported workbook, read with unzip.
QString workbookPart(const QString& unzip, const QString& xlsx, const QString& part)
{
    // With -p unzip writes just the part's content to standard output, so nothing has to be
    // unpacked to disk. A run that does not end within ten seconds fails the check, and the text
    // that has arrived so far is returned.
    QProcess p;
    p.start(unzip, {QStringLiteral("-p"), xlsx, part});
    EXPECT_TRUE(p.waitForFinished(10000)) << part.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The number format a cell of the workbook shows its value in ("General"
// for none): the cell's style, that style's format id, and the format's code
// (the one built-in code the export gives, or one of the workbook's own).
QString cellNumberFormat(const QString& sheet, const QString& styles, const QString& cell)
{
    // The s attribute is optional. Without it the capture is empty, toInt() gives 0, and the cell
    // counts as having style 0.
    const QRegularExpression styleOfCell(QStringLiteral("<c r=\"%1\"(?: s=\"(\\d+)\")?").arg(cell));
    const QRegularExpressionMatch m = styleOfCell.match(sheet);
    if (!m.hasMatch())
        return QStringLiteral("no cell");
    const int style = m.captured(1).toInt();
    // A styles part may list xf elements under cellStyleXfs before those of cellXfs. A cell's
    // style number counts in cellXfs alone, so the search starts there.
    const qsizetype xfs = styles.indexOf(QLatin1String("<cellXfs"));
    static const QRegularExpression xf(QStringLiteral("<xf [^>]*numFmtId=\"(\\d+)\""));
    auto it = xf.globalMatch(styles, xfs);
    // Style numbers count from 0: for style 2 the loop skips two entries and the third is read.
    for (int k = 0; k < style && it.hasNext(); ++k)
        it.next();
    if (!it.hasNext())
        return QStringLiteral("no style");
    const int id = it.next().captured(1).toInt();
    // Ids 0 and 4 are built into the format and need no numFmt element, so their codes are given
    // here instead of being searched for.
    if (id == 0)
        return QStringLiteral("General");
    if (id == 4)
        return QStringLiteral("#,##0.00");
    // The code sits in an XML attribute, where quotes are written as &quot;. They are turned back
    // so that a test can expect 0.0" pcs" as the user would see it. An id without a code comes
    // back as text such as "id 170", which shows up in the failed comparison.
    const QRegularExpression code(QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"([^\"]*)\"").arg(id));
    const QRegularExpressionMatch c = code.match(styles);
    return c.hasMatch() ? c.captured(1).replace(QLatin1String("&quot;"), QLatin1String("\"")) : QStringLiteral("id %1").arg(id);
}

// An XLSX export is a file like the others (the same mode); the dates the
// schema keeps in text columns are date cells there, and a value's cell
// shows it in the template's display format.
TEST_F(ReportPreviewFrame, XlsxExportsHaveTheModeOfTheOtherExportsAndDatesAsDates)
{
    CurrentUserIsAdmin = true;
    exec(QStringLiteral("insert into cm_Company (Name, CreateDate) values ('Dated', '2024-03-05 10:20:00')"));
    addReport(QStringLiteral("DATED"),
              QByteArrayLiteral("<report version=\"1\"><dataset name=\"C\">select Name, CreateDate, 10 as Amount "
                                "from cm_Company where Name = 'Dated'</dataset><band type=\"masterData\" name=\"Rows\" "
                                "dataset=\"C\" height=\"20\"><text width=\"100\" height=\"16\">[C.Name]</text>"
                                "<text x=\"200\" width=\"150\" height=\"16\">[C.CreateDate]</text>"
                                "<text x=\"400\" width=\"80\" height=\"16\" format=\"dd.mm.yyyy\">[C.CreateDate]</text>"
                                "<text x=\"500\" width=\"80\" height=\"16\" format=\"#,##0.00\">[C.Amount]</text>"
                                "<text x=\"600\" width=\"80\" height=\"16\" format=\"0.0 pcs\">[C.Amount]</text>"
                                "<text x=\"700\" width=\"80\" height=\"16\" format=\"yyyy г.\">[C.CreateDate]</text>"
                                "<text x=\"800\" width=\"80\" height=\"16\">[C.Amount]</text>"
                                "</band></report>"));
    const PreparedReport report = PrepareReportByCode(QStringLiteral("DATED"));
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("r.xlsx"));
    const QString csv = dir.filePath(QStringLiteral("r.csv"));
    ASSERT_TRUE(exportReport(report, xlsx, {}, {}));
    ASSERT_TRUE(exportReport(report, csv, {}, {}));
    // The mode of a new file depends on the umask, so the CSV written beside it is the measure
    // instead of a fixed number.
    EXPECT_EQ(QFileInfo(xlsx).permissions(), QFileInfo(csv).permissions());
    EXPECT_TRUE(QFileInfo(xlsx).permissions() & QFileDevice::ReadOther) << "0600 like a temporary file";

    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // The skip comes after the mode checks, which need no unzip and so run on each machine.
    if (unzip.isEmpty())
        GTEST_SKIP() << "no unzip to read the workbook";
    const QString sheet = workbookPart(unzip, xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString styles = workbookPart(unzip, xlsx, QStringLiteral("xl/styles.xml"));
    // 2024-03-05 is day 45356 of the workbook's calendar, 10:20 is 0.43 of it
    static const QRegularExpression dateCell(QStringLiteral("<c r=\"B1\" s=\"\\d+\"><v>45356\\.43"));
    // 10:20 is 620 of 1440 minutes, 0.43055..., so the pattern stops after two decimals and leaves
    // the precision of the rest open.
    EXPECT_TRUE(dateCell.match(sheet).hasMatch()) << sheet.toStdString();
    struct Case
    {
        const char* cell;
        const char* format;
    };
    // The columns follow the x positions of the template's texts: x 0 is A, 200 is B, and so on up
    // to 800 as G. Plain letters of a template format come out quoted, as in E1 and F1, while the
    // dots stay as they are.
    const Case cases[] = {
        {"B1", "dd.mm.yyyy hh:mm:ss"}, // no format: the date with its time
        {"C1", "dd.mm.yyyy"},
        {"D1", "#,##0.00"},
        {"E1", "0.0\" pcs\""},
        {"F1", "yyyy \"г\"."},
        {"G1", "General"}, // no format: the sheet's own
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellNumberFormat(sheet, styles, QLatin1String(c.cell)), QString::fromUtf8(c.format)) << c.cell;
    // The cell holds a bare 10 without a type attribute. The two decimals come from its format, so
    // the sheet can still calculate with the value.
    static const QRegularExpression amountCell(QStringLiteral("<c r=\"D1\" s=\"\\d+\"><v>10</v>"));
    EXPECT_TRUE(amountCell.match(sheet).hasMatch()) << "a number, not its text";
}

TEST_F(ReportPreviewFrameShown, PrintingPrintsThePagesChosenInThePrintDialog)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    int offered = 0;
    QString proposed;
    // Stands in for the print dialog. The printer's document name is read in here, while the
    // printer is at hand, and the output goes to a PDF file so that no real printer is needed.
    frame->setPrintDialog([&](QPrinter& printer, int pageCount) {
        offered = pageCount;
        proposed = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        // Pages count from 1 and both ends belong to the range, so 2 to 4 are three pages.
        printer.setFromTo(2, 4);
        return true;
    });
    frame->PrintReport();
    EXPECT_EQ(offered, 5);
    // a print to a file is named after the report the user ran
    EXPECT_FALSE(proposed.isEmpty());
    EXPECT_EQ(proposed, frame->lblReportCaption->text().trimmed());
    QFile printed(file);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray data = printed.readAll();
    // The search text for a page also matches the start of "/Type /Pages", the node of the page
    // tree, so those hits are taken off again. With one such node that is 4 - 1 = 3.
    EXPECT_EQ(data.count("/Type /Page") - data.count("/Type /Pages"), 3);
}

// The worked example of the template reference runs as printed there.
TEST_F(ReportPreviewFrame, TheWorkedExampleOfTheTemplateReferenceRuns)
{
    QFile doc(test::SourcePath(QStringLiteral("docs/report-templates.md")));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("## A worked example"));
    // 7 is the length of the opening fence with its line break. If the fence is missing, indexOf
    // gives -1 and start becomes 6, which the check start > 7 below catches.
    const qsizetype start = text.indexOf(QStringLiteral("```xml\n"), section) + 7;
    const qsizetype end = text.indexOf(QStringLiteral("```"), start);
    ASSERT_TRUE(section > 0 && start > 7 && end > start);
    // Countries, cities and companies go in this order because each row names the id of one before
    // it. Gamma has no city, so the example must also cope with a company outside any city.
    exec(QStringLiteral("insert into cm_Country (id, Name) values (30, 'France')"));
    exec(QStringLiteral("insert into cm_City (id, Name, Country_id) values (31, 'Lyon', 30)"));
    exec(QStringLiteral("insert into cm_Company (id, Name, City_id, CreateDate) values "
                        "(41, 'Alpha', 31, '2024-03-01 10:15:00'), (42, 'Beta', 31, '2024-03-02 09:00:00'), "
                        "(43, 'Gamma', null, '2024-03-03 08:00:00')"));
    // Alpha gets both contacts, which accounts for its 2 and for the 0 of Beta and Gamma in the
    // expected texts.
    exec(QStringLiteral("update cm_Contact set Company_id = 41 where id in (7, 8)"));
    CurrentUserIsAdmin = true;
    addReport(QStringLiteral("DOC"), text.mid(start, end - start).toUtf8());
    // the filter a section passes names its table
    SetReportParam(QStringLiteral("Filter"), QStringLiteral("cm_Company.id in (41, 42, 43)"));
    RunReport(QStringLiteral("DOC"), false);
    ASSERT_TRUE(shown);
    QStringList texts;
    for (const DisplayItem& it : shown->pages[0].items)
        if (it.kind == DisplayItem::Text)
            texts << it.text;
    // Joined with bars, the texts can be checked for their neighbours and order too, not just for
    // being there.
    const QString all = texts.join(u'|');
    for (const char* expected : {"|Gamma|03.03.2024|0|", "|Lyon|Alpha|01.03.2024|2|Beta|02.03.2024|0|2|",
                                 "3 companies, 2 contacts", "Page 1 of 1"})
        EXPECT_TRUE(all.contains(QLatin1String(expected))) << expected << " in " << all.toStdString();
}

} // namespace
} // namespace vcrm

/*
 * Checks prepared reports on their way through the saved file, the exporters and the preview, and
 * the designer that turns template text into them. One two-page sample built in memory feeds the
 * file, export and preview tests, so their expected strings, row counts and item positions all
 * depend on it. The export tests write into temporary folders and read the results back as raw
 * bytes. The designer test runs templates against a temporary database instead, and each of its
 * steps starts from the text and modified state that the step before left.
 */
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportTestData.h"
#include "platform/util/Error.h"
#include <QTemporaryDir>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

// Two pages with texts in three columns, a line and a box.
PreparedReport sampleReport()
{
    PreparedReport r;
    r.name = QStringLiteral("Sample; \"quoted\"");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    // Items refer to their font by this index, so the eighteen texts share one entry in the
    // report's font list.
    const qint16 f = r.fontIndex(font);
    for (int p = 0; p < 2; ++p) {
        PreparedPage page;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                DisplayItem it;
                it.font = f;
                it.rect = QRectF(col * 120, row * 20, 110, 16);
                // Column 2 holds numbers that tell page and row apart: page 1, row 2 gives 100 +
                // 20 + 0.25 = 120.25. Texts are added row by row, so a text sits at items[row * 3
                // + col].
                it.text = col == 2 ? QString::number(p * 100 + row * 10 + 0.25) : QStringLiteral("p%1 r%2 c%3").arg(p).arg(row).arg(col);
                if (p == 1 && row == 2 && col == 1)
                    it.text = QStringLiteral("a;b \"c\" <d>");
                page.items.push_back(it);
            }
        }
        DisplayItem line;
        line.kind = DisplayItem::Line;
        line.rect = QRectF(0, 70, 300, 0);
        // Comes after the nine texts, as item 9, and has no text, so the text exports must not
        // gain a row from it.
        page.items.push_back(line);
        r.pages.push_back(std::move(page));
    }
    r.warnings << QStringLiteral("a warning");
    return r;
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened reads as empty, so a missing export fails the content checks of
    // the callers.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PreparedReport, SavesAndOpensItsOwnFile)
{
    const PreparedReport r = sampleReport();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    r.save(buffer);
    // The buffer has one position for reading and writing, and saving leaves it at the end;
    // without going back, load would find no data.
    buffer.seek(0);
    const PreparedReport back = PreparedReport::load(buffer);
    // Comparing the dumps covers the pages as a whole; the checks after it name single properties,
    // so a failure there is easier to place.
    EXPECT_EQ(dumpReport(back), dumpReport(r));
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.fonts.size(), 1u);
    EXPECT_EQ(back.pageLayout.pageSize().id(), QPageSize::A4);

    const QByteArray bytes = buffer.data();
    // damaged: cut short, another file, empty, a newer version
    QByteArray newer = bytes;
    // The signature is stored with its terminating zero, 21 bytes, and the version follows as a
    // big-endian 32-bit number in bytes 21 to 24. Byte 24 is its lowest, so the file now claims
    // version 9.
    newer[int(sizeof("VCRM-PREPARED-REPORT")) + 3] = 9;
    for (const QByteArray& bad : {bytes.left(bytes.size() / 2), QByteArray("PK\x03\x04 not a report"), QByteArray(), newer}) {
        QBuffer in;
        in.setData(bad);
        in.open(QIODevice::ReadOnly);
        EXPECT_THROW(PreparedReport::load(in), Error);
    }
}

// A typed text keeps its value and display format in the file; a file of
// the previous version (no formats) still opens.
TEST(PreparedReport, KeepsTheValueAndFormatOfATextAndOpensFilesWithoutFormats)
{
    PreparedReport r = sampleReport();
    // Item 2 is the number in the first row. Its text stays "0.25" while the value becomes 10.0,
    // so the value read back cannot have been derived from the text.
    DisplayItem& amount = r.pages[0].items[2];
    amount.value = 10.0;
    amount.format = QStringLiteral("#,##0.00");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    r.save(buffer);
    buffer.seek(0);
    const PreparedReport back = PreparedReport::load(buffer);
    EXPECT_EQ(back.pages[0].items[2].value, QVariant(10.0));
    EXPECT_EQ(back.pages[0].items[2].format, QStringLiteral("#,##0.00"));

    // version 2, as the previous program wrote it: one page, one typed text
    QByteArray old;
    {
        QDataStream out(&old, QIODevice::WriteOnly);
        // The encoding of fonts, images and variants depends on the stream version, so it is fixed
        // here instead of following the Qt in use.
        out.setVersion(QDataStream::Qt_6_4);
        out.writeRawData("VCRM-PREPARED-REPORT", int(sizeof("VCRM-PREPARED-REPORT")));
        out << quint32(2) << QStringLiteral("Old") << QSizeF(210, 297) << qint32(0) << QMarginsF(10, 10, 10, 10);
        // The last two numbers are the count of pages and the count of items on that page, which
        // the assertions below confirm.
        out << quint32(0) << quint32(0) << quint32(0) << quint32(1) << quint32(1);
        const DisplayItem it;
        // The order of these fields is the old file layout and must stay as it is. They are
        // streamed with the types the members have now, so changing a member's type also changes
        // these bytes. The record ends without a format.
        out << quint8(DisplayItem::Text) << it.frameSides << it.wordWrap << it.checked << it.align << it.font << it.image
            << it.frameWidth << it.radius << it.color << it.fill << it.frameColor << QRectF(0, 0, 100, 16)
            << QStringLiteral("10") << QVariant(10.0) << false;
    }
    QBuffer in(&old);
    in.open(QIODevice::ReadOnly);
    const PreparedReport opened = PreparedReport::load(in);
    ASSERT_EQ(opened.pageCount(), 1);
    ASSERT_EQ(opened.pages[0].items.size(), 1u);
    EXPECT_EQ(opened.pages[0].items[0].text, QStringLiteral("10"));
    EXPECT_EQ(opened.pages[0].items[0].value, QVariant(10.0));
    EXPECT_TRUE(opened.pages[0].items[0].format.isEmpty());
}

TEST(ReportExport, FormatsByExtensionWithoutRegardToCase)
{
    EXPECT_EQ(reportExportFormat(QStringLiteral("a.TXT")), ReportExportFormat::Txt);
    EXPECT_EQ(reportExportFormat(QStringLiteral("a.Csv")), ReportExportFormat::Csv);
    // Just the part after the last dot counts; a bare "txt" without a dot, below, has no extension
    // and gives no format.
    EXPECT_EQ(reportExportFormat(QStringLiteral("x/a.b.XLSX")), ReportExportFormat::Xlsx);
    EXPECT_EQ(reportExportFormat(QStringLiteral("a.HTML")), ReportExportFormat::Html);
    EXPECT_EQ(reportExportFormat(QStringLiteral("a.pdf")), ReportExportFormat::Pdf);
    EXPECT_FALSE(reportExportFormat(QStringLiteral("a.doc")));
    EXPECT_FALSE(reportExportFormat(QStringLiteral("txt")));
}

TEST(ReportExport, WritesEveryFormat)
{
    QTemporaryDir dir;
    const PreparedReport r = sampleReport();
    // The folder starts empty, so nothing needs replacing. If the exporter asked anyway, this
    // answer would make it return false and the assertion fail.
    const auto never = [](const QString&) { return false; };
    for (const char* name : {"r.csv", "r.txt", "r.html", "r.xlsx", "r.PDF"}) {
        const QString file = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(exportReport(r, file, never)) << name;
        EXPECT_GT(QFileInfo(file).size(), 0) << name;
    }
    const QString csv = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("r.csv"))));
    EXPECT_TRUE(csv.startsWith(QStringLiteral("p0 r0 c0;p0 r0 c1;0.25\r\n")));
    // A field holding the separator or a quote is enclosed in quotes and its inner quotes are
    // doubled, while the angle brackets stay as they are.
    EXPECT_TRUE(csv.contains(QStringLiteral("p1 r2 c0;\"a;b \"\"c\"\" <d>\";120.25\r\n")));
    // Two pages of three rows make six lines: neither the drawn line nor the page change adds one.
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 6);
    const QString txt = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("r.txt"))));
    // A form feed on the page break separates the pages in plain text.
    EXPECT_TRUE(txt.contains(QStringLiteral("\f\n")));
    EXPECT_TRUE(txt.startsWith(QStringLiteral("p0 r0 c0")));
    const QString html = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("r.html"))));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>a;b &quot;c&quot; &lt;d&gt;</td>")));
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("r.xlsx"))).startsWith("PK"));
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("r.PDF"))).startsWith("%PDF"));
}

TEST(ReportExport, AsksBeforeReplacingAndRefusesUnknownTypes)
{
    QTemporaryDir dir;
    const PreparedReport r = sampleReport();
    const QString file = dir.filePath(QStringLiteral("old.CSV"));
    {
        // The inner scope closes the file, so its text is on disk before the export looks at it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QStringList asked;
    // A refusal is an ordinary outcome, reported as false and not as an error. The question is
    // asked once, with the full path, before the old content is touched.
    EXPECT_FALSE(exportReport(r, file, [&](const QString& f) { asked << f; return false; }));
    EXPECT_EQ(asked, QStringList{file});
    EXPECT_EQ(readAll(file), QByteArray("keep me"));
    EXPECT_TRUE(exportReport(r, file, [&](const QString&) { return true; }));
    EXPECT_TRUE(readAll(file).startsWith("p0 r0 c0"));

    // RTF is written now; other types are refused
    EXPECT_TRUE(exportReport(r, dir.filePath(QStringLiteral("r.rtf")), {}));
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("r.rtf"))).startsWith("{\\rtf"));
    for (const char* name : {"r.doc", "noextension"}) {
        // Caught by hand because the message is checked too; ADD_FAILURE is reached just when
        // nothing was thrown.
        try {
            exportReport(r, dir.filePath(QLatin1String(name)), {});
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("unknown file type"))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QLatin1String(name))));
    }
}

TEST(ReportExport, AFailedExportLeavesNoFile)
{
    QTemporaryDir dir;
    const PreparedReport r = sampleReport();
    // the folder does not exist: nothing can be written, nothing is left
    for (const char* name : {"missing/r.csv", "missing/r.xlsx", "missing/r.pdf", "missing/r.html"})
        EXPECT_THROW(exportReport(r, dir.filePath(QLatin1String(name)), {}), Error) << name;
    // the target is a folder: nothing replaces it and no temporary file stays
    for (const char* name : {"busy.xlsx", "busy.csv", "busy.pdf"}) {
        QDir(dir.path()).mkdir(QLatin1String(name));
        // The answer is yes, so the error has to come from the folder standing in the way and not
        // from a declined replacement.
        EXPECT_THROW(exportReport(r, dir.filePath(QLatin1String(name)), [](const QString&) { return true; }), Error)
            << name;
        EXPECT_TRUE(QFileInfo(dir.filePath(QLatin1String(name))).isDir());
    }
    // Hidden files are listed too, since a leftover temporary file may be one. The busy folders
    // themselves do not match the filter.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ReportPreview, ZoomModesAndNavigation)
{
    ReportPreview preview;
    preview.resize(800, 600);
    // The fitted zooms depend on the size of the widget, so it is sized and shown before they are
    // read.
    preview.show();
    auto report = std::make_shared<PreparedReport>(sampleReport());
    report->pages.push_back(report->pages[0]);
    preview.setReport(report);
    EXPECT_EQ(preview.pageCount(), 3);
    preview.setViewMode(ReportPreview::ViewMode::OnePage);
    const int fitted = preview.zoom();
    preview.setViewMode(ReportPreview::ViewMode::PageWidth);
    // An upright A4 page in 800 x 600 is limited by its height: leaving margins aside, 600 / 297
    // is about 2.0 against 800 / 210, about 3.8, for the width alone. Two pages side by side get
    // 800 / 420, about 1.9, hence the smaller zoom below.
    EXPECT_GT(preview.zoom(), fitted);
    preview.setViewMode(ReportPreview::ViewMode::TwoPages);
    EXPECT_LT(preview.zoom(), fitted);
    preview.setZoom(150);
    EXPECT_EQ(preview.zoom(), 150);
    EXPECT_EQ(preview.viewMode(), ReportPreview::ViewMode::Zoom);
    // A zoom below the range is raised to 1 percent, not ignored: the 150 set before does not
    // stay.
    preview.setZoom(-5);
    EXPECT_EQ(preview.zoom(), 1);
    preview.lastPage();
    EXPECT_EQ(preview.pageIndex(), 2);
    preview.nextPage();
    EXPECT_EQ(preview.pageIndex(), 2);
    preview.firstPage();
    preview.priorPage();
    EXPECT_EQ(preview.pageIndex(), 0);
    preview.setPageIndex(1);
    EXPECT_EQ(preview.pageIndex(), 1);
    // The page index was 1 and has to fall back to 0, as there is no page left to point to.
    preview.setReport(nullptr); // an empty preview paints and navigates quietly
    preview.nextPage();
    EXPECT_EQ(preview.pageIndex(), 0);
    preview.grab();
}

// Replaces the editor's text as typing does (the document becomes modified).
void typeText(ReportDesigner& designer, const QString& text)
{
    // Selecting the whole document first makes the insertion replace it, and an edit through a
    // cursor marks the document as modified.
    QTextCursor cursor(designer.editor()->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

TEST(ReportDesigner, ChecksSavesAndPreviews)
{
    // Declared before the designer and so destroyed after it, because the preparer reads through
    // this connection.
    test::TempDatabase db;
    test::createReportTables(db.connection());
    ReportDesigner designer;
    designer.resize(900, 600);
    QByteArray stored;
    designer.setSaver([&](const QByteArray& xml) { stored = xml; });
    designer.setPreparer([&](const QByteArray& xml) { return ReportEngine(db.connection()).prepare(xml); });

    designer.setTemplateText("<report version=\"1\">\n  <band type=\"summary\" height=\"20\">\n"
                             "    <text width=\"100\" height=\"10\" size=\"big\">x</text>\n  </band>\n</report>\n");
    EXPECT_FALSE(designer.save());
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_TRUE(designer.statusText().contains(QStringLiteral("line 3, column")));
    EXPECT_EQ(designer.editor()->textCursor().blockNumber(), 2);

    typeText(designer, QStringLiteral(
        "<report version=\"1\"><dataset name=\"O\">select count(*) as n from rpt_Orders</dataset>\n"
        "<band type=\"masterData\" dataset=\"O\" height=\"20\"><text width=\"100\" height=\"10\">[O.n] orders</text>"
        "</band></report>"));
    EXPECT_TRUE(designer.isModified());
    // One save checks, stores, clears the modified state and prepares the preview, whose text
    // below shows the seven orders of the test tables.
    EXPECT_TRUE(designer.save());
    EXPECT_FALSE(designer.isModified());
    EXPECT_EQ(stored, designer.templateText());
    ASSERT_TRUE(designer.preview()->report());
    EXPECT_EQ(designer.preview()->report()->pages[0].items[0].text, QStringLiteral("7 orders"));

    // a template that reads but does not prepare: saved, the error shown
    typeText(designer, QStringLiteral(
        "<report version=\"1\"><band type=\"summary\" name=\"S\" height=\"20\"><text name=\"T\">[Nope]</text></band></report>"));
    // The result tells whether the text was stored; an error in preparing it afterwards just goes
    // to the status text, with the band and object it arose in.
    EXPECT_TRUE(designer.save());
    EXPECT_TRUE(designer.statusText().contains(QStringLiteral("band \"S\", object \"T\"")));
    // a saver that fails keeps the text modified
    designer.setSaver([](const QByteArray&) { throw Error(QStringLiteral("disk full")); });
    // An XML comment after the root element keeps the template readable, so the save gets past the
    // check and fails in the saver.
    designer.editor()->appendPlainText(QStringLiteral("<!-- more -->"));
    // The saver's error does not leave save(): it becomes the false result, and its message is
    // shown unchanged as the status.
    EXPECT_FALSE(designer.save());
    EXPECT_TRUE(designer.isModified());
    EXPECT_EQ(designer.statusText(), QStringLiteral("disk full"));
}

} // namespace
} // namespace vcrm

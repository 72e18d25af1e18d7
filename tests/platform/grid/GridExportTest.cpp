/*
 * Exports a grouped, collapsed company grid to HTML and XLSX files and to a paged print report,
 * then reads the results back. The GridExport fixture sets up the same grid for each test: one
 * column hidden, groups by City, group footers and a summary footer. HTML is checked as text,
 * while an XLSX file is a zip archive whose XML parts zipMember unpacks first. The row counts
 * expected in all three forms follow from eight records in four city groups.
 */
#include "GridTestData.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridReportLink.h"
#include "platform/print/ReportCell.h"
#include "platform/util/Error.h"
#include "support/TempDir.h"

#include <QFile>
#include <QLocale>
#include <QPdfWriter>
#include <QRegularExpression>

#include <zlib.h>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Reads one member of a zip archive (stored or deflated), enough for the
// files libxlsxwriter writes.
QByteArray zipMember(const QByteArray& zip, const QByteArray& name)
{
    // Numbers in a zip file are little-endian: the bytes 50 4b give 0x4b50. The uchar casts keep
    // bytes from 0x80 up from turning negative.
    const auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // the central directory has the sizes even when the local header leaves them out
    for (qsizetype at = zip.lastIndexOf("PK\x05\x06"), entry = u32(at + 16); entry < zip.size();) {
        // The signature that opens a central directory entry; anything else means the list of
        // members has ended.
        if (u32(entry) != 0x02014b50)
            break;
        const quint16 method = u16(entry + 10);
        const quint32 packed = u32(entry + 20), size = u32(entry + 24);
        const quint16 nameLength = u16(entry + 28), extra = u16(entry + 30), comment = u16(entry + 32);
        const quint32 local = u32(entry + 42);
        if (zip.mid(entry + 46, nameLength) == name) {
            // The data follows the local header's 30 fixed bytes, name and extra field. Both
            // lengths are read from the local header, as its extra field may differ in length from
            // the one in the central directory.
            const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
            if (method == 0)
                return zip.mid(data, size);
            QByteArray out(qsizetype(size), '\0');
            z_stream s{};
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
            s.avail_in = packed;
            s.next_out = reinterpret_cast<Bytef*>(out.data());
            s.avail_out = size;
            // The negative window size tells zlib to expect raw deflate data without a zlib
            // header, which is how zip stores it.
            inflateInit2(&s, -MAX_WBITS);
            // One call is enough, since the whole input is at hand and the output has its full
            // size.
            inflate(&s, Z_FINISH);
            inflateEnd(&s);
            return out;
        }
        // Steps over the 46 fixed bytes and the three variable parts to the next entry.
        entry += 46 + nameLength + extra + comment;
    }
    // An empty result means no such member, so a caller should check for it before searching the
    // text.
    return QByteArray();
}

class GridExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the decimal point, so that sums read 118.25 whatever the machine's locale is.
        // TearDown puts the system locale back for later tests.
        QLocale::setDefault(QLocale::c());
        ds = makeCompanies();
        grid.setColumns(companyColumns());
        grid.setDataSet(ds.get());
        grid.setColumnVisible(5, false); // Created is not exported
        grid.groupByColumn(2);
        grid.setFooterVisible(true);
        grid.setFooterSummary(3, SummaryKind::Sum);
        grid.setGroupFootersVisible(true);
        grid.setGroupSummaryItems({{"Qty", "", SummaryKind::Sum}});
        grid.collapseAll(); // exported as if every group were open
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Declared before the grid and so destroyed after it, because the grid works on this dataset
    // through a plain pointer.
    std::unique_ptr<MemTable> ds;
    DataGrid grid;
    TempAppDir dir;
};

} // namespace

TEST_F(GridExport, HtmlHasEveryRowWithGroupsExpandedAndEscapesText)
{
    ASSERT_TRUE(ds->locate("id", 8));
    ds->edit();
    ds->fieldByName("Name").setAsString("<b>z&eta</b>");
    ds->post();
    const QString file = dir.filePath("grid.html");
    grid.exportToHtml(file);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(html.contains("<th align=\"right\">id</th><th>Name</th><th>City</th><th align=\"right\">Amount</th>"
                              "<th align=\"right\">Qty</th></tr>"));
    EXPECT_FALSE(html.contains("Created"));
    // The group without a city comes first, with nothing between the colon and the count, hence
    // the two spaces.
    const QStringList order = {"City:  (2)", "City: Oslo (3)", "City: Paris (1)", "City: Rome (2)"};
    qsizetype at = 0;
    for (const QString& group : order) {
        const qsizetype next = html.indexOf(group, at);
        // Each search starts where the last group was found, so the groups must all be present and
        // in this order.
        EXPECT_GT(next, at) << group.toStdString();
        at = next;
    }
    // Group and footer rows don't open with a bare <tr>, so this counts the header and the data
    // rows alone.
    EXPECT_EQ(html.count("<tr>"), 1 + 8) << "header and every data row";
    EXPECT_EQ(html.count("class=\"group\""), 4);
    EXPECT_EQ(html.count("class=\"footer\""), 4 + 1) << "group footers and the summary footer";
    EXPECT_TRUE(html.contains("&lt;b&gt;z&amp;eta&lt;/b&gt;"));
    EXPECT_TRUE(html.contains(">118.25<"));
}

TEST_F(GridExport, XlsxHoldsTextsNumbersGroupsAndFooter)
{
    const QString file = dir.filePath("grid.xlsx");
    grid.exportToXlsx(file);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray zip = in.readAll();
    const QString strings = QString::fromUtf8(zipMember(zip, "xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(zipMember(zip, "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    for (const char* text : {"Name", "City: Oslo (3)", "beta", "Epsilon"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
    // Header, 4 groups, 8 records, 4 group footers and the summary footer make 18 rows.
    EXPECT_EQ(sheet.count("<row "), 1 + 4 + 8 + 4 + 1);
    EXPECT_TRUE(sheet.contains("<v>118.25</v>")) << "the footer sum as a number";
    EXPECT_TRUE(sheet.contains("<v>100</v>")) << "amounts as numbers";
    EXPECT_TRUE(sheet.contains("<v>11</v>")) << "the group footer of the Null city sums Qty 7 + 4";
    // Hidden files are listed too, so a temporary file with a leading dot would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"grid.xlsx"}) << "no temporary file left";
}

// A cell holds at most 32767 characters; a longer text (a memo) is cut to
// that, not left out of the sheet without a word.
TEST_F(GridExport, XlsxCutsATextLongerThanACellHoldsInsteadOfDroppingIt)
{
    ASSERT_TRUE(ds->locate("id", 8));
    ds->edit();
    // The tail uses another letter than the rest, so a single one of them in the sheet shows that
    // the cut came too late.
    ds->fieldByName("Name").setAsString(QString(32767, u'x') + QString(100, QChar(0x00e6)));
    ds->post();
    const QString file = dir.filePath("long.xlsx");
    grid.exportToXlsx(file);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString strings = QString::fromUtf8(zipMember(in.readAll(), "xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains(QString(32767, u'x'))) << "the text is in the sheet";
    EXPECT_FALSE(strings.contains(QChar(0x00e6))) << "cut at the cell limit";
}

TEST_F(GridExport, UnwritablePathIsAClearErrorAndLeavesNothing)
{
    const QString missing = dir.filePath("no/such/folder/grid.xlsx");
    EXPECT_THROW(grid.exportToXlsx(missing), Error);
    EXPECT_THROW(grid.exportToHtml(dir.filePath("no/such/folder/grid.html")), Error);
    try {
        // Runs again to read the message. If nothing were thrown here this check would be skipped,
        // but the EXPECT_THROW above would have failed already.
        grid.exportToXlsx(missing);
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("grid.xlsx"));
    }
    // a folder where the file should be: nothing is replaced
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.html"));
    EXPECT_THROW(grid.exportToHtml(dir.filePath("taken.html")), Error);
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.xlsx"));
    EXPECT_THROW(grid.exportToXlsx(dir.filePath("taken.xlsx")), Error);
    EXPECT_TRUE(QFileInfo(dir.filePath("taken.xlsx")).isDir());
    QDir all(dir.path());
    EXPECT_EQ(all.entryList(QDir::Files | QDir::Hidden), QStringList{}) << "no partial or temporary file";
}

TEST_F(GridExport, PrintLinkBuildsOneCellPerRowAndPagesEndBetweenRows)
{
    DataGridReportLink link;
    link.setComponent(&grid);
    link.setReportTitle("Companies");
    link.setPageHeaderText("Header");
    link.setPageFooterText("Printed by the grid");
    link.rebuildReport();
    ASSERT_NE(link.root(), nullptr);
    // The sum is 19 children. The page header and footer texts are not among them.
    EXPECT_EQ(link.root()->children().size(), size_t(1 + 1 + 4 + 8 + 4 + 1)) << "title, header, groups, rows, footers";

    // many rows: several pages, each ending on a row boundary
    ds->disableControls();
    for (int i = 0; i < 300; ++i) {
        ds->append();
        // City stays unset, so all 300 rows join the group without a city.
        ds->fieldByName("id").setAsInteger(100 + i);
        ds->post();
    }
    ds->enableControls();
    link.rebuildReport();
    QPdfWriter pdf(dir.filePath("grid.pdf"));
    const QList<QRect> tiles = link.pageTiles(pdf);
    ASSERT_GT(tiles.size(), 2);
    // The last page is left out because it ends where the report ends. The 1 is there because
    // bottom() is the last pixel inside: a tile with bottom 1039 ends at 1040, and (1040 - 40) %
    // 20 is 0.
    for (const QRect& tile : tiles.mid(0, tiles.size() - 1))
        EXPECT_EQ((tile.bottom() + 1 - 40) % 20, 0) << "a page ends between two rows";
    link.printTo(pdf);
    EXPECT_GT(QFileInfo(dir.filePath("grid.pdf")).size(), 1000);
}

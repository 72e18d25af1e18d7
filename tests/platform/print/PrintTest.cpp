/*
 * Follows a report from its tree of cells to printed pages: cutting it into page-sized tiles,
 * recording and replaying pictures, painting nested cells, then building, printing and looking up
 * links. The painting tests draw into a QImage and read single pixels back. The link tests use
 * BoxLink, whose report is one coloured box, so the expected tiles follow from its size alone. The
 * dictionary and the link registry outlive a single test, so what a test puts there it must also
 * undo.
 */
#include "platform/i18n/Dictionary.h"
#include "platform/print/PageTiler.h"
#include "platform/print/ReportCell.h"
#include "platform/print/ReportLink.h"
#include "platform/print/ReportLinkRegistry.h"
#include "platform/print/ReportPicture.h"
#include "support/TempDir.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QWidget>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

struct TileCase
{
    const char* name;
    QSize report;
    QSize page;
    QList<QRect> expected;
};

TEST(PageTiler, CutsReportIntoPagesRowByRow)
{
    // Tiles run left to right, then top to bottom, and the tiles at the far edges keep just what
    // is left of the report: 100 x 80 on pages of 50 x 50 gives a second row that is 30 high.
    const TileCase cases[] = {
        {"fits one page", {40, 30}, {50, 50}, {QRect(0, 0, 40, 30)}},
        {"exact fit", {50, 50}, {50, 50}, {QRect(0, 0, 50, 50)}},
        {"two by two", {100, 80}, {50, 50},
         {QRect(0, 0, 50, 50), QRect(50, 0, 50, 50), QRect(0, 50, 50, 30), QRect(50, 50, 50, 30)}},
        {"wide strip, last page partly filled", {120, 40}, {50, 50},
         {QRect(0, 0, 50, 40), QRect(50, 0, 50, 40), QRect(100, 0, 20, 40)}},
        {"empty report prints one empty page", {0, 0}, {50, 50}, {QRect(0, 0, 50, 50)}},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageTiler::tile(c.report, c.page), c.expected);
    }
    // A page without width cannot be stepped across, so there are no tiles at all, unlike the
    // empty report above, which still gets one page.
    EXPECT_TRUE(PageTiler::tile({100, 100}, {0, 50}).isEmpty());
}

void paintTwoColours(QPainter& painter)
{
    painter.fillRect(QRect(0, 0, 10, 10), QColor(255, 0, 0));
    painter.fillRect(QRect(10, 0, 10, 10), QColor(0, 0, 255));
}

TEST(ReportPicture, BitmapTransparentColourLeavesBackgroundOut)
{
    const WinColor key = 0x00FF00; // green background
    // An indexed image can be transparent only through its colour table, while the 32-bit one
    // holds alpha per pixel. Both must give the same picture.
    for (int bits : {32, 8}) {
        SCOPED_TRACE(bits);
        // The callback paints x 0 to 19 of a picture 30 wide. So x = 25 shows the fill made before
        // it ran, and x = 5 what it drew.
        ReportPicture picture = ReportPicture::record(
            ReportPicture::Kind::Bitmap, QSize(30, 10),
            [](QPainter& p) { p.fillRect(QRect(0, 0, 20, 10), QColor(255, 0, 0)); }, key, bits);
        EXPECT_EQ(picture.bitmap().format(), bits == 8 ? QImage::Format_Indexed8 : QImage::Format_ARGB32);
        EXPECT_EQ(picture.bitmap().pixelColor(25, 5), QColor(0, 255, 0)); // filled first
        picture.setTransparentColor(key);
        EXPECT_EQ(picture.bitmap().pixelColor(25, 5).alpha(), 0);
        EXPECT_EQ(picture.bitmap().pixelColor(5, 5), QColor(255, 0, 0));

        QImage page(30, 10, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        picture.draw(painter, QPoint(0, 0));
        painter.end();
        EXPECT_EQ(page.pixelColor(25, 5), QColor(Qt::white)) << "the transparent colour is not drawn";
        EXPECT_EQ(page.pixelColor(5, 5), QColor(255, 0, 0));
    }
}

TEST(ReportPicture, IndexedBitmapKeepsFlatColoursExact)
{
    const ReportPicture picture =
        ReportPicture::record(ReportPicture::Kind::Bitmap, QSize(20, 10), paintTwoColours, WinColors::White, 8);
    EXPECT_EQ(picture.bitmap().pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(picture.bitmap().pixelColor(15, 5), QColor(0, 0, 255));
}

TEST(ReportPicture, MetafileReplaysAtAnyPlace)
{
    const ReportPicture picture = ReportPicture::record(ReportPicture::Kind::Metafile, QSize(20, 10), paintTwoColours);
    EXPECT_EQ(picture.kind(), ReportPicture::Kind::Metafile);
    EXPECT_EQ(picture.metafile().boundingRect(), QRect(0, 0, 20, 10));
    QImage page(40, 20, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Moved by (20, 10), the red half covers x 20 to 29 and the blue half x 30 to 39. The pixel at
    // (5, 5) would be red if the replay ignored the position.
    picture.draw(painter, QPoint(20, 10));
    painter.end();
    EXPECT_EQ(page.pixelColor(25, 15), QColor(255, 0, 0));
    EXPECT_EQ(page.pixelColor(35, 15), QColor(0, 0, 255));
    EXPECT_EQ(page.pixelColor(5, 5), QColor(Qt::white));
}

TEST(ReportCell, PaintsBackgroundChildrenAndBorders)
{
    ReportCell root;
    root.bounds = QRect(0, 0, 20, 20);
    root.transparent = false;
    // The low byte is red, so this is red plus green; read as red-green-blue it would be cyan.
    root.color = 0x00FFFF; // yellow
    ReportCell* child = root.addChild();
    child->bounds = QRect(5, 5, 10, 10);
    child->borders = ReportCell::AllSides;
    QImage page(30, 30, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Offsets add up: the root starts at 5 on the page and the child 5 further in, so the child
    // covers 10 to 19 both ways and x = 10 and x = 19 are its outermost columns.
    root.paint(painter, QPoint(5, 5), WinColors::Red);
    painter.end();
    EXPECT_EQ(page.pixelColor(6, 6), QColor(Qt::yellow));
    EXPECT_EQ(page.pixelColor(10, 12), QColor(Qt::red)) << "left border of the child";
    EXPECT_EQ(page.pixelColor(19, 12), QColor(Qt::red)) << "right border of the child";
    EXPECT_EQ(page.pixelColor(15, 15), QColor(Qt::yellow)) << "a transparent child shows its parent";
    EXPECT_EQ(page.pixelColor(27, 27), QColor(Qt::white));
}

// A link that reports a plain box of a given size.
class BoxLink : public ReportLink
{
public:
    QSize size;

protected:
    void constructReport(ReportCell& root) override
    {
        root.bounds = QRect(QPoint(0, 0), size);
        root.transparent = false;
        root.color = WinColors::Blue;
    }
};

TEST(ReportLink, PrintsAReportLargerThanAPageOnSeveralPages)
{
    QWidget component;
    BoxLink link;
    link.size = QSize(2000, 100);
    // Without a component this leaves the root null. Setting the component then marks the report
    // as due for a rebuild, and the second call clears that mark.
    link.rebuildReport();
    EXPECT_EQ(link.root(), nullptr) << "nothing is built without a component";
    link.setComponent(&component);
    EXPECT_TRUE(link.rebuildRequired());
    link.rebuildReport();
    ASSERT_NE(link.root(), nullptr);
    EXPECT_FALSE(link.rebuildRequired());

    test::TempAppDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageLayout(link.pageLayout());
    // A4 portrait less 10 mm margins is 190 mm wide: 718 report pixels at 96 dpi.
    const QList<QRect> tiles = link.pageTiles(writer);
    // 2000 / 718 is 2.8, hence three tiles, starting near 0, 718 and 1436. QRect::right() is the
    // last pixel inside, so the report ends at 1999.
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles.at(0).topLeft(), QPoint(0, 0));
    EXPECT_NEAR(tiles.at(1).left(), 718, 2);
    EXPECT_EQ(tiles.at(2).right(), 1999);
    link.printTo(writer);
    EXPECT_GT(QFile(path).size(), 0);
}

TEST(ReportLink, DefaultsAssignAndRestore)
{
    BoxLink a;
    EXPECT_EQ(a.color(), WinColors::White);
    EXPECT_TRUE(a.transparent());
    EXPECT_EQ(a.pageLayout().pageSize().id(), QPageSize::A4);
    BoxLink b;
    b.setColor(WinColors::Red);
    b.setTransparent(false);
    b.setReportCaption(QStringLiteral("GanttReportLink"));
    a.assign(b);
    EXPECT_EQ(a.color(), WinColors::Red);
    EXPECT_FALSE(a.transparent());
    EXPECT_EQ(a.reportCaption(), QStringLiteral("GanttReportLink"));
    a.restoreDefaults();
    EXPECT_EQ(a.color(), WinColors::White);
    EXPECT_TRUE(a.transparent());
}

TEST(ReportLink, PreviewTitleIsTheTranslatedCaption)
{
    test::TempAppDir dir;
    Dictionary& dictionary = Dictionary::instance();
    dictionary.load(dir.writeFile(QStringLiteral("VantorellCRM.mld"),
                                  "GanttReportLink\n  en: Gantt chart\n  ru: \xD0\x94\xD0\xB8\xD0\xB0\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB0\n"));
    BoxLink link;
    link.setReportCaption(QStringLiteral("GanttReportLink"));
    EXPECT_EQ(link.previewTitle(), QStringLiteral("Gantt chart"));
    // The title is looked up at each call, so the same link answers in the new language without a
    // rebuild.
    dictionary.setLanguage(Dictionary::Russian);
    EXPECT_EQ(link.previewTitle(), QStringLiteral("Диаграмма"));
    dictionary.load(dir.filePath(QStringLiteral("none.mld")));
    dictionary.setLanguage(Dictionary::English);
}

// Q_OBJECT gives both widget classes a meta-object of their own; without it the lookup could not
// tell them from QWidget.
class PrintableWidget : public QWidget
{
    Q_OBJECT
};

class DerivedPrintableWidget : public PrintableWidget
{
    Q_OBJECT
};

TEST(ReportLinkRegistry, FindsTheLinkOfTheNearestRegisteredClass)
{
    QWidget plain;
    DerivedPrintableWidget derived;
    EXPECT_EQ(ReportLinkRegistry::createLinkFor(&plain), nullptr);
    {
        // The registration lasts as long as this block. DerivedPrintableWidget is not registered
        // itself, so the lookup has to climb to its base class.
        const ReportLinkRegistration registration(PrintableWidget::staticMetaObject,
                                                  [] { return std::make_unique<BoxLink>(); });
        EXPECT_TRUE(ReportLinkRegistry::hasLinkFor(derived));
        const std::unique_ptr<ReportLink> link = ReportLinkRegistry::createLinkFor(&derived);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->component(), &derived);
        EXPECT_FALSE(ReportLinkRegistry::hasLinkFor(plain));
    }
    EXPECT_FALSE(ReportLinkRegistry::hasLinkFor(derived)) << "registration ends with its owner";
}

} // namespace
} // namespace vcrm

#include "PrintTest.moc"

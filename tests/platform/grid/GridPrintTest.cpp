/*
 * Checks what a data grid's print link puts on paper. The link prints onto a RecordingWriter,
 * which gives the painter a RecordingEngine; the engine files texts, solid fills and ticks under
 * the current page, and newPage() starts the next one. The tests then read pages() and search the
 * joined text or count fills and ticks. One test also prints to a real PDF and searches its
 * unpacked streams, because the recording never reaches a file.
 */
#include "GridTestData.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridReportLink.h"
#include "platform/print/ReportCell.h"
#include "platform/util/Colors.h"
#include "support/TempDir.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

#include <zlib.h>

#include <array>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// What a page shows, drawn by the print link: texts, filled boxes and paths,
// in the page's device coordinates, with what the page's clip leaves.
struct PageItems
{
    struct Text
    {
        QString text;
        QPointF at;
    };
    QList<Text> texts;
    QList<QColor> fills;
    int ticks = 0; // three-point paths: a tick in its box

    // Texts are joined in the order drawn and runs of white space become one space, so a cell
    // wrapped over several lines still reads as one phrase. A word broken inside gains a space and
    // no longer matches.
    QString joined() const
    {
        QStringList all;
        for (const Text& t : texts)
            all << t.text;
        return all.join(u' ').simplified();
    }
};

// A paint engine that keeps what is drawn on each page instead of drawing it.
class RecordingEngine : public QPaintEngine
{
public:
    // AllFeatures tells the painter that the engine handles transforms itself, so coordinates
    // arrive untransformed and have to be mapped here through combinedTransform().
    RecordingEngine()
        : QPaintEngine(AllFeatures)
    {
    }
    // Starts with one page because a painter begins on a page without calling newPage(); back() is
    // therefore valid from the first drawing, and the count is newPage() calls plus one.
    QList<PageItems> pages{PageItems()};
    QRect pageRect;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QPointF at = painter()->combinedTransform().map(p);
        // The box is a tenth of a unit wide because QRectF::intersects() is false for an empty
        // one. Only the start of the baseline is tested, so a text whose tail runs past the clip
        // is still recorded whole.
        if (shown(QRectF(p, QSizeF(0.1, 0.1))))
            pages.back().texts.append({item.text(), at});
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            if (painter()->brush().style() == Qt::SolidPattern && shown(rects[i]))
                pages.back().fills.append(painter()->brush().color());
        }
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF rect(rects[i]);
            drawRects(&rect, 1);
        }
    }
    void drawPath(const QPainterPath& path) override
    {
        if (painter()->brush().style() == Qt::SolidPattern && shown(path.boundingRect()))
            pages.back().fills.append(painter()->brush().color());
        // A move and two lines make three elements. This test is separate from the fill test, so a
        // solid three-point path adds to both fills and ticks.
        if (path.elementCount() == 3 && shown(path.boundingRect()))
            ++pages.back().ticks;
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // A filled box may also come as a polygon of four corners; its bounding box is passed on
        // as a rectangle. The temporary array lives until the end of the full expression, so the
        // pointer holds during the call.
        if (mode != PolylineMode && count == 4)
            drawRects(std::array{QPolygonF(QList<QPointF>(points, points + count)).boundingRect()}.data(), 1);
    }

private:
    // Whether a box of the painter's coordinates lies on the page and in its clip.
    bool shown(const QRectF& box) const
    {
        const QTransform t = painter()->combinedTransform();
        const QRectF onPage = t.mapRect(box);
        if (!onPage.intersects(QRectF(pageRect)))
            return false;
        // clipBoundingRect() is in the painter's own coordinates, so it goes through the same
        // transform as the box before the two are compared. For a clip that isn't a rectangle the
        // answer is approximate.
        return !painter()->hasClipping() || onPage.intersects(t.mapRect(painter()->clipBoundingRect()));
    }
};

// A PDF writer whose pages are recorded rather than written: the link prints
// onto it as onto any printer.
class RecordingWriter : public QPdfWriter
{
public:
    explicit RecordingWriter(const QString& file)
        : QPdfWriter(file)
    {
        setResolution(96); // the list's preview printer's: the screen's
        setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                  QPageLayout::Millimeter));
        // Has to follow the resolution and layout, from which it is computed. A4 less the margins
        // is 190 by 277 mm, at 96 dots per inch about 718 by 1047 pixels. Only the size is taken,
        // as the painter's origin is the corner inside the margins.
        m_engine.pageRect = QRect(QPoint(0, 0), pageLayout().paintRectPixels(resolution()).size());
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    bool newPage() override
    {
        m_engine.pages.append(PageItems());
        return true;
    }
    const QList<PageItems>& pages() const { return m_engine.pages; }

private:
    // Mutable because paintEngine() is const but returns a pointer the painter draws through.
    mutable RecordingEngine m_engine;
};

// Every stream of a PDF, inflated.
QByteArray pdfContent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = file.readAll();
    QByteArray all;
    for (qsizetype at = pdf.indexOf("stream"); at >= 0; at = pdf.indexOf("stream", at + 6)) {
        // The word is also the tail of "endstream", which closes the data and must not be taken
        // for the start of another stream.
        if (at >= 3 && pdf.mid(at - 3, 3) == "end")
            continue;
        qsizetype begin = at + 6;
        while (begin < pdf.size() && (pdf[begin] == '\r' || pdf[begin] == '\n'))
            ++begin;
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0)
            break;
        // Room for 8 MiB of output; inflate() stops when it is full. total_out tells how much was
        // unpacked, which is nothing for data that isn't in zlib format, and the stored bytes are
        // appended in either case.
        QByteArray out(8 << 20, '\0');
        z_stream s{};
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.constData() + begin));
        s.avail_in = uInt(end - begin);
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = uInt(out.size());
        if (inflateInit(&s) == Z_OK) {
            inflate(&s, Z_FINISH);
            all += out.left(qsizetype(s.total_out));
            inflateEnd(&s);
        }
        all += pdf.mid(begin, end - begin); // a stream left unpacked
    }
    return all;
}

// The red byte is lowest and the blue highest: 32768 is 128 * 256, so green 128, and 8388608 is
// 128 * 65536, so blue 128. A PDF writes 128 / 255 as 0.50196, which the patterns below look for.
constexpr WinColor kGreen = 32768;    // $008000
constexpr WinColor kNavy = 8388608;   // $800000

// A dictionary list as the dictionaries show it: a name, a colour shown as
// the colour (the style hook empties the number), a tick column and texts
// longer than their columns.
class DictionaryPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}, {"Color", FieldType::Integer},
                          {"Active", FieldType::Integer}, {"Phone", FieldType::String}, {"Note", FieldType::String}});
        const struct
        {
            const char* name;
            WinColor color;
            int active;
            const char* phone;
            const char* note;
        } rows[] = {
            {"Завершающее состояние", kGreen, 1, "+7 495 123-45-67", "Договор поставки оборудования на склад"},
            {"Новый", kNavy, 0, "+7 812 765-43-21", "Без договора"},
            {"В работе", kGreen, 1, "", ""},
        };
        int id = 0;
        for (const auto& r : rows) {
            ds.append();
            ds.fieldByName("id").setAsInteger(++id);
            ds.fieldByName("Name").setValue(QString::fromUtf8(r.name));
            ds.fieldByName("Color").setAsInteger(r.color);
            ds.fieldByName("Active").setAsInteger(r.active);
            ds.fieldByName("Phone").setValue(QString::fromUtf8(r.phone));
            ds.fieldByName("Note").setValue(QString::fromUtf8(r.note));
            ds.post();
        }
        ds.first();
        std::vector<GridColumn> columns;
        for (auto [field, caption, width] : {std::tuple{"Name", "Название", 90}, {"Color", "Цвет", 40},
                                             {"Active", "Завершающее", 40}, {"Phone", "Телефон", 70},
                                             {"Note", "Комментарий", 80}}) {
            GridColumn c;
            c.fieldName = QString::fromLatin1(field);
            c.caption = QString::fromUtf8(caption);
            c.width = width;
            if (c.fieldName == "Active")
                c.kind = ColumnKind::Check;
            // The style hook finds the colour column by this tag, not by its position.
            if (c.fieldName == "Color")
                c.tag = 1;
            columns.push_back(c);
        }
        grid.setColumns(std::move(columns));
        grid.setDataSet(&ds);
        grid.setCellStyleHook([this](GridCellStyle& cell) {
            if (cell.rowKind != GridRowKind::Data || grid.column(cell.column).tag != 1)
                return;
            cell.text.clear();
            cell.background = colorFromWin(WinColor(grid.valueAt(cell.sourceRow, "Color").toLongLong()));
        });
        link.setComponent(&grid);
        link.setReportTitle("Состояния");
    }

    // Members are destroyed in reverse order, so the link goes before the grid it prints and the
    // grid before its dataset. Keep this order.
    MemTable ds;
    DataGrid grid;
    DataGridReportLink link;
    TempAppDir dir;
};

TEST_F(DictionaryPrint, ColoursTicksAndWholeTextsAsTheScreenShowsThem)
{
    RecordingWriter writer(dir.filePath("list.pdf"));
    link.printTo(writer);
    ASSERT_EQ(writer.pages().size(), 1);
    const PageItems& page = writer.pages().front();
    const QString text = page.joined();
    for (const char* whole : {"Завершающее состояние", "Договор поставки оборудования на склад", "+7 495 123-45-67",
                              "+7 812 765-43-21", "Комментарий", "Завершающее", "Телефон", "Состояния"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(whole))) << whole << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u'…')) << "no text is cut short";
    EXPECT_FALSE(text.contains("32768") || text.contains("8388608")) << "colours are drawn, not written";
    // Rows one and three are green and row two is navy. The counts are exact, so each colour cell
    // has to be painted as one solid box, with no other box in that colour.
    EXPECT_EQ(page.fills.count(colorFromWin(kGreen)), 2);
    EXPECT_EQ(page.fills.count(colorFromWin(kNavy)), 1);
    EXPECT_EQ(page.ticks, 2) << "the two ticked rows";

    // the same page written as a PDF holds the colours and the ticks
    const QString path = dir.filePath("written.pdf");
    {
        // The inner block destroys the writer, so the file is closed before pdfContent() reads it.
        QPdfWriter pdf(path);
        pdf.setResolution(96);
        link.printTo(pdf);
    }
    const QByteArray content = pdfContent(path);
    EXPECT_TRUE(content.contains("0 0.50196 0 rg") || content.contains("0 0.501961 0 rg")
                || QRegularExpression("0 0\\.50\\d* 0 (rg|scn)").match(QString::fromLatin1(content)).hasMatch())
        << "the green fill";
    EXPECT_TRUE(QRegularExpression("0 0 0\\.50\\d* (rg|scn)").match(QString::fromLatin1(content)).hasMatch())
        << "the navy fill";
}

TEST_F(DictionaryPrint, PrintingToAFileProposesTheListsName)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    link.nameDocument(printer);
    // The title set in SetUp() serves as the document name and, with .pdf added, as the file name.
    // Only the last part of the path is compared, so the folder is left open.
    EXPECT_EQ(printer.docName(), "Состояния");
    EXPECT_EQ(QFileInfo(printer.outputFileName()).fileName(), "Состояния.pdf");
}

// A list wider than two pages: every page, across and down, starts with the
// name column and the header, and no header is cut across pages.
TEST(WideListPrint, EveryPageRepeatsTheNameColumnAndTheHeader)
{
    MemTable ds;
    QList<FieldDef> fields{{"id", FieldType::Integer}, {"Name", FieldType::String}};
    std::vector<GridColumn> columns;
    GridColumn name;
    name.fieldName = "Name";
    name.caption = "Название";
    name.width = 120;
    columns.push_back(name);
    // With the name column this makes 120 + 12 * 150 = 1920 pixels, more than two page widths of
    // about 718, unlike the list in the last test, which is shrunk to fit.
    for (int c = 0; c < 12; ++c) {
        fields.push_back({QStringLiteral("F%1").arg(c), FieldType::String});
        GridColumn column;
        column.fieldName = fields.back().name;
        column.caption = QStringLiteral("Производитель%1").arg(c);
        column.width = 150;
        columns.push_back(column);
    }
    ds.createDataSet(fields);
    for (int r = 0; r < 80; ++r) {
        ds.append();
        ds.fieldByName("id").setAsInteger(r);
        ds.fieldByName("Name").setValue(QStringLiteral("Фирма%1").arg(r));
        // Row 7, column 3 holds v7x3. The x keeps row 1, column 11 (v1x11) apart from row 11,
        // column 1 (v11x1), so all 960 values are distinct and can be counted in a set.
        for (int c = 0; c < 12; ++c)
            ds.fieldByName(QStringLiteral("F%1").arg(c)).setValue(QStringLiteral("v%1x%2").arg(r).arg(c));
        ds.post();
    }
    DataGrid grid;
    grid.setColumns(std::move(columns));
    grid.setDataSet(&ds);
    DataGridReportLink link;
    link.setComponent(&grid);
    TempAppDir dir;
    RecordingWriter writer(dir.filePath("wide.pdf"));
    link.printTo(writer);
    ASSERT_GE(writer.pages().size(), 4) << "pages across and down";
    QSet<QString> captions, values;
    for (qsizetype i = 0; i < writer.pages().size(); ++i) {
        SCOPED_TRACE(i);
        const PageItems& page = writer.pages().at(i);
        const QString text = page.joined();
        EXPECT_TRUE(text.contains("Название")) << "the name column's header on every page";
        EXPECT_TRUE(text.contains("Фирма")) << "the names on every page";
        EXPECT_TRUE(text.contains("Производитель")) << "the header on every page";
        // A caption drawn in two pieces gives two shorter words here, and its whole form is then
        // missing from the set. Comparing whole words also keeps Производитель1 from being found
        // in Производитель10.
        for (const QString& word : text.split(u' ')) {
            if (word.startsWith("Производитель"))
                captions.insert(word);
            if (word.startsWith("v"))
                values.insert(word);
        }
    }
    for (int c = 0; c < 12; ++c)
        EXPECT_TRUE(captions.contains(QStringLiteral("Производитель%1").arg(c))) << c << " printed whole";
    EXPECT_EQ(values.size(), 80 * 12) << "every value printed";
}

// A list a little wider than the page is shrunk to its width rather than
// spilling a column onto pages of its own.
TEST(WideListPrint, ASlightlyWiderListFitsThePageWidth)
{
    std::unique_ptr<MemTable> ds = makeCompanies();
    DataGrid grid;
    std::vector<GridColumn> columns = companyColumns();
    for (GridColumn& c : columns)
        c.width = 140; // 840 pixels against a page of about 718
    grid.setColumns(std::move(columns));
    grid.setDataSet(ds.get());
    DataGridReportLink link;
    link.setComponent(&grid);
    TempAppDir dir;
    RecordingWriter writer(dir.filePath("fit.pdf"));
    link.printTo(writer);
    ASSERT_EQ(writer.pages().size(), 1);
    EXPECT_TRUE(writer.pages().front().joined().contains("Epsilon"));
    // companyColumns() sets no caption, so the header is expected to show the field name.
    EXPECT_TRUE(writer.pages().front().joined().contains("Created"));
}

} // namespace

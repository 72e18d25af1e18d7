// The report engine against a hand-written QPdfWriter loop: a 10,000-row
// list with one group level, group sums and "page N of M", prepared and
// written as PDF, beside a loop that draws the same texts at the same
// positions. The two run alternately, which one first changing every round;
// the medians are compared. On an SQLite file, then on a PostgreSQL server.
#include "Alternating.h"
#include "PgBenchServer.h"
#include "RecordingReporter.h"

#include "platform/db/Connection.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExport.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace vcrm;

// Ordering by Region before id keeps a region's rows together, so the condition on S.Region gives
// one header, one footer and one RegionSum per region. Sorting by id alone would change region on
// every row.
const char* const kTemplate = R"(<report version="1" name="Sales list">
  <page size="A4" margins="10 10 10 10"/>
  <dataset name="S">select id, Region, Customer, Amount from bench_Sales order by Region, id</dataset>
  <aggregate name="RegionSum" function="sum" expression="S.Amount" band="Rows" reset="G"/>
  <band type="pageHeader" height="20"><text x="0" y="0" width="300" height="16" style="bold">Sales by region</text></band>
  <band type="groupHeader" name="G" group="Rows" condition="S.Region" height="18">
    <text x="0" y="0" width="300" height="16" style="bold">[S.Region]</text></band>
  <band type="masterData" name="Rows" dataset="S" height="16">
    <text x="0" y="0" width="60" height="16">[S.id]</text>
    <text x="60" y="0" width="300" height="16">[S.Customer]</text>
    <text x="400" y="0" width="100" height="16" align="right" format="#,##0.00">[S.Amount]</text></band>
  <band type="groupFooter" group="G" height="18">
    <text x="400" y="0" width="100" height="16" align="right" style="bold" format="#,##0.00">[RegionSum]</text></band>
  <band type="pageFooter" height="18"><text x="0" y="0" width="700" height="16" align="center">Page [Page] of [TotalPages]</text></band>
</report>)";

// Members are destroyed in reverse order, so the connection is gone before its temporary directory
// is removed. The session keeper goes before the connection.
struct Fixture
{
    QTemporaryDir dir;
    Connection connection;
    // as the program's report module keeps one for its run
    ReportSessionKeeper sessions;
    explicit Fixture(const QString& server)
    {
        bench::openBenchDatabase(connection, dir, server);
        connection.execute(QStringLiteral(
            "create table bench_Sales (id integer primary key, Region text, Customer text, Amount real)"));
        // The recursive query counts i from 1 to 10000. Row 1000 gets 'Region 0' (1000 % 40) and
        // the amount 3.75 (1000 % 997 = 3, times 1.25). There are 40 regions of 250 rows each.
        connection.execute(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
            "insert into bench_Sales select i, 'Region ' || (i % 40), 'Customer number ' || i, (i % 997) * 1.25 from n"));
    }
};

// A registered benchmark function receives nothing but its State, so the database and the engine's
// name reach it through these globals, which main sets before each run.
std::unique_ptr<Fixture> g_fixture;
std::string g_engine;

// Valid only while main holds a fixture for the current engine; the pointer is not checked here.
Fixture& fixture()
{
    return *g_fixture;
}

// Prepares and prints the whole report into memory, with a new engine on every call. The session
// keeper belongs to the fixture, so it lives on from one call to the next.
QByteArray ourPdf(PreparedReport* keep = nullptr)
{
    ReportEngine engine(fixture().connection);
    engine.setSessionKeeper(&fixture().sessions);
    PreparedReport report = engine.prepare(QByteArray(kTemplate));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(300);
    printReport(report, pdf);
    // The report is moved out only after printing, because printReport still reads it.
    if (keep)
        *keep = std::move(report);
    return buffer.data();
}

// The baseline: the texts and positions are taken beforehand, the loop only draws.
struct Drawn
{
    QString text;
    QRectF rect;
    int align;
    int font;
};

// Draws in the report's own units of 1/96 inch and lets the painter scale them to the writer's
// resolution, so the stored rectangles are used unchanged.
QByteArray handWrittenPdf(const PreparedReport& layout, const std::vector<std::vector<Drawn>>& pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(300);
    pdf.setPageLayout(layout.pageLayout);
    // Comes after setPageLayout, which brings margins of its own. With none left, the painter
    // starts at the paper's corner and the printable origin is added by hand below.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter p(&pdf);
    // At 300 dpi this is 3.125, so a text box 16 units high becomes 50 device pixels.
    const double scale = pdf.logicalDpiX() / 96.0;
    std::vector<QFont> fonts;
    for (QFont f : layout.fonts) {
        // The painter's scale enlarges the fonts too, so they are shrunk by the inverse first: 10
        // pt becomes 3.2 pt, and 3.2 times 3.125 is 10 again.
        f.setPointSizeF(f.pointSizeF() * 96.0 / pdf.logicalDpiY());
        fonts.push_back(f);
    }
    const QPointF origin = layout.printableOrigin();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        p.save();
        p.scale(scale, scale);
        // Translating after scaling means that the origin is taken in 1/96 inch units, not in
        // device pixels.
        p.translate(origin);
        // The restore at the end of a page also brings back the old font, so each page must set
        // its first font again.
        int current = -1;
        for (const Drawn& d : pages[i]) {
            if (d.font != current) { // as any careful loop would, and as the engine does
                p.setFont(fonts[size_t(d.font)]);
                current = d.font;
            }
            // Left-aligned text is drawn from a point on its baseline, hence the added ascent.
            // Other alignments need the rectangle's width. Both keep a distance of 2 units from
            // the edges.
            if (d.align & Qt::AlignLeft)
                p.drawText(QPointF(d.rect.left() + 2, d.rect.top() + p.fontMetrics().ascent()), d.text);
            else
                p.drawText(d.rect.adjusted(2, 0, -2, 0), d.align, d.text);
        }
        p.restore();
    }
    // Ending the painter finishes the PDF, so this must come before the buffer is read.
    p.end();
    return buffer.data();
}

void BM_ReportVsHandWrittenPdf(benchmark::State& state)
{
    PreparedReport layout;
    // One run before the comparison supplies the layout, from which the baseline's texts and
    // rectangles are copied outside the timed steps.
    ourPdf(&layout);
    std::vector<std::vector<Drawn>> pages;
    for (const auto& page : layout.pages) {
        pages.emplace_back();
        for (const auto& it : page.items)
            pages.back().push_back({it.text, it.rect, int(it.align), int(it.font)});
    }
    // the same page content on both sides: the sizes of the two files differ only by a few bytes
    std::printf("PDF bytes: ours %lld, hand-written %lld\n", static_cast<long long>(ourPdf().size()),
                static_cast<long long>(handWrittenPdf(layout, pages).size()));
    bench::Comparison c;
    const std::string what = "10,000-row list to PDF (" + g_engine + ")";
    for (auto _ : state)
        c = bench::compareAlternating(
            what.c_str(), 7, [] { benchmark::DoNotOptimize(ourPdf().size()); },
            [&] { benchmark::DoNotOptimize(handWrittenPdf(layout, pages).size()); }, "hand-written QPdfWriter loop", 0);
    state.counters["ours_ms"] = c.oursMs;
    state.counters["raw_ms"] = c.baselineMs;
    state.counters["ratio"] = c.ratio();
    state.counters["pages"] = layout.pageCount();
    state.counters["bytes_per_page"] = double(layout.memoryBytes()) / layout.pageCount();
    std::printf("prepared report: %d pages, %.1f KiB in memory, %.1f KiB per page\n", layout.pageCount(),
                layout.memoryBytes() / 1024.0, layout.memoryBytes() / 1024.0 / layout.pageCount());
    // SQLite uses the bare goal name and any other engine appends its own. The joined string is a
    // temporary that lives until the call returns.
    bench::printGoal(g_engine == "sqlite" ? "REPORT_PDF_RATIO" : ("REPORT_PDF_RATIO_" + g_engine).c_str(), c.ratio(), 1.5);
}
// A single iteration, because compareAlternating does its own repeated rounds inside the loop;
// more iterations would repeat the whole comparison.
BENCHMARK(BM_ReportVsHandWrittenPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the variable when the application object is made, so it is set first. A platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    benchmark::Initialize(&argc, argv);
    vcrm::bench::PgBenchServer server;
    server.measureOnEachEngine([](const char* engine, const QString& connectionString, const QByteArray&) {
        g_engine = engine;
        g_fixture = std::make_unique<Fixture>(connectionString);
        vcrm::bench::RecordingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // Drops this engine's connection and directory before the next engine is measured.
        g_fixture.reset();
    });
    benchmark::Shutdown();
    return 0;
}

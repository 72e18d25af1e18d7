/*
 * Turns the rows exported from a data grid into a stack of report cells, one per row, each holding
 * a recorded picture. Column widths are settled first because they decide how texts wrap, and the
 * wrapped texts decide each row's height. Column places carry x in the whole report's coordinates,
 * while y grows row by row and supplies the page breaks. The layouts made while measuring a row
 * are the ones painted, so height and drawing agree.
 */
#include "platform/grid/DataGridReportLink.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/grid/GridExporter.h"
#include "platform/print/ReportCell.h"
#include "platform/print/ReportLinkRegistry.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vcrm {

namespace {

constexpr int kMinRowHeight = 20;
constexpr int kIndent = 16;
constexpr int kPad = 3;
constexpr int kTitleHeight = 32;
constexpr int kTitleGap = 8;
constexpr int kCheckSize = 11;
// A list is shrunk to the page width while its columns keep this share of
// their width on screen; a wider list is cut into runs of columns.
constexpr double kMinShrink = 0.6;
const QColor kLineColor(0xA0, 0xA0, 0xA0);
const QColor kShade(0xE0, 0xE0, 0xE0);

// A namespace-scope object, so the factory is handed over during static initialization, without a
// call from elsewhere in this code.
const ReportLinkRegistration kRegistration(DataGrid::staticMetaObject,
                                           [] { return std::make_unique<DataGridReportLink>(); });

// The size is in pixels, so column widths, wrapping and painting all work in the same unit as the
// layout constants above.
QFont reportFont(bool bold)
{
    QFont font;
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

Qt::Alignment alignmentOf(ColumnAlignment a)
{
    switch (a) {
    case ColumnAlignment::Right:
        return Qt::AlignRight;
    case ColumnAlignment::Center:
        return Qt::AlignHCenter;
    case ColumnAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

// A text laid out in lines no wider than its box: broken between words, and
// inside a word only where the word alone is wider than the box.
class WrappedText
{
public:
    // QTextLayout does not break a line at '\n', so it becomes a line separator; dropping '\r'
    // makes "\r\n" a single break.
    WrappedText(const QString& text, const QFont& font, int width, Qt::Alignment alignment)
        : m_layout(QString(text).replace(u'\n', QChar::LineSeparator).remove(u'\r'), font)
    {
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        // Each line needs its width before its height is read, and m_height is then the top of the
        // next line. The width is at least 1 because indents and a tick box can use up a narrow
        // column.
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            line.setPosition(QPointF(0, m_height));
            m_height += line.height();
        }
        m_layout.endLayout();
    }
    // Rounded up so that a fractional last line still fits in the row.
    int height() const { return int(std::ceil(m_height)); }
    void draw(QPainter& painter, const QPoint& at) const { m_layout.draw(&painter, at); }

private:
    QTextLayout m_layout;
    qreal m_height = 0;
};

// One printed place of a grid column: which exported column, where in the
// report and how wide.
struct Placed
{
    int index; // into the exporter's columns
    // counted from the left edge of the report, not of the run: run k starts at k * page
    int x;
    int width;
};

// What one cell shows.
struct CellLook
{
    QString text;
    QColor background; // invalid: the row's own
    QColor textColor = Qt::black;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    int check = -1; // -1: no tick box, else Qt::CheckState
};

// The width of the widest word of a text.
int widestWord(const QString& text, const QFontMetrics& metrics)
{
    // Stays 0 for an empty or blank text; "Net amount due" yields the width of its widest single
    // word.
    int widest = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = qMax(widest, metrics.horizontalAdvance(word));
    return widest;
}

// Column widths that fill at most `page`: the screen widths when they fit,
// else shrunk (never below a header's widest word); empty when shrinking
// would take a column below kMinShrink of its width.
std::vector<int> fittedWidths(const std::vector<int>& widths, const std::vector<int>& floors, int page)
{
    // Example: widths 100 and 300, floors 90 and 60, page 300. The shrink of 0.75 gives 90 (held
    // by its floor) and 225, 15 too many; the second column has all the slack of 165 and gives up
    // the 15, ending at 210.
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (total <= page)
        return widths;
    const double shrink = double(page) / total;
    if (shrink < kMinShrink)
        return {};
    std::vector<int> fitted;
    int sum = 0, slack = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        fitted.push_back(qMax(floors[i], int(widths[i] * shrink)));
        sum += fitted.back();
        slack += fitted.back() - floors[i];
    }
    // The floors pushed the sum over the page. If all the room above the floors cannot make up for
    // it, the columns do not fit.
    const int excess = sum - page;
    if (excess > slack)
        return {};
    // Each column gives in proportion to its room above its floor. Rounding up keeps the sum
    // within the page, and since excess is at most slack no column drops below its floor; slack
    // cannot be 0 here.
    if (excess > 0) {
        for (size_t i = 0; i < fitted.size(); ++i)
            fitted[i] -= int(std::ceil(double(fitted[i] - floors[i]) * excess / slack));
    }
    return fitted;
}

void drawTick(QPainter& p, const QRect& box, bool checked)
{
    // Saved and restored so that antialiasing and the pens used here do not leak into the row's
    // later lines and texts.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-pixel pen on whole pixels: an 11-pixel box at 0 is
    // outlined from 0.5 to 10.5.
    p.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    if (checked) {
        QPainterPath tick;
        tick.moveTo(box.left() + 2.5, box.top() + box.height() * 0.5);
        tick.lineTo(box.left() + box.width() * 0.42, box.bottom() - 2.0);
        tick.lineTo(box.right() - 1.5, box.top() + 2.5);
        p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }
    p.restore();
}

} // namespace

DataGridReportLink::DataGridReportLink(QObject* parent)
    : ReportLink(parent)
{
}

void DataGridReportLink::setReportTitle(const QString& title)
{
    m_reportTitle = title;
    requestRebuild();
}

// The base part is copied for any link; a source of another kind has no title to give, so this
// link keeps its own.
void DataGridReportLink::assign(const ReportLink& source)
{
    ReportLink::assign(source);
    if (const auto* link = qobject_cast<const DataGridReportLink*>(&source))
        setReportTitle(link->m_reportTitle);
}

void DataGridReportLink::nameDocument(QPrinter& printer) const
{
    NamePrintedDocument(printer, m_reportTitle);
}

// Leaves the root as it was when the component is not a DataGrid. Otherwise it works in order:
// widths, runs of columns, title, rows, and last the root's bounds, which need the final y.
void DataGridReportLink::constructReport(ReportCell& root)
{
    const auto* grid = qobject_cast<const DataGrid*>(component());
    if (!grid)
        return;
    const DataGridModel& model = *grid->model();
    const GridExporter exporter(*grid);
    const std::vector<int>& columns = exporter.columns();
    const std::vector<GridExporter::Row> rows = exporter.rows();
    const QFont plain = reportFont(false), bold = reportFont(true);
    const QFontMetrics boldMetrics(bold);
    // The lower bound keeps the page / 2 and page / 3 limits below usable on a very narrow page.
    const int page = qMax(100, reportPage().width());

    // --- the columns' places: the screen's widths fitted to the page, or
    // runs of columns a page wide, each led by the identifying column
    std::vector<int> widths, floors;
    // The first exported row supplies the header texts, so rows must not be empty when there are
    // columns. The floor stops at half a page so that one long word cannot claim it all.
    for (size_t i = 0; i < columns.size(); ++i) {
        // a header's words are never broken: its column is at least as wide as they are
        const int word = widestWord(rows.front().texts.value(qsizetype(i)), boldMetrics) + 2 * kPad + 1;
        floors.push_back(qMin(word, page / 2));
        widths.push_back(qMax(floors.back(), grid->columnWidth(columns[i])));
    }
    // with room to spare, a column is widened to its widest word, so that no
    // word is broken
    std::vector<int> wanted = widths;
    const QFontMetrics plainMetrics(plain);
    // One column's wish is capped at a third of the page, but never narrows it below its screen
    // width.
    for (const GridExporter::Row& row : rows) {
        for (qsizetype i = 0; i < row.texts.size() && size_t(i) < wanted.size(); ++i)
            wanted[size_t(i)] = qMax(wanted[size_t(i)], qMin(widestWord(row.texts[i], plainMetrics) + 2 * kPad + 1, page / 3));
    }
    // All or nothing: if the widened columns do not fit together, the earlier widths stay and go
    // on to be shrunk or cut into runs.
    if (std::accumulate(wanted.begin(), wanted.end(), 0) <= page)
        widths = wanted;
    std::vector<std::vector<Placed>> runs;
    // An empty result normally means "does not fit", but a grid without columns gives one too; it
    // still needs one empty run for its rows to be drawn in.
    if (const std::vector<int> fitted = fittedWidths(widths, floors, page); !fitted.empty() || columns.empty()) {
        runs.emplace_back();
        int x = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            runs.back().push_back({int(i), x, fitted[i]});
            x += fitted[i];
        }
    } else {
        size_t id = 0; // the first column showing a text of its own
        for (size_t i = 0; i < columns.size(); ++i) {
            const ColumnKind kind = model.columnKind(columns[i]);
            if (kind != ColumnKind::Check && kind != ColumnKind::Image && kind != ColumnKind::Blob) {
                id = i;
                break;
            }
        }
        // Capped at a third of the page, so every run keeps at least two thirds for other columns.
        const int idWidth = qMin(widths[id], page / 3);
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i == id)
                continue;
            // The width already taken in the current run, with the run's own offset subtracted.
            // With page 700, an identifying column of 150 and others of 400, 400 and 250, the
            // first run is used up to 550; 550 + 400 exceeds 700, so a second run starts at 700,
            // and the 250 needs a third at 1400.
            int used = runs.empty() ? page : runs.back().back().x + runs.back().back().width - int(runs.size() - 1) * page;
            if (runs.empty() || (used + widths[i] > page && runs.back().size() > 1)) {
                runs.emplace_back();
                runs.back().push_back({int(id), int(runs.size() - 1) * page, idWidth});
                used = idWidth;
            }
            const int left = int(runs.size() - 1) * page + used;
            // A column wider than what is left, even in a fresh run, is narrowed to the remainder
            // so that it cannot reach into the next run's page.
            runs.back().push_back({int(i), left, qMin(widths[i], page - used)});
        }
        if (runs.empty()) // the identifying column alone
            runs.push_back({{int(id), 0, qMin(widths[id], page)}});
    }
    int reportWidth = 200;
    for (const std::vector<Placed>& run : runs) {
        if (!run.empty())
            reportWidth = qMax(reportWidth, run.back().x + run.back().width);
    }
    if (runs.size() > 1)
        reportWidth = int(runs.size()) * page; // every run on pages of its own
    // A run without places stands for the whole report width, so rows of a grid without columns
    // still get their shading and line.
    const auto runLeft = [&](const std::vector<Placed>& run) { return run.empty() ? 0 : run.front().x; };
    const auto runWidth = [&](const std::vector<Placed>& run) {
        return run.empty() ? reportWidth : run.back().x + run.back().width - run.front().x;
    };

    root.color = color();
    root.transparent = transparent();
    QList<int> breaks;
    int y = 0;
    if (!m_reportTitle.isEmpty()) {
        ReportCell* title = root.addChild();
        title->bounds = QRect(0, 0, reportWidth, kTitleHeight);
        title->picture = ReportPicture::record(ReportPicture::Kind::Metafile, title->bounds.size(), [&](QPainter& p) {
            QFont font = reportFont(true);
            font.setPixelSize(18);
            p.setFont(font);
            for (const std::vector<Placed>& run : runs) // on the first page of every run
                p.drawText(QRect(runLeft(run), 0, qMax(runWidth(run), 200), kTitleHeight),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_reportTitle);
        });
        y = kTitleHeight + kTitleGap;
        // A break is the y where a cell ends, so a page can end after the title or after any row
        // but not inside one.
        breaks << y;
    }

    // --- the rows
    int done = 0;
    for (const GridExporter::Row& row : rows) {
        const bool header = row.kind == GridExporter::Row::Kind::Header;
        const bool shaded = row.kind != GridExporter::Row::Kind::Data;
        std::vector<CellLook> looks(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            CellLook& look = looks[i];
            look.text = row.texts.value(qsizetype(i));
            look.font = shaded ? bold : plain;
            look.alignment = header ? Qt::AlignLeft : alignmentOf(grid->columnAlignment(columns[i]));
            // Only data rows with a dataset row behind them take the grid's cell style; the others
            // keep the exporter's text in the report's font.
            if (row.kind != GridExporter::Row::Kind::Data || row.sourceRow < 0)
                continue;
            const QModelIndex index = model.indexOfSourceRow(row.sourceRow).siblingAtColumn(columns[i]);
            if (!index.isValid())
                continue;
            const GridCellStyle style = grid->printedCellStyle(index);
            look.text = style.text;
            // The grid's normal background is not carried over, so only cells coloured on purpose
            // are filled.
            if (style.background.isValid() && style.background != grid->palette().color(QPalette::Base))
                look.background = style.background;
            look.textColor = style.textColor.isValid() ? style.textColor : QColor(Qt::black);
            // Only these traits are copied; family and size stay the report's, whatever the grid
            // uses.
            look.font.setBold(style.font.bold());
            look.font.setItalic(style.font.italic());
            look.font.setUnderline(style.font.underline());
            look.font.setStrikeOut(style.font.strikeOut());
            if (const QVariant check = index.data(Qt::CheckStateRole); check.isValid())
                look.check = check.toInt();
        }
        // the texts laid out in their places, the row as high as its highest cell
        const auto textWidth = [](const Placed& place, const CellLook& look) {
            // A tick box takes 15 pixels beside the text: a 100-pixel column leaves 100 - 6 - 15 =
            // 79. The painting below must move the text by the same amount.
            return place.width - 2 * kPad - (look.check >= 0 ? kCheckSize + 4 : 0);
        };
        int height = kMinRowHeight;
        std::vector<std::vector<std::unique_ptr<WrappedText>>> texts(runs.size());
        std::vector<std::unique_ptr<WrappedText>> groupTexts;
        if (row.kind == GridExporter::Row::Kind::Group) {
            for (const std::vector<Placed>& run : runs) {
                groupTexts.push_back(std::make_unique<WrappedText>(row.text, bold,
                                                                   runWidth(run) - 2 * kPad - row.level * kIndent,
                                                                   Qt::AlignLeft));
                height = qMax(height, groupTexts.back()->height() + 2 * kPad);
            }
        } else {
            for (size_t r = 0; r < runs.size(); ++r) {
                for (const Placed& place : runs[r]) {
                    const CellLook& look = looks[size_t(place.index)];
                    // Only the first place of a run is indented, 16 pixels a level. The same test
                    // is repeated when painting; change both together, or the text leaves its box.
                    const int indent = place.x == runLeft(runs[r]) ? row.level * kIndent : 0;
                    // An empty text still adds a null entry, because painting finds the layout by
                    // the place's position in the run.
                    texts[r].push_back(look.text.isEmpty() ? nullptr
                                                           : std::make_unique<WrappedText>(
                                                                 look.text, look.font,
                                                                 textWidth(place, look) - indent, look.alignment));
                    if (texts[r].back())
                        height = qMax(height, texts[r].back()->height() + 2 * kPad);
                }
            }
        }
        ReportCell* cell = root.addChild();
        cell->bounds = QRect(0, y, reportWidth, height);
        // The painter uses this row's locals by reference, so it has to finish before the
        // iteration ends. Its y starts at 0 for the row, while x is the report's.
        cell->picture = ReportPicture::record(ReportPicture::Kind::Metafile, cell->bounds.size(), [&](QPainter& p) {
            for (size_t r = 0; r < runs.size(); ++r) {
                const int left = runLeft(runs[r]), width = runWidth(runs[r]);
                if (shaded)
                    p.fillRect(QRect(left, 0, width, height), kShade);
                p.setPen(kLineColor);
                p.drawLine(left, height - 1, left + width - 1, height - 1);
                if (row.kind == GridExporter::Row::Kind::Group) {
                    p.setPen(Qt::black);
                    groupTexts[r]->draw(p, QPoint(left + kPad + row.level * kIndent, kPad));
                    continue;
                }
                for (size_t c = 0; c < runs[r].size(); ++c) {
                    const Placed& place = runs[r][c];
                    const CellLook& look = looks[size_t(place.index)];
                    const QRect box(place.x, 0, place.width, height);
                    // One pixel is left out at the right and bottom so that the fill does not
                    // cover the row line drawn before it.
                    if (look.background.isValid())
                        p.fillRect(box.adjusted(0, 0, -1, -1), look.background);
                    p.setPen(kLineColor);
                    p.drawLine(box.right(), 0, box.right(), height - 1);
                    int textLeft = box.left() + kPad + (place.x == left ? row.level * kIndent : 0);
                    if (look.check >= 0) {
                        QRect tick(0, 0, kCheckSize, kCheckSize);
                        // A lone box is centred across the column, its middle at y 10, half the
                        // minimum row height. Beside a text it stays level with the first line,
                        // however high the row grows.
                        if (look.text.isEmpty())
                            tick.moveCenter(QPoint(box.center().x(), kPad + 7));
                        else
                            tick.moveTopLeft(QPoint(textLeft, kPad + 2));
                        // A partially checked state is drawn as an empty box.
                        drawTick(p, tick, look.check == Qt::Checked);
                        textLeft += kCheckSize + 4;
                    }
                    if (const auto& text = texts[r][c]) {
                        p.setPen(look.textColor);
                        text->draw(p, QPoint(textLeft, kPad));
                    }
                }
            }
        });
        // Must come before y moves on, since the heading is given by its top and height.
        if (header)
            setRepeatedHeading(y, height);
        y += height;
        breaks << y;
        // Reported every 1000 rows, such as 25 after 1000 of 4000; the 64-bit product cannot
        // overflow on long lists.
        if (++done % 1000 == 0)
            Q_EMIT buildProgress(int(qint64(done) * 100 / qint64(rows.size())));
    }
    root.bounds = QRect(0, 0, reportWidth, y);
    setPageBreaks(breaks);
    Q_EMIT buildProgress(100);
}

} // namespace vcrm

#include "moc_DataGridReportLink.cpp"

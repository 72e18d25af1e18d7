#include "controls/TCSetka.h"

#include "platform/util/DateMask.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/MathUtil.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vcrm {

namespace {

constexpr int kCaptionFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
constexpr qint64 kMaxGridX = 1'000'000'000;

// The smallest index in [low, high) for which `holds` is true (high when
// none); `holds` must be false up to some index and true from there on.
template <typename Pred> int firstIndex(int low, int high, Pred holds)
{
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (holds(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

QDateTime toDateTime(double days)
{
    return daysToDateTime(days);
}

QString format(const QString& mask, double date)
{
    return formatDateMask(mask, toDateTime(date));
}

// Saves the painter's pen, brush and font and puts them back, as every paint
// step leaves the painter as it found it.
class PainterState
{
public:
    explicit PainterState(QPainter& painter)
        : m_painter(painter)
    {
        painter.save();
    }
    ~PainterState() { m_painter.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& m_painter;
};

// Text on an opaque background of the given colour, (x, y) its top-left corner.
void drawOpaqueText(QPainter& painter, int x, int y, const QString& text, const QFont& font, WinColor background)
{
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), colorFromWin(background));
    painter.setPen(Qt::black);
    painter.drawText(x, y + metrics.ascent(), text);
}

void line(QPainter& painter, WinColor color, int width, int x1, int y1, int x2, int y2)
{
    painter.setPen(QPen(colorFromWin(color), width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(x1, y1, x2, y2);
}

} // namespace

TCSetka::TCSetka()
    : m_dateMask1(QStringLiteral("dd.mm.yyyy"))
    , m_dateMask2(QStringLiteral("dd"))
{
    m_dateFrom = dateTimeToDays(QDateTime(QDate(QDate::currentDate().year(), 1, 1), QTime(0, 0)));
    m_dateTo = m_dateFrom + 90;
    m_look.scale1Color = WinColors::SkyBlue;
    m_look.scale2Color = WinColors::Aqua;
    m_look.primaryLinesColor = WinColors::Black;
    m_look.secondaryLinesColor = WinColors::Gray;
    m_look.scale2SeparatorsColor = WinColors::Red;
    m_look.weekEndColor = WinColors::Fuchsia;
    m_look.leftBorderColor = WinColors::Window;
    m_look.scale2Font = QApplication::font();
    m_look.leftBorderFont = QApplication::font();
    m_look.scale1Font = QApplication::font();
    if (m_look.scale1Font.pointSizeF() > 0)
        m_look.scale1Font.setPointSizeF(m_look.scale1Font.pointSizeF() + 2);
    else
        m_look.scale1Font.setPixelSize(m_look.scale1Font.pixelSize() + 2);
    m_look.scale1Font.setBold(true);
}

TCSetka::~TCSetka() = default;

int TCSetka::DateToX(double date) const
{
    const double d = date - m_dateFrom;
    qint64 x = 0;
    switch (m_scaleType) {
    case TcsScaleType::stHour: x = bankersRound(d * 24) * m_columnWidth; break;
    case TcsScaleType::stDay: x = bankersRound(d * m_columnWidth); break;
    case TcsScaleType::stMonth: x = bankersRound(d) * qMax(1, m_columnWidth / 28); break;
    }
    // Spans of thousands of years at an hour a column pass the int range.
    return int(std::clamp<qint64>(x, -kMaxGridX, kMaxGridX));
}

double TCSetka::NextDate(double date) const
{
    switch (m_scaleType) {
    case TcsScaleType::stMonth: {
        const QDateTime value = toDateTime(date);
        return dateTimeToDays(QDateTime(value.date().addMonths(1), value.time()));
    }
    case TcsScaleType::stDay: return date + 1;
    case TcsScaleType::stHour: return date + 1.0 / 24;
    }
    return date;
}

// The date of column `index`, as the walk from DateFrom by NextDate reaches
// it, without the walk: hours are counted from DateFrom (so a long hour scale
// does not drift by adding up fractions of a day), days are added, and months
// are stepped one by one only while the day of the month may still be cut
// short by a shorter month; from a day up to the 28th the rest is one jump.
double TCSetka::columnDate(int index) const
{
    switch (m_scaleType) {
    case TcsScaleType::stHour: return m_dateFrom + index / 24.0;
    case TcsScaleType::stDay: return m_dateFrom + index;
    case TcsScaleType::stMonth: break;
    }
    const QDateTime first = toDateTime(m_dateFrom);
    QDate date = first.date();
    int step = 0;
    for (; step < index && date.day() > 28; ++step)
        date = date.addMonths(1);
    return dateTimeToDays(QDateTime(date.addMonths(index - step), first.time()));
}

// A number that grows from group to group of the upper scale row: the year
// (month scale), the month (day scale) or the day (hour scale) of the date.
qint64 TCSetka::groupOf(double date) const
{
    const QDate day = toDateTime(date).date();
    switch (m_scaleType) {
    case TcsScaleType::stMonth: return day.year();
    case TcsScaleType::stDay: return qint64(day.year()) * 12 + day.month();
    case TcsScaleType::stHour: return day.toJulianDay();
    }
    return 0;
}

// More columns than the grid can ever have; a bound for the searches below.
int TCSetka::columnBound() const
{
    const double span = std::max(0.0, m_dateTo - m_dateFrom);
    switch (m_scaleType) {
    case TcsScaleType::stHour: return int(std::min(span * 24 + 3, double(kMaxGridX)));
    case TcsScaleType::stDay: return int(std::min(span + 3, double(kMaxGridX)));
    case TcsScaleType::stMonth: return int(std::min(span / 28 + 3, double(kMaxGridX)));
    }
    return 3;
}

// The scale's columns: the first always, then each further one while the
// one before lies before DateTo and it starts left of the grid's right edge.
int TCSetka::scaleColumnCount() const
{
    return firstIndex(1, columnBound(), [this](int i) {
        return !(m_dateTo > columnDate(i - 1) && DateToX(columnDate(i)) < m_gridWidth);
    });
}

// The columns that get a vertical line: while their date lies before the end
// of the last column and they start at or left of the grid's right edge.
int TCSetka::lineColumnCount() const
{
    const double until = m_scaleType == TcsScaleType::stHour ? m_dateTo + 0.5 / 24 : NextDate(m_dateTo);
    return firstIndex(0, columnBound(), [this, until](int i) {
        const double d = columnDate(i);
        return !(d < until && DateToX(d) <= m_gridWidth);
    });
}

void TCSetka::setDateFrom(double date)
{
    m_dateFrom = double(bankersRound(date));
}

void TCSetka::setDateTo(double date)
{
    m_dateTo = double(bankersRound(date));
}

int TCSetka::tallestCaption() const
{
    if (!m_rowCaptions)
        return 0;
    // Word-wrapped measuring is dear; a caption is measured once while it,
    // the font and the border width stay the same. The cache holds a copy of
    // each caption, so an unchanged one still shares its text with the list
    // (a caption changed in place gets text of its own).
    if (m_measuredFont != m_look.leftBorderFont || m_measuredWidth != m_leftBorderSize) {
        m_measured.clear();
        m_measuredFont = m_look.leftBorderFont;
        m_measuredWidth = m_leftBorderSize;
    }
    const QStringList& captions = *m_rowCaptions;
    if (m_measured.size() > size_t(captions.size()))
        m_measured.resize(size_t(captions.size()));
    std::optional<QFontMetrics> metrics;
    int tallest = 0;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QString& caption = captions.at(i);
        if (size_t(i) < m_measured.size()) {
            MeasuredCaption& known = m_measured[size_t(i)];
            if (known.text.constData() == caption.constData() && known.text.size() == caption.size()) {
                tallest = qMax(tallest, known.height);
                continue;
            }
        }
        if (!metrics)
            metrics.emplace(m_look.leftBorderFont);
        const int height = metrics->boundingRect(QRect(0, 0, m_leftBorderSize, 100000), kCaptionFlags, caption).height();
        ++m_captionMeasurements;
        if (size_t(i) < m_measured.size())
            m_measured[size_t(i)] = {caption, height};
        else
            m_measured.push_back({caption, height});
        tallest = qMax(tallest, height);
    }
    return tallest;
}



void TCSetka::Recalc()
{
    // Rows grow to fit a wrapped caption before anything is laid out on them;
    // they never shrink here.
    const int tallest = tallestCaption();
    if (m_lineHeight < tallest + 1)
        m_lineHeight = tallest;
    recalcMetrics();
}

void TCSetka::recalcMetrics()
{
    if (m_dateTo < m_dateFrom)
        std::swap(m_dateFrom, m_dateTo);
    m_gridHeight = m_linesCount * m_lineHeight + m_scaleHeight;
    m_columnWidth = QFontMetrics(m_look.scale2Font).horizontalAdvance(m_dateMask2) + 8;
    switch (m_scaleType) {
    case TcsScaleType::stMonth: {
        const QDate last = toDateTime(m_dateTo).date();
        m_gridWidth = DateToX(dateTimeToDays(QDateTime(QDate(last.year(), last.month(), 1).addMonths(1), QTime(0, 0))));
        break;
    }
    case TcsScaleType::stDay: m_gridWidth = DateToX(m_dateTo); break;
    case TcsScaleType::stHour: m_gridWidth = DateToX(m_dateTo) + m_columnWidth; break;
    }
}

TGanttBarRecord& TCSetka::AddBarRecord(int row, WinColor barColor, double start, double end, WinColor progressColor,
                                       int progress, bool markers)
{
    Recalc();
    return appendBarRecord(row, barColor, start, end, progressColor, progress, markers);
}

TGanttBarRecord& TCSetka::appendBarRecord(int row, WinColor barColor, double start, double end,
                                          WinColor progressColor, int progress, bool markers)
{
    m_gridEnabled = true;
    TGanttBarRecord record;
    record.start = start;
    record.end = end;
    record.xStart = DateToX(start);
    record.xEnd = DateToX(end);
    record.row = row;
    record.progress = progress;
    record.markers = markers;
    record.barColor = barColor;
    record.progressColor = progressColor;
    m_records.push_back(record);
    return m_records.back();
}

bool TCSetka::isWeekEnd(double date) const
{
    const int day = toDateTime(date).date().dayOfWeek();
    if (m_weekEndQuery)
        return m_weekEndQuery(day);
    return day == 6 || day == 7;
}

TCSetkaScale TCSetka::scale() const
{
    return scale(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

TCSetkaScale TCSetka::scale(int fromX, int toX) const
{
    TCSetkaScale result;
    const bool shaded = m_scaleType != TcsScaleType::stMonth;
    const QFontMetrics upper(m_look.scale1Font);
    const int count = scaleColumnCount();
    const auto xOf = [this](int index) { return DateToX(columnDate(index)); };

    // The columns that reach into fromX..toX, and nothing of the others.
    const int firstColumn = firstIndex(0, count, [&](int i) { return xOf(i + 1) > fromX; });
    for (int i = firstColumn; i < count; ++i) {
        const double date = columnDate(i);
        const int x = DateToX(date);
        if (x > toX)
            break;
        result.columns.append({date, x, xOf(i + 1), format(m_dateMask2, date), shaded && isWeekEnd(date)});
    }

    // The groups: runs of columns of one month (year, day). Each starts where
    // the group changes; the last one reaches the grid's right edge.
    if (count == 0 || firstColumn >= count)
        return result;
    int groupStart = firstColumn;
    {
        const qint64 group = groupOf(columnDate(firstColumn));
        groupStart = firstIndex(0, firstColumn, [&](int i) { return groupOf(columnDate(i)) == group; });
    }
    while (groupStart < count) {
        const double date = columnDate(groupStart);
        const qint64 group = groupOf(date);
        const int next = firstIndex(groupStart + 1, count, [&](int i) { return groupOf(columnDate(i)) != group; });
        const int from = DateToX(date);
        if (from > toX)
            break;
        const int to = next < count ? xOf(next) : m_gridWidth;
        if (groupStart > 0)
            result.separators.append(from);
        if (from != m_gridWidth) {
            const QString label = format(m_dateMask1, date);
            result.groups.append({from, to, label, upper.horizontalAdvance(label) + 2 < to - from});
        }
        groupStart = next;
    }
    return result;
}

void TCSetka::Paint(QPainter& painter)
{
    Paint(painter, QRect(QPoint(std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::min() / 2),
                         QPoint(std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2)));
}

void TCSetka::Paint(QPainter& painter, const QRect& exposed)
{
    if (!m_gridEnabled)
        return;
    recalcMetrics();
    // The exposed area in grid coordinates, a little wider for the 2-pixel lines.
    const QRect area(QPoint(exposed.left() - m_leftBorderSize - m_offsetX - 2, exposed.top() - m_offsetY - 2),
                     QPoint(exposed.right() - m_leftBorderSize - m_offsetX + 2, exposed.bottom() - m_offsetY + 2));
    const TCSetkaScale walk = scale(area.left(), area.right());
    m_separators = walk.separators;
    paintRowCaptions(painter, area);
    paintScales(painter, walk, area);
    paintVertLines(painter, area);
    paintHorLines(painter, area);
}

QRect TCSetka::captionRect(int row) const
{
    const int left = m_offsetX + 2;
    const int top = Y(RowTop(row));
    return QRect(QPoint(left, top), QPoint(left + m_leftBorderSize - 1, Y(RowTop(row + 1)) - 2));
}

// The rows whose band meets grid y from top to bottom.
std::pair<int, int> TCSetka::rowsIn(int top, int bottom, int rows) const
{
    if (m_lineHeight <= 0)
        return {0, rows};
    const auto rowAt = [this](int y) { return int(std::floor(double(y - m_scaleHeight) / m_lineHeight)); };
    return {std::clamp(rowAt(top) - 1, 0, rows), std::clamp(rowAt(bottom) + 2, 0, rows)};
}

void TCSetka::paintRowCaptions(QPainter& painter, const QRect& area) const
{
    if (!m_rowCaptions)
        return;
    const PainterState state(painter);
    painter.setFont(m_look.leftBorderFont);
    if (area.left() > 0)
        return; // the border lies left of the exposed area
    const auto [firstRow, endRow] = rowsIn(area.top(), area.bottom(), int(m_rowCaptions->size()));
    for (int i = firstRow; i < endRow; ++i) {
        const QRect rect = captionRect(i);
        const QString& caption = m_rowCaptions->at(i);
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.fillRect(painter.boundingRect(rect, kCaptionFlags, caption), colorFromWin(m_look.leftBorderColor));
        painter.setPen(Qt::black);
        painter.drawText(rect, kCaptionFlags, caption);
        painter.restore();
    }
}

void TCSetka::paintScales(QPainter& painter, const TCSetkaScale& walk, const QRect& area) const
{
    const PainterState state(painter);
    const int half = m_scaleHeight / 2;
    const int left = std::max(0, area.left());
    const int right = std::min(m_gridWidth, area.right());
    if (left < right) {
        painter.fillRect(QRect(X(left), Y(0), right - left, half), colorFromWin(m_look.scale1Color));
        painter.fillRect(QRect(X(left), Y(half + 1), right - left, m_scaleHeight - half - 1),
                         colorFromWin(m_look.scale2Color));
    }

    const QFontMetrics lower(m_look.scale2Font);
    const int lowerY = half + (half - lower.height()) / 2 - 1;
    for (const TCSetkaScale::Column& column : walk.columns) {
        WinColor background = m_look.scale2Color;
        if (column.weekEnd) {
            // The weekend column runs from the middle of the scale to the bottom of the grid.
            background = m_look.weekEndColor;
            painter.fillRect(QRect(QPoint(X(column.x), Y(half)), QPoint(X(column.nextX + 1) - 1, Y(m_gridHeight) - 1)),
                             colorFromWin(background));
        }
        const int x = column.x + (m_columnWidth - lower.horizontalAdvance(column.label)) / 2;
        drawOpaqueText(painter, X(x), Y(lowerY), column.label, m_look.scale2Font, background);
    }

    const QFontMetrics upper(m_look.scale1Font);
    const int upperY = (half - upper.height()) / 2 - 1;
    for (const TCSetkaScale::Group& group : walk.groups) {
        if (!group.drawn)
            continue;
        const int x = group.from + (group.to - group.from - upper.horizontalAdvance(group.label)) / 2;
        drawOpaqueText(painter, X(x), Y(upperY), group.label, m_look.scale1Font, m_look.scale1Color);
    }
}

void TCSetka::paintVertLines(QPainter& painter, const QRect& area) const
{
    const PainterState state(painter);
    QList<int> columns;
    const int count = lineColumnCount();
    for (int index = firstIndex(0, count, [&](int i) { return DateToX(columnDate(i)) >= area.left(); });
         index < count; ++index) {
        const int x = DateToX(columnDate(index));
        if (x > area.right())
            break;
        columns.append(x);
    }
    const int half = m_scaleHeight / 2;
    if (m_showVertLines) {
        for (int x : std::as_const(columns))
            line(painter, m_look.secondaryLinesColor, 1, X(x), Y(m_scaleHeight + 1), X(x), Y(m_gridHeight));
    }
    for (int x : std::as_const(columns))
        line(painter, m_look.scale2SeparatorsColor, 1, X(x), Y(half + 1), X(x), Y(m_scaleHeight));
    const WinColor primary = m_look.primaryLinesColor;
    line(painter, primary, 2, X(-m_leftBorderSize), Y(0), X(-m_leftBorderSize), Y(m_gridHeight));
    line(painter, primary, 2, X(m_gridWidth), Y(0), X(m_gridWidth), Y(m_gridHeight));
    for (int x : m_separators)
        line(painter, primary, 2, X(x), Y(0), X(x), Y(m_gridHeight));
}

void TCSetka::paintHorLines(QPainter& painter, const QRect& area) const
{
    const PainterState state(painter);
    if (m_showHorLines && m_lineHeight > 0) {
        const auto [firstRow, endRow] = rowsIn(area.top(), area.bottom(), m_linesCount + 1);
        for (int row = firstRow; row < endRow && RowTop(row) < m_gridHeight; ++row)
            line(painter, m_look.secondaryLinesColor, 1, X(-m_leftBorderSize), Y(RowTop(row)), X(m_gridWidth),
                 Y(RowTop(row)));
    }
    const WinColor primary = m_look.primaryLinesColor;
    const int half = m_scaleHeight / 2;
    line(painter, primary, 2, X(0), Y(0), X(0), Y(m_gridHeight));
    line(painter, primary, 2, X(-m_leftBorderSize), Y(0), X(m_gridWidth), Y(0));
    line(painter, primary, 2, X(0), Y(half), X(m_gridWidth), Y(half));
    line(painter, primary, 2, X(-m_leftBorderSize), Y(m_scaleHeight), X(m_gridWidth), Y(m_scaleHeight));
    line(painter, primary, 2, X(-m_leftBorderSize), Y(m_gridHeight), X(m_gridWidth), Y(m_gridHeight));
}

} // namespace vcrm

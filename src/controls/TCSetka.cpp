#include "controls/TCSetka.h"

#include "platform/util/DateMask.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/MathUtil.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace vcrm {

namespace {

constexpr int kCaptionFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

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
    switch (m_scaleType) {
    case TcsScaleType::stHour: return int(bankersRound(d * 24) * m_columnWidth);
    case TcsScaleType::stDay: return int(bankersRound(d * m_columnWidth));
    case TcsScaleType::stMonth: return int(bankersRound(d) * qMax(1, m_columnWidth / 28));
    }
    return 0;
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

// The date of column `index`: hours are counted from DateFrom, so a long hour
// scale does not drift by adding up fractions of a day.
double TCSetka::columnDate(int index, double previous) const
{
    if (m_scaleType == TcsScaleType::stHour)
        return m_dateFrom + index / 24.0;
    return index == 0 ? m_dateFrom : NextDate(previous);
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
    const QFontMetrics metrics(m_look.leftBorderFont);
    int tallest = 0;
    for (const QString& caption : *m_rowCaptions)
        tallest = qMax(tallest, metrics.boundingRect(QRect(0, 0, m_leftBorderSize, 100000), kCaptionFlags, caption).height());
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
    m_gridEnabled = true;
    Recalc();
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
    TCSetkaScale result;
    const bool shaded = m_scaleType != TcsScaleType::stMonth;
    const QFontMetrics upper(m_look.scale1Font);
    const auto groupKey = [this](double date) {
        const QDate day = toDateTime(date).date();
        switch (m_scaleType) {
        case TcsScaleType::stMonth: return day.year();
        case TcsScaleType::stDay: return day.month();
        case TcsScaleType::stHour: return day.day();
        }
        return 0;
    };
    const auto addColumn = [&](int index, double date) {
        const double next = columnDate(index + 1, date);
        result.columns.append({date, DateToX(date), DateToX(next), format(m_dateMask2, date), shaded && isWeekEnd(date)});
    };
    const auto addGroup = [&](int from, int to, const QString& label) {
        result.groups.append({from, to, label, upper.horizontalAdvance(label) + 2 < to - from});
    };

    int index = 0;
    double g = columnDate(0, 0);
    int key = groupKey(g);
    QString held = format(m_dateMask1, g);
    int q = DateToX(g);
    addColumn(index, g);
    while (m_dateTo > g) {
        g = columnDate(++index, g);
        const int o = DateToX(g);
        if (o >= m_gridWidth)
            break;
        addColumn(index, g);
        if (groupKey(g) == key)
            continue;
        result.separators.append(o);
        key = groupKey(g);
        addGroup(q, o, held);
        held = format(m_dateMask1, g);
        q = o;
    }
    if (q != m_gridWidth)
        addGroup(q, m_gridWidth, held);
    return result;
}

void TCSetka::Paint(QPainter& painter)
{
    if (!m_gridEnabled)
        return;
    recalcMetrics();
    const TCSetkaScale walk = scale();
    m_separators = walk.separators;
    paintRowCaptions(painter);
    paintScales(painter, walk);
    paintVertLines(painter);
    paintHorLines(painter);
}

QRect TCSetka::captionRect(int row) const
{
    const int left = m_offsetX + 2;
    const int top = Y(RowTop(row));
    return QRect(QPoint(left, top), QPoint(left + m_leftBorderSize - 1, Y(RowTop(row + 1)) - 2));
}

void TCSetka::paintRowCaptions(QPainter& painter) const
{
    if (!m_rowCaptions)
        return;
    const PainterState state(painter);
    painter.setFont(m_look.leftBorderFont);
    for (int i = 0; i < m_rowCaptions->size(); ++i) {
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

void TCSetka::paintScales(QPainter& painter, const TCSetkaScale& walk) const
{
    const PainterState state(painter);
    const int half = m_scaleHeight / 2;
    painter.fillRect(QRect(X(0), Y(0), m_gridWidth, half), colorFromWin(m_look.scale1Color));
    painter.fillRect(QRect(X(0), Y(half + 1), m_gridWidth, m_scaleHeight - half - 1), colorFromWin(m_look.scale2Color));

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

void TCSetka::paintVertLines(QPainter& painter) const
{
    const PainterState state(painter);
    const double until = m_scaleType == TcsScaleType::stHour ? m_dateTo + 0.5 / 24 : NextDate(m_dateTo);
    QList<int> columns;
    double d = 0;
    for (int index = 0;; ++index) {
        d = columnDate(index, d);
        if (d >= until)
            break;
        const int x = DateToX(d);
        if (x > m_gridWidth)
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

void TCSetka::paintHorLines(QPainter& painter) const
{
    const PainterState state(painter);
    if (m_showHorLines && m_lineHeight > 0) {
        for (int y = m_scaleHeight; y < m_gridHeight; y += m_lineHeight)
            line(painter, m_look.secondaryLinesColor, 1, X(-m_leftBorderSize), Y(y), X(m_gridWidth), Y(y));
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

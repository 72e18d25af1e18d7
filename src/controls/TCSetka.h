#pragma once

#include "platform/util/Colors.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QPainter;


namespace vcrm {

class TGanttTdxFcObject;

// The column unit of the time grid.
enum class TcsScaleType { stMonth, stDay, stHour };

// One bar of the chart as the grid lays it out.
struct TGanttBarRecord
{
    double start = 0;  // day-count dates
    double end = 0;
    int xStart = 0;    // DateToX of start and end, refreshed by every re-layout
    int xEnd = 0;
    int row = 0;
    int progress = 0;  // percent, 0 to 100
    bool markers = false;
    WinColor barColor = 0;
    WinColor progressColor = 0;
    TGanttTdxFcObject* bar = nullptr; // not owned: the chart owns its objects
};

// What the date scale shows, as Paint draws it: one entry per column, one per
// group of the upper row, and the grid x of every group start after the first.
struct TCSetkaScale
{
    struct Column
    {
        double date = 0;
        int x = 0;      // grid x of the column's left edge
        int nextX = 0;  // grid x of the next column's left edge
        QString label;  // DateMask2 applied to the date
        bool weekEnd = false;
    };
    struct Group
    {
        int from = 0;   // grid x span
        int to = 0;
        QString label;  // DateMask1 applied to the group's first date
        bool drawn = false; // the label fits its span
    };
    QList<Column> columns;
    QList<Group> groups;
    QList<int> separators;
};

// The time grid the Gantt chart paints behind its bars: a two-row date scale,
// a left border with the row captions, weekend shading and the grid lines. It
// also owns the date and row arithmetic and one record per bar, so the chart
// can lay its bars out again after any change of scale, dates or row height.
//
// Grid coordinates: x = 0 is the right edge of the left border, y = 0 the top
// of the scale. Paint maps them to the painter as (x + LeftBorderSize +
// OffsetX, y + OffsetY). Dates are day counts; widths and heights are ints.
class TCSetka
{
public:
    // Asked for every day or hour column with the ISO day of the week
    // (1 Monday .. 7 Sunday); true marks a weekend column.
    using WeekEndQuery = std::function<bool(int isoDayOfWeek)>;

    TCSetka();
    ~TCSetka();
    TCSetka(const TCSetka&) = delete;
    TCSetka& operator=(const TCSetka&) = delete;

    int DateToX(double date) const;
    double NextDate(double date) const;
    int RowTop(int row) const { return m_scaleHeight + row * m_lineHeight; }
    // Swaps reversed dates, raises the row height to the tallest row caption,
    // and measures the column width, the grid width and the grid height.
    void Recalc();
    // Paints the grid (only while GridEnabled); the row height is left as it
    // is. With an exposed rectangle (in the painter's coordinates) only what
    // lies in it is worked out and painted, however long the date range.
    void Paint(QPainter& painter);
    void Paint(QPainter& painter, const QRect& exposed);
    // Enables the grid, recalculates and appends a record with its x computed.
    TGanttBarRecord& AddBarRecord(int row, WinColor barColor, double start, double end, WinColor progressColor,
                                  int progress, bool markers);
    // The same without the Recalc, for a fill that lays the bars out once at
    // its end (their x values are refreshed then).
    TGanttBarRecord& appendBarRecord(int row, WinColor barColor, double start, double end, WinColor progressColor,
                                     int progress, bool markers);
    std::vector<TGanttBarRecord>& barRecords() { return m_records; }
    const std::vector<TGanttBarRecord>& barRecords() const { return m_records; }
    void clearBarRecords() { m_records.clear(); }

    // The scale as Paint draws it (gathers Separators as well): the whole of
    // it, or the columns and groups that reach into grid x fromX..toX.
    TCSetkaScale scale() const;
    TCSetkaScale scale(int fromX, int toX) const;
    // The date of a column of the scale, and how many columns it has.
    double columnDate(int index) const;
    int scaleColumnCount() const;
    bool isWeekEnd(double date) const;

    TcsScaleType scaleType() const { return m_scaleType; }
    void setScaleType(TcsScaleType type) { m_scaleType = type; }
    double dateFrom() const { return m_dateFrom; }
    void setDateFrom(double date); // stored as a whole day
    double dateTo() const { return m_dateTo; }
    void setDateTo(double date);   // stored as a whole day
    QString dateMask1() const { return m_dateMask1; }
    void setDateMask1(const QString& mask) { m_dateMask1 = mask; }
    QString dateMask2() const { return m_dateMask2; }
    void setDateMask2(const QString& mask) { m_dateMask2 = mask; }
    int linesCount() const { return m_linesCount; }
    void setLinesCount(int count) { m_linesCount = count; }
    int lineHeight() const { return m_lineHeight; }
    void setLineHeight(int height) { m_lineHeight = height; }
    int scaleHeight() const { return m_scaleHeight; }
    void setScaleHeight(int height) { m_scaleHeight = height; }
    int leftBorderSize() const { return m_leftBorderSize; }
    void setLeftBorderSize(int size) { m_leftBorderSize = size; }
    int columnWidth() const { return m_columnWidth; }
    int gridWidth() const { return m_gridWidth; }
    void setGridWidth(int width) { m_gridWidth = width; }
    int gridHeight() const { return m_gridHeight; }
    void setGridHeight(int height) { m_gridHeight = height; }
    int offsetX() const { return m_offsetX; }
    int offsetY() const { return m_offsetY; }
    void setOffset(int x, int y) { m_offsetX = x; m_offsetY = y; }
    bool gridEnabled() const { return m_gridEnabled; }
    void setGridEnabled(bool enabled) { m_gridEnabled = enabled; }
    bool showHorLines() const { return m_showHorLines; }
    void setShowHorLines(bool show) { m_showHorLines = show; }
    bool showVertLines() const { return m_showVertLines; }
    void setShowVertLines(bool show) { m_showVertLines = show; }
    const QList<int>& separators() const { return m_separators; }

    // Colours ($BBGGRR) and fonts.
    struct Look
    {
        WinColor scale1Color;
        WinColor scale2Color;
        WinColor primaryLinesColor;
        WinColor secondaryLinesColor;
        WinColor scale2SeparatorsColor;
        WinColor weekEndColor;
        WinColor leftBorderColor;
        QFont scale1Font;
        QFont scale2Font;
        QFont leftBorderFont;
    };
    Look& look() { return m_look; }
    const Look& look() const { return m_look; }

    // The captions of the rows (item i in row i); the list belongs to the chart.
    void setRowCaptions(const QStringList* captions) { m_rowCaptions = captions; }
    void setWeekEndQuery(WeekEndQuery query) { m_weekEndQuery = std::move(query); }
    // How many times a row caption was measured, word-wrapped (for tests).
    int captionMeasurements() const { return m_captionMeasurements; }

private:
    void recalcMetrics();
    int tallestCaption() const;
    qint64 groupOf(double date) const;
    int columnBound() const;
    int lineColumnCount() const;
    std::pair<int, int> rowsIn(int top, int bottom, int rows) const;
    void paintRowCaptions(QPainter& painter, const QRect& area) const;
    void paintScales(QPainter& painter, const TCSetkaScale& scale, const QRect& area) const;
    void paintVertLines(QPainter& painter, const QRect& area) const;
    void paintHorLines(QPainter& painter, const QRect& area) const;
    QRect captionRect(int row) const;
    int X(int x) const { return x + m_leftBorderSize + m_offsetX; }
    int Y(int y) const { return y + m_offsetY; }

    TcsScaleType m_scaleType = TcsScaleType::stDay;
    double m_dateFrom = 0;
    double m_dateTo = 0;
    QString m_dateMask1;
    QString m_dateMask2;
    int m_linesCount = 10;
    int m_lineHeight = 0;
    int m_scaleHeight = 60;
    int m_leftBorderSize = 0;
    int m_columnWidth = 20;
    int m_gridWidth = 320;
    int m_gridHeight = 200;
    int m_offsetX = 0;
    int m_offsetY = 0;
    bool m_showHorLines = true;
    bool m_showVertLines = true;
    bool m_gridEnabled = false;
    Look m_look;
    const QStringList* m_rowCaptions = nullptr; // not owned
    QList<int> m_separators;
    std::vector<TGanttBarRecord> m_records;
    WeekEndQuery m_weekEndQuery;

    struct MeasuredCaption
    {
        QString text; // shares its data with the caption while it is unchanged
        int height = 0;
    };
    mutable std::vector<MeasuredCaption> m_measured;
    mutable QFont m_measuredFont;
    mutable int m_measuredWidth = -1;
    mutable int m_captionMeasurements = 0;
};

} // namespace vcrm

#pragma once

#include "platform/flowchart/FlowChart.h"

#include <QFont>
#include <QStringList>

#include <functional>
#include <memory>

class QGraphicsItem;

namespace vcrm {

class FlowChartConnection;
class TCSetka;
class TGanttTdxFcObject;
struct FlowChartArrow;
struct TGanttBarRecord;

// The chart's items are the flow-chart kit's; the Gantt code uses only objects.
using TGanttTdxFcItem = QGraphicsItem;
using TGanttTdxFcConnection = FlowChartConnection;
using TGanttTdxFcConnectionArrow = FlowChartArrow;

// Where a caption label sits on a bar (stored only; the chart draws no labels).
enum class TcsLabelType { ltUp, ltDown, ltLeft, ltRight, ltCenter };

// Asked with the ISO day of the week (1 Monday .. 7 Sunday); sets Result to
// true for a weekend day.
using TGetWeekEndEvent = std::function<void(int day, bool& result)>;

// The Gantt chart: one row per stage, a planned bar from the stage's start to
// its end with an optional progress part and end markers, optionally an
// actual-dates bar (the fact bar) under it, over the time grid (TCSetka) that
// is the chart's background and scrolls with the bars.
class TGanttTdxCustomFlowChart : public FlowChart
{
    Q_OBJECT
public:
    explicit TGanttTdxCustomFlowChart(QWidget* parent = nullptr);
    ~TGanttTdxCustomFlowChart() override;

    TCSetka& grid() { return *m_grid; }
    const TCSetka& grid() const { return *m_grid; }
    // The row captions: callers clear the list and add one caption per row,
    // then call Rebuild.
    QStringList& RowCaptions() { return m_rowCaptions; }

    // Adds a bar on `row` from `start` to `end` (day counts); the grid's dates
    // widen to take it in. Progress is capped to 0..100.
    TGanttTdxFcObject* AddBar(int row, int progress, double start, double end, bool markers);
    // Lays every bar out again and repaints; callers run it once after filling.
    void Rebuild();
    // A fill between the two lays its bars out once, at EndUpdate: bars added
    // meanwhile have their records and objects but no place yet.
    void BeginUpdate();
    void EndUpdate();
    bool updating() const { return m_updateCount > 0; }
    // Removes every bar and part; the grid is not painted until the next AddBar.
    void Clear();
    // Recalculates the grid and moves every bar and its parts to their place.
    void RelayoutBars();

    WinColor defaultWorkColor() const { return m_defaultWorkColor; }
    void setDefaultWorkColor(WinColor color) { m_defaultWorkColor = color; }
    WinColor defaultProgressColor() const { return m_defaultProgressColor; }
    void setDefaultProgressColor(WinColor color) { m_defaultProgressColor = color; }
    WinColor defaultFactColor() const { return m_defaultFactColor; }
    void setDefaultFactColor(WinColor color) { m_defaultFactColor = color; }
    QFont defaultLabelFont() const { return m_defaultLabelFont; }
    void setDefaultLabelFont(const QFont& font) { m_defaultLabelFont = font; }
    TcsLabelType defaultLabelType() const { return m_defaultLabelType; }
    void setDefaultLabelType(TcsLabelType type) { m_defaultLabelType = type; }
    WinColor defaultLabelBkColor() const { return m_defaultLabelBkColor; }
    void setDefaultLabelBkColor(WinColor color) { m_defaultLabelBkColor = color; }
    void setOnGetWeekEndEvent(TGetWeekEndEvent handler);

protected:
    // The grid's dates, stored as whole days, followed by a re-layout.
    void changeDateFrom(double date);
    void changeDateTo(double date);
    // Re-layout, then a repaint of grid and bars.
    void relayoutAndRepaint();
    void repaintGrid();

    FlowChartObject* newObject() override;
    void paintBackground(QPainter& painter, const QRectF& rect) override;
    void scrolledBy(int dx, int dy) override;
    void aboutToDeleteObject(FlowChartObject* object) override;

private:
    friend class TGanttTdxFcObject; // AddFactBar is the bar's operation, done here
    TGanttTdxFcObject* addFactBar(TGanttTdxFcObject& bar, double start, double end);
    TGanttTdxFcObject* createPart(FlowChartShape shape, WinColor color);
    void layoutBar(const TGanttBarRecord& record);

    std::unique_ptr<TCSetka> m_grid;
    QStringList m_rowCaptions;
    int m_updateCount = 0;
    WinColor m_defaultWorkColor;
    WinColor m_defaultProgressColor;
    WinColor m_defaultFactColor;
    QFont m_defaultLabelFont;
    TcsLabelType m_defaultLabelType = TcsLabelType::ltUp;
    WinColor m_defaultLabelBkColor;
    TGetWeekEndEvent m_onGetWeekEnd;
    bool m_clearing = false;
};

} // namespace vcrm

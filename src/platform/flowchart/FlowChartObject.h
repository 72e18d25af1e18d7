#pragma once

#include "platform/util/Colors.h"

#include <QGraphicsItem>
#include <QList>
#include <QRect>
#include <QString>

namespace vcrm {

class FlowChart;
class FlowChartConnection;

// The outline an object is drawn with, inside its box.
enum class FlowChartShape {
    Rectangle,
    RoundRect,
    Ellipse,
    Diamond,
    DownTriangle, // corners: top-left, top-right, bottom-middle
    UpTriangle,   // corners: bottom-left, bottom-right, top-middle
};

// One shape of a flow chart: a box in integer chart coordinates with an outline,
// a fill and a caller's tag. Objects are created and deleted by their chart
// (which owns them through its scene); an object never outlives it.
class FlowChartObject : public QGraphicsItem
{
public:
    explicit FlowChartObject(FlowChart* chart);
    ~FlowChartObject() override;

    FlowChart* chart() const { return m_chart; }

    QRect bounds() const { return m_bounds; }
    int left() const { return m_bounds.left(); }
    int top() const { return m_bounds.top(); }
    int width() const { return m_bounds.width(); }
    int height() const { return m_bounds.height(); }
    // Moves and sizes the object and repaints it; attached connections follow.
    void setBounds(const QRect& bounds);
    void setBounds(int left, int top, int width, int height) { setBounds(QRect(left, top, width, height)); }

    FlowChartShape shapeType() const { return m_shapeType; }
    void setShapeType(FlowChartShape shape);
    WinColor bkColor() const { return m_bkColor; }
    void SetBkColor(WinColor color); // the fill; repaints the object
    WinColor shapeColor() const { return m_shapeColor; }
    void setShapeColor(WinColor color);
    int shapeWidth() const { return m_shapeWidth; } // outline width; 0 draws no outline
    void setShapeWidth(int width);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The text drawn inside the box (wrapped, clipped to it).
    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text as drawn: CR LF, LF CR and a lone CR each make one line break
    // (captions built with LF CR otherwise start their lines with a blank).
    static QString displayText(const QString& text);

    // Connection points: where a connection may be attached to the box.
    // Twelve points, numbered clockwise from the top-left corner, three on
    // each side at a quarter, a half and three quarters of it:
    //   0, 1, 2   top side, left to right;
    //   3, 4, 5   right side, top to bottom;
    //   6, 7, 8   bottom side, right to left;
    //   9, 10, 11 left side, bottom to top.
    // The numbering is stored with the charts that use it and never changes;
    // an index outside 0..11 means point 0.
    static constexpr int ConnectionPointCount = 12;
    static int normalizedPoint(int index) { return index >= 0 && index < ConnectionPointCount ? index : 0; }
    // The point of an index, in chart coordinates (on the box's border).
    QPoint connectionPoint(int index) const;
    // The index of the point nearest to a chart point (the lowest on a tie).
    int nearestConnectionPoint(const QPoint& chartPoint) const;

    // Connections whose source or destination this object is.
    const QList<FlowChartConnection*>& connections() const { return m_connections; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    friend class FlowChartConnection; // keeps m_connections in step
    QPainterPath outline() const;
    void geometryChanged();

    FlowChart* m_chart; // not owned: the chart owns this object
    QRect m_bounds;
    FlowChartShape m_shapeType = FlowChartShape::Rectangle;
    WinColor m_bkColor = WinColors::White;
    WinColor m_shapeColor = WinColors::Black;
    int m_shapeWidth = 1;
    int m_tag = 0;
    QString m_text;
    QList<FlowChartConnection*> m_connections; // not owned
    bool m_settingBounds = false;
};

} // namespace vcrm

#pragma once

#include "platform/util/Colors.h"

#include <QGraphicsItem>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace vcrm {

class FlowChart;
class FlowChartConnectionLabel;
class FlowChartObject;

// The end of a connection: nothing, an arrow head or a filled circle of the
// given size.
struct FlowChartArrow
{
    enum class Kind { None, Arrow, Circle };
    Kind kind = Kind::None;
    int width = 10;
    int height = 10;
};

// A line between two objects (either end may be free), through optional
// intermediate points, drawn under the objects (its text above them). Created and deleted by its chart.
class FlowChartConnection : public QGraphicsItem
{
public:
    explicit FlowChartConnection(FlowChart* chart);
    ~FlowChartConnection() override;

    FlowChart* chart() const { return m_chart; }

    FlowChartObject* source() const { return m_source; }
    FlowChartObject* destination() const { return m_destination; }
    void setSource(FlowChartObject* object);
    void setDestination(FlowChartObject* object);

    // The connection points (see FlowChartObject) the ends are attached at;
    // -1 (the default): where the line toward the other end leaves the box.
    int sourcePoint() const { return m_sourcePoint; }
    int destinationPoint() const { return m_destinationPoint; }
    void setSourcePoint(int index);
    void setDestinationPoint(int index);

    // Intermediate points, and the free ends' points, in chart coordinates.
    const QList<QPoint>& middlePoints() const { return m_middle; }
    void setMiddlePoints(const QList<QPoint>& points);
    void setFreeEnds(const QPoint& sourcePoint, const QPoint& destinationPoint);

    // The whole line: from the source's border (or the free start) through the
    // middle points to the destination's border (or the free end).
    QList<QPoint> points() const;
    // The box the points span, right and bottom exclusive: a horizontal or
    // vertical line spans an empty box.
    QRect pointsBox() const;

    WinColor color() const { return m_color; }
    void setColor(WinColor color);
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width);
    FlowChartArrow sourceArrow() const { return m_sourceArrow; }
    FlowChartArrow destinationArrow() const { return m_destinationArrow; }
    void setSourceArrow(const FlowChartArrow& arrow);
    void setDestinationArrow(const FlowChartArrow& arrow);

    // The text drawn beside the middle of the line, and a caller's tag.
    QString text() const { return m_text; }
    void setText(const QString& text);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Called when an end object moves or is resized.
    void adjust();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    friend class FlowChartObject; // detaches a dying end object
    friend class FlowChartConnectionLabel;
    QRectF textRect() const;
    // prepareGeometryChange of the line and of its label
    void geometryChanging();
    void detach(FlowChartObject* object);
    void attach(FlowChartObject*& end, FlowChartObject* object);

    FlowChart* m_chart;                     // not owned
    FlowChartObject* m_source = nullptr;      // not owned
    FlowChartObject* m_destination = nullptr; // not owned
    QList<QPoint> m_middle;
    QPoint m_freeStart;
    QPoint m_freeEnd;
    WinColor m_color = WinColors::Black;
    int m_penWidth = 1;
    FlowChartArrow m_sourceArrow;
    FlowChartArrow m_destinationArrow;
    int m_sourcePoint = -1;
    int m_destinationPoint = -1;
    QString m_text;
    int m_tag = 0;
    // the text, drawn above the objects (owned; in the line's scene)
    FlowChartConnectionLabel* m_label;
};

} // namespace vcrm

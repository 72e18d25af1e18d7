/*
 * Draws and hit-tests a line that joins two chart objects or ends at free points, and keeps it in
 * step with them. points() is the base: it works out the route afresh from the end objects'
 * current boxes, and the bounding box, the click band, the text's place and the painting are
 * derived from it. Line and end object refer to each other: attach() enters the line in the
 * object's m_connections and the destructor takes it out. A separate label item paints the text
 * and follows the line's scene and visibility.
 */
#include "platform/flowchart/FlowChartConnection.h"

#include "platform/flowchart/FlowChart.h"
#include "platform/flowchart/FlowChartObject.h"

#include <QLineF>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <cmath>

namespace vcrm {

namespace {

// Where the line from the box's centre toward `toward` leaves the box.
QPoint borderPoint(const QRect& box, const QPoint& toward)
{
    const QPointF centre = QRectF(box).center();
    const QPointF d = QPointF(toward) - centre;
    // With the target inside the box the line has no border to cross, and with a zero d there is
    // no direction to follow; both cases give the centre.
    if (box.contains(toward) || (qFuzzyIsNull(d.x()) && qFuzzyIsNull(d.y())))
        return centre.toPoint();
    const qreal halfW = box.width() / 2.0;
    const qreal halfH = box.height() / 2.0;
    // tx and ty are the fractions of d at which the line reaches a vertical and a horizontal side;
    // the smaller is met first. Box (0, 0, 100, 40) toward (250, 60): d is (200, 40), tx = 50/200
    // = 0.25, ty = 20/40 = 0.5, so the result is (100, 30). The 1e9 keeps an axis without movement
    // from deciding, and avoids dividing by zero.
    const qreal tx = qFuzzyIsNull(d.x()) ? 1e9 : halfW / std::fabs(d.x());
    const qreal ty = qFuzzyIsNull(d.y()) ? 1e9 : halfH / std::fabs(d.y());
    const qreal t = qMin(tx, ty);
    return (centre + d * t).toPoint();
}

// The painter's current pen and brush are used, so the caller sets the colours first. `from` is
// the line's neighbouring point and only gives the head its direction; a circle needs none and is
// centred on the tip.
void drawArrow(QPainter& painter, const FlowChartArrow& arrow, const QPointF& tip, const QPointF& from)
{
    if (arrow.kind == FlowChartArrow::Kind::Circle) {
        painter.drawEllipse(tip, arrow.width / 2.0, arrow.height / 2.0);
        return;
    }
    if (arrow.kind == FlowChartArrow::Kind::None || tip == from)
        return;
    // The base lies `height` behind the tip, with half the width to either side. For a 10 by 10
    // head with its tip at (100, 0), coming from (0, 0), the base is (90, 0) and the corners are
    // (90, 5) and (90, -5).
    const QLineF axis(tip, from);
    QLineF back = axis;
    back.setLength(arrow.height);
    const QPointF base = back.p2();
    QLineF side = back.normalVector();
    side.setLength(arrow.width / 2.0);
    const QPointF offset = side.p2() - side.p1();
    painter.drawPolygon(QPolygonF({tip, base + offset, base - offset}));
}

} // namespace

// A line's text stands above the objects, so that a box never hides it; the
// mouse goes through it to what lies beneath (the line keeps the text's area
// in its own shape).
class FlowChartConnectionLabel final : public QGraphicsItem
{
public:
    // The line is still being constructed when this runs, so the reference may only be stored
    // here, not used.
    explicit FlowChartConnectionLabel(const FlowChartConnection& line)
        : m_line(line)
    {
        setZValue(1);
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }
    void geometryChanging() { prepareGeometryChange(); }
    // Asks the line each time, so the label holds no geometry of its own. The text rectangle is in
    // chart coordinates and is used unchanged as item coordinates, which relies on both items
    // staying at position (0, 0).
    QRectF boundingRect() const override { return m_line.m_text.isEmpty() ? QRectF() : m_line.textRect(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (m_line.m_text.isEmpty())
            return;
        painter->save();
        painter->setPen(colorFromWin(WinColors::WindowText));
        painter->drawText(m_line.textRect(), Qt::AlignLeft | Qt::AlignVCenter, m_line.m_text);
        painter->restore();
    }

private:
    const FlowChartConnection& m_line;
};

FlowChartConnection::FlowChartConnection(FlowChart* chart)
    : m_chart(chart), m_label(new FlowChartConnectionLabel(*this))
{
    setZValue(-1); // lines run under the objects they join
    setFlag(ItemIsSelectable); // selected through the chart, like the objects
}

FlowChartConnection::~FlowChartConnection()
{
    // The label refers to this line, so it must not outlive it.
    delete m_label; // leaves the scene with it
    // Without this the end objects would keep a dangling pointer in m_connections. If both ends
    // are the same object, the second removal finds nothing.
    if (m_source)
        m_source->m_connections.removeAll(this);
    if (m_destination)
        m_destination->m_connections.removeAll(this);
}

// `end` is a reference to m_source or m_destination itself. A null object frees the end, which
// then lies at its stored free point; that point is not updated here, unlike in detach().
void FlowChartConnection::attach(FlowChartObject*& end, FlowChartObject* object)
{
    if (end == object)
        return;
    FlowChartObject* old = end;
    end = object;
    // This runs after `end` has changed, so it sees the new state: if both ends were on A and the
    // source moves to B, A is still the destination and must keep the line in its list.
    if (old && old != m_source && old != m_destination)
        old->m_connections.removeAll(this);
    // An object lists a line once, even when it holds both of its ends.
    if (object && !object->m_connections.contains(this))
        object->m_connections.append(this);
    adjust();
}

void FlowChartConnection::setSource(FlowChartObject* object)
{
    attach(m_source, object);
}

void FlowChartConnection::setDestination(FlowChartObject* object)
{
    attach(m_destination, object);
}

// Called from the object's destructor. The end stays where the box's centre was, and either or
// both ends may be affected. The object's m_connections must not be changed here, because the
// destructor is looping over it.
void FlowChartConnection::detach(FlowChartObject* object)
{
    if (m_source == object) {
        m_freeStart = QRectF(object->bounds()).center().toPoint();
        m_source = nullptr;
    }
    if (m_destination == object) {
        m_freeEnd = QRectF(object->bounds()).center().toPoint();
        m_destination = nullptr;
    }
    adjust();
}

void FlowChartConnection::setSourcePoint(int index)
{
    // A negative index becomes -1, the floating end; one above 11 becomes point 0. So -7 gives -1,
    // 5 stays 5 and 12 gives 0.
    m_sourcePoint = index < 0 ? -1 : FlowChartObject::normalizedPoint(index);
    adjust();
}

void FlowChartConnection::setDestinationPoint(int index)
{
    m_destinationPoint = index < 0 ? -1 : FlowChartObject::normalizedPoint(index);
    adjust();
}

void FlowChartConnection::setText(const QString& text)
{
    // Must come before the new text is stored, since the bounding boxes of both line and label
    // depend on the text.
    geometryChanging();
    m_text = text;
    update();
}

void FlowChartConnection::setMiddlePoints(const QList<QPoint>& points)
{
    m_middle = points;
    adjust();
}

void FlowChartConnection::setFreeEnds(const QPoint& sourcePoint, const QPoint& destinationPoint)
{
    m_freeStart = sourcePoint;
    m_freeEnd = destinationPoint;
    adjust();
}

// The result has at least two points, start and end, and other methods index it on that promise. A
// floating end aims at the nearest middle point, or at the other end's centre if there is none; an
// end on a numbered point ignores the aim.
QList<QPoint> FlowChartConnection::points() const
{
    QList<QPoint> result;
    const QPoint startCentre = m_source ? QRectF(m_source->bounds()).center().toPoint() : m_freeStart;
    const QPoint endCentre = m_destination ? QRectF(m_destination->bounds()).center().toPoint() : m_freeEnd;
    const QPoint afterStart = m_middle.isEmpty() ? endCentre : m_middle.first();
    const QPoint beforeEnd = m_middle.isEmpty() ? startCentre : m_middle.last();
    const auto end = [](const FlowChartObject* object, int point, const QPoint& toward, const QPoint& free) {
        if (!object)
            return free;
        return point >= 0 ? object->connectionPoint(point) : borderPoint(object->bounds(), toward);
    };
    result.append(end(m_source, m_sourcePoint, afterStart, m_freeStart));
    result.append(m_middle);
    result.append(end(m_destination, m_destinationPoint, beforeEnd, m_freeEnd));
    return result;
}

QRect FlowChartConnection::pointsBox() const
{
    const QList<QPoint> all = points();
    int left = all.first().x(), right = left, top = all.first().y(), bottom = top;
    for (const QPoint& p : all) {
        left = qMin(left, p.x());
        right = qMax(right, p.x());
        top = qMin(top, p.y());
        bottom = qMax(bottom, p.y());
    }
    return QRect(left, top, right - left, bottom - top);
}

void FlowChartConnection::setColor(WinColor color)
{
    m_color = color;
    update();
}

void FlowChartConnection::setPenWidth(int width)
{
    geometryChanging();
    // A width of 0 would give Qt's cosmetic pen, one pixel wide at any zoom, so 1 is the least.
    m_penWidth = qMax(1, width);
}

void FlowChartConnection::setSourceArrow(const FlowChartArrow& arrow)
{
    // The arrow's size is part of boundingRect()'s margin, so the scene is told before it changes.
    geometryChanging();
    m_sourceArrow = arrow;
}

void FlowChartConnection::setDestinationArrow(const FlowChartArrow& arrow)
{
    geometryChanging();
    m_destinationArrow = arrow;
}

void FlowChartConnection::geometryChanging()
{
    prepareGeometryChange();
    m_label->geometryChanging();
}

QVariant FlowChartConnection::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSelectedHasChanged && m_chart)
        m_chart->itemSelectionChanged();
    // the label goes where the line goes, and shows while it shows
    if (change == ItemSceneHasChanged) {
        // The label is a top-level item, because a child would be stacked together with its line,
        // below the objects. It therefore has to be moved by hand, and taken out when the line is
        // left without a scene.
        if (m_label->scene())
            m_label->scene()->removeItem(m_label);
        if (scene())
            scene()->addItem(m_label);
    }
    if (change == ItemVisibleHasChanged)
        m_label->setVisible(isVisible());
    return QGraphicsItem::itemChange(change, value);
}

void FlowChartConnection::adjust()
{
    geometryChanging();
    update();
    if (m_chart)
        m_chart->itemGeometryChanged();
}

QRectF FlowChartConnection::boundingRect() const
{
    const QList<QPoint> all = points();
    QRectF box = QPolygonF(QPolygon(all)).boundingRect();
    // The larger side of either arrow covers a head in any direction: a pen of 1 with 10 by 10
    // arrows gives 11. The sizes count even when the kind is None.
    const qreal margin = m_penWidth + qMax(qMax(m_sourceArrow.width, m_sourceArrow.height),
                                           qMax(m_destinationArrow.width, m_destinationArrow.height));
    box = box.adjusted(-margin, -margin, margin, margin);
    // The label paints the text, but shape() includes its area for clicks, and an item's shape has
    // to lie within its bounding box.
    if (!m_text.isEmpty())
        box |= textRect();
    return box;
}

QRectF FlowChartConnection::textRect() const
{
    // beside the middle of the middle segment
    const QList<QPoint> all = points();
    // Picks the middle segment, or the later one of two: 2 points give segment 0, 3 and 4 points
    // give segment 1. With at least two points, i + 1 stays in range.
    const int i = (all.size() - 1) / 2;
    const QPointF middle = (QPointF(all.at(i)) + QPointF(all.at(i + 1))) / 2;
    const QFontMetrics metrics(QFont{});
    const QRect size = metrics.boundingRect(m_text);
    return QRectF(middle.x() + 3, middle.y() - size.height() - 1, size.width() + 2, size.height() + 2);
}

QPainterPath FlowChartConnection::shape() const
{
    // a band along the line, so a click next to it hits it
    QPainterPath line;
    const QList<QPoint> all = points();
    line.moveTo(all.first());
    for (int i = 1; i < all.size(); ++i)
        line.lineTo(all.at(i));
    QPainterPathStroker stroker;
    // The band reaches 3 units beyond the pen on either side, so a pen of 1 gives a width of 7.
    // The bare path would not do: a straight line encloses no area, and a bent one would be hit
    // inside its bend.
    stroker.setWidth(m_penWidth + 6);
    QPainterPath band = stroker.createStroke(line);
    if (!m_text.isEmpty())
        band.addRect(textRect());
    return band;
}

void FlowChartConnection::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QList<QPoint> all = points();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colorFromWin(m_color), m_penWidth));
    painter->drawPolyline(QPolygon(all));
    painter->setBrush(colorFromWin(m_color));
    // The neighbouring point gives each head its direction, so with middle points an arrow follows
    // its own last segment, not the straight way between the ends.
    drawArrow(*painter, m_sourceArrow, all.first(), all.at(1));
    drawArrow(*painter, m_destinationArrow, all.last(), all.at(all.size() - 2));
    if (isSelected() && m_chart && m_chart->showsSelection()) {
        // handles on the ends: dragging one re-attaches it
        painter->setPen(Qt::NoPen);
        painter->setBrush(colorFromWin(WinColors::Highlight));
        for (const QPoint& p : {all.first(), all.last()})
            painter->drawRect(QRectF(p.x() - 3, p.y() - 3, 6, 6));
    }
    painter->restore();
}

} // namespace vcrm

#include "platform/flowchart/FlowChartConnection.h"

#include "platform/flowchart/FlowChart.h"
#include "platform/flowchart/FlowChartObject.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace vcrm {

namespace {

// Where the line from the box's centre toward `toward` leaves the box.
QPoint borderPoint(const QRect& box, const QPoint& toward)
{
    const QPointF centre = QRectF(box).center();
    const QPointF d = QPointF(toward) - centre;
    if (box.contains(toward) || (qFuzzyIsNull(d.x()) && qFuzzyIsNull(d.y())))
        return centre.toPoint();
    const qreal halfW = box.width() / 2.0;
    const qreal halfH = box.height() / 2.0;
    const qreal tx = qFuzzyIsNull(d.x()) ? 1e9 : halfW / std::fabs(d.x());
    const qreal ty = qFuzzyIsNull(d.y()) ? 1e9 : halfH / std::fabs(d.y());
    const qreal t = qMin(tx, ty);
    return (centre + d * t).toPoint();
}

void drawArrow(QPainter& painter, const FlowChartArrow& arrow, const QPointF& tip, const QPointF& from)
{
    if (arrow.kind == FlowChartArrow::Kind::None || tip == from)
        return;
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

FlowChartConnection::FlowChartConnection(FlowChart* chart)
    : m_chart(chart)
{
    setZValue(-1); // lines run under the objects they join
}

FlowChartConnection::~FlowChartConnection()
{
    if (m_source)
        m_source->m_connections.removeAll(this);
    if (m_destination)
        m_destination->m_connections.removeAll(this);
}

void FlowChartConnection::attach(FlowChartObject*& end, FlowChartObject* object)
{
    if (end == object)
        return;
    FlowChartObject* old = end;
    end = object;
    if (old && old != m_source && old != m_destination)
        old->m_connections.removeAll(this);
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

QList<QPoint> FlowChartConnection::points() const
{
    QList<QPoint> result;
    const QPoint startCentre = m_source ? QRectF(m_source->bounds()).center().toPoint() : m_freeStart;
    const QPoint endCentre = m_destination ? QRectF(m_destination->bounds()).center().toPoint() : m_freeEnd;
    const QPoint afterStart = m_middle.isEmpty() ? endCentre : m_middle.first();
    const QPoint beforeEnd = m_middle.isEmpty() ? startCentre : m_middle.last();
    result.append(m_source ? borderPoint(m_source->bounds(), afterStart) : m_freeStart);
    result.append(m_middle);
    result.append(m_destination ? borderPoint(m_destination->bounds(), beforeEnd) : m_freeEnd);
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
    prepareGeometryChange();
    m_penWidth = qMax(1, width);
}

void FlowChartConnection::setSourceArrow(const FlowChartArrow& arrow)
{
    prepareGeometryChange();
    m_sourceArrow = arrow;
}

void FlowChartConnection::setDestinationArrow(const FlowChartArrow& arrow)
{
    prepareGeometryChange();
    m_destinationArrow = arrow;
}

void FlowChartConnection::adjust()
{
    prepareGeometryChange();
    update();
    if (m_chart)
        m_chart->itemGeometryChanged();
}

QRectF FlowChartConnection::boundingRect() const
{
    const QList<QPoint> all = points();
    QRectF box = QPolygonF(QPolygon(all)).boundingRect();
    const qreal margin = m_penWidth + qMax(qMax(m_sourceArrow.width, m_sourceArrow.height),
                                           qMax(m_destinationArrow.width, m_destinationArrow.height));
    return box.adjusted(-margin, -margin, margin, margin);
}

void FlowChartConnection::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QList<QPoint> all = points();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colorFromWin(m_color), m_penWidth));
    painter->drawPolyline(QPolygon(all));
    painter->setBrush(colorFromWin(m_color));
    drawArrow(*painter, m_sourceArrow, all.first(), all.at(1));
    drawArrow(*painter, m_destinationArrow, all.last(), all.at(all.size() - 2));
    painter->restore();
}

} // namespace vcrm

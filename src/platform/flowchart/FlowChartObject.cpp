/*
 * Holds one box of the chart, paints its shape, text and selection marks, and passes its changes
 * on. The integer m_bounds is what the rest of the code reads, while the item's position mirrors
 * its top-left corner and painting uses coordinates from (0, 0). A change comes in through
 * setBounds() or, when the item is moved, through itemChange(); both end in geometryChanged(),
 * which adjusts the attached connections and tells the chart. The connections enter themselves in
 * m_connections, and the destructor detaches them.
 */
#include "platform/flowchart/FlowChartObject.h"

#include "platform/flowchart/FlowChart.h"
#include "platform/flowchart/FlowChartConnection.h"

#include <QPainter>
#include <QPainterPath>

namespace vcrm {

FlowChartObject::FlowChartObject(FlowChart* chart)
    : m_chart(chart)
{
    setFlag(ItemIsSelectable); // so the chart can select it; mouse selection is the chart's option
    // Qt reports position changes to itemChange() only with this flag; without it m_bounds would
    // not follow a moved item.
    setFlag(ItemSendsGeometryChanges);
}

// The lines survive with a free end. Each detach() also notifies the line's chart, so the chart
// must still be able to take that call while its objects are destroyed.
FlowChartObject::~FlowChartObject()
{
    for (FlowChartConnection* connection : std::as_const(m_connections))
        connection->detach(this);
}

void FlowChartObject::setBounds(const QRect& bounds)
{
    if (bounds == m_bounds)
        return;
    // boundingRect() depends on the size alone; a pure move is announced by setPos().
    if (bounds.size() != m_bounds.size())
        prepareGeometryChange();
    m_bounds = bounds;
    // While the flag is set, itemChange() ignores the move, so the connections are adjusted once,
    // by the geometryChanged() below, with the finished box.
    m_settingBounds = true;
    setPos(bounds.topLeft());
    m_settingBounds = false;
    update();
    geometryChanged();
}

void FlowChartObject::setText(const QString& text)
{
    m_text = text;
    update();
}

QString FlowChartObject::displayText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            shown += c;
            continue;
        }
        // Two different break characters in a row are one break, two equal ones are two.
        // "a\n\rb\r\rc" becomes "a\nb\n\nc": the \r after the first \n is skipped, while each \r
        // after b counts.
        if (i + 1 < text.size() && (text.at(i + 1) == u'\r' || text.at(i + 1) == u'\n') && text.at(i + 1) != c)
            ++i;
        shown += u'\n';
    }
    return shown;
}

// The points lie on the first and last pixel rows and columns, hence the -1s. In a box (0, 0, 101,
// 41), index 6 is side 2, step 1, which gives (100 - 25, 40) = (75, 40). Integer division can put
// opposite points one pixel apart: in a box 100 wide at x = 0, index 0 is at x = 24 and index 8 at
// x = 25.
QPoint FlowChartObject::connectionPoint(int index) const
{
    const int i = normalizedPoint(index);
    const int side = i / 3;
    const int step = i % 3 + 1; // quarters along the side, in clockwise order
    const QRect& b = m_bounds;
    const int right = b.left() + b.width() - 1;
    const int bottom = b.top() + b.height() - 1;
    const int alongX = b.width() - 1;
    const int alongY = b.height() - 1;
    switch (side) {
    case 0: return {b.left() + alongX * step / 4, b.top()};
    case 1: return {right, b.top() + alongY * step / 4};
    case 2: return {right - alongX * step / 4, bottom};
    default: return {b.left(), bottom - alongY * step / 4};
    }
}

int FlowChartObject::nearestConnectionPoint(const QPoint& chartPoint) const
{
    int best = 0;
    qint64 bestDistance = -1;
    for (int i = 0; i < ConnectionPointCount; ++i) {
        const QPoint d = connectionPoint(i) - chartPoint;
        // Squared distances are enough for comparing. They are computed in 64 bits, because the
        // square of a difference above 46340 overflows an int.
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        // A negative bestDistance means nothing has been measured yet; the strict comparison keeps
        // the lower index on a tie.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void FlowChartObject::setShapeType(FlowChartShape shape)
{
    m_shapeType = shape;
    update();
}

void FlowChartObject::SetBkColor(WinColor color)
{
    m_bkColor = color;
    update();
}

void FlowChartObject::setShapeColor(WinColor color)
{
    m_shapeColor = color;
    update();
}

void FlowChartObject::setShapeWidth(int width)
{
    prepareGeometryChange();
    // A negative width is stored as 0, which paint() takes as no outline.
    m_shapeWidth = qMax(0, width);
    update();
}

QRectF FlowChartObject::boundingRect() const
{
    // Room for the selection frame drawn just outside the box.
    return QRectF(0, 0, m_bounds.width(), m_bounds.height()).adjusted(-2, -2, 2, 2);
}

// The whole box takes clicks, including the corners outside an ellipse, diamond or triangle, but
// not the margin kept for the selection frame.
QPainterPath FlowChartObject::shape() const
{
    QPainterPath path;
    path.addRect(QRectF(0, 0, m_bounds.width(), m_bounds.height()));
    return path;
}

QPainterPath FlowChartObject::outline() const
{
    // Pixel-exact like the platform's shapes: the outline lies on the box's
    // first and last pixel rows and columns.
    const qreal w = m_bounds.width() - 1;
    const qreal h = m_bounds.height() - 1;
    QPainterPath path;
    switch (m_shapeType) {
    case FlowChartShape::Rectangle: path.addRect(0, 0, w, h); break;
    case FlowChartShape::RoundRect: path.addRoundedRect(0, 0, w, h, w / 4, h / 4); break;
    case FlowChartShape::Ellipse: path.addEllipse(0, 0, w, h); break;
    case FlowChartShape::Diamond: path.addPolygon(QPolygonF({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}})); break;
    case FlowChartShape::DownTriangle: path.addPolygon(QPolygonF({{0, 0}, {w, 0}, {w / 2, h}})); break;
    case FlowChartShape::UpTriangle: path.addPolygon(QPolygonF({{0, h}, {w, h}, {w / 2, 0}})); break;
    }
    // addPolygon() leaves the path open, so without this the pen would not draw a polygon's last
    // edge.
    path.closeSubpath();
    return path;
}

void FlowChartObject::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_bounds.width() <= 0 || m_bounds.height() <= 0)
        return; // an empty box shows nothing, not even its outline
    painter->save();
    // A rectangle's edges run along the pixel grid and stay sharp without smoothing; the other
    // shapes have slanted or curved edges.
    painter->setRenderHint(QPainter::Antialiasing, m_shapeType != FlowChartShape::Rectangle);
    if (m_shapeWidth > 0)
        painter->setPen(QPen(colorFromWin(m_shapeColor), m_shapeWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    else
        painter->setPen(Qt::NoPen);
    painter->setBrush(colorFromWin(m_bkColor));
    // Without a pen, filling outline() would miss the last row and column: a box of 100 by 40
    // would be filled only 99 by 39.
    if (m_shapeType == FlowChartShape::Rectangle && m_shapeWidth == 0)
        painter->fillRect(QRect(0, 0, m_bounds.width(), m_bounds.height()), colorFromWin(m_bkColor));
    else
        painter->drawPath(outline());
    if (!m_text.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(colorFromWin(m_shapeColor));
        const QRect inside = QRect(0, 0, m_bounds.width(), m_bounds.height()).adjusted(3, 2, -3, -2);
        painter->setClipRect(inside);
        painter->drawText(inside, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, displayText(m_text));
        // The selection frame lies outside the text's clip, so clipping has to end before it is
        // drawn.
        painter->setClipping(false);
    }
    if (isSelected() && m_chart && m_chart->showsSelection()) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(colorFromWin(WinColors::Highlight), 1, Qt::DotLine));
        // A one-pixel pen covers one pixel more than the rectangle's width. For a box 100 wide the
        // frame runs from pixel -2 to 101, the last one inside boundingRect().
        painter->drawRect(QRect(-2, -2, m_bounds.width() + 3, m_bounds.height() + 3));
        if (m_chart->options().testFlag(FlowChart::CanDrag)) {
            // the grip that resizes the box
            painter->setPen(Qt::NoPen);
            painter->setBrush(colorFromWin(WinColors::Highlight));
            painter->drawRect(FlowChart::resizeGrip(QRect(0, 0, m_bounds.width(), m_bounds.height())));
        }
    }
    painter->restore();
}

QVariant FlowChartObject::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // A drag moves the item; the integer box follows it.
    if (change == ItemPositionHasChanged && !m_settingBounds) {
        // The box takes the rounded position, so moving to (10.4, 20.6) gives (10, 21). Steps that
        // do not change the rounded corner cause no notification.
        const QPoint topLeft = value.toPointF().toPoint();
        if (topLeft != m_bounds.topLeft()) {
            m_bounds.moveTopLeft(topLeft);
            geometryChanged();
        }
    }
    if (change == ItemSelectedHasChanged && m_chart)
        m_chart->itemSelectionChanged();
    return QGraphicsItem::itemChange(change, value);
}

void FlowChartObject::geometryChanged()
{
    // Each adjust() notifies its chart as well, so one change to an object with two connections
    // calls itemGeometryChanged() three times.
    for (FlowChartConnection* connection : std::as_const(m_connections))
        connection->adjust();
    if (m_chart)
        m_chart->itemGeometryChanged();
}

} // namespace vcrm

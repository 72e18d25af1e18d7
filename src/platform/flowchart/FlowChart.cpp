#include "platform/flowchart/FlowChart.h"

#include "platform/flowchart/FlowChartConnection.h"
#include "platform/flowchart/FlowChartObject.h"
#include "platform/flowchart/FlowChartReportLink.h"
#include "platform/print/ReportLinkRegistry.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace vcrm {

namespace {
// The link is registered beside the chart class, so any program that holds a
// chart can print it (a static library leaves out files nobody refers to).
const ReportLinkRegistration kLinkRegistration(FlowChart::staticMetaObject,
                                               [] { return std::make_unique<FlowChartReportLink>(); });
} // namespace

// The scene hands its background to the chart, so the chart's background is
// part of everything the scene renders, printing included.
class FlowChart::Scene : public QGraphicsScene
{
public:
    explicit Scene(FlowChart* chart)
        : QGraphicsScene(chart)
        , m_chart(chart)
    {
        setItemIndexMethod(NoIndex); // bars move on every relayout
    }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override
    {
        painter->save();
        m_chart->paintBackground(*painter, rect);
        painter->restore();
    }

private:
    FlowChart* m_chart; // not owned: it owns the scene
};

FlowChart::FlowChart(QWidget* parent)
    : QGraphicsView(parent)
    , m_scene(new Scene(this))
{
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    resize(320, 200);
    applyExtent();
}

FlowChart::~FlowChart()
{
    ++m_suspended;
    blockSignals(true);
    clearItems();
}

FlowChartObject* FlowChart::newObject()
{
    return new FlowChartObject(this);
}

FlowChartObject* FlowChart::createObject(const QRect& bounds, FlowChartShape shape)
{
    FlowChartObject* object = newObject();
    object->setShapeType(shape);
    object->setBounds(bounds);
    object->setFlag(QGraphicsItem::ItemIsMovable, m_options.testFlag(CanDrag));
    m_scene->addItem(object);
    m_objects.append(object);
    itemGeometryChanged();
    if (m_suspended == 0)
        Q_EMIT objectCreated(object);
    notifyChanged();
    return object;
}

FlowChartConnection* FlowChart::createConnection(FlowChartObject* source, FlowChartObject* destination)
{
    auto* connection = new FlowChartConnection(this);
    m_scene->addItem(connection);
    m_connections.append(connection);
    connection->setSource(source);
    connection->setDestination(destination);
    notifyChanged();
    return connection;
}

void FlowChart::deleteObject(FlowChartObject* object)
{
    if (!object || !m_objects.contains(object))
        return;
    if (m_suspended == 0)
        Q_EMIT objectDeleting(object);
    aboutToDeleteObject(object);
    m_objects.removeOne(object);
    delete object; // detaches its connections
    itemGeometryChanged();
    notifyChanged();
}

void FlowChart::deleteConnection(FlowChartConnection* connection)
{
    if (!connection || !m_connections.contains(connection))
        return;
    m_connections.removeOne(connection);
    delete connection;
    itemGeometryChanged();
    notifyChanged();
}

void FlowChart::clearItems()
{
    if (m_objects.isEmpty() && m_connections.isEmpty())
        return;
    ++m_suspended;
    const QList<FlowChartConnection*> connections = std::exchange(m_connections, {});
    qDeleteAll(connections);
    const QList<FlowChartObject*> objects = std::exchange(m_objects, {});
    for (FlowChartObject* object : objects)
        aboutToDeleteObject(object);
    qDeleteAll(objects);
    --m_suspended;
    itemGeometryChanged();
}

FlowChartObject* FlowChart::GetObjectAt(int x, int y) const
{
    ensureExtent(); // the mapping depends on the scene rectangle
    const QPointF scenePoint = mapToScene(QPoint(x, y));
    const QPoint p(qFloor(scenePoint.x()), qFloor(scenePoint.y()));
    for (auto it = m_objects.crbegin(); it != m_objects.crend(); ++it) {
        const FlowChartObject* object = *it;
        if (object->isVisible() && object->bounds().adjusted(-1, -1, 1, 1).contains(p))
            return *it;
    }
    return nullptr;
}

QList<FlowChartObject*> FlowChart::selectedObjects() const
{
    QList<FlowChartObject*> result;
    for (FlowChartObject* object : m_objects) {
        if (object->isSelected())
            result.append(object);
    }
    return result;
}

FlowChartObject* FlowChart::selectedObject() const
{
    const QList<FlowChartObject*> selected = selectedObjects();
    return selected.size() == 1 ? selected.first() : nullptr;
}

void FlowChart::setSelectedObject(FlowChartObject* object)
{
    m_scene->clearSelection();
    if (object)
        object->setSelected(true);
}

int FlowChart::leftEdge() const
{
    ensureExtent();
    return horizontalScrollBar()->value();
}

void FlowChart::SetLeftEdge(int value)
{
    ensureExtent();
    horizontalScrollBar()->setValue(value); // the scroll bar clamps to the extent
}

int FlowChart::topEdge() const
{
    ensureExtent();
    return verticalScrollBar()->value();
}

void FlowChart::SetTopEdge(int value)
{
    ensureExtent();
    verticalScrollBar()->setValue(value);
}

QRect FlowChart::extent() const
{
    QRect result;
    for (const FlowChartObject* object : m_objects)
        result |= object->bounds();
    for (const FlowChartConnection* connection : m_connections)
        result |= connection->pointsBox();
    return result;
}

void FlowChart::setExtentMargin(int pixels)
{
    m_extentMargin = pixels;
    itemGeometryChanged();
}

void FlowChart::ensureExtent() const
{
    if (m_extentDirty)
        applyExtent();
}

void FlowChart::applyExtent() const
{
    m_extentDirty = false;
    // The scrollable area runs from the chart's origin to the far corner of the
    // items plus the margin; it never includes the background.
    const QRect items = extent();
    const int left = qMin(0, items.left());
    const int top = qMin(0, items.top());
    const int right = items.isNull() ? 0 : items.right() + 1 + m_extentMargin;
    const int bottom = items.isNull() ? 0 : items.bottom() + 1 + m_extentMargin;
    auto* self = const_cast<FlowChart*>(this); // the scene rect is a cache of the items' extent
    // Never a null rectangle: the view would then follow the scene's own,
    // ever-growing rectangle.
    self->setSceneRect(QRectF(left, top, qMax(1, right - left), qMax(1, bottom - top)));
}

void FlowChart::itemGeometryChanged()
{
    m_extentDirty = true;
    if (m_extentQueued)
        return;
    m_extentQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_extentQueued = false;
            ensureExtent();
        },
        Qt::QueuedConnection);
}

void FlowChart::itemSelectionChanged()
{
    if (m_suspended == 0)
        Q_EMIT selectionChanged();
}

void FlowChart::setZoom(int percent)
{
    m_zoom = qBound(10, percent, 1000);
    setTransform(QTransform::fromScale(m_zoom / 100.0, m_zoom / 100.0));
}

void FlowChart::setOptions(Options options)
{
    m_options = options;
    for (FlowChartObject* object : std::as_const(m_objects))
        object->setFlag(QGraphicsItem::ItemIsMovable, options.testFlag(CanDrag));
}

void FlowChart::setColor(WinColor color)
{
    m_color = color;
    viewport()->update();
}

void FlowChart::setBorderStyle(BorderStyle style)
{
    m_borderStyle = style;
    setFrameShape(style == BorderStyle::Single ? QFrame::StyledPanel : QFrame::NoFrame);
}

void FlowChart::renderChart(QPainter& painter, const QRectF& target, const QRectF& source)
{
    m_scene->render(&painter, target, source, Qt::IgnoreAspectRatio);
}

void FlowChart::paintBackground(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, colorFromWin(m_color));
}

void FlowChart::scrolledBy(int, int) {}

void FlowChart::aboutToDeleteObject(FlowChartObject*) {}

void FlowChart::notifyChanged()
{
    if (m_suspended == 0)
        Q_EMIT changed();
}

void FlowChart::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    scrolledBy(dx, dy);
}

void FlowChart::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT mouseDown(event->button(), event->modifiers(), event->position().toPoint());
    // Without selecting or dragging the items ignore the mouse entirely.
    if (m_options & (CanSelect | CanDrag))
        QGraphicsView::mousePressEvent(event);
    else
        event->accept();
}

void FlowChart::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && m_options.testFlag(CanDelete)) {
        const QList<FlowChartObject*> selected = selectedObjects();
        for (FlowChartObject* object : selected)
            deleteObject(object);
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void FlowChart::resizeEvent(QResizeEvent* event)
{
    ensureExtent();
    QGraphicsView::resizeEvent(event);
}

} // namespace vcrm

#include "moc_FlowChart.cpp"

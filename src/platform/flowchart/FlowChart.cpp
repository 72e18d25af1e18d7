/*
 * Runs an interactive diagram view on a private QGraphicsScene: it creates and deletes boxes and
 * the connections between them, finds and selects them, scrolls, zooms, and prints through the
 * same scene. The two item lists keep creation order, which hit testing walks backwards. Items
 * report moves through itemGeometryChanged, which marks the extent dirty; readers that depend on
 * scrolling call ensureExtent first, and a queued call catches the rest. A mouse press chooses a
 * Drag state, moves act on it, and the release ends it and reports the result. While m_suspended
 * is positive, deletions go unasked and the chart's change signals stay silent.
 */
#include "platform/flowchart/FlowChart.h"

#include "platform/flowchart/FlowChartConnection.h"
#include "platform/flowchart/FlowChartObject.h"
#include "platform/flowchart/FlowChartReportLink.h"
#include "platform/print/ReportLinkRegistry.h"

#include <QGraphicsScene>
#include <algorithm>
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
        // Without an index the scene finds items by a linear scan, which spares it the upkeep of a
        // search tree.
        setItemIndexMethod(NoIndex); // bars move on every relayout
    }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override
    {
        // The hook can be overridden and may change pen, brush or transform; without save and
        // restore those settings would leak into the painting that follows.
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
    // A drawing smaller than the viewport sits in its top-left corner instead of being centred, so
    // the chart's origin stays at the viewport's corner.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With NoAnchor neither a zoom nor a resize makes Qt shift the view to hold a centre or mouse
    // point in place.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    resize(320, 200);
    // Gives the view an explicit scene rectangle from the start: with no items it is 1 by 1 at the
    // origin.
    applyExtent();
}

FlowChart::~FlowChart()
{
    // This count is not taken back, so after clearItems has raised and lowered its own the chart
    // is still suspended. The items go here, while the lists and flags they report to still exist;
    // left to the scene, they would die after those members. Virtual calls made from here reach
    // this class's versions, not a derived chart's.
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
    // Each item carries its own movable flag, so a new one takes the current option here and
    // setOptions updates those already present.
    object->setFlag(QGraphicsItem::ItemIsMovable, m_options.testFlag(CanDrag));
    m_scene->addItem(object);
    m_objects.append(object);
    itemGeometryChanged();
    // objectCreated comes before changed, so a listener knows the new object by the time it hears
    // of the change.
    if (m_suspended == 0)
        Q_EMIT objectCreated(object);
    notifyChanged();
    return object;
}

FlowChartConnection* FlowChart::createConnection(FlowChartObject* source, FlowChartObject* destination)
{
    auto* connection = new FlowChartConnection(this);
    m_scene->addItem(connection);
    // The connection is in the scene and the list before its ends are set, so whatever setSource
    // and setDestination trigger finds it registered.
    m_connections.append(connection);
    connection->setSource(source);
    connection->setDestination(destination);
    notifyChanged();
    return connection;
}

bool FlowChart::mayDelete(FlowChartObject* object, FlowChartConnection* connection) const
{
    // The order of the tests matters: a suspended chart deletes without asking, and an unset
    // handler, which would throw if called, counts as consent.
    return m_suspended > 0 || !m_deletionHandler || m_deletionHandler(object, connection);
}

void FlowChart::deleteObject(FlowChartObject* object)
{
    if (!object || !m_objects.contains(object) || !mayDelete(object, nullptr))
        return;
    if (!m_objects.contains(object))
        return; // the handler cleared the chart
    if (m_suspended == 0)
        Q_EMIT objectDeleting(object);
    // The hook runs while the object is whole and still listed, so a derived chart can look it up
    // to drop its references. After the next two lines the pointer is dangling.
    aboutToDeleteObject(object);
    m_objects.removeOne(object);
    delete object; // detaches its connections
    itemGeometryChanged();
    notifyChanged();
}

void FlowChart::deleteConnection(FlowChartConnection* connection)
{
    if (!connection || !m_connections.contains(connection) || !mayDelete(nullptr, connection))
        return;
    // The handler runs foreign code that may have deleted this connection already; a second delete
    // would corrupt memory.
    if (!m_connections.contains(connection))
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
    // A counter rather than a flag, so that a clear inside an already suspended stretch, such as
    // the destructor, does not switch notifications back on.
    ++m_suspended;
    // The list is emptied before its items are deleted, so code reached from their destructors
    // finds no half-destroyed pointers in it. Connections go first, which leaves the objects none
    // to detach.
    const QList<FlowChartConnection*> connections = std::exchange(m_connections, {});
    qDeleteAll(connections);
    const QList<FlowChartObject*> objects = std::exchange(m_objects, {});
    // Every object is announced before the first is deleted, so during the hook all of them are
    // still valid.
    for (FlowChartObject* object : objects)
        aboutToDeleteObject(object);
    qDeleteAll(objects);
    // A clear may come in the middle of a drag, for example from a mouseMove handler; these
    // pointers would otherwise outlive their items.
    m_dragObject = nullptr;
    m_dragConnection = nullptr;
    m_dragStarts.clear();
    m_drag = Drag::None;
    --m_suspended;
    itemGeometryChanged();
}

FlowChartObject* FlowChart::GetObjectAt(int x, int y) const
{
    ensureExtent(); // the mapping depends on the scene rectangle
    const QPointF scenePoint = mapToScene(QPoint(x, y));
    // Rounds down instead of towards zero, so points left of or above the origin fall in the right
    // cell: -0.5 becomes -1, not 0. At 200 percent, unscrolled, pixel 5 maps to 2.5 and then to 2.
    const QPoint p(qFloor(scenePoint.x()), qFloor(scenePoint.y()));
    // Later objects paint over earlier ones, so the backward walk meets the topmost first. A box
    // spanning 10 to 19 answers to 9 through 20.
    for (auto it = m_objects.crbegin(); it != m_objects.crend(); ++it) {
        const FlowChartObject* object = *it;
        if (object->isVisible() && object->bounds().adjusted(-1, -1, 1, 1).contains(p))
            return *it;
    }
    return nullptr;
}

FlowChartConnection* FlowChart::connectionAt(int x, int y) const
{
    const QPointF scenePoint = mapToScene(QPoint(x, y));
    for (auto it = m_connections.crbegin(); it != m_connections.crend(); ++it) {
        FlowChartConnection* connection = *it;
        if (connection->isVisible() && connection->shape().contains(scenePoint))
            return connection;
    }
    return nullptr;
}

QPoint FlowChart::toChart(const QPoint& viewportPoint) const
{
    ensureExtent();
    const QPointF p = mapToScene(viewportPoint);
    return QPoint(qFloor(p.x()), qFloor(p.y()));
}

QList<FlowChartConnection*> FlowChart::selectedConnections() const
{
    // The result follows creation order, not the order in which the user selected.
    QList<FlowChartConnection*> result;
    for (FlowChartConnection* connection : m_connections)
        if (connection->isSelected())
            result.append(connection);
    return result;
}

FlowChartConnection* FlowChart::selectedConnection() const
{
    const QList<FlowChartConnection*> selected = selectedConnections();
    // An object selected beside it also gives nullptr, so this and selectedObject are not both set
    // at once and a press cannot confuse a box grip with a line end.
    return selected.size() == 1 && selectedObjects().isEmpty() ? selected.first() : nullptr;
}

void FlowChart::setSelectedConnection(FlowChartConnection* connection)
{
    m_scene->clearSelection();
    if (connection)
        connection->setSelected(true);
}

void FlowChart::clearSelection()
{
    m_scene->clearSelection();
}

void FlowChart::selectInRect(const QRect& viewportRect)
{
    // Normalising allows a band dragged up or to the left, whose width or height is negative.
    const QRectF area = mapToScene(viewportRect.normalized()).boundingRect();
    m_scene->clearSelection();
    const bool several = m_options.testFlag(MultiSelect);
    for (FlowChartObject* object : std::as_const(m_objects)) {
        // The box must lie wholly inside; touching the band is not enough. Without MultiSelect the
        // earliest such object wins, and a connection is picked when no object fits.
        if (object->isVisible() && area.contains(QRectF(object->bounds()))) {
            object->setSelected(true);
            if (!several)
                return;
        }
    }
    for (FlowChartConnection* connection : std::as_const(m_connections)) {
        const QList<QPoint> line = connection->points(); // a straight line spans an empty box
        const bool inside = std::all_of(line.cbegin(), line.cend(), [&area](const QPoint& p) { return area.contains(p); });
        if (connection->isVisible() && inside) {
            connection->setSelected(true);
            if (!several)
                return;
        }
    }
}

bool FlowChart::showsSelection() const
{
    return !m_options.testFlag(HideSelection) || hasFocus();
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
    // One selected object together with a selected connection gives nullptr too, so the resize
    // grip answers just when the object is the whole selection.
    return selected.size() == 1 && selectedConnections().isEmpty() ? selected.first() : nullptr;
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
    // The scroll bar clamps to its current range, so the range must be refreshed first; otherwise
    // scrolling to a box just added beyond the old extent would stop short.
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
    // Starts as a null rectangle, which a union ignores, so the origin is not drawn in by itself
    // and a chart without items returns a null rectangle.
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
    // Cleared before the scene rectangle is set: that can scroll the view, and a scrolledBy
    // override that reads leftEdge would come back through ensureExtent and recurse.
    m_extentDirty = false;
    // The scrollable area runs from the chart's origin to the far corner of the
    // items plus the margin; it never includes the background.
    const QRect items = extent();
    // The origin always belongs to the area, and items at negative coordinates extend it to the
    // left or upwards. A single box at (20, 30) sized 100 by 50 with margin 10 gives right 119 + 1
    // + 10 = 130 and bottom 79 + 1 + 10 = 90, hence (0, 0, 130, 90).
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
    // Marks the extent stale at once but recomputes it at most once per pass of the event loop,
    // however many items a relayout moves. A reader that needs it sooner calls ensureExtent, and
    // the queued call then finds nothing to do.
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
    // The division must be in floating point: as integers any zoom below 100 would give a scale of
    // 0.
    setTransform(QTransform::fromScale(m_zoom / 100.0, m_zoom / 100.0));
}

void FlowChart::zoomToFit()
{
    const QRect items = extent();
    if (items.isEmpty()) {
        setZoom(100);
        return;
    }
    const QSize room = viewport()->size();
    const int right = items.right() + 1 + m_extentMargin;
    const int bottom = items.bottom() + 1 + m_extentMargin;
    // The tighter direction decides, and integer division rounds down so the drawing does not
    // spill over. A 300 by 200 viewport and a drawing reaching 600 by 300 give 50 and 66, so 50.
    // The cap of 100 below keeps small drawings from being enlarged.
    const int percent = qMin(room.width() * 100 / qMax(1, right), room.height() * 100 / qMax(1, bottom));
    setZoom(qBound(10, percent, 100));
}

void FlowChart::setRubberBand(RubberBand kind, const QPoint& from, const QPoint& to, FlowChartShape shape)
{
    m_rubberBand = kind;
    m_bandFrom = from;
    m_bandTo = to;
    m_bandShape = shape;
    viewport()->update();
}

void FlowChart::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    if (m_rubberBand == RubberBand::None)
        return;
    // drawn in viewport pixels, whatever the zoom
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black, 1, m_rubberBand == RubberBand::Rectangle ? Qt::DotLine : Qt::SolidLine));
    // Normalised for the shapes, whose box may be dragged in any direction. The line uses the raw
    // points, since the box's corners would flip a line from bottom left to top right onto the
    // other diagonal.
    const QRect box = QRect(m_bandFrom, m_bandTo).normalized();
    switch (m_rubberBand) {
    case RubberBand::Line: painter->drawLine(m_bandFrom, m_bandTo); break;
    case RubberBand::Rectangle: painter->drawRect(box); break;
    case RubberBand::Shape:
        switch (m_bandShape) {
        case FlowChartShape::Ellipse: painter->drawEllipse(box); break;
        // The corner radii follow the box: 40 by 20 gives 10 and 5.
        case FlowChartShape::RoundRect: painter->drawRoundedRect(box, box.width() / 4.0, box.height() / 4.0); break;
        default: painter->drawRect(box); break;
        }
        break;
    case RubberBand::None: break;
    }
    painter->restore();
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
    // Rendering goes through the scene, not the view, so zoom and rubber band stay out of the
    // output. The source is stretched to the target; a caller that wants undistorted shapes must
    // pass rectangles of equal proportions.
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
    // The base scrolls first, so an override of scrolledBy already reads the new edges.
    QGraphicsView::scrollContentsBy(dx, dy);
    scrolledBy(dx, dy);
}

void FlowChart::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Old drag state is dropped before the signal. creationMode is read after it, so a mouseDown
    // handler can turn it on for this very press.
    m_drag = Drag::None;
    m_dragStarts.clear();
    // a handler may clear the chart or act on the press: it runs first
    Q_EMIT mouseDown(event->button(), event->modifiers(), at);
    // Without selecting or dragging the items ignore the mouse entirely.
    if (m_creationMode || !(m_options & (CanSelect | CanDrag))) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && m_options.testFlag(CanDrag)) {
        const QPoint p = toChart(at);
        // the grip of the selected box resizes it
        if (FlowChartObject* object = selectedObject(); object && resizeGrip(object->bounds()).contains(p)) {
            m_drag = Drag::Resize;
            m_dragObject = object;
            event->accept();
            return;
        }
        // an end of the selected connection is dragged to another box
        if (FlowChartConnection* connection = selectedConnection()) {
            const QList<QPoint> line = connection->points();
            // Distance is the sum of both offsets: (4, 2) makes 6 and grabs the end, (4, 3) makes
            // 7 and misses. When both ends are in reach the destination wins.
            const auto near = [&p](const QPoint& end) { return (end - p).manhattanLength() <= 6; };
            if (near(line.last()) || near(line.first())) {
                m_drag = near(line.last()) ? Drag::DestinationEnd : Drag::SourceEnd;
                m_dragConnection = connection;
                event->accept();
                return;
            }
        }
    }
    const bool several = m_options.testFlag(MultiSelect);
    if (!several && (event->modifiers() & Qt::ControlModifier)) {
        // without multiple selection a Ctrl-click is a plain click
        QMouseEvent plain(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers() & ~Qt::ControlModifier);
        QGraphicsView::mousePressEvent(&plain);
    } else {
        QGraphicsView::mousePressEvent(event);
    }
    if (event->button() == Qt::LeftButton && m_options.testFlag(CanDrag)) {
        m_drag = Drag::Items;
        // Read after the base class has handled the press, so the list holds the selection this
        // click produced. The start positions let the release tell a real move from a plain click.
        for (FlowChartObject* object : selectedObjects())
            m_dragStarts.append({object, object->bounds().topLeft()});
    }
}

void FlowChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT mouseMove(event->buttons(), event->modifiers(), at);
    if (m_creationMode) {
        event->accept();
        return;
    }
    const QPoint p = toChart(at);
    if (m_drag == Drag::Resize && m_dragObject) {
        const QRect old = m_dragObject->bounds();
        // The top-left corner stays put and the box ends on the pixel under the mouse: left 10 and
        // mouse 59 give width 50. Dragging past the corner stops at 1 instead of turning the box
        // inside out.
        const QRect wanted(old.topLeft(), QSize(qMax(1, p.x() - old.left() + 1), qMax(1, p.y() - old.top() + 1)));
        // The handler is asked only when the box would change, so mouse jitter within one chart
        // unit does not reach it.
        if (wanted != old && (!m_resizeHandler || m_resizeHandler(m_dragObject, wanted)))
            m_dragObject->setBounds(wanted);
        event->accept();
        return;
    }
    if ((m_drag == Drag::SourceEnd || m_drag == Drag::DestinationEnd) && m_dragConnection) {
        // the end follows the mouse, free, until it is dropped
        const QList<QPoint> line = m_dragConnection->points();
        if (m_drag == Drag::SourceEnd) {
            m_dragConnection->setFreeEnds(p, line.last());
            m_dragConnection->setSource(nullptr);
        } else {
            m_dragConnection->setFreeEnds(line.first(), p);
            m_dragConnection->setDestination(nullptr);
        }
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void FlowChart::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Taken and reset up front, so handlers of the signals below see a chart with no drag in
    // progress.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (!m_creationMode && event->button() == Qt::LeftButton) {
        if (drag == Drag::Resize && m_dragObject) {
            FlowChartObject* object = std::exchange(m_dragObject, nullptr);
            Q_EMIT objectChanged(object);
        } else if ((drag == Drag::SourceEnd || drag == Drag::DestinationEnd) && m_dragConnection) {
            FlowChartConnection* connection = std::exchange(m_dragConnection, nullptr);
            // Without a box under the mouse the end stays free where the last move put it, and
            // connectionChanged is still sent.
            if (FlowChartObject* target = GetObjectAt(at.x(), at.y())) {
                const int point = target->nearestConnectionPoint(toChart(at));
                if (drag == Drag::SourceEnd) {
                    connection->setSource(target);
                    connection->setSourcePoint(point);
                } else {
                    connection->setDestination(target);
                    connection->setDestinationPoint(point);
                }
            }
            Q_EMIT connectionChanged(connection);
        } else if (drag == Drag::Items) {
            // The base class ends its own move first; the positions compared below are then final.
            QGraphicsView::mouseReleaseEvent(event);
            const auto starts = std::exchange(m_dragStarts, {});
            // Walks a private copy and checks membership each time, because a handler of
            // objectChanged may delete objects or clear the chart and leave later pointers
            // dangling.
            for (const auto& [object, from] : starts)
                if (m_objects.contains(object) && object->bounds().topLeft() != from)
                    Q_EMIT objectChanged(object);
        } else {
            QGraphicsView::mouseReleaseEvent(event);
        }
    } else if (!m_creationMode) {
        QGraphicsView::mouseReleaseEvent(event);
    }
    m_dragObject = nullptr;
    m_dragConnection = nullptr;
    // Sent last, after objectChanged or connectionChanged, so a mouseUp handler sees the finished
    // result; mouseDown, by contrast, comes before the chart acts.
    Q_EMIT mouseUp(event->button(), event->modifiers(), at);
    event->accept();
}

void FlowChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class is not called, so a second click neither selects nor starts a drag.
    Q_EMIT doubleClicked(event->position().toPoint());
    event->accept();
}

void FlowChart::keyPressEvent(QKeyEvent* event)
{
    Q_EMIT keyDown(event->key(), event->modifiers());
    if (event->key() == Qt::Key_Delete && m_options.testFlag(CanDelete)) {
        // connections first: deleting an object takes its connections along
        for (FlowChartConnection* connection : selectedConnections())
            if (m_connections.contains(connection))
                deleteConnection(connection);
        // The selection is read again after the connections are gone, as a snapshot. Deletion
        // handlers and signals may remove further objects, hence the membership test before each
        // one; an object the handler refuses stays.
        for (FlowChartObject* object : selectedObjects())
            if (m_objects.contains(object))
                deleteObject(object);
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void FlowChart::keyReleaseEvent(QKeyEvent* event)
{
    Q_EMIT keyUp(event->key(), event->modifiers());
    QGraphicsView::keyReleaseEvent(event);
}

void FlowChart::focusOutEvent(QFocusEvent* event)
{
    QGraphicsView::focusOutEvent(event);
    // With HideSelection the selected look depends on the focus, so the items must be repainted
    // although none has changed.
    viewport()->update();
    Q_EMIT exited();
}

void FlowChart::resizeEvent(QResizeEvent* event)
{
    // The base class works out the scroll bars from the scene rectangle, so a stale one must be
    // refreshed before it runs.
    ensureExtent();
    QGraphicsView::resizeEvent(event);
}

} // namespace vcrm

#include "moc_FlowChart.cpp"

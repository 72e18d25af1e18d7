#pragma once

#include "platform/util/Colors.h"

#include <QGraphicsView>
#include <QList>
#include <QPointer>
#include <QRect>

#include <functional>

namespace vcrm {

class FlowChartConnection;
class FlowChartObject;
enum class FlowChartShape;

// A flow-chart control: objects (shapes with a box, fill and tag) and
// connections between them on a QGraphicsScene, with hit testing, selection,
// scrolling over the extent of the items, zoom and a background hook that
// derived charts paint behind the items (on screen and when printed).
//
// Coordinates: items live in chart coordinates (the scene's). The scroll
// position is the chart point shown at the viewport's top-left, in view pixels.
class FlowChart : public QGraphicsView
{
    Q_OBJECT
public:
    enum Option {
        CanSelect = 0x1, // a click selects an object
        CanDrag = 0x2,   // objects can be moved with the mouse
        CanDelete = 0x4, // the Delete key deletes the selected objects and connections
        MultiSelect = 0x8, // Ctrl-click and selectInRect select several items
        HideSelection = 0x10, // the selection is not drawn while the chart has no focus
    };
    Q_DECLARE_FLAGS(Options, Option)

    enum class BorderStyle { None, Single };

    explicit FlowChart(QWidget* parent = nullptr);
    ~FlowChart() override;

    // Items. A new object is appended to the object list and paints over the
    // earlier ones.
    FlowChartObject* createObject(const QRect& bounds, FlowChartShape shape);
    FlowChartConnection* createConnection(FlowChartObject* source, FlowChartObject* destination);
    void deleteObject(FlowChartObject* object);
    void deleteConnection(FlowChartConnection* connection);
    // Every deletion of an object or a connection (the Delete key, the calls
    // above) asks the handler first, unless the chart is being cleared; false
    // keeps the item. Exactly one of the two pointers is set.
    using DeletionHandler = std::function<bool(FlowChartObject* object, FlowChartConnection* connection)>;
    void setDeletionHandler(DeletionHandler handler) { m_deletionHandler = std::move(handler); }
    // Asked before every step of a resize with the mouse; false refuses the
    // new box (the object keeps its size).
    using ResizeHandler = std::function<bool(FlowChartObject* object, const QRect& bounds)>;
    void setResizeHandler(ResizeHandler handler) { m_resizeHandler = std::move(handler); }
    // Deletes every connection and object without change notifications.
    void clearItems();
    const QList<FlowChartObject*>& objects() const { return m_objects; }
    const QList<FlowChartConnection*>& connections() const { return m_connections; }

    // The topmost visible object whose box, widened by one pixel, holds the
    // viewport point (x, y); nullptr when there is none.
    FlowChartObject* GetObjectAt(int x, int y) const;
    // The topmost connection whose line (or text) passes the viewport point.
    FlowChartConnection* connectionAt(int x, int y) const;
    // A viewport point in chart coordinates (zoom and scrolling undone).
    QPoint toChart(const QPoint& viewportPoint) const;

    // Selection.
    QList<FlowChartObject*> selectedObjects() const;
    // The selected object when exactly one is selected, otherwise nullptr.
    FlowChartObject* selectedObject() const;
    void setSelectedObject(FlowChartObject* object); // nullptr clears the selection
    QList<FlowChartConnection*> selectedConnections() const;
    // The selected connection when it is the only selected item, otherwise nullptr.
    FlowChartConnection* selectedConnection() const;
    void setSelectedConnection(FlowChartConnection* connection);
    void clearSelection();
    // Selects the objects and connections inside a viewport rectangle
    // (with MultiSelect; without it at most the first).
    void selectInRect(const QRect& viewportRect);
    // Whether selected items are drawn as selected now (see HideSelection).
    bool showsSelection() const;

    // Scrolling, in view pixels; both clamp to the chart's extent.
    int leftEdge() const;
    void SetLeftEdge(int value);
    int topEdge() const;
    void SetTopEdge(int value);
    // The union of the boxes of all objects and connections (before the margin).
    QRect extent() const;
    int extentMargin() const { return m_extentMargin; }
    void setExtentMargin(int pixels);

    int zoom() const { return m_zoom; } // percent
    void setZoom(int percent);
    // The largest zoom at which the whole drawing fits the viewport (10 to
    // 100 percent); an empty chart is shown at 100.
    void zoomToFit();

    // While on, mouse presses reach no item (nothing is selected, moved or
    // resized by them); the mouse signals still come. For callers that draw
    // new items with the mouse.
    bool creationMode() const { return m_creationMode; }
    void setCreationMode(bool on) { m_creationMode = on; }

    // A rubber band drawn over the chart, in viewport coordinates: the
    // outline of `shape` between the two points, a line, or a dotted
    // rectangle. None removes it.
    enum class RubberBand { None, Shape, Line, Rectangle };
    void setRubberBand(RubberBand kind, const QPoint& from = {}, const QPoint& to = {},
                       FlowChartShape shape = FlowChartShape(0));
    RubberBand rubberBand() const { return m_rubberBand; }

    // The grip at the bottom-right corner of a box that resizes it.
    static QRect resizeGrip(const QRect& box) { return QRect(box.right() - 4, box.bottom() - 4, 6, 6); }
    Options options() const { return m_options; }
    void setOptions(Options options);
    WinColor color() const { return m_color; } // the background
    void setColor(WinColor color);
    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style);

    // Paints the chart area `source` (chart coordinates, zoom ignored) into
    // `target` of the painter's device: background first, then the items.
    void renderChart(QPainter& painter, const QRectF& target, const QRectF& source);

    // Called by the items.
    void itemGeometryChanged();
    void itemSelectionChanged();

Q_SIGNALS:
    void changed();
    void objectCreated(vcrm::FlowChartObject* object);
    void objectDeleting(vcrm::FlowChartObject* object);
    void selectionChanged();
    // Every mouse press, move, release and double click on the chart, at
    // viewport coordinates; buttons are the buttons held.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);
    void doubleClicked(const QPoint& position);
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void keyUp(int key, Qt::KeyboardModifiers modifiers);
    // The chart lost the focus.
    void exited();
    // The user moved or resized an object (once, when the mouse is released).
    void objectChanged(vcrm::FlowChartObject* object);
    // The user dragged an end of a connection: it is attached at the nearest
    // point of the box it was dropped on, or left free in empty space.
    void connectionChanged(vcrm::FlowChartConnection* connection);

protected:
    // Derived charts create their own object class here.
    virtual FlowChartObject* newObject();
    // Paints the background under the items, in chart coordinates; the base
    // fills `rect` with color().
    virtual void paintBackground(QPainter& painter, const QRectF& rect);
    // The content moved by (dx, dy) view pixels (old position minus new).
    virtual void scrolledBy(int dx, int dy);
    // An object is about to go; derived charts drop their references to it.
    virtual void aboutToDeleteObject(FlowChartObject* object);

    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Scene;
    void ensureExtent() const;
    void applyExtent() const;
    void notifyChanged();
    bool mayDelete(FlowChartObject* object, FlowChartConnection* connection) const;

    // What a left press on an item started
    enum class Drag { None, Items, Resize, SourceEnd, DestinationEnd };
    Drag m_drag = Drag::None;
    FlowChartObject* m_dragObject = nullptr;         // resized
    FlowChartConnection* m_dragConnection = nullptr; // whose end is dragged
    QList<QPair<FlowChartObject*, QPoint>> m_dragStarts; // selected objects and where they were
    DeletionHandler m_deletionHandler;
    ResizeHandler m_resizeHandler;
    bool m_creationMode = false;
    RubberBand m_rubberBand = RubberBand::None;
    QPoint m_bandFrom;
    QPoint m_bandTo;
    FlowChartShape m_bandShape;

    Scene* m_scene; // owned through QObject parenting
    QList<FlowChartObject*> m_objects;         // owned through the scene
    QList<FlowChartConnection*> m_connections; // owned through the scene
    Options m_options;
    WinColor m_color = WinColors::Window;
    BorderStyle m_borderStyle = BorderStyle::Single;
    int m_zoom = 100;
    int m_extentMargin = 0;
    int m_suspended = 0; // change notifications are off while positive
    mutable bool m_extentDirty = true; // the extent is recomputed lazily: relayouts move many items
    mutable bool m_extentQueued = false;
};

} // namespace vcrm

Q_DECLARE_OPERATORS_FOR_FLAGS(vcrm::FlowChart::Options)

#pragma once

#include "platform/util/Colors.h"

#include <QGraphicsView>
#include <QList>
#include <QRect>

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
        CanDelete = 0x4, // the Delete key deletes the selected objects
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
    // Deletes every connection and object without change notifications.
    void clearItems();
    const QList<FlowChartObject*>& objects() const { return m_objects; }
    const QList<FlowChartConnection*>& connections() const { return m_connections; }

    // The topmost visible object whose box, widened by one pixel, holds the
    // viewport point (x, y); nullptr when there is none.
    FlowChartObject* GetObjectAt(int x, int y) const;

    // Selection.
    QList<FlowChartObject*> selectedObjects() const;
    // The selected object when exactly one is selected, otherwise nullptr.
    FlowChartObject* selectedObject() const;
    void setSelectedObject(FlowChartObject* object); // nullptr clears the selection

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
    // Every mouse press on the chart, at viewport coordinates.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position);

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
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Scene;
    void ensureExtent() const;
    void applyExtent() const;
    void notifyChanged();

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

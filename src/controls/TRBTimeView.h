/*
 * Joins a scrolling widget to a geometry object that owns the days and to an item collection that
 * reports back through the host interface. Sizes and coordinate queries forward to the geometry,
 * while colours, options and resolutions stay in fields here. A mouse press starts one operation
 * at a time, and later moves and auto-scroll ticks feed it through the tracking methods. Days and
 * items are held by raw pointer between those steps, so replacing days or deleting an item must
 * also clear what points at them. Added items wait for a later layout, so up-to-date rectangles
 * come after ensureLayout.
 */
#pragma once

#include "controls/TRBTimeViewEvents.h"
#include "controls/TRBTimeViewGeometry.h"
#include "controls/TRBTimeViewHost.h"
#include "controls/TRBTimeViewTypes.h"
#include "platform/util/Colors.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QPixmap>
#include <QPointer>

#include <memory>
#include <vector>

namespace vcrm {

class TImageList;
class TRBTimeViewHintWindow;
class TRBTimeViewItems;
class TRBTVEditor;

// The day planner: one to 31 day columns under date captions, a time ruler,
// 24 hours of time slots scrolled vertically, working hours per day, timed
// items as boxes (overlapping ones share the day's width), and a top space
// for all-day items. Items are selected, dragged, resized, moved between days
// and views, and edited in place; the owner may draw any part itself.
//
// Dates and times are day counts; selections are -1 when empty. Geometry and
// layout live in TRBTimeViewGeometry; this class paints and handles input.
class TRBTimeView : public QAbstractScrollArea, public TRBTimeViewHost
{
    Q_OBJECT
    Q_PROPERTY(double Date READ date WRITE setDate)
    Q_PROPERTY(int DaysCount READ daysCount WRITE setDaysCount)
    Q_PROPERTY(int CaptionHeight READ captionHeight WRITE setCaptionHeight)
    Q_PROPERTY(int RulerMarkHeight READ rulerMarkHeight WRITE setRulerMarkHeight)
    Q_PROPERTY(bool ShowRuler READ showRuler WRITE setShowRuler)
    Q_PROPERTY(int RulerWidth READ rulerWidth WRITE setRulerWidth)
    Q_PROPERTY(int RulerColor READ rulerColor WRITE setRulerColor)
    Q_PROPERTY(int RulerMarksColor READ rulerMarksColor WRITE setRulerMarksColor)
    Q_PROPERTY(QFont RulerFont READ rulerFont WRITE setRulerFont)
    Q_PROPERTY(bool ShowTopSpace READ showTopSpace WRITE setShowTopSpace)
    Q_PROPERTY(int TopSpaceColor READ topSpaceColor WRITE setTopSpaceColor)
    Q_PROPERTY(int DaysGapWidth READ daysGapWidth WRITE setDaysGapWidth)
    Q_PROPERTY(int DaysGapColor READ daysGapColor WRITE setDaysGapColor)
    Q_PROPERTY(int DaysGapCoverColor READ daysGapCoverColor WRITE setDaysGapCoverColor)
    Q_PROPERTY(bool ShowTimeLines READ showTimeLines WRITE setShowTimeLines)
    Q_PROPERTY(int TimeLinesColor READ timeLinesColor WRITE setTimeLinesColor)
    Q_PROPERTY(int WorkingHoursColor READ workingHoursColor WRITE setWorkingHoursColor)
    Q_PROPERTY(int TimeSelectionColor READ timeSelectionColor WRITE setTimeSelectionColor)
    Q_PROPERTY(int AllDaySelectionColor READ allDaySelectionColor WRITE setAllDaySelectionColor)
    Q_PROPERTY(int ItemSelectionColor READ itemSelectionColor WRITE setItemSelectionColor)
    Q_PROPERTY(int AllDayItemSelectionColor READ allDayItemSelectionColor WRITE setAllDayItemSelectionColor)
    Q_PROPERTY(QString LongCaptionFormat READ longCaptionFormat WRITE setLongCaptionFormat)
    Q_PROPERTY(QString MediumCaptionFormat READ mediumCaptionFormat WRITE setMediumCaptionFormat)
    Q_PROPERTY(QString ShortCaptionFormat READ shortCaptionFormat WRITE setShortCaptionFormat)
    Q_PROPERTY(int SelectResolution READ selectResolution WRITE setSelectResolution)
    Q_PROPERTY(int ItemDragResolution READ itemDragResolution WRITE setItemDragResolution)
    Q_PROPERTY(int MinItemLength READ minItemLength WRITE setMinItemLength)
    Q_PROPERTY(int MinWorkingHours READ minWorkingHours WRITE setMinWorkingHours)
    Q_PROPERTY(int ItemsSnap READ itemsSnap WRITE setItemsSnap)
    Q_PROPERTY(int ReminderImageIndex READ reminderImageIndex WRITE setReminderImageIndex)
    Q_PROPERTY(int PrivateImageIndex READ privateImageIndex WRITE setPrivateImageIndex)
    Q_PROPERTY(int VScrollPosition READ vScrollPosition WRITE setVScrollPosition)
    Q_PROPERTY(bool SmoothScroll READ smoothScroll WRITE setSmoothScroll)
    Q_PROPERTY(bool ClickToEdit READ clickToEdit WRITE setClickToEdit)
    Q_PROPERTY(bool CreateOnType READ createOnType WRITE setCreateOnType)
    Q_PROPERTY(bool CustomEditing READ customEditing WRITE setCustomEditing)
    Q_PROPERTY(bool ItemClickOnDrag READ itemClickOnDrag WRITE setItemClickOnDrag)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(QByteArray Data READ itemsData WRITE setItemsData)

public:
    explicit TRBTimeView(QWidget* parent = nullptr);
    // Defined out of line because the unique_ptr members hold types that are declared here by name
    // alone; destroying them needs the full definitions.
    ~TRBTimeView() override;

    // Hands out the handlers for the owner to assign directly. An unassigned one is skipped:
    // DragItem, for example, tests OnDragItem before calling it.
    TRBTimeViewEvents& events() { return m_events; }
    // A const view still gives write access to its items, so a const reference to the view does
    // not protect them from change.
    TRBTimeViewItems& Items() const { return *m_items; }
    // Runs a waiting layout before returning, so a caller that has just added items does not read
    // old positions. The reference stays live and follows later changes to the view.
    const TRBTimeViewGeometry& viewGeometry() const
    {
        ensureLayout();
        return m_geometry;
    }

    // --- period and days
    double date() const { return m_date; }
    // Both period setters go through SetPeriod, each passing the current value of the other half,
    // so the limits and the OnNewDay calls sit in one place. To change both, call SetPeriod once,
    // otherwise the days may be replaced twice.
    void setDate(double date) { SetPeriod(daysCount(), date); }
    int daysCount() const { return m_geometry.dayCount(); }
    void setDaysCount(int count) { SetPeriod(count, m_date); }
    // Count is kept within 1..31, Date is taken as a whole day; a change
    // ends editing, replaces the days and fires OnNewDay for each.
    void SetPeriod(int count, double date);
    // The day belongs to the geometry, so don't keep the reference across a period change, which
    // replaces the days.
    TRBTimeviewDay& GetDay(int index) const; // throws Error "Index out of range"
    TRBTimeviewDay* DayOfDate(double date) const; // nullptr when not shown; throws Error for a negative date

    // --- geometry
    int TimeToY(int resolution, double time) const { return m_geometry.TimeToY(resolution, time); }
    // The result is a time within a day, as a fraction, without a date: 9:00 is 0.375, and
    // DragItem adds day->Date() to it, giving 45000.375 on day 45000. The resolution is in
    // minutes.
    double YToTime(int y, int resolution, bool toNearest) const { return m_geometry.YToTime(y, resolution, toNearest); }
    QRect GetItemRect(const TRBTimeviewDay& day, const TRBTimeViewItem& item) const;
    int GetTopSpace() const { return m_geometry.topSpace(); }
    int timeAreaHeight() const { return m_geometry.timeAreaHeight(); }
    // The drag code calls this after it has cleared an item's dragging flag, so that the boxes are
    // placed from the item's final state.
    void LayoutDays();
    // Lays out now when items were added since the last layout.
    void ensureLayout() const;
    // Viewport coordinates. DragLeave tests the pointer against this rectangle to choose between
    // keeping a moved item and undoing the move.
    QRect clientRect() const;

    // --- scrolling
    int vScrollPosition() const { return m_geometry.scrollPosition(); }
    void setVScrollPosition(int position);
    int scrollOffset() const { return m_geometry.scrollOffset(); }
    // The largest scroll position (the time area height when it does not fit).
    int vScrollRange() const { return m_geometry.timeAreaFits() ? 0 : m_geometry.timeAreaHeight(); }
    void ScrollToTime(double time);
    void ScrollItemIntoView(TRBTimeViewItem* item, TRBTimeviewDay* day);

    // --- selections (-1 when none)
    TRBTimeViewItem* selectedItem() const { return m_selectedItem; }
    // The view keeps the bare pointer and compares it by address, so pass one of its own items.
    // beginItemDrag carries whatever is selected here and does nothing without a selection.
    void SetSelectedItem(TRBTimeViewItem* item);
    double selectionStart() const { return m_selStart; }
    double selectionEnd() const { return m_selEnd; }
    // The time selection and the all-day selection are two separate pairs of fields, so code that
    // looks for "nothing selected" has to consider both.
    void SetTimeSelection(double start, double end);
    double allDaySelectionStart() const { return m_allDayStart; }
    double allDaySelectionEnd() const { return m_allDayEnd; }
    void SetAllDaySelection(double start, double end);

    // --- in-place editing
    virtual bool EditItem(TRBTimeViewItem* item, TRBTimeviewDay* day);
    virtual void EndEdit(bool accept);
    bool editing() const { return m_editing; }
    TRBTimeViewItem* editedItem() const { return m_editedItem; }
    TRBTVEditor* editor() const { return m_editor; }

    // --- settings
    int captionHeight() const { return m_geometry.captionHeight(); }
    void setCaptionHeight(int height);
    int rulerMarkHeight() const { return m_geometry.rulerMarkHeight(); }
    void setRulerMarkHeight(int height);
    TRBTVRulerMarkMinutes rulerMarkMinutes() const { return m_rulerMarkMinutes; }
    void setRulerMarkMinutes(TRBTVRulerMarkMinutes marks);
    bool showRuler() const { return m_geometry.showRuler(); }
    void setShowRuler(bool show);
    int rulerWidth() const { return m_geometry.rulerWidth(); }
    void setRulerWidth(int width);
    WinColor rulerColor() const { return m_rulerColor; }
    // Colour setters pass their field by reference to setLook, which keeps the handling of a
    // changed colour in one place. A new colour setting should take the same route.
    void setRulerColor(WinColor color) { setLook(m_rulerColor, color); }
    WinColor rulerMarksColor() const { return m_rulerMarksColor; }
    void setRulerMarksColor(WinColor color) { setLook(m_rulerMarksColor, color); }
    QFont rulerFont() const { return m_rulerFont; }
    void setRulerFont(const QFont& font);
    TRBTVTimeFormat rulerTimeFormat() const { return m_rulerTimeFormat; }
    void setRulerTimeFormat(TRBTVTimeFormat format);
    bool showTopSpace() const { return m_geometry.showTopSpace(); }
    void setShowTopSpace(bool show);
    WinColor topSpaceColor() const { return m_topSpaceColor; }
    void setTopSpaceColor(WinColor color) { setLook(m_topSpaceColor, color); }
    int daysGapWidth() const { return m_geometry.daysGapWidth(); }
    void setDaysGapWidth(int width);
    WinColor daysGapColor() const { return m_daysGapColor; }
    void setDaysGapColor(WinColor color) { setLook(m_daysGapColor, color); }
    WinColor daysGapCoverColor() const { return m_daysGapCoverColor; }
    void setDaysGapCoverColor(WinColor color) { setLook(m_daysGapCoverColor, color); }
    bool showTimeLines() const { return m_showTimeLines; }
    void setShowTimeLines(bool show);
    WinColor timeLinesColor() const { return m_timeLinesColor; }
    void setTimeLinesColor(WinColor color) { setLook(m_timeLinesColor, color); }
    WinColor workingHoursColor() const { return m_workingHoursColor; }
    void setWorkingHoursColor(WinColor color) { setLook(m_workingHoursColor, color); }
    WinColor timeSelectionColor() const { return m_timeSelectionColor; }
    void setTimeSelectionColor(WinColor color) { setLook(m_timeSelectionColor, color); }
    WinColor allDaySelectionColor() const { return m_allDaySelectionColor; }
    void setAllDaySelectionColor(WinColor color) { setLook(m_allDaySelectionColor, color); }
    WinColor itemSelectionColor() const { return m_itemSelectionColor; }
    void setItemSelectionColor(WinColor color) { setLook(m_itemSelectionColor, color); }
    WinColor allDayItemSelectionColor() const { return m_allDayItemSelectionColor; }
    void setAllDayItemSelectionColor(WinColor color) { setLook(m_allDayItemSelectionColor, color); }
    WinColor color() const { return m_color; }
    void setColor(WinColor color) { setLook(m_color, color); }
    QString longCaptionFormat() const { return m_longCaptionFormat; }
    void setLongCaptionFormat(const QString& format);
    QString mediumCaptionFormat() const { return m_mediumCaptionFormat; }
    void setMediumCaptionFormat(const QString& format);
    QString shortCaptionFormat() const { return m_shortCaptionFormat; }
    void setShortCaptionFormat(const QString& format);
    TRBTVOptions options() const { return m_options; }
    void setOptions(TRBTVOptions options);
    TRBTVDragOptions dragOptions() const { return m_dragOptions; }
    // Nothing is redrawn, as the flags are read when needed. DragItem reads doItemToOtherDay on
    // every move, but the grab offset is measured with it once at the start, so change the options
    // between drags.
    void setDragOptions(TRBTVDragOptions options) { m_dragOptions = options; }
    TRBTVHintsOptions hintsOptions() const { return m_hintsOptions; }
    // Stored without a repaint: the options matter when the next hint is asked for, and a hint
    // already on screen is left alone.
    void setHintsOptions(TRBTVHintsOptions options) { m_hintsOptions = options; }
    TRBTVCustomDrawOptions customDrawOptions() const { return m_customDrawOptions; }
    void setCustomDrawOptions(TRBTVCustomDrawOptions options);
    int selectResolution() const { return m_selectResolution; }
    void setSelectResolution(int minutes);    // at least 1
    int itemDragResolution() const { return m_itemDragResolution; }
    // DragItem and the grab measurement both pass this to YToTime. They must use the same step, or
    // an item would jump when its drag starts. At 30, a day has 48 positions.
    void setItemDragResolution(int minutes);  // 1..60
    int minItemLength() const { return m_minItemLength; }
    void setMinItemLength(int minutes);       // at least 5
    int minWorkingHours() const { return m_minWorkingHours; }
    // Minutes, in spite of the name: the default of 30 means half an hour.
    void setMinWorkingHours(int minutes);     // at least 5
    int itemsSnap() const { return m_itemsSnap; }
    void setItemsSnap(int minutes);           // at least 1
    // The item images; the list is shared, not owned.
    TImageList* images() const;
    // The view holds the list through a QPointer, so a list destroyed by its owner reads back as
    // nullptr instead of dangling.
    void setImages(TImageList* images);
    int reminderImageIndex() const { return m_reminderImageIndex; }
    void setReminderImageIndex(int index);
    int privateImageIndex() const { return m_privateImageIndex; }
    void setPrivateImageIndex(int index);
    QPixmap itemsAboveMark() const { return m_itemsAboveMark; }
    void setItemsAboveMark(const QPixmap& mark);
    QPixmap itemsBelowMark() const { return m_itemsBelowMark; }
    void setItemsBelowMark(const QPixmap& mark);
    bool smoothScroll() const { return m_smoothScroll; }
    void setSmoothScroll(bool smooth) { m_smoothScroll = smooth; }
    bool clickToEdit() const { return m_clickToEdit; }
    void setClickToEdit(bool on) { m_clickToEdit = on; }
    bool createOnType() const { return m_createOnType; }
    void setCreateOnType(bool on) { m_createOnType = on; }
    bool customEditing() const { return m_customEditing; }
    void setCustomEditing(bool on) { m_customEditing = on; }
    bool itemClickOnDrag() const { return m_itemClickOnDrag; }
    void setItemClickOnDrag(bool on) { m_itemClickOnDrag = on; }
    bool readOnly() const { return m_readOnly; }    // stored only
    void setReadOnly(bool on) { m_readOnly = on; }
    TRBTVBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TRBTVBorderStyle style);
    // The items as their "Data" stream (how a form stores them).
    QByteArray itemsData() const;
    void setItemsData(const QByteArray& data);

    // --- state read by tests and owners
    TRBTVHitZone hotZone() const { return m_hotZone; }
    TRBTimeViewItem* hotItem() const { return m_hotItem; }
    // The timer itself is the state. There is no separate flag to keep in step when auto-scrolling
    // starts or stops.
    bool autoScrolling() const { return m_autoScrollTimer.isActive(); }
    bool clickTimerActive() const { return m_clickTimer.isActive(); }
    bool hintVisible() const;
    QString hintText() const;

    // --- host of items and days
    void itemLookChanged(TRBTimeViewItem& item) override;
    void itemTimesChanged(TRBTimeViewItem& item) override;
    void itemAdded(TRBTimeViewItem& item) override;
    // The item is still alive during this call, which makes it the last moment to drop raw
    // pointers to it: the selected, hot, edited, dragged and source items, and the guards.
    void itemDeleting(TRBTimeViewItem& item) override;
    void itemsChanged() override;
    // Compares addresses, so two items with equal contents stay distinct, and with no selection
    // the answer is false for every item.
    bool isItemSelected(const TRBTimeViewItem& item) const override { return &item == m_selectedItem; }
    // Converts minutes to the day counts used for times: 30 / 1440.0 is about 0.0208. The divisor
    // must stay floating point, since integer division would give 0 for any length below a full
    // day.
    double minItemLengthDays() const override { return m_minItemLength / 1440.0; }
    void dayChanged(TRBTimeviewDay& day) override;
    void dayBeginWorkChanged(TRBTimeviewDay& day) override;
    void dayEndWorkChanged(TRBTimeviewDay& day) override;

protected:
    // Fires OnDeletion for an item about to be destroyed.
    virtual void DoDeletion(TRBTimeViewItem& item);

    // In a QAbstractScrollArea, the paint, resize and mouse handlers receive the viewport's
    // events, so positions are viewport coordinates and painting must target viewport().
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Both QBasicTimers report here and are told apart by timer id: one repeats auto-scrolling,
    // the other waits after a click.
    void timerEvent(QTimerEvent* event) override;
    // Qt calls this when a scroll bar value changes, whether the user or the code moved it, so it
    // must cope with changes the view made itself.
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TRBTimeViewPainter; // reads the settings and selections it paints

    // One value at a time describes what the pressed button is doing. Moving an item has no value
    // of its own here; m_itemDragging marks that state.
    enum class Operation { None, BeginWork, EndWork, ItemStart, ItemEnd, ItemPressed, TimeSelecting, AllDaySelecting };

    // Holds an item across a callback: the owner's handler may delete items
    // (a refresh clears the list), and a deleted item reads back as nullptr.
    class ItemGuard
    {
    public:
        // A null item is allowed. DragItem builds a guard from m_dragItem without testing it
        // first, then tests the guard.
        ItemGuard(TRBTimeView& view, TRBTimeViewItem* item);
        ~ItemGuard();
        // The view keeps the guard's address in m_itemGuards, so a guard has to stay where it was
        // built. Deleting the copy operations also rules out moves.
        ItemGuard(const ItemGuard&) = delete;
        ItemGuard& operator=(const ItemGuard&) = delete;
        TRBTimeViewItem* get() const { return m_item; }
        // Test this after every call that can reach an owner's handler, not just once: a guard
        // that was set before the call may be empty after it.
        explicit operator bool() const { return m_item != nullptr; }
        // Gives nullptr once the item is gone, so the arrow must follow a successful test.
        TRBTimeViewItem* operator->() const { return m_item; }

    private:
        // Lets the view empty m_item in a guard from outside when the item is deleted.
        friend class TRBTimeView;
        TRBTimeView& m_view;
        TRBTimeViewItem* m_item;
    };

    void setLook(WinColor& member, WinColor value);
    void relayout();
    void updateScrollBar();
    void onScrollAction(int action);
    void refreshHotZone(const QPoint& pos);
    // The day under x; keeps the last one while x is off the days.
    TRBTimeviewDay* trackDay(int x);
    void scrollOneMark(int direction);

    // input (TRBTimeViewInput.cpp)
    void pressOperation(const QPoint& pos);
    void TrackTimeSelection(const QPoint& pos);
    void TrackAllDaySelection(const QPoint& pos);
    void DragItemStart(const QPoint& pos);
    void DragItemEnd(const QPoint& pos);
    void DragBeginWork(const QPoint& pos);
    void DragEndWork(const QPoint& pos);
    void runTracking(const QPoint& pos);
    void finishOperation();
    // DragItem calls this on each move of a timed item. All-day items skip it because their place
    // does not depend on the scrolled hours.
    void AutoScroll(int y);
    void stopAutoScroll();
    void onClickTimer();
    void createOnType(const QString& text);
    void dragItemEdge(const QPoint& pos, bool start);
    void dragWorkLimit(const QPoint& pos, bool begin);
    double snapEdge(const TRBTimeViewItem& item, const TRBTimeviewDay& day, double t, bool start) const;
    int clampTrackY(int y) const;

    // item drag and drop between views (TRBTimeViewDrag.cpp)
    void beginItemDrag();
    // One call per mouse step, made on the view that started the drag. A target receives DragEnter
    // before its first DragOver, and DragLeave before another view is entered; with `drop` set it
    // gets DragDrop in place of DragOver.
    void dragDeliver(const QPoint& globalPos, bool drop);
    void DragEnter(TRBTimeViewItem& item, TRBTimeView& source, const QPoint& pos);
    void DragOver(const QPoint& pos);
    void DragItem(const QPoint& pos);
    void DragLeave(const QPoint& pos);
    // Takes no position: the item stays where the last DragOver put it, and a drop merely settles
    // it.
    void DragDrop();
    void endSourceDrag();
    // Static because the answer may be another view or, outside all of them, nullptr.
    static TRBTimeView* viewAt(const QPoint& globalPos);

    // hints
    void ShowDragHint(const QPoint& pos, const QString& text, int width);
    void HideDragHint();
    // Shows the hint when `option` is on, with the text and width `ask` gives
    // (the width starts at 100).
    using HintQuestion = std::function<void(QString& hint, int& width)>;
    void askHint(TRBTVHintsOption option, const QPoint& pos, const HintQuestion& ask);
    // May run the owner's handler, which can delete the item passed by reference. Hold it in an
    // ItemGuard and test that again afterwards, as DragItem does.
    void hintForItem(TRBTVHintsOption option, const TRBTimeViewEvents::ItemHintEvent& event,
                     TRBTimeViewItem& item, const QPoint& pos);

    TRBTimeViewEvents m_events;
    TRBTimeViewGeometry m_geometry;
    // Members are destroyed in reverse order, so the items go before the geometry and the events
    // but after the guards and drag fields declared below.
    std::unique_ptr<TRBTimeViewItems> m_items;
    double m_date = 0;

    TRBTVRulerMarkMinutes m_rulerMarkMinutes = TRBTVRulerMarkMinutes::rmm30Minutes;
    WinColor m_rulerColor = WinColors::BtnFace;
    WinColor m_rulerMarksColor = WinColors::BtnShadow;
    QFont m_rulerFont;
    TRBTVTimeFormat m_rulerTimeFormat = TRBTVTimeFormat::tfLocaleDefault;
    WinColor m_topSpaceColor = WinColors::BtnShadow;
    WinColor m_daysGapColor = WinColors::White;
    WinColor m_daysGapCoverColor = WinColors::Blue;
    bool m_showTimeLines = true;
    WinColor m_timeLinesColor = WinColors::BtnShadow;
    WinColor m_workingHoursColor = WinColors::Window;
    WinColor m_timeSelectionColor = WinColors::Highlight;
    WinColor m_allDaySelectionColor = WinColors::Window;
    WinColor m_itemSelectionColor = WinColors::Blue;
    WinColor m_allDayItemSelectionColor = WinColors::Window;
    WinColor m_color = WinColors::Window;
    QString m_longCaptionFormat;
    QString m_mediumCaptionFormat;
    QString m_shortCaptionFormat;
    TRBTVOptions m_options;
    TRBTVDragOptions m_dragOptions;
    TRBTVHintsOptions m_hintsOptions;
    TRBTVCustomDrawOptions m_customDrawOptions;
    int m_selectResolution = 30;
    int m_itemDragResolution = 30;
    int m_minItemLength = 30;
    int m_minWorkingHours = 30;
    int m_itemsSnap = 15;
    QPointer<TImageList> m_images; // not owned
    // Kept so that the link to the old list can be cut when the list changes; destroying a
    // Connection object does not disconnect it.
    QMetaObject::Connection m_imagesChanged;
    int m_reminderImageIndex = -1;
    int m_privateImageIndex = -1;
    QPixmap m_itemsAboveMark;
    QPixmap m_itemsBelowMark;
    bool m_smoothScroll = true;
    bool m_clickToEdit = true;
    bool m_createOnType = true;
    bool m_customEditing = false;
    bool m_itemClickOnDrag = false;
    bool m_readOnly = false;
    TRBTVBorderStyle m_borderStyle = TRBTVBorderStyle::bsSingle;

    // selections
    TRBTimeViewItem* m_selectedItem = nullptr; // not owned
    // Empty is -1 rather than 0 because 0 is a valid day count, while DayOfDate refuses negative
    // dates.
    double m_selStart = -1;
    double m_selEnd = -1;
    double m_selAnchor = -1;
    double m_allDayStart = -1;
    double m_allDayEnd = -1;
    double m_allDayAnchor = -1;

    // interaction
    TRBTimeviewDay* m_mouseDay = nullptr;      // not owned: the geometry owns days
    TRBTVHitZone m_hotZone = TRBTVHitZone::None;
    TRBTimeViewItem* m_hotItem = nullptr;      // not owned
    Operation m_operation = Operation::None;
    TRBTimeviewDay* m_operationDay = nullptr;  // not owned
    // Set in the view that started the drag, and also in a target view while it moves a copy of
    // that view's item.
    bool m_itemDragging = false;               // an item move (drag and drop) runs
    // Set when a drag begins and not cleared by endSourceDrag, so it can still be read after the
    // drop.
    bool m_dragHappened = false;
    // beginItemDrag clears this and stops the click timer together, so that a press which turned
    // into a drag does not open the editor later.
    bool m_editPending = false;
    QPoint m_pressPoint;
    QPoint m_lastMousePos;                     // where the auto-scroll ticks track
    // Stays fixed while m_mouseDay follows the pointer. DragEnter needs the pressed day to measure
    // the grab, and falls back to the day under the pointer when this is null.
    TRBTimeviewDay* m_pressDay = nullptr;      // not owned
    QBasicTimer m_autoScrollTimer;
    int m_autoScrollDirection = 0;             // -1 up, 1 down
    QBasicTimer m_clickTimer;

    // item drag and drop: as the source, the item carried; as a target, the
    // item it moves (its own or its copy of another view's item)
    TRBTimeViewItem* m_dragSourceItem = nullptr; // not owned
    TRBTimeViewItem* m_dragItem = nullptr;     // not owned
    // Decides what leaving the view means: a copy taken outside is deleted, while the view's own
    // item is put back.
    bool m_dragCopy = false;
    bool m_dragBeganAllDay = false;
    // A one-time switch: the offset is measured on the first entry into the source view, so coming
    // back from another view keeps the original grab. A drop sets it again.
    bool m_takeGrabOffset = true;
    // In days, added to the pointer's time on every move; negative when the item was pressed below
    // its start.
    double m_grabOffset = 0;
    double m_dragStartTime = 0;
    // A QPointer because the target may be destroyed during the drag; dragDeliver then finds
    // nullptr and sends it nothing.
    QPointer<TRBTimeView> m_dragTarget;        // the view under the cursor while we drag

    // editing
    TRBTimeViewItem* m_editedItem = nullptr;   // not owned
    // As a child widget it is deleted by its parent, so no smart pointer owns it here.
    TRBTVEditor* m_editor = nullptr;           // child of the viewport
    bool m_editing = false;

    std::unique_ptr<TRBTimeViewHintWindow> m_hint;
    // Holds addresses of guards that live in callers' stack frames. There can be several at once,
    // since a handler may call back into the view.
    std::vector<ItemGuard*> m_itemGuards; // items held across callbacks
    // Lets a run of added items cost one layout, done by ensureLayout when positions are next
    // needed.
    bool m_layoutPending = false;          // items were added, the layout waits
};

} // namespace vcrm

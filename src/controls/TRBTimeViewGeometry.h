#pragma once

#include "controls/TRBTimeViewTypes.h"

#include <QRect>

#include <memory>
#include <vector>

class QPoint;

namespace vcrm {

class TRBTimeViewHost;
class TRBTimeViewItem;
class TRBTimeviewDay;

// What lies under a point of the view, found by HitTest.
struct TRBTVHit
{
    TRBTVHitZone zone = TRBTVHitZone::None;
    TRBTimeViewItem* item = nullptr; // not owned
};

// The day planner's geometry without widgets: the day columns, time <-> y,
// the arrangement of overlapping items in columns, item rectangles, hit zones
// and the vertical scroll position. Client coordinates: (0, 0) is the top
// left of the view's client area; the date captions come first, then the top
// space S for all-day items, then the 24 hours of the time area (H pixels),
// scrolled up by the offset O.
//
// Rectangles are returned as QRect(left, top, right - left, bottom - top), so
// left + width and top + height are the exclusive right and bottom edges.
class TRBTimeViewGeometry
{
public:
    TRBTimeViewGeometry();
    ~TRBTimeViewGeometry();
    TRBTimeViewGeometry(const TRBTimeViewGeometry&) = delete;
    TRBTimeViewGeometry& operator=(const TRBTimeViewGeometry&) = delete;

    // --- settings
    int captionHeight() const { return m_captionHeight; }
    void setCaptionHeight(int height) { m_captionHeight = height; }
    int rulerMarkHeight() const { return m_rulerMarkHeight; }
    void setRulerMarkHeight(int height) { m_rulerMarkHeight = height; }
    int markMinutes() const { return m_markMinutes; }
    void setMarkMinutes(int minutes) { m_markMinutes = minutes; }
    bool showRuler() const { return m_showRuler; }
    void setShowRuler(bool show) { m_showRuler = show; }
    int rulerWidth() const { return m_rulerWidth; }
    void setRulerWidth(int width) { m_rulerWidth = width; }
    bool showTopSpace() const { return m_showTopSpace; }
    void setShowTopSpace(bool show) { m_showTopSpace = show; }
    int daysGapWidth() const { return m_daysGapWidth; }
    void setDaysGapWidth(int width) { m_daysGapWidth = width; }
    bool daysGapCover() const { return m_daysGapCover; }
    void setDaysGapCover(bool cover) { m_daysGapCover = cover; }
    int clientWidth() const { return m_clientWidth; }
    int clientHeight() const { return m_clientHeight; }
    void setClientSize(int width, int height) { m_clientWidth = width; m_clientHeight = height; }

    // --- vertical geometry
    int timeAreaHeight() const; // H
    int topSpace() const { return m_showTopSpace ? m_topSpaceHeight : 0; } // S
    int topSpaceHeight() const { return m_topSpaceHeight; }
    int timeAreaTop() const { return topSpace() + m_captionHeight; } // S + CaptionHeight
    // y of a time of day, the minutes truncated to `resolution`; 1.0 is 24:00.
    int TimeToY(int resolution, double time) const;
    // The time of day at y in steps of `resolution` minutes (1.0 = 24:00),
    // truncating or to the nearest step.
    double YToTime(int y, int resolution, bool toNearest) const;

    // --- scrolling
    int scrollOffset() const { return m_offset; }       // O
    int scrollPosition() const { return m_position; }   // the thumb
    bool timeAreaFits() const;
    int scrollPage() const;
    int maxScrollPosition() const;
    // Clamps p and sets the offset, in whole marks unless smooth. True when
    // the offset changed.
    bool setScrollPosition(int position, bool smooth);
    // After a change of size or height: keeps the offset within range.
    void clampScroll(bool smooth);
    // The position that shows `time` (0..1) at the top of the time area.
    int positionOfTime(double time) const;

    // --- days
    void recreateDays(double firstDate, int count, TRBTimeViewHost* host);
    int dayCount() const { return int(m_days.size()); }
    TRBTimeviewDay& day(int index) const { return *m_days[size_t(index)]; }
    // Whether the day is one of the shown ones (a period change replaces them).
    bool holdsDay(const TRBTimeviewDay* day) const;
    // The shown day holding that date-time, nullptr when none.
    TRBTimeviewDay* dayOfDate(double dateTime) const;
    // The day column under x, nullptr outside the days.
    TRBTimeviewDay* dayAtX(int x) const;
    static bool touches(const TRBTimeViewItem& item, double dayDate);
    // Adds the item to the days it touches; Unregister takes it out of all.
    void registerItem(TRBTimeViewItem& item);
    // The same for an item that is in no day yet.
    void registerNewItem(TRBTimeViewItem& item);
    void unregisterItem(TRBTimeViewItem& item);
    // First and last shown day the item touches (-1 when none).
    int firstDayOf(const TRBTimeViewItem& item) const;
    int lastDayOf(const TRBTimeViewItem& item) const;

    // --- layout
    // Places the day columns, arranges every day's items and sizes the top
    // space. True when the top-space height changed (the caller updates the
    // scroll bar and lays out again).
    bool LayoutDays();
    void ArrangeItems(TRBTimeviewDay& day);
    QRect GetItemRect(const TRBTimeviewDay& day, const TRBTimeViewItem& item) const;
    static bool overlaps(const TRBTimeViewItem& q, const TRBTimeViewItem& p);

    // --- hit testing
    TRBTimeViewItem* ItemAt(const TRBTimeviewDay& day, const QPoint& point) const;
    TRBTVHit HitTest(const TRBTimeviewDay* day, const QPoint& point, TRBTVDragOptions dragOptions) const;

private:
    int m_captionHeight = 22;
    int m_rulerMarkHeight = 20;
    int m_markMinutes = 30;
    bool m_showRuler = true;
    int m_rulerWidth = 50;
    bool m_showTopSpace = true;
    int m_topSpaceHeight = 40;
    int m_daysGapWidth = 6;
    bool m_daysGapCover = true;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_offset = 0;
    int m_position = 0;
    std::vector<std::unique_ptr<TRBTimeviewDay>> m_days;
};

} // namespace vcrm

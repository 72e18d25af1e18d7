#pragma once

#include "platform/util/Colors.h"

#include <QRect>

class QPainter;
class QColor;
class QString;

namespace vcrm {

class TRBTimeView;
class TRBTimeViewGeometry;
class TRBTimeViewItem;
class TRBTimeviewDay;

// Paints the day planner onto any painter (the screen or a print picture):
// the background, the ruler, then each day with its gap, working hours,
// selection, time lines, items, top space and caption. The owner's draw
// events replace the parts its custom-draw options name.
class TRBTimeViewPainter
{
public:
    // `area`: the part of the client area to paint (all of it when empty);
    // items wholly outside it are left out.
    TRBTimeViewPainter(TRBTimeView& view, QPainter& painter, const QRect& area = QRect());

    void Paint();

private:
    void DrawRuler();
    void drawHourMarks(bool twelveHours);
    void drawFineMarks(bool twelveHours);
    void DrawItemsMarks();
    void drawCorner();
    void DrawDay(TRBTimeviewDay& day);
    void drawTopSpace(TRBTimeviewDay& day);
    void DrawCaption(TRBTimeviewDay& day);
    void DrawItem(const TRBTimeviewDay& day, TRBTimeViewItem& item);
    bool itemInArea(const TRBTimeviewDay& day, const TRBTimeViewItem& item) const;
    void drawItemImages(const TRBTimeViewItem& item, QRect& textRect, int left, int top, int right);
    bool twelveHourClock() const;

    void fill(int left, int top, int right, int bottom, WinColor color);
    void fill(int left, int top, int right, int bottom, const QColor& color);
    void hLine(int x1, int x2, int y, const QColor& color);
    void vLine(int x, int y1, int y2, const QColor& color);

    TRBTimeView& m_view;
    const TRBTimeViewGeometry& m_geometry;
    QPainter& m_painter;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_top = 0;   // S + CaptionHeight: the top of the time area
    int m_offset = 0;
    QRect m_area;
};

} // namespace vcrm

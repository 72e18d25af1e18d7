/*
 * Paints by layers: the background, then the ruler, then day after day, each later step covering
 * what it overlaps. Positions come from the view's geometry, and whatever moves with the time area
 * is shifted up by the scroll offset taken at construction. Days are drawn without a clip, so
 * timed items scrolled above the time area are hidden only because the top space and the caption
 * are drawn after them. Handlers for the ruler, top space, captions and items end the built-in
 * drawing of their part.
 */
#include "controls/TRBTimeViewPainter.h"

#include "controls/TRBTimeView.h"

#include "controls/PaintUtils.h"
#include "controls/TImageList.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TRBTimeviewDay.h"
#include "platform/util/DateMask.h"
#include "platform/util/DateTimeUtil.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace vcrm {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// The layout numbers are copied once, so a painter serves one layout and one scroll position. The
// members are initialised in the order the class declares them: the geometry must stay ahead of
// the sizes, and the sizes ahead of the area, which falls back on them.
TRBTimeViewPainter::TRBTimeViewPainter(TRBTimeView& view, QPainter& painter, const QRect& area)
    : m_view(view)
    , m_geometry(view.viewGeometry())
    , m_painter(painter)
    , m_clientWidth(m_geometry.clientWidth())
    , m_clientHeight(m_geometry.clientHeight())
    , m_top(m_geometry.timeAreaTop())
    , m_offset(m_geometry.scrollOffset())
    , m_area(area.isEmpty() ? QRect(0, 0, m_clientWidth, m_clientHeight) : area)
{
}

// Whether anything a timed item paints (its box, the selection bars and the
// gap marks, all within its day and G pixels above and below the box) lies
// in the painted area; those scrolled out of sight are not drawn.
bool TRBTimeViewPainter::itemInArea(const TRBTimeviewDay& day, const TRBTimeViewItem& item) const
{
    // Edges are computed as top plus height because QRect::bottom() is one less, and min and max
    // keep the test right for a box of negative height. With G = 8, a box at 100 of height 40
    // spans 92 to 148, so an area that starts at 150 leaves it out. Sideways the whole day column
    // counts, not the item's own width.
    const QRect r = m_geometry.GetItemRect(day, item);
    const int G = m_geometry.daysGapWidth();
    const int top = std::min(r.top(), r.top() + r.height()) - G;
    const int bottom = std::max(r.top(), r.top() + r.height()) + G;
    const int areaBottom = m_area.top() + m_area.height();
    const int areaRight = m_area.left() + m_area.width();
    return bottom >= m_area.top() && top < areaBottom && day.Left() + day.Width() + G >= m_area.left()
        && day.Left() - G < areaRight;
}

void TRBTimeViewPainter::fill(int left, int top, int right, int bottom, WinColor color)
{
    fill(left, top, right, bottom, colorFromWin(color));
}

// The right and bottom edges are exclusive, and an empty or reversed span paints nothing, so
// callers may pass edges that have crossed, as in a window lower than its header.
void TRBTimeViewPainter::fill(int left, int top, int right, int bottom, const QColor& color)
{
    if (right > left && bottom > top)
        m_painter.fillRect(QRect(left, top, right - left, bottom - top), color);
}

// Lines leave out their end point, as the platform draws them.
void TRBTimeViewPainter::hLine(int x1, int x2, int y, const QColor& color)
{
    if (x2 > x1)
        m_painter.fillRect(QRect(x1, y, x2 - x1, 1), color);
}

void TRBTimeViewPainter::vLine(int x, int y1, int y2, const QColor& color)
{
    if (y2 > y1)
        m_painter.fillRect(QRect(x, y1, 1, y2 - y1), color);
}

// The background covers the whole client area, not just the requested part; the area limits only
// which timed items are drawn.
void TRBTimeViewPainter::Paint()
{
    fill(0, 0, m_clientWidth, m_clientHeight, m_view.m_color);
    if (m_geometry.showRuler())
        DrawRuler();
    for (int i = 0; i < m_geometry.dayCount(); ++i)
        DrawDay(m_geometry.day(i));
}

// --- ruler ---------------------------------------------------------------------------------

bool TRBTimeViewPainter::twelveHourClock() const
{
    switch (m_view.m_rulerTimeFormat) {
    case TRBTVTimeFormat::tf24Hours: return false;
    case TRBTVTimeFormat::tf12Hours: return true;
    case TRBTVTimeFormat::tfLocaleDefault: break;
    }
    // A twelve-hour locale carries the am/pm placeholder in its short format, as in "h:mm AP", in
    // either case; one such as "HH:mm" has none.
    return QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1String("ap"), Qt::CaseInsensitive);
}

void TRBTimeViewPainter::DrawRuler()
{
    const int width = m_geometry.rulerWidth();
    // The handler takes over the whole strip from the top of the view, so the corner and the items
    // marks are left to it as well.
    if (m_view.m_customDrawOptions.testFlag(cdoRuler) && m_view.m_events.OnDrawRuler) {
        m_view.m_events.OnDrawRuler(m_view, m_painter, QRect(0, 0, width, m_clientHeight), m_offset);
        return;
    }
    fill(0, m_top, width, m_clientHeight, m_view.m_rulerColor);
    m_painter.save();
    // Hours scrolled above the time area would otherwise write into the corner; the height is held
    // at 0 when the window is lower than the header.
    m_painter.setClipRect(QRect(0, m_top, width, std::max(0, m_clientHeight - m_top)));
    const bool twelve = twelveHourClock();
    if (m_geometry.markMinutes() == 60)
        drawHourMarks(twelve);
    else
        drawFineMarks(twelve);
    // The clip has to be gone before the corner is drawn, as the corner lies wholly above it.
    m_painter.restore();
    if (m_view.m_options & (tvoItemsBelowMark | tvoItemsAboveMark))
        DrawItemsMarks();
    drawCorner();
}

void TRBTimeViewPainter::drawHourMarks(bool twelve)
{
    const int width = m_geometry.rulerWidth();
    const int mark = m_geometry.rulerMarkHeight();
    const QColor marks = colorFromWin(m_view.m_rulerMarksColor);
    const QLocale locale;
    m_painter.setFont(m_view.m_rulerFont);
    m_painter.setPen(m_view.palette().color(QPalette::WindowText));
    // The loop runs to 24 to draw the closing line of the day as well. On the twelve-hour clock 0
    // and 12 carry the locale's am and pm texts, 13 becomes "01:00" and 24 becomes "12:00".
    for (int i = 0; i <= 24; ++i) {
        const int y = m_top + i * mark - m_offset;
        hLine(4, width - 4, y - 1, marks);
        QString label;
        if (twelve && i == 0)
            label = QStringLiteral("12 ") + locale.amText();
        else if (twelve && i == 12)
            label = QStringLiteral("12 ") + locale.pmText();
        else
            label = twoDigits(twelve && i > 11 ? i - 12 : i) + QStringLiteral(":00");
        m_painter.drawText(QRect(4, y + 1, width - 8, mark - 4), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                           label);
    }
}

void TRBTimeViewPainter::drawFineMarks(bool twelve)
{
    const int width = m_geometry.rulerWidth();
    const int mark = m_geometry.rulerMarkHeight();
    // Here one mark is less than an hour, so the hour's height is taken from the whole time area
    // and not from the mark height.
    const int hour = m_geometry.timeAreaHeight() / 24;
    const QColor marks = colorFromWin(m_view.m_rulerMarksColor);
    const QLocale locale;
    const QFont small = m_view.m_rulerFont;
    QFont big = small;
    // A font sized in pixels reports a point size of -1, so its pixel size is doubled instead.
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * 2);
    else
        big.setPixelSize(big.pixelSize() * 2);
    m_painter.setFont(small);
    // The minutes column is as wide as "MM" in the small font; the hour's box and the short mark
    // lines are measured from it.
    const int w = m_painter.fontMetrics().horizontalAdvance(QStringLiteral("MM"));
    // The hour is drawn in a font twice the ruler's, right-aligned left of the
    // minutes; at the program's ruler widths that box is narrower than two
    // doubled digits, and the first digit was cut. The font shrinks until the
    // widest hour fits (never below the ruler's own font).
    big = fontFittingWidth(big, QStringLiteral("00"), width - w - 12, small);
    m_painter.setPen(m_view.palette().color(QPalette::WindowText));
    bool firstVisible = true;
    for (int i = 0; i < 24; ++i) {
        const int y = m_top + i * hour - m_offset;
        hLine(4, width - 4, y - 1, marks);
        int shownHour = i;
        // Midnight and noon both show 12, and 13 shows as 01.
        if (twelve)
            shownHour = i == 0 || i == 12 ? 12 : (i > 11 ? i - 12 : i);
        m_painter.setFont(big);
        m_painter.drawText(QRect(2, y + 1, width - w - 10, 2 * mark - 4), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                           twoDigits(shownHour));
        m_painter.setFont(small);
        QString minutes = QStringLiteral("00");
        // An hour counts as visible when its line is not above the time area. On the twelve-hour
        // clock the first such hour shows am or pm instead of "00", so a scrolled ruler still
        // tells the half of the day. With 48 pixels an hour and an offset of 400, hour 8 is at -17
        // and hour 9 at 31 from the top, so 9 gets the am text and 12 the pm text.
        const bool visible = y - 1 >= m_top;
        if (twelve && ((visible && firstVisible) || i == 0 || i == 12))
            minutes = i < 12 ? locale.amText() : locale.pmText();
        if (visible)
            firstVisible = false;
        m_painter.drawText(QRect(width - w - 4, y + 1, w, mark - 2), Qt::AlignCenter | Qt::TextSingleLine, minutes);
    }
    // The divisor is held at 1 or more against a mark height of 0. The short lines span only the
    // minutes column, leaving the big hour figures uncrossed.
    const int count = m_geometry.timeAreaHeight() / std::max(1, mark);
    for (int k = 0; k < count; ++k) {
        const int y = m_top + k * mark - m_offset - 1;
        hLine(width - w - 4, width - 4, y, marks);
    }
}

// Looks through the timed items of every day, since one item out of sight in any column is enough.
// An item that is partly visible sets neither flag: its bottom must reach no lower than the top of
// the time area, or its top must be at the client height or beyond. A null pixmap is not drawn
// even when its option is set.
void TRBTimeViewPainter::DrawItemsMarks()
{
    bool above = false;
    bool below = false;
    for (int i = 0; i < m_geometry.dayCount(); ++i) {
        const TRBTimeviewDay& day = m_geometry.day(i);
        for (const TRBTimeViewItem* item : day.items()) {
            if (item->allDay())
                continue;
            const QRect r = m_geometry.GetItemRect(day, *item);
            above = above || r.top() + r.height() <= m_top;
            below = below || r.top() >= m_clientHeight;
        }
    }
    const int width = m_geometry.rulerWidth();
    const QPixmap& up = m_view.m_itemsAboveMark;
    const QPixmap& down = m_view.m_itemsBelowMark;
    if (above && m_view.m_options.testFlag(tvoItemsAboveMark) && !up.isNull())
        m_painter.drawPixmap(width - up.width(), m_top, up);
    if (below && m_view.m_options.testFlag(tvoItemsBelowMark) && !down.isNull())
        m_painter.drawPixmap(width - down.width(), m_clientHeight - down.height(), down);
}

// Covers the ruler's part above the time area and closes it with a line on the last row before
// that area.
void TRBTimeViewPainter::drawCorner()
{
    const int width = m_geometry.rulerWidth();
    fill(0, 0, width, m_top, m_view.m_rulerColor);
    hLine(4, width - 4, m_top - 1, colorFromWin(m_view.m_rulerMarksColor));
}

// --- days ----------------------------------------------------------------------------------

void TRBTimeViewPainter::DrawDay(TRBTimeviewDay& day)
{
    const int L = day.Left();
    const int W = day.Width();
    const int G = m_geometry.daysGapWidth();
    const int H = m_geometry.timeAreaHeight();
    const auto& events = m_view.m_events;
    const bool customDays = m_view.m_customDrawOptions.testFlag(cdoDays);
    // This handler does not end the method: the gap, working hours, selection, lines and items
    // below are still painted over what it draws.
    if (customDays && events.OnDrawDay)
        events.OnDrawDay(m_view, m_painter, day, QRect(L, m_top, W, m_clientHeight - m_top), m_offset);

    // The gap is the first G pixels of the column, edged by a black line on either side, and
    // scrolls with the time area.
    fill(L, m_top - m_offset, L + G, m_top + H - m_offset, m_view.m_daysGapColor);
    vLine(L, m_top - m_offset, m_top + H - m_offset, Qt::black);
    vLine(L + G - 1, m_top - m_offset, m_top + H - m_offset, Qt::black);

    if (day.WorkDay())
        fill(L + G, m_geometry.TimeToY(1, day.BeginWork()), L + W, m_geometry.TimeToY(1, day.EndWork()),
             m_view.m_workingHoursColor);

    // The selection is held in days with a fraction and may cross midnight, so each day paints its
    // own share. From 99.5 to 100.25, day 99 paints from 0.5 to 1.0, day 100 from 0.0 to 0.25, and
    // day 101 nothing, as the end must lie after its date. A negative start means no selection.
    const double date = day.Date();
    const double selStart = m_view.m_selStart;
    const double selEnd = m_view.m_selEnd;
    if (selStart >= 0 && selStart < date + 1 && selEnd > date) {
        const double from = selStart >= date ? dayCountTime(selStart) : 0.0;
        const double to = selEnd < date + 1 ? dayCountTime(selEnd) : 1.0;
        fill(L + G, m_geometry.TimeToY(1, from), L + W, m_geometry.TimeToY(1, to), m_view.m_timeSelectionColor);
    }

    if (m_view.m_showTimeLines) {
        const QColor lines = colorFromWin(m_view.m_timeLinesColor);
        const int mark = m_geometry.rulerMarkHeight();
        // Each line sits on the last pixel row of its mark, level with the ruler's lines; the
        // divisor is kept from being 0.
        const int count = H / std::max(1, mark);
        for (int k = 0; k < count; ++k)
            hLine(L + G, L + W, m_top + (k + 1) * mark - m_offset - 1, lines);
    }

    // The selected item is drawn after the other timed items so that its box and bars lie over
    // neighbours they overlap. It may belong to another day, hence the check of this day's list. A
    // dragged item is skipped unless it is the selected one.
    TRBTimeViewItem* selected = m_view.m_selectedItem;
    for (TRBTimeViewItem* item : day.items())
        if (!item->allDay() && item != selected && !item->dragging() && itemInArea(day, *item))
            DrawItem(day, *item);
    if (selected && !selected->allDay() && day.items().contains(selected) && itemInArea(day, *selected))
        DrawItem(day, *selected);

    // The top space must follow the timed items, to cover those scrolled above the time area, and
    // precede the all-day items, which are drawn on it.
    drawTopSpace(day);
    for (TRBTimeViewItem* item : day.items())
        if (item->allDay())
            DrawItem(day, *item);
    DrawCaption(day);
}

void TRBTimeViewPainter::drawTopSpace(TRBTimeviewDay& day)
{
    const QRect rect(day.Left(), m_geometry.captionHeight(), day.Width(), m_top - m_geometry.captionHeight());
    // The handler is asked before the height is tested, so its rectangle may be empty.
    if (m_view.m_customDrawOptions.testFlag(cdoDays) && m_view.m_events.OnDrawTopSpace) {
        m_view.m_events.OnDrawTopSpace(m_view, m_painter, day, rect);
        return;
    }
    if (rect.height() <= 0)
        return;
    // Both ends of the all-day selection are included: 100 to 102 marks three days. A negative
    // start means none.
    const bool selected = m_view.m_allDayStart >= 0 && day.Date() >= m_view.m_allDayStart
                       && day.Date() <= m_view.m_allDayEnd;
    m_painter.fillRect(rect, colorFromWin(selected ? m_view.m_allDaySelectionColor : m_view.m_topSpaceColor));
    vLine(rect.left(), rect.top(), rect.top() + rect.height(), Qt::black);
    hLine(rect.left(), rect.left() + rect.width(), m_top - 1, colorFromWin(m_view.m_rulerMarksColor));
}

void TRBTimeViewPainter::DrawCaption(TRBTimeviewDay& day)
{
    // One row is left for the shadow line: at a caption height of 20 the face takes rows 0 to 18
    // and the shadow row 19.
    const QRect rect(day.Left(), 0, day.Width(), m_geometry.captionHeight() - 1);
    if (m_view.m_customDrawOptions.testFlag(cdoCaptions) && m_view.m_events.OnDrawCaption) {
        m_view.m_events.OnDrawCaption(m_view, m_painter, rect, day);
        return;
    }
    const QPalette& palette = m_view.palette();
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    m_painter.fillRect(rect, colorFromWin(WinColors::BtnFace));
    hLine(rect.left(), right, rect.top(), palette.color(QPalette::Light));
    vLine(rect.left(), rect.top(), bottom, palette.color(QPalette::Light));
    hLine(rect.left(), right, bottom - 1, palette.color(QPalette::Dark));
    vLine(right - 1, rect.top(), bottom, palette.color(QPalette::Dark));
    hLine(rect.left(), right, bottom, palette.color(QPalette::Shadow));

    m_painter.setFont(m_view.font());
    m_painter.setPen(palette.color(QPalette::ButtonText));
    const QDateTime when = daysToDateTime(day.Date());
    const QRect textRect = rect.adjusted(2, 1, -2, -1);
    // Metrics are read after the font is set, since they describe the painter's current font.
    const QFontMetrics metrics = m_painter.fontMetrics();
    // The long, medium and short formats are tried in turn until one fits the column; if even the
    // short one is too wide, it is cut with an ellipsis.
    QString text = formatDateMask(m_view.m_longCaptionFormat, when);
    if (metrics.horizontalAdvance(text) > textRect.width())
        text = formatDateMask(m_view.m_mediumCaptionFormat, when);
    if (metrics.horizontalAdvance(text) > textRect.width())
        text = formatDateMask(m_view.m_shortCaptionFormat, when);
    text = metrics.elidedText(text, Qt::ElideRight, textRect.width());
    m_painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// --- items ---------------------------------------------------------------------------------

void TRBTimeViewPainter::DrawItem(const TRBTimeviewDay& day, TRBTimeViewItem& item)
{
    const QRect rect = m_geometry.GetItemRect(day, item);
    const int L = rect.left();
    const int T = rect.top();
    // R and B are exclusive edges, one past the last pixel, as fill() expects.
    const int R = L + rect.width();
    const int B = T + rect.height();
    const int G = m_geometry.daysGapWidth();
    const bool selected = &item == m_view.m_selectedItem;
    // A timed item keeps its own colour when selected and shows the selection by bars; an all-day
    // item changes colour instead.
    const WinColor fillColor = !item.allDay() ? item.color()
                             : selected       ? m_view.m_allDayItemSelectionColor
                                              : item.allDayColor();
    // Brush and pen are set before the handler is called, so it starts with the item's colour and
    // a black outline; the saved state undoes whatever it changes.
    m_painter.setBrush(colorFromWin(fillColor));
    m_painter.setPen(QPen(Qt::black, 0));
    if (m_view.m_customDrawOptions.testFlag(cdoItems) && m_view.m_events.OnDrawItem) {
        m_painter.save();
        m_view.m_events.OnDrawItem(m_view, m_painter, item, rect);
        m_painter.restore();
        return;
    }
    // The bars reach G pixels beyond the box and one row into it, which the box then paints over.
    // With G = 8, T = 100 and B = 140 they fill rows 92 to 100 and 139 to 147. itemInArea() allows
    // for the same G.
    if (selected && !item.allDay()) {
        const QColor bars = colorFromWin(m_view.m_itemSelectionColor);
        fill(L - G + 1, T - G, R, T + 1, bars);
        fill(L - G + 1, B - 1, R, B + G, bars);
    }
    drawRectangle(m_painter, rect, Qt::black, colorFromWin(fillColor));
    if (!item.allDay() && m_view.m_options.testFlag(tvoShowDaysGapCover)) {
        // An item outside the first column gets a strip at its own left edge too; the day's gap is
        // covered over the item's rows in either case.
        if (item.column(day.index()) != 0)
            fill(L - G + 1, T, L + 1, B, m_view.m_daysGapCoverColor);
        fill(day.Left(), T, day.Left() + G, B, m_view.m_daysGapCoverColor);
    }
    QRect textRect(L + G - 1, T, R - (L + G - 1), B - T);
    // Must run before the text is drawn, because it narrows textRect to make room for the images.
    drawItemImages(item, textRect, L + G + 1, T + 2, R);
    m_painter.setFont(m_view.font());
    m_painter.setPen(m_view.palette().color(QPalette::Text));
    // edit-control line handling: the caption's own line breaks are kept
    const unsigned format = TextFormat::WordBreak | TextFormat::EndEllipsis | TextFormat::NoPrefix
                          | (item.allDay() ? TextFormat::Center : TextFormat::Left);
    drawText(m_painter, textRect.adjusted(3, 2, -3, -2), item.caption(), format);
}

void TRBTimeViewPainter::drawItemImages(const TRBTimeViewItem& item, QRect& textRect, int left, int top, int right)
{
    const TImageList* images = m_view.m_images;
    if (!images)
        return;
    // An image needs both its flag and an index within the list, so an index of -1 turns it off.
    auto shows = [&](int index, bool flag) { return flag && index >= 0 && index < images->count(); };
    const bool reminder = shows(m_view.m_reminderImageIndex, item.reminder());
    const bool privateMark = shows(m_view.m_privateImageIndex, item.isPrivate());
    if (!reminder && !privateMark)
        return;
    const int width = images->width();
    const bool rightToLeft = m_view.layoutDirection() == Qt::RightToLeft;
    // In a right-to-left layout the images stand at the right edge and the text gives way there.
    // The text loses one image width plus 2 pixels even for two images, as they are stacked.
    const int x = rightToLeft ? right - width - 2 : left;
    if (rightToLeft)
        textRect.setRight(textRect.right() - (width + 2));
    else
        textRect.setLeft(textRect.left() + width + 2);
    m_painter.save();
    // Images are cut off where a short item ends. Intersecting keeps a clip already set on the
    // painter, and the 1 is added because QRect::bottom() is the last row inside.
    m_painter.setClipRect(QRect(x, top, width, std::max(0, textRect.bottom() - top + 1)), Qt::IntersectClip);
    int y = top;
    if (reminder) {
        images->draw(m_painter, x, y, m_view.m_reminderImageIndex);
        y += images->height() + 1;
    }
    // Without a reminder this image takes the top place; otherwise it starts one pixel below the
    // first, at top + 17 for images 16 high.
    if (privateMark)
        images->draw(m_painter, x, y, m_view.m_privateImageIndex);
    m_painter.restore();
}

} // namespace vcrm

/*
 * Works out where the tabs of a strip and its two scroll arrows lie, as if the strip were on top,
 * and keeps the scroll position, arrow state and hot tab between calls. Natural lengths come in
 * through setTabLengths; recalculate then turns them into lengths, rows and rectangles, and the
 * hit tests and scrolling read those results. A changed first visible tab takes effect on the
 * rectangles at the next recalculate, which scrollTo runs itself with the stored settings. Static
 * helpers turn rectangles and points between strip and widget coordinates for the other three
 * sides.
 */
#include "controls/TWebPageControlButtons.h"

#include <QSize>

#include <algorithm>

namespace vcrm {

namespace {

constexpr int kB = TWebPageControlButtons::kBorderSize;

// One past the last pixel, unlike QRect::right(), which is x + width - 1: x 10 and width 5 give
// 15, not 14. Edges in this form subtract to a width without a correction.
int rightEdge(const QRect& r)
{
    return r.x() + r.width();
}

int bottomEdge(const QRect& r)
{
    return r.y() + r.height();
}

} // namespace

// Each case sets just what differs from the defaults of TWebTabStyleTraits, so a value outside the
// switch gets zero margins and no special behaviour. The constructor calls this once and the
// layout reads the stored copy.
TWebTabStyleTraits TWebPageControlButtons::traitsOf(TWebTabStyle style)
{
    TWebTabStyleTraits t;
    switch (style) {
    case WebTab::dxtsTabs:
        t.endMargin = kB;
        t.frameWidths = QMargins(1, 1, 2, 2);
        t.activeTabClickFocuses = true;
        t.activeRowToFront = true;
        break;
    case WebTab::dxtsButtons:
        t.extraTabHeight = 2 * kB;
        t.activeTabClickFocuses = true;
        break;
    case WebTab::dxtsFlatButtons:
        t.extraTabHeight = 2 * kB;
        t.extraTabLength = 4 * kB;
        t.activeTabClickFocuses = true;
        t.clipToTabRect = true;
        break;
    case WebTab::dxtsFlat:
        t.extraTabHeight = kB;
        t.endMargin = 3 * kB;
        t.activeRowToFront = true;
        t.hotScrollButtons = true;
        break;
    }
    return t;
}

TWebPageControlButtons::TWebPageControlButtons(TWebTabStyle style)
    : m_style(style)
    , m_traits(traitsOf(style))
{
}

// With text 13 high, images 16 high and the flat style, the text asks for 13 + 6 = 19 and the
// image for 16 + 4 = 20; the larger one plus 2 extra gives 22. A fixed height is returned as it
// is, without the extra height.
int TWebPageControlButtons::tabHeight(int textHeight, int imageHeight, int fixedTabHeight) const
{
    if (fixedTabHeight != 0)
        return fixedTabHeight;
    int height = textHeight + 3 * kB;
    if (imageHeight >= 0)
        height = std::max(height, imageHeight + 2 * kB);
    return height + m_traits.extraTabHeight;
}

int TWebPageControlButtons::imageExtent(int imageWidth, int imageIndex)
{
    if (imageWidth < 0 || imageIndex == -1)
        return 0;
    return imageWidth + 2 * kB;
}

// A caption 40 wide with an image 16 wide in the flat button style takes 40 + 10 + 20 + 8 = 78.
// The result is meant as an entry for setTabLengths.
int TWebPageControlButtons::tabLength(int captionWidth, int fixedTabWidth, int imageWidth, int imageIndex) const
{
    if (fixedTabWidth != 0) {
        // a fixed length still leaves room for the image
        const int extent = imageWidth >= 0 ? imageWidth + 2 * kB : 0;
        // A fixed width of 15 with images 16 wide becomes 20. The image index plays no part here,
        // so a tab without an image gets the same length as its neighbours.
        return std::max(fixedTabWidth, extent);
    }
    return captionWidth + 10 + imageExtent(imageWidth, imageIndex) + m_traits.extraTabLength;
}

// Replaces the tabs, so their rectangles stay empty and tabAt finds nothing until recalculate has
// run.
void TWebPageControlButtons::setTabLengths(const std::vector<int>& lengths)
{
    m_tabs.assign(lengths.size(), Tab());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        m_tabs[i].naturalLength = lengths[i];
    // With no tabs the upper bound would be -1, below the lower one, which std::clamp does not
    // allow; the inner max keeps it at 0.
    m_firstVisible = std::clamp(m_firstVisible, 0, std::max(0, tabCount() - 1));
    if (m_hotTab >= tabCount())
        m_hotTab = -1;
}

// The order matters: rows are arranged from the lengths, rectangles need lengths and rows, and the
// arrows depend on the finished rectangles and the row count.
void TWebPageControlButtons::recalculate(const Settings& settings)
{
    m_settings = settings;
    calcTabWidths();
    calcTabRows();
    calcTabRects();
    calcScrollButtonRects();
}

int TWebPageControlButtons::tabsAreaHeight() const
{
    if (m_tabs.empty() || m_settings.hideButtons)
        return 0;
    return rowPitch() * m_rowCount;
}

int TWebPageControlButtons::tabsAreaLength() const
{
    return m_settings.controlLength - 2 * m_traits.endMargin;
}

// Resets the previous layout first, because a tab scrolled out of view must end up with length 0
// and an empty rectangle; scrollingNeeded recognises it by that.
void TWebPageControlButtons::calcTabWidths()
{
    for (Tab& t : m_tabs) {
        t.rect = QRect();
        t.length = 0;
        t.row = 1;
    }
    if (m_settings.multiLine) {
        for (Tab& t : m_tabs)
            t.length = t.naturalLength;
        return;
    }
    const int available = tabsAreaLength();
    int sum = 0;
    for (int i = m_firstVisible; i < tabCount(); ++i) {
        m_tabs[std::size_t(i)].length = m_tabs[std::size_t(i)].naturalLength;
        sum += m_tabs[std::size_t(i)].length;
        // The tab that reaches the limit is still laid out, so the last one may be cut off by the
        // end of the strip. With 200 available and tabs of 80, three get a length.
        if (sum >= available)
            break;
    }
}

void TWebPageControlButtons::calcTabRows()
{
    m_rowCount = 1;
    if (!m_settings.multiLine || m_tabs.empty())
        return;
    // Rows replace scrolling, so a position left over from single-line mode is dropped.
    m_firstVisible = 0;
    std::vector<TWebMultiLineRecord> records;
    records.reserve(m_tabs.size());
    for (const Tab& t : m_tabs)
        records.push_back({t.length, 1});
    m_rowCount = arrangeTabRows(records, tabsAreaLength(), m_settings.raggedRight);
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i].length = records[i].length;
        m_tabs[i].row = records[i].row;
    }
    const int active = m_settings.activeTab;
    if (m_traits.activeRowToFront && active >= 0 && active < tabCount()) {
        // the active tab's row moves next to the page
        const int d = m_rowCount - m_tabs[std::size_t(active)].row;
        if (d > 0)
            for (Tab& t : m_tabs)
                t.row = ((t.row + d - 1) % m_rowCount) + 1;
    }
}

void TWebPageControlButtons::calcTabRects()
{
    const int pitch = rowPitch();
    if (m_settings.multiLine) {
        // One running x for each row, indexed by the row number; rows count from 1, hence the
        // extra entry. Tabs are placed in tab order, whatever row they belong to.
        std::vector<int> rowFill(std::size_t(m_rowCount) + 1, m_traits.endMargin);
        for (Tab& t : m_tabs) {
            int& x = rowFill[std::size_t(t.row)];
            t.rect = QRect(x, pitch * (t.row - 1), t.length, pitch);
            x += t.length;
        }
        return;
    }
    const int available = tabsAreaLength();
    int x = m_traits.endMargin;
    for (int i = m_firstVisible; i < tabCount(); ++i) {
        Tab& t = m_tabs[std::size_t(i)];
        t.rect = QRect(x, 0, t.length, pitch);
        x += t.length;
        if (x >= available)
            break;
    }
}

// Needs the tab rectangles of the same pass, since scrollingNeeded looks at the first and last
// one.
void TWebPageControlButtons::calcScrollButtonRects()
{
    // the arrows exist only while they are drawn
    if (!scrollingNeeded()) {
        m_leftArrow = m_rightArrow = QRect();
        return;
    }
    // With tab height 20 and control length 300, top is 1 and bottom is 22 - 4 = 18, so the arrows
    // are 17 pixel squares. The right one starts at 283 and the left one at 262, which leaves a
    // gap of 4 between them.
    const int top = m_settings.tabHeight - 19;
    const int bottom = tabsAreaHeight() - 4;
    const int h = bottom - top;
    const int w = m_settings.controlLength;
    m_rightArrow = QRect(w - h, top, h, h);
    m_leftArrow = QRect(w - h - 2 * kB - h, top, h, h);
}

// A tab scrolled off the front or not reached at the end has an empty rectangle, so either one is
// enough to call for arrows. A last tab that is laid out but runs past the control's end counts as
// well.
bool TWebPageControlButtons::scrollingNeeded() const
{
    if (m_tabs.empty() || m_settings.multiLine)
        return false;
    const Tab& first = m_tabs.front();
    const Tab& last = m_tabs.back();
    const bool allShown = !first.rect.isEmpty() && !last.rect.isEmpty()
        && m_settings.controlLength >= rightEdge(last.rect);
    return !allShown;
}

// Requires active to be below tabCount(). A tab at or before the first visible one becomes the
// first itself; for a later one the method walks back from it to find how many tabs before it
// still fit.
void TWebPageControlButtons::makeActiveTabVisible(int active)
{
    if (m_settings.multiLine)
        return;
    if (m_firstVisible >= active) {
        if (active >= 0)
            m_firstVisible = active;
        return;
    }
    int total = 0;
    // Natural lengths are used because tabs outside the current layout have a laid out length of
    // 0.
    for (const Tab& t : m_tabs)
        total += t.naturalLength;
    const int available = tabsAreaLength();
    // leave room for the two scroll arrows when the tabs do not fit
    int room = total > available ? available - 2 * rowPitch() : available;
    int e = active;
    // Stops at the tab that uses up the room. With tabs of 50, room 156 and active tab 4, tabs 4,
    // 3 and 2 leave 6, and tab 1 brings it to -44 with e at 1.
    while (room > 0 && e >= m_firstVisible) {
        room -= m_tabs[std::size_t(e)].naturalLength;
        if (room > 0)
            --e;
    }
    // Room below 0 means tab e does not fit whole, so the strip starts one later, at 2 in that
    // example; room of exactly 0 keeps e. If the loop ran past the first visible tab, everything
    // up to the active one fits and nothing moves.
    if (e >= m_firstVisible)
        m_firstVisible = e + (room < 0 ? 1 : 0);
    // When even the active tab is longer than the room, e + 1 would lie behind it; the tab is then
    // shown first, though cut off.
    if (m_firstVisible > active)
        m_firstVisible = active;
}

void TWebPageControlButtons::scrollHomeWhenAllFit()
{
    if (m_settings.multiLine)
        return;
    int total = 0;
    for (const Tab& t : m_tabs)
        total += t.naturalLength;
    if (total <= tabsAreaLength())
        m_firstVisible = 0;
}

bool TWebPageControlButtons::scrollTo(int n)
{
    if (m_tabs.empty())
        return false;
    n = std::clamp(n, 0, tabCount() - 1);
    const QRect& last = m_tabs.back().rect;
    // A step forward ends once the last tab lies clear of the left arrow, otherwise the strip
    // could be scrolled until mostly empty. Steps back are not held up by this.
    if (n > m_firstVisible && !last.isEmpty() && rightEdge(last) <= m_leftArrow.x())
        return false;
    if (n == m_firstVisible)
        return false;
    m_firstVisible = n;
    recalculate(m_settings);
    return true;
}

bool TWebPageControlButtons::setScrollState(int state)
{
    if (state == m_scrollState)
        return false;
    m_scrollState = state;
    return true;
}

// Changes the state directly and starts or stops no timer. A paused arrow resumes just over its
// own rectangle, so sliding from the left arrow to the right one does not press the right one.
// Idle and hot states are left alone.
void TWebPageControlButtons::trackPressedArrow(const QPoint& point)
{
    const bool onLeft = m_leftArrow.contains(point);
    const bool onRight = m_rightArrow.contains(point);
    switch (m_scrollState) {
    case ssLeftPressed:
        if (!onLeft)
            m_scrollState = ssLeftPaused;
        break;
    case ssLeftPaused:
        if (onLeft)
            m_scrollState = ssLeftPressed;
        break;
    case ssRightPressed:
        if (!onRight)
            m_scrollState = ssRightPaused;
        break;
    case ssRightPaused:
        if (onRight)
            m_scrollState = ssRightPressed;
        break;
    default:
        break;
    }
}

// Tabs that are not laid out have a null rectangle, which contains no point, so they cannot be
// hit.
int TWebPageControlButtons::tabAt(const QPoint& point) const
{
    for (int i = 0; i < tabCount(); ++i)
        if (m_tabs[std::size_t(i)].rect.contains(point))
            return i;
    return -1;
}

namespace {

int rowTotal(const std::vector<TWebMultiLineRecord>& tabs, const std::vector<int>& group, int row)
{
    int total = 0;
    for (int i : group)
        if (tabs[std::size_t(i)].row == row)
            total += tabs[std::size_t(i)].length;
    return total;
}

// The last tab of a row within the group, or -1.
int lastOfRow(const std::vector<TWebMultiLineRecord>& tabs, const std::vector<int>& group, int row)
{
    int last = -1;
    for (int i : group)
        if (tabs[std::size_t(i)].row == row)
            last = i;
    return last;
}

// Moves the last tab of a row down while the row, without that tab, is still at least as long as
// the next one. The next row therefore never grows beyond what the giving row held, and tab order
// is kept. For length 100, four tabs of 30 start as rows of 90 and 30; since 90 - 30 >= 30 one
// moves, giving 60 and 60.
void balanceRows(std::vector<TWebMultiLineRecord>& tabs, const std::vector<int>& group, int firstRow, int lastRow)
{
    // Each move lowers the sum of the squared row totals, so the passes end;
    // the bound only guards against lengths of 0.
    for (std::size_t pass = 0; pass <= tabs.size() * tabs.size(); ++pass) {
        bool moved = false;
        for (int row = firstRow; row < lastRow; ++row) {
            const int last = lastOfRow(tabs, group, row);
            if (last < 0)
                continue;
            if (rowTotal(tabs, group, row) - tabs[std::size_t(last)].length >= rowTotal(tabs, group, row + 1)) {
                tabs[std::size_t(last)].row = row + 1;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
}

// Hands out the missing length one pixel at a time in tab order, so tabs of a row gain amounts
// that differ by at most 1. Two tabs of 30 stretched to 65 become 33 and 32.
void stretchRows(std::vector<TWebMultiLineRecord>& tabs, const std::vector<int>& group, int firstRow, int lastRow,
                 int length)
{
    for (int row = firstRow; row <= lastRow; ++row) {
        int total = rowTotal(tabs, group, row);
        // A row with none of the group's tabs has nothing to grow, and the loop below would not
        // end.
        if (total <= 0)
            continue;
        while (total < length) {
            for (int i : group) {
                if (tabs[std::size_t(i)].row != row || total >= length)
                    continue;
                ++tabs[std::size_t(i)].length;
                ++total;
            }
        }
    }
}

} // namespace

// Changes the records in place: lengths may be cut or stretched, and rows are numbered from 1.
// Short tabs fill rows greedily and are collected in a group, which is evened out when it is
// flushed.
int TWebPageControlButtons::arrangeTabRows(std::vector<TWebMultiLineRecord>& tabs, int length, bool raggedRight)
{
    if (tabs.empty())
        return 0;
    std::vector<int> group;
    auto flush = [&] {
        if (!raggedRight && !group.empty()) {
            const int firstRow = tabs[std::size_t(group.front())].row;
            const int lastRow = tabs[std::size_t(group.back())].row;
            balanceRows(tabs, group, firstRow, lastRow);
            stretchRows(tabs, group, firstRow, lastRow, length);
        }
        group.clear();
    };
    int row = 1;
    int fill = 0;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        TWebMultiLineRecord& t = tabs[i];
        if (t.length >= length || (i > 0 && t.length + tabs[i - 1].length >= length))
            flush();
        if (t.length < length) {
            group.push_back(int(i));
            if (fill + t.length > length) {
                ++row;
                fill = t.length;
            } else {
                fill += t.length;
            }
            t.row = row;
        } else {
            // a tab longer than the strip gets a row of its own, cut to length
            t.length = length;
            // An unfinished row is closed first, and the row after the long tab is opened at once.
            // With length 100, tabs of 40, 150 and 40 land in rows 1, 2 and 3.
            if (fill > 0)
                ++row;
            t.row = row;
            ++row;
            fill = 0;
        }
    }
    flush();
    // The last tab's row is the count; the variable row is already one further when the last tab
    // was a long one.
    return tabs.back().row;
}

// Only the offsets are turned; r must already be in the coordinates of the side concerned. A dTop
// of -2 grows the rectangle by 2 away from the page: at the top edge for top tabs, and at the
// bottom, left or right edge for the others.
QRect TWebPageControlButtons::rotateRect(const QRect& r, int dLeft, int dTop, int dRight, int dBottom,
                                         TWebTabPosition position)
{
    int l = r.x(), t = r.y(), rr = rightEdge(r), b = bottomEdge(r);
    switch (position) {
    case WebTab::dxtpTop:
        l += dLeft, t += dTop, rr += dRight, b += dBottom;
        break;
    case WebTab::dxtpBottom:
        l += dLeft, t -= dBottom, rr += dRight, b -= dTop;
        break;
    case WebTab::dxtpLeft:
        l += dTop, t += dLeft, rr += dBottom, b += dRight;
        break;
    case WebTab::dxtpRight:
        l -= dBottom, t += dLeft, rr -= dTop, b += dRight;
        break;
    }
    return QRect(l, t, rr - l, b - t);
}

// In a widget of 200 by 100, the strip rectangle at (10, 0) sized 50 by 22 goes to (10, 78) for
// bottom tabs. For right tabs it goes to (178, 10), sized 22 by 50.
QRect TWebPageControlButtons::stripToWidget(const QRect& r, const QSize& widget, TWebTabPosition position)
{
    switch (position) {
    case WebTab::dxtpTop:
        break;
    case WebTab::dxtpBottom:
        return QRect(r.x(), widget.height() - bottomEdge(r), r.width(), r.height());
    case WebTab::dxtpLeft:
        return QRect(r.y(), r.x(), r.height(), r.width());
    case WebTab::dxtpRight:
        return QRect(widget.width() - bottomEdge(r), r.x(), r.height(), r.width());
    }
    return r;
}

QPoint TWebPageControlButtons::widgetToStrip(const QPoint& p, const QSize& widget, TWebTabPosition position)
{
    switch (position) {
    case WebTab::dxtpTop:
        break;
    case WebTab::dxtpBottom:
        // The extra 1 is there because a point names a pixel, not an edge: in a widget 100 high
        // the lowest pixel, 99, is strip y 0.
        return QPoint(p.x(), widget.height() - 1 - p.y());
    case WebTab::dxtpLeft:
        return QPoint(p.y(), p.x());
    case WebTab::dxtpRight:
        return QPoint(p.y(), widget.width() - 1 - p.x());
    }
    return p;
}

std::array<QPoint, 3> TWebPageControlButtons::scrollArrowGlyph(const QRect& r, bool leftArrow)
{
    const int left = r.x(), right = rightEdge(r), top = r.y(), bottom = bottomEdge(r);
    const int s = (bottom - top) - 6;
    // n is the depth of the triangle and 2 * n - 1 the length of its base, an odd number so that
    // the tip falls on a whole pixel. A square of 15 gives s = 9 and n = 5, so the base covers 9
    // pixels; small squares still get 3 by 5.
    int n = (s % 2 != 0) ? (s + 1) / 2 : s / 2 - 1;
    n = std::max(n, 3);
    const int y0 = (top + bottom - 2 * n + 1) / 2;
    if (leftArrow) {
        // the left glyph sits right of centre, under the frame that is drawn
        // shifted right by a third of the arrow's width
        const int x0 = (left + right - n) / 2 + 2 * n;
        return {QPoint(x0, y0), QPoint(x0, y0 + 2 * n - 2), QPoint(x0 - n + 1, y0 + n - 1)};
    }
    const int x0 = (left + right - n) / 2;
    return {QPoint(x0, y0), QPoint(x0, y0 + 2 * n - 2), QPoint(x0 + n - 1, y0 + n - 1)};
}

} // namespace vcrm

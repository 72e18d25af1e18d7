#pragma once

#include "controls/WebTabTypes.h"

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <array>
#include <vector>

namespace vcrm {

// One tab while rows are arranged: its length along the strip and its row.
struct TWebMultiLineRecord
{
    int length = 0;
    int row = 1;
};

// What one tab style changes in the layout and the behaviour of the strip.
struct TWebTabStyleTraits
{
    int extraTabHeight = 0; // added to the base tab height unless TabHeight is set
    int extraTabLength = 0; // added to a tab's length unless TabWidth is set
    int endMargin = 0;      // free space at both ends of the strip
    QMargins frameWidths;   // frame around the page area
    bool activeTabClickFocuses = false;
    bool activeRowToFront = false;
    bool clipToTabRect = false;
    bool hotScrollButtons = false;
};

// The tab strip's arithmetic, free of widgets so it can be checked as plain
// logic: the tabs of the showing pages in tab order, their lengths, rows and
// rectangles, the first visible tab of a single-line strip, the scroll arrows
// and their state. All geometry is expressed for tabs on top ("strip
// coordinates": x along the strip, y away from the strip's outer edge);
// rotateRect maps it to the other sides.
class TWebPageControlButtons
{
public:
    static constexpr int kBorderSize = 2; // GetBorderSize, the same in every style

    // Scroll-arrow states.
    enum ScrollState {
        ssNone = 0,
        ssLeftPressed = 1,
        ssRightPressed = 2,
        ssLeftPaused = 3,
        ssRightPaused = 4,
        ssLeftHot = 5,
        ssRightHot = 6,
    };

    struct Tab
    {
        int naturalLength = 0; // CalcWidth
        int length = 0;        // as laid out (0 while not laid out)
        int row = 1;
        QRect rect;            // empty while the tab is not laid out
    };

    // What the control tells the layout on every recalculation.
    struct Settings
    {
        int controlLength = 0; // width, or height for tabs on the left or right
        int tabHeight = 0;     // GetTabHeight
        bool multiLine = false;
        bool raggedRight = false;
        bool hideButtons = false;
        int activeTab = -1;
    };

    explicit TWebPageControlButtons(TWebTabStyle style);

    TWebTabStyle style() const { return m_style; }
    const TWebTabStyleTraits& traits() const { return m_traits; }
    static TWebTabStyleTraits traitsOf(TWebTabStyle style);

    // GetTabHeight: `fixedTabHeight` when set, else the larger of the text
    // height of "Wt" + 3 borders and (imageHeight >= 0: with images) the
    // image height + 2 borders, plus the style's extra height.
    int tabHeight(int textHeight, int imageHeight, int fixedTabHeight) const;
    // The image extent of a tab: image width + 2 borders; 0 without images
    // (imageWidth < 0) or for ImageIndex -1.
    static int imageExtent(int imageWidth, int imageIndex);
    // CalcWidth of a tab.
    int tabLength(int captionWidth, int fixedTabWidth, int imageWidth, int imageIndex) const;

    // The tab objects: one per showing tab, with its CalcWidth. Keeps the
    // first visible tab and the hot tab within the new count.
    void setTabLengths(const std::vector<int>& lengths);
    int tabCount() const { return int(m_tabs.size()); }
    const Tab& tab(int index) const { return m_tabs.at(std::size_t(index)); }

    // Recalculate: CalcTabWidths, CalcTabRows, CalcTabRects, CalcScrollButtonRects.
    void recalculate(const Settings& settings);
    const Settings& settings() const { return m_settings; }

    int endMargin() const { return m_traits.endMargin; }
    int rowPitch() const { return m_settings.tabHeight + kBorderSize; }
    int rowCount() const { return m_rowCount; }
    int tabsAreaHeight() const; // the strip's depth
    int tabsAreaLength() const; // the available length

    // Single line: the first visible tab and whether the tabs need scrolling.
    int firstVisible() const { return m_firstVisible; }
    bool scrollingNeeded() const;
    // Moves the first visible tab so that tab `active` shows (single line;
    // nothing in multi-line mode). Call recalculate afterwards.
    void makeActiveTabVisible(int active);
    // After the strip has grown: with room for every tab, none is scrolled away.
    void scrollHomeWhenAllFit();
    // A scroll-arrow step to first visible tab n; true when it moved (the
    // layout is then recalculated).
    bool scrollTo(int n);

    QRect leftArrowRect() const { return m_leftArrow; }
    QRect rightArrowRect() const { return m_rightArrow; }
    int scrollState() const { return m_scrollState; }
    // True when the state changed.
    bool setScrollState(int state);
    // The repeat timer's view of a held arrow: pressed while the point is on
    // it, paused while it is off.
    void trackPressedArrow(const QPoint& point);
    // The first tab (tab order) whose rectangle holds the point, or -1.
    int tabAt(const QPoint& point) const;
    int hotTab() const { return m_hotTab; }
    void setHotTab(int tab) { m_hotTab = tab; }

    // Arranges tabs of the given lengths in rows no longer than `length`:
    // long tabs get a row of their own, neighbouring rows are balanced and
    // stretched to the full length unless raggedRight. Returns the rows.
    static int arrangeTabRows(std::vector<TWebMultiLineRecord>& tabs, int length, bool raggedRight);

    // Offsets (dLeft, dTop, dRight, dBottom) given for top tabs, applied to r
    // for the tab position.
    static QRect rotateRect(const QRect& r, int dLeft, int dTop, int dRight, int dBottom, TWebTabPosition position);
    // A rectangle in strip coordinates as a rectangle of a widget of the
    // given size with the strip on `position`, and a widget point back.
    static QRect stripToWidget(const QRect& r, const QSize& widget, TWebTabPosition position);
    static QPoint widgetToStrip(const QPoint& p, const QSize& widget, TWebTabPosition position);

    // The triangle of a scroll arrow drawn in r.
    static std::array<QPoint, 3> scrollArrowGlyph(const QRect& r, bool leftArrow);

private:
    void calcTabWidths();
    void calcTabRows();
    void calcTabRects();
    void calcScrollButtonRects();

    TWebTabStyle m_style;
    TWebTabStyleTraits m_traits;
    Settings m_settings;
    std::vector<Tab> m_tabs;
    int m_firstVisible = 0;
    int m_rowCount = 1;
    QRect m_leftArrow;
    QRect m_rightArrow;
    int m_scrollState = ssNone;
    int m_hotTab = -1;
};

} // namespace vcrm

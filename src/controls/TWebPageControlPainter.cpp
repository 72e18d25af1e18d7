// Painting of the tab strip of TWebPageControl. The geometry is worked out
// for tabs on top (strip coordinates) and mapped to the control's side here.

#include "controls/TWebPageControl.h"

#include "controls/PaintUtils.h"
#include "controls/TImageList.h"
#include "controls/TWebPageControlButtons.h"
#include "controls/TWebTabSheet.h"
#include "platform/util/Colors.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include <algorithm>

namespace vcrm {

namespace {

// The flat style's colours.
constexpr WinColor kStripBackground = 0xCDD9DD;
// Colours the band below each row and also the active flat tab, which is how the two merge.
constexpr WinColor kRowBand = 0xD9E5E9;
// Edges of the active flat tab and the upper line of the row band.
constexpr WinColor kDarkLine = 0x8E949E;

// Right and bottom are exclusive, so neighbouring areas can share an edge value without
// overlapping.
QRect ltrb(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}

} // namespace

// Paints the strip once for a control, using references to the control, the painter and the
// control's strip object, which must all outlive it. Geometry is read from the last recalculate
// and nothing is laid out here, so a stale layout would be painted as it stands.
class TWebPageControlPainter
{
public:
    TWebPageControlPainter(TWebPageControl& control, QPainter& painter)
        : m_c(control)
        , m_p(painter)
        , m_b(*control.m_buttons)
    {
    }

    // The arrows come before the tabs because drawing them sets the clip that keeps tabs off them.
    // The active tab comes last, since it reaches over the edges of its neighbours.
    void paint()
    {
        drawBackground();
        if (m_c.m_hideButtons)
            return;
        drawRowLines();
        drawFrame();
        drawScrollButtons();
        const int active = m_c.m_activePage ? m_c.m_activePage->tabIndex() : -1;
        for (int i = 0; i < m_b.tabCount(); ++i)
            if (i != active && !m_b.tab(i).rect.isEmpty())
                drawTab(i, false);
        if (active >= 0 && active < m_b.tabCount() && !m_b.tab(active).rect.isEmpty())
            drawTab(active, true);
    }

private:
    // Drawing code stays in strip coordinates up to this call; a rectangle passed through it twice
    // would end up on the wrong side.
    QRect toWidget(const QRect& strip) const
    {
        return TWebPageControlButtons::stripToWidget(strip, m_c.size(), m_c.m_tabPosition);
    }

    // Empty rectangles are dropped here, so callers may pass bands whose edges meet or cross in a
    // very small strip.
    void fill(const QRect& strip, WinColor color)
    {
        if (!strip.isEmpty())
            m_p.fillRect(toWidget(strip), colorFromWin(color));
    }

    void fill(const QRect& strip, const QColor& color)
    {
        if (!strip.isEmpty())
            m_p.fillRect(toWidget(strip), color);
    }

    int length() const { return m_b.settings().controlLength; }
    int depth() const { return m_b.tabsAreaHeight(); }
    bool flat() const { return m_b.style() == WebTab::dxtsFlat; }

    void drawBackground()
    {
        if (depth() <= 0)
            return;
        const QRect strip(0, 0, length(), depth());
        if (flat())
            fill(strip, kStripBackground);
        else
            fill(strip, WinColors::Red);
    }

    // With a pitch of 22, the first row gets a band over y 19 to 21, and the second fill darkens
    // its top pixel row at 19. The tabs are drawn over this later.
    void drawRowLines()
    {
        if (!flat())
            return;
        const int pitch = m_b.rowPitch();
        for (int k = 1; k <= m_b.rowCount(); ++k) {
            fill(ltrb(0, pitch * k - 3, length(), pitch * k), kRowBand);
            fill(ltrb(0, pitch * k - 3, length(), pitch * k - 2), kDarkLine);
        }
    }

    // Among the styles only dxtsTabs has frame widths, so the others return here. The page area is
    // already in widget coordinates and is not mapped.
    void drawFrame()
    {
        const QMargins frame = m_b.traits().frameWidths;
        if (frame.isNull())
            return;
        // the page area framed by a raised edge
        const QRect page = m_c.contentsRect().marginsAdded(frame);
        qDrawWinPanel(&m_p, page, m_c.palette(), false);
    }

    // Relies on the arrow rectangles of the last layout and does nothing when the tabs fit, in
    // which case no clip is set either.
    void drawScrollButtons()
    {
        if (!m_b.scrollingNeeded() || m_b.leftArrowRect().isEmpty())
            return;
        const int state = m_b.scrollState();
        QRect left = m_b.leftArrowRect();
        const QRect right = m_b.rightArrowRect();
        if (flat()) {
            if (state == TWebPageControlButtons::ssLeftPressed || state == TWebPageControlButtons::ssLeftHot) {
                // The frame moves towards the right arrow by a third of the width. For arrows 17
                // wide at 262 and 283 the shift is 5, and after the inset the frame covers 269 up
                // to 282, just short of the right arrow.
                const QRect frame = left.translated(left.width() / 3, 0).adjusted(2, 2, -2, -2);
                qDrawShadePanel(&m_p, toWidget(frame), m_c.palette(), state == TWebPageControlButtons::ssLeftPressed, 1);
            }
            drawArrowGlyph(left.adjusted(1, 1, -1, -1), true, state == TWebPageControlButtons::ssLeftPressed);
            if (state == TWebPageControlButtons::ssRightPressed || state == TWebPageControlButtons::ssRightHot) {
                qDrawShadePanel(&m_p, toWidget(right.adjusted(2, 2, -2, -2)), m_c.palette(),
                                state == TWebPageControlButtons::ssRightPressed, 1);
            }
            drawArrowGlyph(right.adjusted(1, 1, -1, -1), false, state == TWebPageControlButtons::ssRightPressed);
        } else {
            // the system's scroll arrows, side by side
            left = ltrb(left.x() + 2 * TWebPageControlButtons::kBorderSize - 1, left.y(), right.x(),
                        left.y() + left.height());
            for (const auto& [r, isLeft] : {std::pair{left, true}, std::pair{right, false}}) {
                const bool pressed = state == (isLeft ? TWebPageControlButtons::ssLeftPressed
                                                      : TWebPageControlButtons::ssRightPressed);
                qDrawWinButton(&m_p, toWidget(r), m_c.palette(), pressed);
                drawArrowGlyph(r.adjusted(1, 1, -1, -1), isLeft, false);
            }
        }
        // no tab covers the arrows
        const QRect arrows = ltrb(left.x(), 0, length(), depth());
        // Set after the arrows are drawn and left in place for the rest of the painting; a save
        // and restore around this method would lose it and let tabs cover the arrows.
        QRegion clip(m_c.rect());
        clip -= toWidget(arrows);
        m_p.setClipRegion(clip);
    }

    void drawArrowGlyph(const QRect& r, bool leftArrow, bool pressed)
    {
        const auto points = TWebPageControlButtons::scrollArrowGlyph(r, leftArrow);
        QPolygon polygon;
        // Each point is mapped as a 1 by 1 rectangle, because the mapping works with exclusive
        // edges. Strip y 0 on a bottom strip in a widget 100 high then becomes pixel 99 rather
        // than 100.
        for (const QPoint& pt : points)
            polygon << toWidget(QRect(pt, QSize(1, 1))).topLeft();
        const QColor color = colorFromWin(pressed ? WinColors::HighlightText : WinColors::BtnText);
        m_p.save();
        m_p.setPen(QPen(color, 1));
        m_p.setBrush(color);
        m_p.drawPolygon(polygon);
        m_p.restore();
    }

    // Requires a page for the tab, as the sheet is used without a test. The save and restore keep
    // font changes, and whatever an owner-draw handler does to the painter state, from reaching
    // the next tab.
    void drawTab(int tab, bool active)
    {
        TWebTabSheet* sheet = m_c.pageOfTab(tab);
        const QRect r = m_b.tab(tab).rect;
        QFont font = sheet->font();
        if (m_c.m_onDrawTabEx) {
            // The record starts with the control's font, not the sheet's, so with a handler set
            // the sheet's font no longer decides.
            TWebDrawTabExRecord record{sheet, m_c.font()};
            m_c.m_onDrawTabEx(record);
            font = record.font;
        }
        m_p.save();
        m_p.setFont(font);
        // Owner drawing needs both the flag and a handler; with just one of them the built-in
        // drawing is used. The handler gets widget coordinates.
        if (m_c.m_ownerDraw && m_c.m_onDrawTab)
            m_c.m_onDrawTab(m_p, tab, toWidget(r), active);
        else if (flat())
            drawFlatTab(tab, sheet, r, active);
        else
            drawClassicTab(tab, sheet, r, active);
        m_p.restore();
    }

    // Uses the same formula as the tab length, so the caption starts where the layout left room
    // for it.
    int imageExtent(int tab) const
    {
        if (!m_c.m_images)
            return 0;
        return TWebPageControlButtons::imageExtent(m_c.m_images->width(), m_c.imageIndexOf(tab));
    }

    void drawImage(int tab, const QRect& area)
    {
        if (!m_c.m_images)
            return;
        const int index = m_c.imageIndexOf(tab);
        // An index beyond the list draws nothing, but its space stays reserved, because the extent
        // is dropped only for -1.
        if (index < 0 || index >= m_c.m_images->count())
            return;
        // Centred after mapping, so the image stays upright on side strips. An image 16 wide in an
        // extent of 20 gets 2 pixels on either side.
        const QRect target = toWidget(area);
        m_c.m_images->draw(m_p, target.x() + (target.width() - m_c.m_images->width()) / 2,
                           target.y() + (target.height() - m_c.m_images->height()) / 2, index);
    }

    QColor textColor(const TWebTabSheet* sheet) const
    {
        if (sheet->highlighted())
            return colorFromWin(WinColors::Blue);
        return sheet->palette().color(QPalette::WindowText);
    }

    // Takes the area in strip coordinates and turns the text itself for side strips. An invalid
    // background colour leaves the painter's background mode as it is.
    void drawCaption(const QRect& strip, const QString& caption, const QColor& color, const QColor& background,
                     unsigned format)
    {
        m_p.save();
        const QRect r = toWidget(strip);
        // Intersecting matters: replacing the clip would let the caption of a cut-off tab run over
        // the scroll arrows.
        m_p.setClipRect(r, Qt::IntersectClip);
        m_p.setPen(color);
        if (background.isValid()) {
            m_p.setBackgroundMode(Qt::OpaqueMode);
            m_p.setBackground(background);
        }
        const TWebTabPosition position = m_c.m_tabPosition;
        if (position == WebTab::dxtpLeft || position == WebTab::dxtpRight) {
            // text along the strip: bottom to top on the left, top to bottom on the right
            const bool leftSide = position == WebTab::dxtpLeft;
            // The origin goes to the corner where the text starts. QRect's bottomLeft and topRight
            // name the last pixel inside, so 1 is added to reach the edge, and width and height
            // swap in the turned system.
            m_p.translate(leftSide ? r.bottomLeft() + QPoint(0, 1) : r.topRight() + QPoint(1, 0));
            m_p.rotate(leftSide ? -90 : 90);
            drawText(m_p, QRect(0, 0, r.height(), r.width()), caption, format);
        } else {
            drawText(m_p, r, caption, format);
        }
        m_p.restore();
    }

    // The active tab fills its whole body, while an inactive one draws just a separator on its
    // right and lets the strip background show through.
    void drawFlatTab(int tab, const TWebTabSheet* sheet, const QRect& rect, bool active)
    {
        const int l = rect.x(), t = rect.y(), r = rect.x() + rect.width(), b = rect.y() + rect.height();
        if (active) {
            // covers the row band under the tab, so the tab opens into the page
            fill(ltrb(l - 1, t + 2, r, b), kRowBand);
            // The side lines end at b - 2. With a pitch of 22 their last pixel is y 19, the same
            // row as the dark line of the band, so the outline runs on without a gap.
            fill(ltrb(r - 1, t + 2, r, b - 2), kDarkLine);
            // At l - 1 this replaces the separator of the tab before, which therefore has to be
            // drawn earlier.
            fill(ltrb(l - 1, t + 2, l, b - 2), kDarkLine);
            fill(ltrb(l, t + 2, r, t + 3), kDarkLine);
        } else {
            fill(ltrb(r - 1, t + 2, r, b - 4), kRowBand);
        }
        const int extent = imageExtent(tab);
        drawImage(tab, ltrb(l, t, l + extent, b));
        drawCaption(ltrb(l + extent + 2, t + 4, r, b - 1), sheet->caption(), textColor(sheet),
                    colorFromWin(active ? kRowBand : kStripBackground), TextFormat::ExpandTabs);
    }

    // The three styles the forms do not use, drawn in the spirit of the
    // platform's classic tabs and buttons.
    void drawClassicTab(int tab, const TWebTabSheet* sheet, QRect rect, bool active)
    {
        const QPalette& palette = m_c.palette();
        const WebTab::TWebTabStyle style = m_b.style();
        const bool focused = m_c.hasFocus();
        if (style == WebTab::dxtsTabs) {
            if (active)
                rect.adjust(-2, -2, 2, 2);
            // The rectangle is a copy, and for an active tab it has grown by 2 on each side, so
            // the image, caption and focus frame below follow the larger area.
            m_p.fillRect(toWidget(rect), palette.color(QPalette::Button));
            qDrawWinButton(&m_p, toWidget(rect), palette, false);
        } else {
            const QColor face = palette.color(QPalette::Button);
            // Capped at 255, the upper limit of a QColor component: a face value of 240 gives 255,
            // not 260.
            const QColor light(std::min(face.red() + 20, 255), std::min(face.green() + 20, 255),
                               std::min(face.blue() + 20, 255));
            if (active) {
                m_p.fillRect(toWidget(rect), light);
                qDrawShadePanel(&m_p, toWidget(rect), palette, true, 1);
            } else if (style == WebTab::dxtsButtons) {
                m_p.fillRect(toWidget(rect), face);
                qDrawShadePanel(&m_p, toWidget(rect), palette, false, 1);
            } else {
                m_p.fillRect(toWidget(rect), face);
                // In this branch a tab is flat until it is hot, and the line at its right edge
                // separates it from the next.
                if (tab == m_b.hotTab())
                    qDrawShadePanel(&m_p, toWidget(rect), palette, false, 1);
                const int x = rect.x() + rect.width() - 1;
                fill(ltrb(x, rect.y() + 2, x + 1, rect.y() + rect.height() - 2), palette.color(QPalette::Dark));
            }
        }
        const int extent = imageExtent(tab);
        drawImage(tab, ltrb(rect.x(), rect.y(), rect.x() + extent, rect.y() + rect.height()));
        const QRect text = ltrb(rect.x() + extent, rect.y(), rect.x() + rect.width(), rect.y() + rect.height());
        // Being hot outranks the highlight colour that textColor would return.
        const QColor color = tab == m_b.hotTab() ? palette.color(QPalette::Link) : textColor(sheet);
        drawCaption(text, sheet->caption(), color, QColor(),
                    TextFormat::Center | TextFormat::VCenter | TextFormat::SingleLine | TextFormat::EndEllipsis);
        if (active && focused) {
            QStyleOptionFocusRect option;
            option.initFrom(&m_c);
            option.rect = toWidget(rect.adjusted(3, 3, -3, -3));
            // Naming QWidget makes this the widget style even if the control has a style() of its
            // own.
            m_c.QWidget::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &m_p, &m_c);
        }
    }

    TWebPageControl& m_c;
    QPainter& m_p;
    // Constant, so painting cannot change scroll position, hot tab or arrow state.
    const TWebPageControlButtons& m_b;
};

// The window colour goes down first, limited to the area to be updated; the strip is then drawn in
// full on top of it.
void TWebPageControl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // the page area behind the pages; a control without pages shows it
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    TWebPageControlPainter(*this, painter).paint();
}

} // namespace vcrm

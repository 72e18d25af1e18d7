// Keyboard and mouse of TWebPageControl: arrow keys, presses in the tab
// strip, the scroll arrows with their repeat timer and hot tracking.

#include "controls/TWebPageControl.h"

#include "controls/TWebPageControlButtons.h"
#include "controls/TWebTabSheet.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vcrm {

namespace {

// Time between steps while an arrow is held; the first step is made by the press itself.
constexpr int kRepeatIntervalMs = 150;

} // namespace

// Both keys are accepted even when there is no page to move to, so they do not travel on to the
// parent widget.
void TWebPageControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        selectNeighbourPage(event->key() == Qt::Key_Right);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TWebPageControl::selectNeighbourPage(bool forward)
{
    // Steps over pages whose tab is hidden in the direction of the key, so
    // Left reaches every page with a tab (stepping onto a hidden one would
    // bounce back to the page after it).
    const int at = activePageIndex();
    // Forward from an index of -1 starts at the first page, while backward from -1 or 0 does
    // nothing. Without a showing tab in that direction the active page stays.
    if (forward) {
        for (int i = at + 1; i < pageCount(); ++i)
            if (m_pages.at(i)->tabShowing())
                return setActivePage(m_pages.at(i));
    } else if (at > 0) {
        for (int i = at - 1; i >= 0; --i)
            if (m_pages.at(i)->tabShowing())
                return setActivePage(m_pages.at(i));
    }
}

// Presses in the strip are consumed whatever the button, though only left and right act. The popup
// signal carries global coordinates, while mouseDown expects strip coordinates.
void TWebPageControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!isInTabStrip(point)) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton)
        Q_EMIT buttonPopup(event->globalPosition().toPoint());
    else if (event->button() == Qt::LeftButton)
        mouseDown(toStrip(point));
    event->accept();
}

// There is no test for the strip here: a press on an arrow must end even when the button is
// released elsewhere.
void TWebPageControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseUp();
    QWidget::mouseReleaseEvent(event);
}

void TWebPageControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The point (-1, -1) lies in no tab, since tab rectangles start at 0 or above; passing it
    // clears the hot tab once the mouse leaves the strip.
    mouseHover(isInTabStrip(point) ? toStrip(point) : QPoint(-1, -1));
    QWidget::mouseMoveEvent(event);
}

void TWebPageControl::leaveEvent(QEvent* event)
{
    mouseHover(QPoint(-1, -1));
    QWidget::leaveEvent(event);
}

// The arrows are tested before the tabs because a tab that is cut off can extend beneath them.
void TWebPageControl::mouseDown(const QPoint& stripPoint)
{
    TWebPageControlButtons& b = *m_buttons;
    if (b.leftArrowRect().contains(stripPoint)) {
        // Set before the step, so the arrow shows as pressed and the repeat timer runs even if
        // scrollTo refuses to move.
        setScrollState(TWebPageControlButtons::ssLeftPressed);
        if (b.scrollTo(b.firstVisible() - 1))
            recalcTabs();
        return;
    }
    if (b.rightArrowRect().contains(stripPoint)) {
        setScrollState(TWebPageControlButtons::ssRightPressed);
        if (b.scrollTo(b.firstVisible() + 1))
            recalcTabs();
        return;
    }
    const int tab = b.tabAt(stripPoint);
    TWebTabSheet* sheet = pageOfTab(tab);
    // A press beside the tabs arrives here with tab -1.
    if (!sheet)
        return;
    if (sheet != m_activePage)
        setActivePage(sheet);
    else if (b.traits().activeTabClickFocuses && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void TWebPageControl::mouseUp()
{
    setScrollState(TWebPageControlButtons::ssNone);
}

// The state is read once at the start, so both parts judge by the state before this move. While an
// arrow is pressed or paused neither part acts; otherwise moving the mouse would overwrite the
// press, which mouseUp has to end.
void TWebPageControl::mouseHover(const QPoint& stripPoint)
{
    TWebPageControlButtons& b = *m_buttons;
    const int state = b.scrollState();
    if (m_hotTrack && state == TWebPageControlButtons::ssNone) {
        const int hot = b.tabAt(stripPoint);
        if (hot != b.hotTab()) {
            b.setHotTab(hot);
            update();
        }
    }
    if (b.traits().hotScrollButtons
        && (state == TWebPageControlButtons::ssNone || state == TWebPageControlButtons::ssLeftHot
            || state == TWebPageControlButtons::ssRightHot)) {
        if (b.leftArrowRect().contains(stripPoint))
            setScrollState(TWebPageControlButtons::ssLeftHot);
        else if (b.rightArrowRect().contains(stripPoint))
            setScrollState(TWebPageControlButtons::ssRightHot);
        else
            setScrollState(TWebPageControlButtons::ssNone);
    }
}

// Goes through the strip object first and stops when nothing changed, which saves repaints on
// every mouse move. Pressed states start the timer and the idle state stops it; hot states do not
// start it.
void TWebPageControl::setScrollState(int state)
{
    if (!m_buttons->setScrollState(state))
        return;
    update();
    if (!m_repeatTimer.isActive()
        && (state == TWebPageControlButtons::ssLeftPressed || state == TWebPageControlButtons::ssRightPressed))
        m_repeatTimer.start(kRepeatIntervalMs, this);
    if (state == TWebPageControlButtons::ssNone)
        m_repeatTimer.stop();
}

// Each tick first updates pressed or paused and then steps, so an arrow the mouse has left does
// not scroll once more.
void TWebPageControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_repeatTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    TWebPageControlButtons& b = *m_buttons;
    if (b.scrollState() == TWebPageControlButtons::ssNone) {
        m_repeatTimer.stop();
        return;
    }
    const int before = b.scrollState();
    // Asks for the cursor position itself, as a mouse held still sends no move events. The pause
    // is set inside the strip object, so the timer keeps running and scrolling resumes when the
    // mouse returns.
    b.trackPressedArrow(toStrip(mapFromGlobal(QCursor::pos())));
    if (b.scrollState() != before)
        update();
    bool moved = false;
    if (b.scrollState() == TWebPageControlButtons::ssLeftPressed)
        moved = b.scrollTo(b.firstVisible() - 1);
    else if (b.scrollState() == TWebPageControlButtons::ssRightPressed)
        moved = b.scrollTo(b.firstVisible() + 1);
    if (moved)
        recalcTabs();
}

} // namespace vcrm

/*
 * Keeps an ordered list of child pages, one of them active, and the layout of their tabs. A page
 * change runs from setActivePage through canChange and changeActivePage to doChange, which emits
 * changed(). Setters, page edits and size, font or focus events lead to recalcTabs, which measures
 * the showing tabs, hands the result to m_buttons and then sets the contents margins that bound
 * the pages. Page indexes count all pages while tab indexes count those with a showing tab, so the
 * two differ as soon as a tab is hidden.
 */
#include "controls/TWebPageControl.h"

#include "controls/TImageList.h"
#include "controls/TWebPageControlButtons.h"
#include "controls/TWebTabSheet.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/MeasuredTexts.h"

#include <QApplication>
#include <QPointer>
#include <QShortcut>

namespace vcrm {

namespace {

// Fills the "%d" markers of a message in order.
QString formatInts(QString text, std::initializer_list<int> values)
{
    // Searching from the start each time works because the inserted digits contain no marker.
    // Values left over once the markers run out are ignored.
    for (int value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(value));
    }
    return text;
}

// The page control nearest above the focus widget (the focus widget itself
// when it is one) switches its page.
void switchInnermostPageControl(bool forward)
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* control = qobject_cast<TWebPageControl*>(w)) {
            control->selectNextPage(forward, true);
            return;
        }
    }
}

} // namespace

TWebPageControl::TWebPageControl(QWidget* parent)
    : QWidget(parent)
{
    // Created before anything else, since recalcTabs and the layout code use m_buttons without a
    // null check.
    m_buttons = std::make_unique<TWebPageControlButtons>(m_style);
    resize(200, 200);
    // Qt no longer clears the background with this attribute, so paintEvent has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // TabStop; a press in the strip focuses only where the style says so
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    // Ctrl+Tab works while the control or anything on its pages has the focus.
    // With one control inside another both shortcuts match and Qt reports them
    // ambiguous: then the innermost control holding the focus switches.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] { selectNextPage(true, true); });
    // The lambda captures nothing: whichever control's shortcut Qt picks for the ambiguous
    // activation, the focus widget leads to the same target.
    connect(next, &QShortcut::activatedAmbiguously, this, [] { switchInnermostPageControl(true); });
    // Qt reports Tab with Shift held as Key_Backtab, so the sequence has to name that key.
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    previous->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previous, &QShortcut::activated, this, [this] { selectNextPage(false, true); });
    connect(previous, &QShortcut::activatedAmbiguously, this, [] { switchInnermostPageControl(false); });
    recalcTabs();
}

TWebPageControl::~TWebPageControl()
{
    // the pages are children and go with the control; they must not call back
    m_destroying = true;
    // QWidget deletes its children after this body has run and the members are gone, so the back
    // pointers are cleared here while the list still exists.
    for (TWebTabSheet* sheet : std::as_const(m_pages)) {
        sheet->m_pageControl = nullptr;
        sheet->m_tabShowing = false;
    }
    m_pages.clear();
    m_activePage = nullptr;
}

TWebTabSheet* TWebPageControl::page(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages.at(index) : nullptr;
}

int TWebPageControl::indexOfPage(const TWebTabSheet* sheet) const
{
    return int(m_pages.indexOf(const_cast<TWebTabSheet*>(sheet)));
}

int TWebPageControl::tabCount() const
{
    int count = 0;
    for (const TWebTabSheet* sheet : m_pages)
        if (sheet->tabShowing())
            ++count;
    return count;
}

TWebTabSheet* TWebPageControl::pageOfTab(int tabIndex) const
{
    if (tabIndex < 0)
        return nullptr;
    // The count goes down only at showing tabs, because && skips the decrement for the others.
    // With pages A, B, C and B's tab hidden, tab 1 passes A, skips B and returns C.
    for (TWebTabSheet* sheet : m_pages)
        if (sheet->tabShowing() && tabIndex-- == 0)
            return sheet;
    return nullptr;
}

void TWebPageControl::setActivePage(TWebTabSheet* page)
{
    // A null page passes this check and means that no page is to be active.
    if (page && page->pageControl() != this)
        return;
    if (!canChange(page))
        return;
    changeActivePage(page);
    // Before the window exists its width is not known yet: showing it does this.
    if (testAttribute(Qt::WA_WState_Created))
        makeActiveTabVisible();
    recalcTabs();
}

int TWebPageControl::activePageIndex() const
{
    return m_activePage ? indexOfPage(m_activePage) : -1;
}

void TWebPageControl::setActivePageIndex(int index)
{
    setActivePage(page(index));
}

bool TWebPageControl::canChange(TWebTabSheet* page) const
{
    if (!m_onChanging)
        return true;
    // The handler may delete the page it is asked about (or move it away).
    const QPointer<TWebTabSheet> guard(page);
    const bool allowed = m_onChanging(page);
    // Permission for a page that has gone in the meantime counts as a refusal. The raw pointer is
    // only compared with null here, never dereferenced.
    return allowed && (!page || (guard && guard->pageControl() == this));
}

void TWebPageControl::changeActivePage(TWebTabSheet* page)
{
    if (m_activePage == page)
        return;
    TWebTabSheet* old = m_activePage;
    // Read before any page is shown or hidden, because hiding a page with the focus inside makes
    // Qt move the focus elsewhere.
    QWidget* focus = QApplication::focusWidget();
    const bool focusWasInOld = old && focus && old->isAncestorOf(focus);
    const QPointer<TWebPageControl> self(this);
    if (page) {
        const QPointer<TWebTabSheet> guard(page);
        page->setGeometry(contentsRect());
        page->raise();
        // The new page is shown while m_activePage still names the old one. That lets the check
        // below recognise a nested page change made by a handler.
        page->changeVisibility(true);
        // Its OnShow may have deleted the page, this control, or changed the
        // page itself; whatever it did has already settled the active page.
        if (!self || m_destroying)
            return;
        if (!guard || guard->pageControl() != this || m_activePage != old) {
            if (guard && guard != m_activePage && guard->pageControl() == this)
                guard->hide();
            return;
        }
    }
    // Assigned before the old page is hidden, so code run by that hiding already sees the new page
    // as active, and asking for the same page again changes nothing.
    m_activePage = page;
    if (focusWasInOld) {
        // the focus follows the page change instead of getting lost with the hidden page
        if (QWidget* first = page && page->isEnabled() ? firstFocusable(page) : nullptr)
            first->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
    if (old) {
        // OnHide may delete the old page (it is no longer active) or the new
        // one (its removal then picks the next page itself).
        old->changeVisibility(false);
        if (!self || m_destroying)
            return;
    }
    doChange();
}

void TWebPageControl::doChange()
{
    // A page whose tab is hidden is swapped here for one with a showing tab. The nested change
    // emits its own changed() first, so listeners may hear it more than once. When no tab shows at
    // all the step is skipped, as updateActivePage would then clear the page just chosen.
    if (activeTabIndex() >= 0)
        updateActivePage();
    Q_EMIT changed();
}

int TWebPageControl::activeTabIndex() const
{
    if (!m_activePage)
        return -1;
    if (m_activePage->tabShowing())
        return m_activePage->tabIndex();
    // With pages A, B, C, D, where B is active and the tabs of B and C are hidden, the forward
    // search gives D's tab. If D's tab is hidden as well, the backward search gives A's.
    const int at = indexOfPage(m_activePage);
    for (int i = at + 1; i < pageCount(); ++i)
        if (m_pages.at(i)->tabShowing())
            return m_pages.at(i)->tabIndex();
    for (int i = at - 1; i >= 0; --i)
        if (m_pages.at(i)->tabShowing())
            return m_pages.at(i)->tabIndex();
    return -1;
}

void TWebPageControl::updateActivePage()
{
    const int tab = activeTabIndex();
    // With no showing tab left this asks for no active page. When the active page already has a
    // showing tab, changeActivePage returns at once, which ends the recursion through doChange.
    setActivePage(tab >= 0 ? pageOfTab(tab) : nullptr);
}

void TWebPageControl::selectNextPage(bool goForward, bool checkTabVisible)
{
    TWebTabSheet* next = findNextPage(m_activePage, goForward, checkTabVisible);
    // OnChanging is asked here and again inside setActivePage. The search can come back to the
    // current page, in which case there is nothing to do.
    if (!next || next == m_activePage || !canChange(next))
        return;
    setActivePage(next);
    if (activeTabIndex() >= 0)
        updateActivePage();
}

TWebTabSheet* TWebPageControl::findNextPage(TWebTabSheet* current, bool goForward, bool checkTabVisible) const
{
    const int count = pageCount();
    if (count == 0)
        return nullptr;
    int start = indexOfPage(current);
    // Without a current page the start is chosen so that the first step lands on an end of the
    // list. With three pages, forward starts at 2 and looks at 0 first; backward starts at 0 and
    // looks at 2 first.
    if (start < 0)
        start = goForward ? count - 1 : 0;
    int i = start;
    // The start page is examined last, after a full circle, so the result can be the current page
    // itself. Null means that no page passed the tab check.
    do {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TWebTabSheet* sheet = m_pages.at(i);
        if (!checkTabVisible || sheet->tabVisible())
            return sheet;
    } while (i != start);
    return nullptr;
}

void TWebPageControl::insertPage(TWebTabSheet* sheet)
{
    m_pages.append(sheet);
    // Must be set before setActivePage below, which ignores a sheet belonging to another control.
    sheet->m_pageControl = this;
    sheet->hide();
    sheet->setGeometry(contentsRect());
    sheet->updateTabShowing();
    recalcTabs();
    // The first page added becomes active by itself, unless OnChanging refuses it; a later
    // addition then tries again.
    if (!m_activePage)
        setActivePage(sheet);
}

void TWebPageControl::removePage(TWebTabSheet* sheet)
{
    if (m_destroying)
        return;
    // Searched while the sheet is still in the list, because its position is where the search
    // starts. The search returns the sheet itself when no other page qualifies.
    TWebTabSheet* next = findNextPage(sheet, true, true);
    if (next == sheet)
        next = nullptr;
    if (sheet->m_tabShowing) {
        // The flag is cleared before the notification, so that the tab search started by
        // tabShowingChanged no longer finds this sheet.
        sheet->m_tabShowing = false;
        tabShowingChanged(sheet);
    }
    // Detached and taken off the list before the next page is activated, so handlers running
    // during that change cannot select the sheet again.
    sheet->m_pageControl = nullptr;
    m_pages.removeOne(sheet);
    const QPointer<TWebTabSheet> nextGuard(next);
    setActivePage(next);
    // This path calls changeActivePage directly and so does not ask OnChanging again.
    if (m_activePage == sheet) {
        // A refused change must not leave a page of no control active; its
        // handler may even have deleted the next page.
        changeActivePage(nextGuard ? nextGuard.data() : findNextPage(nullptr, true, true));
        makeActiveTabVisible();
    }
    if (sheet->isVisible())
        sheet->hide();
    recalcTabs();
}

void TWebPageControl::movePage(TWebTabSheet* sheet, int index)
{
    // The sheet is already in the list, so the highest valid target is the last index, not the
    // page count. With three pages, index 3 throws with "3 is an invalid PageIndex value" and the
    // range 0 to 2.
    if (index < 0 || index > pageCount() - 1)
        throw Error(formatInts(TranslateText(QStringLiteral(
                                   "%d is an invalid PageIndex value.  PageIndex must be between 0 and %d")),
                               {index, pageCount() - 1}));
    const int from = indexOfPage(sheet);
    if (from == index)
        return;
    // The index is the final position: moving A to 2 in A, B, C gives B, C, A. The active page is
    // held as a pointer and does not change.
    m_pages.move(from, index);
    recalcTabs();
}

void TWebPageControl::tabShowingChanged(TWebTabSheet* sheet)
{
    if (!sheet->tabShowing())
        updateActivePage();
    recalcTabs();
}

void TWebPageControl::makeActiveTabVisible()
{
    m_buttons->makeActiveTabVisible(m_activePage ? m_activePage->tabIndex() : -1);
}

void TWebPageControl::setTabStyle(TWebTabStyle style)
{
    if (m_style == style)
        return;
    m_style = style;
    // This destroys the previous layout object, so a reference obtained from buttons() must not be
    // kept across a style change. The new one has no tab lengths until recalcTabs supplies them.
    m_buttons = std::make_unique<TWebPageControlButtons>(style);
    recalcTabs();
}

void TWebPageControl::setTabPosition(TWebTabPosition position)
{
    if (m_tabPosition == position)
        return;
    m_tabPosition = position;
    // Moving the tabs back to the top or bottom leaves MultiLine on; setMultiLine can turn it off
    // again from then on.
    if (position == WebTab::dxtpLeft || position == WebTab::dxtpRight)
        m_multiLine = true;
    recalcTabs();
}

void TWebPageControl::setTabHeight(int height)
{
    height = std::max(height, 0);
    if (m_tabHeight == height)
        return;
    m_tabHeight = height;
    recalcTabs();
}

void TWebPageControl::setTabWidth(int width)
{
    width = std::max(width, 0);
    if (m_tabWidth == width)
        return;
    m_tabWidth = width;
    recalcTabs();
}

void TWebPageControl::setMultiLine(bool value)
{
    if (m_multiLine == value)
        return;
    if (m_tabPosition == WebTab::dxtpLeft || m_tabPosition == WebTab::dxtpRight)
        return;
    m_multiLine = value;
    recalcTabs();
}

void TWebPageControl::setRaggedRight(bool value)
{
    if (m_raggedRight == value)
        return;
    m_raggedRight = value;
    recalcTabs();
}

void TWebPageControl::setScrollOpposite(bool value)
{
    if (m_scrollOpposite == value)
        return;
    m_scrollOpposite = value;
    if (m_multiLine)
        recalcTabs();
}

void TWebPageControl::setHideButtons(bool value)
{
    if (m_hideButtons == value)
        return;
    m_hideButtons = value;
    recalcTabs();
}

void TWebPageControl::setHotTrack(bool value)
{
    if (m_hotTrack == value)
        return;
    m_hotTrack = value;
    // Clears the hot tab, which would otherwise stay set with tracking off.
    if (!value)
        m_buttons->setHotTab(-1);
    recalcTabs();
}

void TWebPageControl::setOwnerDraw(bool value)
{
    if (m_ownerDraw == value)
        return;
    m_ownerDraw = value;
    recalcTabs();
}

void TWebPageControl::setImages(TImageList* images)
{
    if (m_images == images)
        return;
    // Drops both connections to the old list, so its later destruction cannot reset the pointer to
    // the new one.
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = images;
    if (images) {
        connect(images, &TImageList::changed, this, &TWebPageControl::recalcTabs);
        connect(images, &QObject::destroyed, this, [this] {
            // Cleared before recalcTabs, which would otherwise ask for the size of a list whose
            // TImageList part is already destroyed.
            m_images = nullptr;
            recalcTabs();
        });
    }
    recalcTabs();
}

void TWebPageControl::setOnGetImageIndex(GetImageIndexHandler handler)
{
    m_onGetImageIndex = std::move(handler);
    update();
}

void TWebPageControl::setOnDrawTab(DrawTabHandler handler)
{
    m_onDrawTab = std::move(handler);
    update();
}

void TWebPageControl::setOnDrawTabEx(DrawTabExHandler handler)
{
    m_onDrawTabEx = std::move(handler);
    update();
}

int TWebPageControl::imageIndexOf(int tabIndex) const
{
    TWebTabSheet* sheet = pageOfTab(tabIndex);
    if (!sheet)
        return -1;
    int index = sheet->imageIndex();
    // The handler gets the page index, not the tab index. The sheet's own image index is passed in
    // by reference and stands if the handler leaves it alone.
    if (m_onGetImageIndex)
        m_onGetImageIndex(indexOfPage(sheet), index);
    return index;
}

void TWebPageControl::recalcTabs()
{
    if (m_destroying)
        return;
    // pages are added one at a time and every addition lays the tabs out
    // again: each caption is measured once
    MeasuredTexts texts(font());
    const int imageWidth = m_images ? m_images->width() : -1;
    const int imageHeight = m_images ? m_images->height() : -1;
    std::vector<int> lengths;
    // Hidden tabs are left out, so the position of a length in the vector equals the tab index
    // that pageOfTab understands.
    for (const TWebTabSheet* sheet : std::as_const(m_pages)) {
        if (!sheet->tabShowing())
            continue;
        const QString caption = sheet->caption().isEmpty() ? QStringLiteral(" ") : sheet->caption();
        lengths.push_back(m_buttons->tabLength(texts.advance(caption), m_tabWidth, imageWidth, sheet->imageIndex()));
    }
    m_buttons->setTabLengths(lengths);

    TWebPageControlButtons::Settings settings;
    const bool vertical = m_tabPosition == WebTab::dxtpLeft || m_tabPosition == WebTab::dxtpRight;
    // The strip runs along the side it is attached to, so tabs on the left or right have the
    // control's height to share.
    settings.controlLength = vertical ? height() : width();
    // The text height comes from a fixed sample and not from the captions, so it does not change
    // with what the tabs say.
    settings.tabHeight = m_buttons->tabHeight(texts.boundingRect(QStringLiteral("Wt")).height(), imageHeight,
                                              m_tabHeight);
    settings.multiLine = m_multiLine;
    settings.raggedRight = m_raggedRight;
    settings.hideButtons = m_hideButtons;
    settings.activeTab = m_activePage ? m_activePage->tabIndex() : -1;
    m_buttons->recalculate(settings);
    // Has to follow recalculate, because the page margins are taken from the strip depth worked
    // out there.
    layoutPages();
    update();
}

void TWebPageControl::layoutPages()
{
    // The strip depth is added on the tab side only. With frame widths of 2 and a strip 22 deep at
    // the top, the top margin becomes 24 and the others stay 2.
    const QMargins frame = m_buttons->traits().frameWidths;
    const int depth = m_buttons->tabsAreaHeight();
    QMargins margins = frame;
    switch (m_tabPosition) {
    case WebTab::dxtpTop:
        margins.setTop(margins.top() + depth);
        break;
    case WebTab::dxtpBottom:
        margins.setBottom(margins.bottom() + depth);
        break;
    case WebTab::dxtpLeft:
        margins.setLeft(margins.left() + depth);
        break;
    case WebTab::dxtpRight:
        margins.setRight(margins.right() + depth);
        break;
    }
    if (contentsMargins() != margins)
        setContentsMargins(margins);
    for (TWebTabSheet* sheet : std::as_const(m_pages))
        sheet->setGeometry(contentsRect());
}

QRect TWebPageControl::tabRect(int tabIndex) const
{
    if (tabIndex < 0 || tabIndex >= m_buttons->tabCount())
        return QRect();
    const QRect r = m_buttons->tab(tabIndex).rect;
    return r.isEmpty() ? QRect() : TWebPageControlButtons::stripToWidget(r, size(), m_tabPosition);
}

bool TWebPageControl::isInTabStrip(const QPoint& point) const
{
    // Relies on the margins set by layoutPages: whatever lies inside the widget but outside its
    // contents is frame or strip.
    return rect().contains(point) && !contentsRect().contains(point);
}

QSize TWebPageControl::sizeHint() const
{
    return QSize(200, 200);
}

QPoint TWebPageControl::toStrip(const QPoint& widgetPoint) const
{
    return TWebPageControlButtons::widgetToStrip(widgetPoint, size(), m_tabPosition);
}

void TWebPageControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitStripToSize();
}

void TWebPageControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitStripToSize();
}

void TWebPageControl::fitStripToSize()
{
    recalcTabs(); // the strip learns its new length first
    if (!testAttribute(Qt::WA_WState_Created))
        return;
    // A strip that has grown to hold every tab shows them all from the first;
    // otherwise the active tab is scrolled into view.
    m_buttons->scrollHomeWhenAllFit();
    makeActiveTabVisible();
    // The scrolling above may have changed which tabs are in view, so the layout is calculated
    // once more with the new position.
    recalcTabs();
}

void TWebPageControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // These changes can alter the text measurements or the look of the tabs, so the cached layout
    // is rebuilt along with the repaint.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange)
        recalcTabs();
}

void TWebPageControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    recalcTabs();
}

void TWebPageControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    recalcTabs();
}

} // namespace vcrm

#include "moc_TWebPageControl.cpp"

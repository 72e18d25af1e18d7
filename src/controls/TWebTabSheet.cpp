/*
 * Holds one page's state and passes changes that affect the tab strip on to its page control. The
 * caption, image and highlight setters store the value first and then call the control, so a
 * recalculation reads the new one. The cached m_tabShowing means "in a control and tab visible";
 * code that finds it true uses m_pageControl without a null test. Show and hide events become
 * pageShown and pageHidden, at once or, for a page change, after setVisible has returned.
 */
#include "controls/TWebTabSheet.h"

#include "controls/TWebPageControl.h"

#include <QPointer>
#include <QShowEvent>

namespace vcrm {

TWebTabSheet::TWebTabSheet(QWidget* parent)
    : QWidget(parent)
{
    // invisible until activated
    setVisible(false);
    setAutoFillBackground(false);
}

TWebTabSheet::TWebTabSheet(TWebPageControl* pageControl, const QString& caption)
    : TWebTabSheet(static_cast<QWidget*>(pageControl))
{
    m_caption = caption;
    setPageControl(pageControl);
}

TWebTabSheet::~TWebTabSheet()
{
    if (m_pageControl)
        m_pageControl->removePage(this);
}

void TWebTabSheet::setPageControl(TWebPageControl* pageControl)
{
    if (m_pageControl == pageControl)
        return;
    if (m_pageControl) {
        m_pageControl->removePage(this);
        // Only leaving for no control drops the parent here; a move to another control replaces it
        // below.
        if (!pageControl)
            setParent(nullptr);
    }
    if (pageControl) {
        // setParent hides the widget; the control shows it when it is activated
        setParent(pageControl);
        pageControl->insertPage(this);
    }
}

void TWebTabSheet::setCaption(const QString& caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    if (m_tabShowing)
        m_pageControl->recalcTabs();
}

void TWebTabSheet::setHighlighted(bool value)
{
    if (m_highlighted == value)
        return;
    m_highlighted = value;
    if (m_pageControl)
        m_pageControl->recalcTabs();
}

void TWebTabSheet::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // the tab's caption is drawn in the sheet's colours, greyed while the
    // sheet is disabled: the strip is drawn again when that changes, or a
    // page the record closed would still look open (and an opened one closed)
    if (event->type() == QEvent::EnabledChange && m_tabShowing)
        m_pageControl->update();
}

void TWebTabSheet::setImageIndex(int index)
{
    if (m_imageIndex == index)
        return;
    m_imageIndex = index;
    if (m_tabShowing)
        m_pageControl->recalcTabs();
}

int TWebTabSheet::pageIndex() const
{
    return m_pageControl ? m_pageControl->indexOfPage(this) : -1;
}

void TWebTabSheet::setPageIndex(int index)
{
    if (m_pageControl)
        m_pageControl->movePage(this, index);
}

void TWebTabSheet::setTabVisible(bool value)
{
    if (m_tabVisible == value)
        return;
    m_tabVisible = value;
    updateTabShowing();
}

// Counts the showing tabs before this one. With pages A, B and C where B's tab is hidden, C has
// page index 2 but tab index 1.
int TWebTabSheet::tabIndex() const
{
    if (!m_tabShowing)
        return -1;
    int index = 0;
    for (int i = 0; i < m_pageControl->pageCount(); ++i) {
        const TWebTabSheet* sheet = m_pageControl->page(i);
        if (sheet == this)
            return index;
        if (sheet->tabShowing())
            ++index;
    }
    return -1;
}

void TWebTabSheet::setBorderWidth(int width)
{
    m_borderWidth = width;
    setContentsMargins(width, width, width, width);
}

void TWebTabSheet::updateTabShowing()
{
    const bool showing = m_pageControl && m_tabVisible;
    if (showing == m_tabShowing)
        return;
    m_tabShowing = showing;
    // The flag can turn false because the sheet has left its control, so the pointer may be null
    // here.
    if (m_pageControl)
        m_pageControl->tabShowingChanged(this);
}

void TWebTabSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when the window is minimised or
    // restored, and are no page change.
    if (event->spontaneous())
        return;
    if (m_holdShowHide)
        m_heldShow = true;
    else
        Q_EMIT pageShown();
}

void TWebTabSheet::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    if (m_holdShowHide)
        m_heldHide = true;
    else
        Q_EMIT pageHidden();
}

bool TWebTabSheet::changeVisibility(bool visible)
{
    m_holdShowHide = true;
    // Cleared first because setVisible may deliver no event, as under a hidden parent; then
    // nothing is emitted here, and a later show event emits pageShown itself.
    m_heldShow = m_heldHide = false;
    setVisible(visible);
    m_holdShowHide = false;
    // Taken before the signals, since a handler may delete the sheet; after them only this local
    // is touched, no member.
    const QPointer<TWebTabSheet> self(this);
    if (m_heldShow)
        Q_EMIT pageShown();
    else if (m_heldHide)
        Q_EMIT pageHidden();
    return !self.isNull();
}

} // namespace vcrm

#include "moc_TWebTabSheet.cpp"

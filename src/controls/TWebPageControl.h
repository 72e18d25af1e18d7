#pragma once

#include "controls/WebTabTypes.h"

#include <QBasicTimer>
#include <QHash>
#include <QFont>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QPainter;

namespace vcrm {

class TImageList;
class TWebPageControlButtons;
class TWebTabSheet;

// What an OnDrawTabEx handler gets: the tab's sheet and a font of its own,
// which it may change before the tab is drawn.
struct TWebDrawTabExRecord
{
    TWebTabSheet* sheet = nullptr; // not owned
    QFont font;
};

// The tabbed page control of the section frames, detail areas and dialogs.
// Its pages are TWebTabSheet widgets filling the page area; the tabs are a
// strip painted along one side of the control, outside the page area.
//
// A page change asks OnChanging (which may refuse it), shows the new page,
// hides the old one and fires changed(). A page whose tab is hidden never
// stays active: the control moves on to the next page with a showing tab,
// else back to the nearest one before it.
class TWebPageControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int ActivePageIndex READ activePageIndex WRITE setActivePageIndex)
    Q_PROPERTY(vcrm::WebTab::TWebTabStyle Style READ tabStyle WRITE setTabStyle)
    Q_PROPERTY(vcrm::WebTab::TWebTabPosition TabPosition READ tabPosition WRITE setTabPosition)
    Q_PROPERTY(int TabHeight READ tabHeight WRITE setTabHeight)
    Q_PROPERTY(int TabWidth READ tabWidth WRITE setTabWidth)
    Q_PROPERTY(bool MultiLine READ multiLine WRITE setMultiLine)
    Q_PROPERTY(bool RaggedRight READ raggedRight WRITE setRaggedRight)
    Q_PROPERTY(bool ScrollOpposite READ scrollOpposite WRITE setScrollOpposite)
    Q_PROPERTY(bool HideButtons READ hideButtons WRITE setHideButtons)
    Q_PROPERTY(bool HotTrack READ hotTrack WRITE setHotTrack)
    Q_PROPERTY(bool OwnerDraw READ ownerDraw WRITE setOwnerDraw)

public:
    // OnChanging: true allows the change to newPage (which may be none).
    // It is asked more than once during one change and must answer the same.
    using ChangingHandler = std::function<bool(TWebTabSheet* newPage)>;
    // OnGetImageIndex: the image of a tab; receives the page's index.
    using GetImageIndexHandler = std::function<void(int pageIndex, int& imageIndex)>;
    // OnDrawTab: owner drawing of a tab (with OwnerDraw).
    using DrawTabHandler = std::function<void(QPainter& painter, int tabIndex, const QRect& rect, bool active)>;
    // OnDrawTabEx: may change the font of a tab before it is drawn.
    using DrawTabExHandler = std::function<void(TWebDrawTabExRecord& record)>;

    explicit TWebPageControl(QWidget* parent = nullptr);
    ~TWebPageControl() override;

    // Pages: all of them, in page order.
    int pageCount() const { return int(m_pages.size()); }
    TWebTabSheet* page(int index) const;
    int indexOfPage(const TWebTabSheet* sheet) const; // -1 when not a page
    // Tabs: the pages whose tab shows, in page order.
    int tabCount() const;
    TWebTabSheet* pageOfTab(int tabIndex) const; // nullptr out of range

    TWebTabSheet* activePage() const { return m_activePage; }
    // Ignored for a page of another control or when OnChanging refuses.
    void setActivePage(TWebTabSheet* page);
    int activePageIndex() const;
    void setActivePageIndex(int index); // none for an index out of range
    // The active page's tab index; for a page whose tab is hidden the tab of
    // the first page after it with a showing tab, else of the nearest before.
    int activeTabIndex() const;
    virtual void updateActivePage();
    // Ctrl+Tab: the next (or previous) page, wrapping around.
    void selectNextPage(bool goForward, bool checkTabVisible = true);
    TWebTabSheet* findNextPage(TWebTabSheet* current, bool goForward, bool checkTabVisible) const;

    // Style (named so that QWidget::style() stays reachable)
    TWebTabStyle tabStyle() const { return m_style; }
    void setTabStyle(TWebTabStyle style);
    TWebTabPosition tabPosition() const { return m_tabPosition; }
    void setTabPosition(TWebTabPosition position);
    int tabHeight() const { return m_tabHeight; }
    void setTabHeight(int height); // negative values become 0
    int tabWidth() const { return m_tabWidth; }
    void setTabWidth(int width);   // negative values become 0
    bool multiLine() const { return m_multiLine; }
    void setMultiLine(bool value); // fixed on while tabs are on the left or right
    bool raggedRight() const { return m_raggedRight; }
    void setRaggedRight(bool value);
    bool scrollOpposite() const { return m_scrollOpposite; }
    void setScrollOpposite(bool value);
    bool hideButtons() const { return m_hideButtons; }
    void setHideButtons(bool value);
    bool hotTrack() const { return m_hotTrack; }
    void setHotTrack(bool value);
    bool ownerDraw() const { return m_ownerDraw; }
    void setOwnerDraw(bool value);
    TImageList* images() const { return m_images; }
    void setImages(TImageList* images); // not owned; dropped when destroyed

    void setOnChanging(ChangingHandler handler) { m_onChanging = std::move(handler); }
    void setOnGetImageIndex(GetImageIndexHandler handler);
    void setOnDrawTab(DrawTabHandler handler);
    void setOnDrawTabEx(DrawTabExHandler handler);

    // Recalculates the tab layout, the page area and repaints the strip.
    void recalcTabs();
    // The tab layout as last calculated (read-only).
    const TWebPageControlButtons& buttons() const { return *m_buttons; }
    // A tab's rectangle in widget coordinates (empty while not laid out).
    QRect tabRect(int tabIndex) const;
    // The point lies in the strip or frame, outside the page area (the
    // platform's HTBORDER answer).
    bool isInTabStrip(const QPoint& point) const;
    bool isRepeatTimerActive() const { return m_repeatTimer.isActive(); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void changed();                            // OnChange
    void buttonPopup(const QPoint& globalPos); // OnButtonPopup: right click in the strip

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TWebTabSheet;
    friend class TWebPageControlPainter;

    // Called by the sheets.
    void insertPage(TWebTabSheet* sheet);
    void removePage(TWebTabSheet* sheet);
    void movePage(TWebTabSheet* sheet, int index);
    void tabShowingChanged(TWebTabSheet* sheet);

    bool canChange(TWebTabSheet* page) const;
    void changeActivePage(TWebTabSheet* page);
    void doChange();
    void makeActiveTabVisible();
    void fitStripToSize();
    void layoutPages();
    void selectNeighbourPage(bool forward);

    void mouseDown(const QPoint& stripPoint);
    void mouseUp();
    void mouseHover(const QPoint& stripPoint);
    void setScrollState(int state);
    QPoint toStrip(const QPoint& widgetPoint) const;
    int imageIndexOf(int tabIndex) const;

    QList<TWebTabSheet*> m_pages; // children of this control
    TWebTabSheet* m_activePage = nullptr; // one of m_pages
    std::unique_ptr<TWebPageControlButtons> m_buttons;
    TImageList* m_images = nullptr; // not owned; cleared when it is destroyed
    TWebTabStyle m_style = WebTab::dxtsFlat;
    TWebTabPosition m_tabPosition = WebTab::dxtpTop;
    int m_tabHeight = 0;
    int m_tabWidth = 0;
    bool m_multiLine = false;
    bool m_raggedRight = false;
    bool m_scrollOpposite = false;
    bool m_hideButtons = false;
    bool m_hotTrack = false;
    bool m_ownerDraw = false;
    bool m_destroying = false;
    QBasicTimer m_repeatTimer;
    ChangingHandler m_onChanging;
    GetImageIndexHandler m_onGetImageIndex;
    DrawTabHandler m_onDrawTab;
    DrawTabExHandler m_onDrawTabEx;
};

} // namespace vcrm

#pragma once

#include <QWidget>

namespace vcrm {

class TWebPageControl;

// One page of a TWebPageControl: a widget filling the control's page area,
// shown only while it is the active page. Its caption is the tab's text.
class TWebTabSheet : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(bool Highlighted READ highlighted WRITE setHighlighted)
    Q_PROPERTY(int ImageIndex READ imageIndex WRITE setImageIndex)
    Q_PROPERTY(int PageIndex READ pageIndex WRITE setPageIndex)
    Q_PROPERTY(bool TabVisible READ tabVisible WRITE setTabVisible)
    Q_PROPERTY(int BorderWidth READ borderWidth WRITE setBorderWidth)

public:
    explicit TWebTabSheet(QWidget* parent = nullptr);
    // Creates the sheet as the last page of `pageControl`.
    explicit TWebTabSheet(TWebPageControl* pageControl, const QString& caption = QString());
    ~TWebTabSheet() override;

    TWebPageControl* pageControl() const { return m_pageControl; }
    // Moves the sheet into another control: it leaves the old one, becomes a
    // child and the last page of the new one. Leaving for none makes the
    // sheet a parentless widget that the caller owns.
    void setPageControl(TWebPageControl* pageControl);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool value);
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);
    // Position in the page list, -1 outside a control. Setting it outside
    // 0..PageCount-1 throws Error.
    int pageIndex() const;
    void setPageIndex(int index);
    bool tabVisible() const { return m_tabVisible; }
    void setTabVisible(bool value);
    // The sheet is in a control and its tab shows.
    bool tabShowing() const { return m_tabShowing; }
    // Position among the showing tabs, -1 when its tab does not show.
    int tabIndex() const;
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);

Q_SIGNALS:
    void pageShown();  // OnShow
    void pageHidden(); // OnHide

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TWebPageControl;
    void updateTabShowing();
    // Shows or hides the sheet for a page change and fires OnShow/OnHide only
    // after Qt's show or hide has returned: a handler may delete the sheet,
    // which must not happen inside Qt's own handling of that very widget.
    // False when the sheet is gone afterwards.
    bool changeVisibility(bool visible);

    TWebPageControl* m_pageControl = nullptr; // not owned: the parent control
    QString m_caption;
    int m_imageIndex = 0;
    bool m_tabVisible = true;
    bool m_tabShowing = false;
    bool m_highlighted = false;
    int m_borderWidth = 0;
    bool m_holdShowHide = false;  // inside changeVisibility
    bool m_heldShow = false;      // a show event arrived while held
    bool m_heldHide = false;
};

} // namespace vcrm

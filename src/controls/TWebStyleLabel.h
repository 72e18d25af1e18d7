#pragma once

#include "controls/TWebCaptionButton.h"

namespace vcrm {

// A clickable, focusable text link on a flat background; its font changes
// while the mouse is over it. Section panels use it for their action and
// report links. Underneath it is a push button (focus, click, access keys).
class TWebStyleLabel : public TWebCaptionButton
{
    Q_OBJECT
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(vcrm::WebFont ActiveFont READ activeFont WRITE setActiveFont)
    Q_PROPERTY(int ActiveStyle READ activeStyle WRITE setActiveStyle)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)

public:
    // The background starts as the colour of the window the label sits on
    // (clBtnFace without one).
    explicit TWebStyleLabel(QWidget* parent = nullptr);
    ~TWebStyleLabel() override;

    WinColor color() const { return m_color; }
    void setColor(WinColor color);
    const WebFont& activeFont() const { return m_activeFont; }
    void setActiveFont(const WebFont& font) { m_activeFont = font; }
    TActiveStyle activeStyle() const { return m_activeStyle; }
    void setActiveStyle(TActiveStyle style) { m_activeStyle = style; }
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool value);

    // Loading completes: Font becomes the normal font and auto-size runs.
    void loaded();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void captionChanged() override;

private:
    QSize autoSizeFor(int width) const;
    void adjustAutoSize();
    void captureNormalFont();
    void applyFont(const WebFont& font);
    void paintFocus(QPainter& painter, const QRect& textRect);

    WinColor m_color = WinColors::BtnFace;
    WebFont m_activeFont;
    TActiveStyle m_activeStyle = ControlTypes::asFontColor;
    bool m_autoSize = false;
    bool m_normalCaptured = false;
    bool m_loaded = false;
    bool m_adjusting = false;
    WebFont m_normalFont;
    QSize m_lastHint;   // the hint a layout last heard of
};

} // namespace vcrm

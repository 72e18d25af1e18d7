#pragma once

#include "controls/ControlTypes.h"

#include <QPushButton>

namespace vcrm {

// A clickable, focusable text link on a flat background; its font changes
// while the mouse is over it. Section panels use it for their action and
// report links. Underneath it is a push button (focus, click, access keys).
class TWebStyleLabel : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(vcrm::WebFont ActiveFont READ activeFont WRITE setActiveFont)
    Q_PROPERTY(int ActiveStyle READ activeStyle WRITE setActiveStyle)
    Q_PROPERTY(int FontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(vcrm::ControlTypes::TTextLayout Layout READ layoutMode WRITE setLayoutMode)
    Q_PROPERTY(vcrm::ControlTypes::TAlignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(bool ShowAccelChar READ showAccelChar WRITE setShowAccelChar)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)

public:
    // The background starts as the colour of the window the label sits on
    // (clBtnFace without one).
    explicit TWebStyleLabel(QWidget* parent = nullptr);
    ~TWebStyleLabel() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    WinColor color() const { return m_color; }
    void setColor(WinColor color);
    const WebFont& activeFont() const { return m_activeFont; }
    void setActiveFont(const WebFont& font) { m_activeFont = font; }
    TActiveStyle activeStyle() const { return m_activeStyle; }
    void setActiveStyle(TActiveStyle style) { m_activeStyle = style; }
    WinColor fontColor() const { return m_fontColor; }
    void setFontColor(WinColor color);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool value);
    TTextLayout layoutMode() const { return m_layout; }
    void setLayoutMode(TTextLayout layout);
    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);
    bool showAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool value);
    bool tabStop() const;
    void setTabStop(bool value);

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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    unsigned textFormat() const;
    QSize autoSizeFor(int width) const;
    void adjustAutoSize();
    void captureNormalFont();
    void applyFont(const WebFont& font);
    void paintFocus(QPainter& painter, const QRect& textRect, unsigned format);

    QString m_caption;
    WinColor m_color = WinColors::BtnFace;
    WinColor m_fontColor = WinColors::WindowText;
    WebFont m_activeFont;
    TActiveStyle m_activeStyle = ControlTypes::asFontColor;
    bool m_autoSize = false;
    TTextLayout m_layout = ControlTypes::tlCenter;
    TAlignment m_alignment = ControlTypes::taLeftJustify;
    bool m_wordWrap = false;
    bool m_showAccelChar = false;
    bool m_normalCaptured = false;
    bool m_loaded = false;
    bool m_adjusting = false;
    WebFont m_normalFont;
};

} // namespace vcrm

#pragma once

#include "controls/TWebCaptionButton.h"

class QShortcut;

namespace vcrm {

// The push button of every dialog: a flat face with a thin black frame that
// lightens under the mouse and darkens while held. It is a real push button
// (focus, Default, Cancel, ModalResult) that paints everything itself.
//
// The face colour and the font it paints with are captured when loading
// completes (loaded(), called on the first polish when the form did not call
// it): later changes of Color or Font do not change the look.
class TWebStyleButton : public TWebCaptionButton
{
    Q_OBJECT
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(int ActiveColor READ activeColor WRITE setActiveColor)
    Q_PROPERTY(int DownColor READ downColor WRITE setDownColor)
    Q_PROPERTY(vcrm::WebFont ActiveFont READ activeFont WRITE setActiveFont)
    Q_PROPERTY(int ActiveStyle READ activeStyle WRITE setActiveStyle)
    Q_PROPERTY(bool DrawBorder READ drawBorder WRITE setDrawBorder)
    Q_PROPERTY(bool Default READ isDefaultButton WRITE setDefaultButton)
    Q_PROPERTY(bool Cancel READ isCancelButton WRITE setCancelButton)
    Q_PROPERTY(int ModalResult READ modalResult WRITE setModalResult)

public:
    explicit TWebStyleButton(QWidget* parent = nullptr);
    ~TWebStyleButton() override;

    WinColor color() const { return m_color; }
    void setColor(WinColor color) { m_color = color; }
    WinColor activeColor() const { return m_activeColor; }
    void setActiveColor(WinColor color);
    WinColor downColor() const { return m_downColor; }
    void setDownColor(WinColor color);
    const WebFont& activeFont() const { return m_activeFont; }
    void setActiveFont(const WebFont& font);
    TActiveStyle activeStyle() const { return m_activeStyle; }
    void setActiveStyle(TActiveStyle style);
    bool drawBorder() const { return m_drawBorder; }
    void setDrawBorder(bool value);
    bool isDefaultButton() const { return m_default; }
    void setDefaultButton(bool value);
    bool isCancelButton() const { return m_cancel; }
    void setCancelButton(bool value);
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }

    // Loading completes: the current Color and Font become the painted ones.
    void loaded();

    // The state painting reads; public so tests and owners can ask.
    bool isMouseInside() const { return m_mouseInside; }
    bool isPressed() const { return m_pressed; }
    WinColor faceColor() const; // the face colour for the current state
    WebFont paintFont() const;  // the font for the current state

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyModalResult();

    WinColor m_color = 0xCDD9DD;
    WinColor m_activeColor = 0xD9E5E9;
    WinColor m_downColor = 0xBDC9CD;
    WebFont m_activeFont;
    TActiveStyle m_activeStyle = ControlTypes::asFontColor;
    bool m_drawBorder = true;
    bool m_default = false;
    bool m_cancel = false;
    int m_modalResult = ModalResult::mrNone;
    bool m_mouseInside = false;
    bool m_pressed = false;
    bool m_loaded = false;
    WinColor m_normalColor = 0xCDD9DD;
    WebFont m_normalFont;
    QShortcut* m_cancelShortcut = nullptr; // owned through the QObject tree
};

} // namespace vcrm

#include "controls/TWebStyleLabel.h"

#include "controls/PaintUtils.h"

#include <QEnterEvent>
#include <QPainter>

namespace vcrm {

TWebStyleLabel::TWebStyleLabel(QWidget* parent)
    : TWebCaptionButton(false, parent)
{
    m_activeFont.color = 0xB0602A;
    if (parent)
        m_color = colorToWin(parent->window()->palette().color(QPalette::Window));
    adjustAutoSize();
}

TWebStyleLabel::~TWebStyleLabel() = default;

void TWebStyleLabel::captionChanged()
{
    adjustAutoSize();
}

void TWebStyleLabel::setColor(WinColor color)
{
    m_color = color;
    update();
}

void TWebStyleLabel::setAutoSize(bool value)
{
    if (m_autoSize == value)
        return;
    m_autoSize = value;
    updateGeometry();
    adjustAutoSize();
}

void TWebStyleLabel::loaded()
{
    m_loaded = true;
    m_normalCaptured = false;
    captureNormalFont();
    adjustAutoSize();
}

void TWebStyleLabel::captureNormalFont()
{
    if (m_normalCaptured)
        return;
    m_normalFont = WebFont{font(), fontColor()};
    m_normalCaptured = true;
}

void TWebStyleLabel::applyFont(const WebFont& font)
{
    setFont(font.font);
    setFontColor(font.color);
}

QSize TWebStyleLabel::autoSizeFor(int width) const
{
    // The measure depends on the width alone: a height taken from the
    // current size would change with every pass of a layout.
    const QRect inner(1, 1, std::max(width - 2, 1), 1);
    const QRect measured = calcTextRect(fontMetrics(), inner, measuredCaption(), textFormat());
    return QSize(measured.width() + 2, measured.height() + 5);
}

void TWebStyleLabel::adjustAutoSize()
{
    if (!m_autoSize || m_adjusting)
        return;
    m_adjusting = true;
    // A layout places a label it manages; resizing it here as well would
    // undo the layout's size and ask for another pass after each pass.
    if (!testAttribute(Qt::WA_LaidOut)) {
        const QSize wanted = autoSizeFor(width());
        if (wanted != size())
            resize(wanted);
    }
    const QSize hint = sizeHint();
    if (hint != m_lastHint) {
        m_lastHint = hint;
        updateGeometry();
    }
    m_adjusting = false;
}

QSize TWebStyleLabel::sizeHint() const
{
    // The natural size is the caption on one line (wrapping is the business
    // of heightForWidth), so the hint does not move with the width a layout
    // gives the label.
    return m_autoSize ? autoSizeFor(QWIDGETSIZE_MAX) : QSize(75, 25);
}

bool TWebStyleLabel::hasHeightForWidth() const
{
    return m_autoSize && wordWrap();
}

int TWebStyleLabel::heightForWidth(int width) const
{
    return autoSizeFor(width).height();
}

bool TWebStyleLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Polish && !m_loaded)
        loaded();
    return TWebCaptionButton::event(event);
}

void TWebStyleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colorFromWin(m_color));
    painter.setFont(font());
    const QRect textRect = placeCaption(painter.fontMetrics(), rect().adjusted(1, 1, -1, -1));
    const unsigned format = textFormat();
    if (isEnabled()) {
        painter.setPen(colorFromWin(fontColor()));
        drawText(painter, textRect, caption(), format);
    } else {
        painter.setPen(colorFromWin(WinColors::BtnHighlight));
        drawText(painter, textRect.translated(1, 1), caption(), format);
        painter.setPen(colorFromWin(WinColors::BtnShadow));
        drawText(painter, textRect, caption(), format);
    }
    if (hasFocus())
        paintFocus(painter, textRect);
}

void TWebStyleLabel::paintFocus(QPainter& painter, const QRect& textRect)
{
    // Rectangles in the platform's terms (right and bottom exclusive), so the
    // placement rules read as the forms expect them.
    const int rLeft = textRect.left(), rTop = textRect.top();
    const int rRight = textRect.right() + 1;
    const QRect measured = calcTextRect(painter.fontMetrics(), textRect, measuredCaption(), textFormat());
    int cLeft = rLeft - 1, cTop = rTop - 1;
    int cRight = rLeft + measured.width() + 1, cBottom = rTop + measured.height() + 1;
    if (alignment() == ControlTypes::taCenter) {
        const int shift = ((rRight - rLeft) - cRight) / 2;
        cLeft += shift;
        cRight += shift;
    } else if (alignment() == ControlTypes::taRightJustify) {
        cLeft = rRight - cRight;
        cRight = rRight;
    }
    const QRect focus(QPoint(cLeft, cTop), QPoint(cRight - 1, cBottom - 1));
    if (fontColor() == WinColors::BtnText || fontColor() == WinColors::WindowText) {
        drawFocusRect(painter, focus, colorFromWin(m_color));
    } else {
        drawFocusRect(painter, focus, colorFromWin(colorToWin(colorFromWin(fontColor())) ^ 0xFFFFFF));
        drawFocusRect(painter, focus, colorFromWin(fontColor()), 1);
    }
}

void TWebStyleLabel::resizeEvent(QResizeEvent* event)
{
    TWebCaptionButton::resizeEvent(event);
    adjustAutoSize();
    update();
}

void TWebStyleLabel::enterEvent(QEnterEvent* event)
{
    captureNormalFont();
    applyFont(applyActiveStyle(m_normalFont, m_activeFont, m_activeStyle));
    TWebCaptionButton::enterEvent(event);
}

void TWebStyleLabel::leaveEvent(QEvent* event)
{
    captureNormalFont();
    applyFont(m_normalFont);
    TWebCaptionButton::leaveEvent(event);
}

} // namespace vcrm

#include "moc_TWebStyleLabel.cpp"

#include "controls/TWebStyleLabel.h"

#include "controls/PaintUtils.h"

#include <QEnterEvent>
#include <QPainter>

namespace vcrm {

TWebStyleLabel::TWebStyleLabel(QWidget* parent)
    : QPushButton(parent)
{
    m_activeFont.color = 0xB0602A;
    if (parent)
        m_color = colorToWin(parent->window()->palette().color(QPalette::Window));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    resize(75, 25);
    adjustAutoSize();
}

TWebStyleLabel::~TWebStyleLabel() = default;

void TWebStyleLabel::setCaption(const QString& caption)
{
    m_caption = caption;
    setText(buttonText(m_caption, m_showAccelChar));
    adjustAutoSize();
    update();
}

void TWebStyleLabel::setColor(WinColor color)
{
    m_color = color;
    update();
}

void TWebStyleLabel::setFontColor(WinColor color)
{
    m_fontColor = color;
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

void TWebStyleLabel::setLayoutMode(TTextLayout layout)
{
    m_layout = layout;
    update();
}

void TWebStyleLabel::setAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    update();
}

void TWebStyleLabel::setWordWrap(bool value)
{
    m_wordWrap = value;
    updateGeometry();
    update();
}

void TWebStyleLabel::setShowAccelChar(bool value)
{
    m_showAccelChar = value;
    setText(buttonText(m_caption, m_showAccelChar));
    update();
}

bool TWebStyleLabel::tabStop() const
{
    return focusPolicy() == Qt::StrongFocus;
}

void TWebStyleLabel::setTabStop(bool value)
{
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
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
    m_normalFont = WebFont{font(), m_fontColor};
    m_normalCaptured = true;
}

void TWebStyleLabel::applyFont(const WebFont& font)
{
    m_fontColor = font.color;
    setFont(font.font);
    update();
}

unsigned TWebStyleLabel::textFormat() const
{
    unsigned format = TextFormat::ExpandTabs;
    if (m_wordWrap)
        format |= TextFormat::WordBreak;
    if (m_alignment == ControlTypes::taRightJustify)
        format |= TextFormat::Right;
    else if (m_alignment == ControlTypes::taCenter)
        format |= TextFormat::Center;
    if (!m_showAccelChar)
        format |= TextFormat::NoPrefix;
    if (layoutDirection() == Qt::RightToLeft)
        format |= TextFormat::RtlReading;
    return format;
}

QSize TWebStyleLabel::autoSizeFor(int width) const
{
    const QRect inner(1, 1, std::max(width - 2, 1), std::max(height() - 2, 1));
    const QRect measured = calcTextRect(fontMetrics(), inner, captionForMeasuring(m_caption, m_showAccelChar),
                                        textFormat());
    return QSize(measured.width() + 2, measured.height() + 5);
}

void TWebStyleLabel::adjustAutoSize()
{
    if (!m_autoSize || m_adjusting)
        return;
    m_adjusting = true;
    resize(autoSizeFor(width()));
    updateGeometry();
    m_adjusting = false;
}

QSize TWebStyleLabel::sizeHint() const
{
    return m_autoSize ? autoSizeFor(width()) : QSize(75, 25);
}

bool TWebStyleLabel::hasHeightForWidth() const
{
    return m_autoSize && m_wordWrap;
}

int TWebStyleLabel::heightForWidth(int width) const
{
    return autoSizeFor(width).height();
}

bool TWebStyleLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Polish && !m_loaded)
        loaded();
    return QPushButton::event(event);
}

void TWebStyleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colorFromWin(m_color));
    painter.setFont(font());
    QRect textRect = rect().adjusted(1, 1, -1, -1);
    const unsigned format = textFormat();
    if (m_layout != ControlTypes::tlTop) {
        const QRect measured = calcTextRect(painter.fontMetrics(), textRect,
                                            captionForMeasuring(m_caption, m_showAccelChar), format);
        const int offset = height() - (measured.bottom() + 1);
        textRect.translate(0, m_layout == ControlTypes::tlBottom ? offset : offset / 2);
    }
    if (isEnabled()) {
        painter.setPen(colorFromWin(m_fontColor));
        drawText(painter, textRect, m_caption, format);
    } else {
        painter.setPen(colorFromWin(WinColors::BtnHighlight));
        drawText(painter, textRect.translated(1, 1), m_caption, format);
        painter.setPen(colorFromWin(WinColors::BtnShadow));
        drawText(painter, textRect, m_caption, format);
    }
    if (hasFocus())
        paintFocus(painter, textRect, format);
}

void TWebStyleLabel::paintFocus(QPainter& painter, const QRect& textRect, unsigned format)
{
    // Rectangles in the platform's terms (right and bottom exclusive), so the
    // placement rules read as the forms expect them.
    const int rLeft = textRect.left(), rTop = textRect.top();
    const int rRight = textRect.right() + 1;
    const QRect measured = calcTextRect(painter.fontMetrics(), textRect,
                                        captionForMeasuring(m_caption, m_showAccelChar), format);
    int cLeft = rLeft - 1, cTop = rTop - 1;
    int cRight = rLeft + measured.width() + 1, cBottom = rTop + measured.height() + 1;
    if (m_alignment == ControlTypes::taCenter) {
        const int shift = ((rRight - rLeft) - cRight) / 2;
        cLeft += shift;
        cRight += shift;
    } else if (m_alignment == ControlTypes::taRightJustify) {
        cLeft = rRight - cRight;
        cRight = rRight;
    }
    const QRect focus(QPoint(cLeft, cTop), QPoint(cRight - 1, cBottom - 1));
    if (m_fontColor == WinColors::BtnText || m_fontColor == WinColors::WindowText) {
        drawFocusRect(painter, focus, colorFromWin(m_color));
    } else {
        drawFocusRect(painter, focus, colorFromWin(colorToWin(colorFromWin(m_fontColor)) ^ 0xFFFFFF));
        drawFocusRect(painter, focus, colorFromWin(m_fontColor), 1);
    }
}

void TWebStyleLabel::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    adjustAutoSize();
    update();
}

void TWebStyleLabel::enterEvent(QEnterEvent* event)
{
    captureNormalFont();
    applyFont(applyActiveStyle(m_normalFont, m_activeFont, m_activeStyle));
    QPushButton::enterEvent(event);
}

void TWebStyleLabel::leaveEvent(QEvent* event)
{
    captureNormalFont();
    applyFont(m_normalFont);
    QPushButton::leaveEvent(event);
}

void TWebStyleLabel::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    update();
}

void TWebStyleLabel::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    update();
}

} // namespace vcrm

#include "moc_TWebStyleLabel.cpp"

#include "controls/TWebStyleButton.h"

#include "controls/PaintUtils.h"

#include <QDialog>
#include <QEnterEvent>
#include <QPainter>
#include <QShortcut>

namespace vcrm {

namespace {

constexpr WinColor kFocusFrameColor = 0x8E949E;
constexpr WinColor kDisabledTextColor = 0x8E949E;

} // namespace

TWebStyleButton::TWebStyleButton(QWidget* parent)
    : QPushButton(parent)
{
    m_activeFont.color = WinColors::Black;
    m_normalFont.font = font();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    resize(75, 25);
    connect(this, &QPushButton::clicked, this, &TWebStyleButton::applyModalResult);
}

TWebStyleButton::~TWebStyleButton() = default;

void TWebStyleButton::setCaption(const QString& caption)
{
    m_caption = caption;
    setText(buttonText(m_caption, m_showAccelChar));
    update();
}

void TWebStyleButton::setActiveColor(WinColor color)
{
    m_activeColor = color;
    update();
}

void TWebStyleButton::setDownColor(WinColor color)
{
    m_downColor = color;
    update();
}

void TWebStyleButton::setActiveFont(const WebFont& font)
{
    m_activeFont = font;
    update();
}

void TWebStyleButton::setActiveStyle(TActiveStyle style)
{
    m_activeStyle = style;
    update();
}

void TWebStyleButton::setDrawBorder(bool value)
{
    m_drawBorder = value;
    update();
}

void TWebStyleButton::setLayoutMode(TTextLayout layout)
{
    m_layout = layout;
    update();
}

void TWebStyleButton::setAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    update();
}

void TWebStyleButton::setWordWrap(bool value)
{
    m_wordWrap = value;
    update();
}

void TWebStyleButton::setShowAccelChar(bool value)
{
    m_showAccelChar = value;
    setText(buttonText(m_caption, m_showAccelChar));
    update();
}

void TWebStyleButton::setDefaultButton(bool value)
{
    m_default = value;
    setDefault(value);
    update();
}

void TWebStyleButton::setCancelButton(bool value)
{
    m_cancel = value;
    if (value && !m_cancelShortcut) {
        // Escape anywhere in the window presses the cancel button, as long as
        // the button could take the focus (visible and enabled).
        m_cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        m_cancelShortcut->setContext(Qt::WindowShortcut);
        connect(m_cancelShortcut, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible())
                click();
        });
    }
    if (m_cancelShortcut)
        m_cancelShortcut->setEnabled(value);
}

bool TWebStyleButton::tabStop() const
{
    return focusPolicy() == Qt::StrongFocus;
}

void TWebStyleButton::setTabStop(bool value)
{
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWebStyleButton::loaded()
{
    m_loaded = true;
    m_normalColor = m_color;
    m_normalFont = WebFont{font(), m_fontColor};
    update();
}

WinColor TWebStyleButton::faceColor() const
{
    if (m_pressed && isEnabled())
        return m_downColor;
    if (m_mouseInside && isEnabled())
        return m_activeColor;
    return m_normalColor;
}

WebFont TWebStyleButton::paintFont() const
{
    if (m_mouseInside)
        return applyActiveStyle(m_normalFont, m_activeFont, m_activeStyle);
    return m_normalFont;
}

QSize TWebStyleButton::sizeHint() const
{
    const QFontMetrics metrics(m_normalFont.font);
    const int textWidth = metrics.horizontalAdvance(captionForMeasuring(m_caption, m_showAccelChar)) + 8;
    return QSize(std::max(75, textWidth), 25);
}

unsigned TWebStyleButton::textFormat() const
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

void TWebStyleButton::applyModalResult()
{
    if (m_modalResult == ModalResult::mrNone)
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(m_modalResult);
}

bool TWebStyleButton::event(QEvent* event)
{
    if (event->type() == QEvent::Polish && !m_loaded)
        loaded();
    return QPushButton::event(event);
}

void TWebStyleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const WebFont font = paintFont();
    const QColor face = colorFromWin(faceColor());
    const QColor pen = m_drawBorder ? QColor(Qt::black) : face;
    const QRect client = rect();
    drawRectangle(painter, client, pen, face);
    if (m_default)
        drawRectangle(painter, client.adjusted(1, 1, -1, -1), pen, face);
    if (hasFocus())
        drawRectangle(painter, client.adjusted(3, 3, -3, -3),
                      m_drawBorder ? colorFromWin(kFocusFrameColor) : face, face);

    painter.setFont(font.font);
    QRect textRect(QPoint(client.left() + 5, client.top()), QPoint(client.right() - 3, client.bottom() - 2));
    const unsigned format = textFormat();
    if (m_layout != ControlTypes::tlTop) {
        const QRect measured = calcTextRect(painter.fontMetrics(), textRect,
                                            captionForMeasuring(m_caption, m_showAccelChar), format);
        const int offset = height() - (measured.bottom() + 1);
        textRect.translate(0, m_layout == ControlTypes::tlBottom ? offset : offset / 2);
    }
    painter.setPen(colorFromWin(isEnabled() ? font.color : kDisabledTextColor));
    drawText(painter, textRect, m_caption, format);
}

void TWebStyleButton::enterEvent(QEnterEvent* event)
{
    m_mouseInside = true;
    repaint();
    QPushButton::enterEvent(event);
}

void TWebStyleButton::leaveEvent(QEvent* event)
{
    m_mouseInside = false;
    repaint();
    QPushButton::leaveEvent(event);
}

void TWebStyleButton::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    repaint();
    QPushButton::mousePressEvent(event);
}

void TWebStyleButton::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    repaint();
    QPushButton::mouseReleaseEvent(event);
}

void TWebStyleButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    update();
}

void TWebStyleButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    update();
}

} // namespace vcrm

#include "moc_TWebStyleButton.cpp"

#include "controls/TWebStyleButton.h"

#include "controls/PaintUtils.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>

namespace vcrm {

namespace {

constexpr WinColor kFocusFrameColor = 0x8E949E;
constexpr WinColor kDisabledTextColor = 0x8E949E;
// the caption is painted 5 pixels from the left and 3 from the right edge,
// with a little air besides
constexpr int kCaptionMargin = 12;

// Escape belongs to an open popup (a combo box's list, a completer, a menu)
// before any window's cancel shortcut. Qt asks the popup first, but a combo
// box's list hides itself while it is asked and leaves the key unclaimed, so
// the shortcut then fires as if no list had been open and the dialog closes.
// Claimed here, while the popup is still open, the key goes on to the popup
// as a plain key press and closes only the popup.
class PopupClaimsEscape : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !QApplication::activePopupWidget())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Cancel))
            return false;
        key->accept();
        return true;
    }
};

void letPopupsClaimEscape()
{
    static QPointer<PopupClaimsEscape> claim;
    if (!claim && qApp) {
        claim = new PopupClaimsEscape(qApp);
        qApp->installEventFilter(claim);
    }
}

} // namespace

void fitStyleButtonCaption(TWebCaptionButton& button);

TWebStyleButton::TWebStyleButton(QWidget* parent)
    : TWebCaptionButton(true, parent)
{
    m_activeFont.color = WinColors::Black;
    m_normalFont.font = font();
    connect(this, &QPushButton::clicked, this, &TWebStyleButton::applyModalResult);
}

TWebStyleButton::~TWebStyleButton() = default;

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
        letPopupsClaimEscape();
        // Escape anywhere in the window presses the cancel button, as long as
        // the button could take the focus (visible and enabled).
        m_cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        m_cancelShortcut->setContext(Qt::WindowShortcut);
        connect(m_cancelShortcut, &QShortcut::activated, this, [this] {
            // An open popup (a combo box's list, a completer, a menu) takes
            // Escape first: it closes as it would on its own, the window stays.
            if (QWidget* popup = QApplication::activePopupWidget()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(popup, &escape);
                if (popup->isVisible())
                    popup->close();
                return;
            }
            if (isEnabled() && isVisible())
                click();
        });
    }
    if (m_cancelShortcut)
        m_cancelShortcut->setEnabled(value);
}

void TWebStyleButton::loaded()
{
    m_loaded = true;
    m_normalColor = m_color;
    m_normalFont = WebFont{font(), fontColor()};
    fitStyleButtonCaption(*this);
    update();
}

// A push button is never narrower than its caption: a longer caption (another
// language, a dictionary's own "Add" text) widens even a fixed width. Called
// when the caption changes (TWebCaptionButton::setCaption) and once loaded.
void fitStyleButtonCaption(TWebCaptionButton& button)
{
    auto* styled = qobject_cast<TWebStyleButton*>(&button);
    if (!styled || styled->wordWrap())
        return;
    QString shown = styled->caption();
    if (styled->showAccelChar()) {
        shown.replace(QLatin1String("&&"), QStringLiteral("\x01"));
        shown.remove(u'&');
        shown.replace(QChar(1), u'&');
    }
    const int needed = QFontMetrics(styled->font()).horizontalAdvance(shown) + kCaptionMargin;
    if (styled->maximumWidth() < needed)
        styled->setMaximumWidth(needed);
    if (styled->minimumWidth() < needed)
        styled->setMinimumWidth(needed);
    styled->updateGeometry();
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
    const int textWidth = metrics.horizontalAdvance(measuredCaption()) + kCaptionMargin;
    return QSize(std::max(75, textWidth), 25);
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
    return TWebCaptionButton::event(event);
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
    const QRect textRect(QPoint(client.left() + 5, client.top()), QPoint(client.right() - 3, client.bottom() - 2));
    painter.setPen(colorFromWin(isEnabled() ? font.color : kDisabledTextColor));
    drawText(painter, placeCaption(painter.fontMetrics(), textRect), caption(), textFormat());
}

void TWebStyleButton::enterEvent(QEnterEvent* event)
{
    m_mouseInside = true;
    repaint();
    TWebCaptionButton::enterEvent(event);
}

void TWebStyleButton::leaveEvent(QEvent* event)
{
    m_mouseInside = false;
    repaint();
    TWebCaptionButton::leaveEvent(event);
}

void TWebStyleButton::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    repaint();
    TWebCaptionButton::mousePressEvent(event);
}

void TWebStyleButton::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    repaint();
    TWebCaptionButton::mouseReleaseEvent(event);
}

} // namespace vcrm

#include "moc_TWebStyleButton.cpp"

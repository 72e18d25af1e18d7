/*
 * Shows a tooltip-coloured window that neither takes focus nor catches the mouse: CalcHintRect
 * measures a text, and ActivateHint puts the window at a given place, repainting for a new text.
 */
#include "controls/TRBTimeViewHintWindow.h"

#include <QPainter>

namespace vcrm {

TRBTimeViewHintWindow::TRBTimeViewHintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect TRBTimeViewHintWindow::CalcHintRect(int maxWidth, const QString& text) const
{
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, maxWidth, 0), Qt::TextWordWrap, text);
    return QRect(0, 0, r.width() + 6, r.height() + 2);
}

void TRBTimeViewHintWindow::ActivateHint(const QRect& rect, const QString& text)
{
    setGeometry(rect);
    // Calls may come with every mouse move, so an unchanged text only moves the window.
    if (text != m_text) {
        m_text = text;
        update();
    }
    if (!isVisible())
        show();
}

void TRBTimeViewHintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText).darker(150));
    // An outline reaches one pixel beyond the given size, so shrinking the rectangle keeps its
    // right and bottom lines visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawText(rect().adjusted(2, 2, -2, -2), Qt::TextWordWrap, m_text);
}

} // namespace vcrm
#include "moc_TRBTimeViewHintWindow.cpp"

/*
 * Paints a two-part gradient and turns a left press and release into clicked(). The press is
 * remembered in m_pressed until the release decides.
 */
#include "controls/TWebFlatPanel.h"

#include "controls/PaintUtils.h"

#include <QMouseEvent>
#include <QPainter>

namespace vcrm {

TWebFlatPanel::TWebFlatPanel(QWidget* parent)
    : QWidget(parent)
{
}

void TWebFlatPanel::setColor(WinColor color)
{
    m_color = color;
    update();
}

void TWebFlatPanel::setAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    Q_EMIT alignmentChanged(alignment);
    update();
}

void TWebFlatPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    fillGradient(painter, rect(), WinColors::White, m_color, Qt::Vertical);
    // Painted second because it covers the top three rows of the full gradient.
    fillGradient(painter, QRect(0, 0, width(), 3), 0xFAF1EF, WinColors::White, Qt::Vertical);
}

void TWebFlatPanel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void TWebFlatPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the panel is no click, and m_pressed is read here before the next line
    // resets it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        Q_EMIT clicked();
}

} // namespace vcrm

#include "moc_TWebFlatPanel.cpp"

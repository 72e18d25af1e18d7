/*
 * Paints a tree of cells, each positioned from its parent's top left corner, in the order
 * background, picture, children, borders.
 */
#include "platform/print/ReportCell.h"

#include <QPainter>

namespace vcrm {

ReportCell* ReportCell::addChild()
{
    m_children.push_back(std::make_unique<ReportCell>());
    // Stays valid when more children are added, since the vector moves only the owning pointers.
    return m_children.back().get();
}

void ReportCell::paint(QPainter& painter, const QPoint& origin, WinColor borderColor) const
{
    const QRect box = bounds.translated(origin);
    if (!transparent)
        painter.fillRect(box, colorFromWin(color));
    if (picture)
        picture->draw(painter, box.topLeft());
    for (const auto& child : m_children)
        child->paint(painter, box.topLeft(), borderColor);
    // Borders come last so that no child's background covers them.
    if (borders == NoSides)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colorFromWin(borderColor), 1));
    // The last pixel inside the box: left 10 and width 50 give 59.
    const int r = box.left() + box.width() - 1;
    const int b = box.top() + box.height() - 1;
    if (borders & Left) painter.drawLine(box.left(), box.top(), box.left(), b);
    if (borders & Top) painter.drawLine(box.left(), box.top(), r, box.top());
    if (borders & Right) painter.drawLine(r, box.top(), r, b);
    if (borders & Bottom) painter.drawLine(box.left(), b, r, b);
    painter.restore();
}

} // namespace vcrm

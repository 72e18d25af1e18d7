/*
 * Stores pixmaps at one common size and paints them by index, signalling every addition and clear
 * to its users.
 */
#include "controls/TImageList.h"

#include <QPainter>

namespace vcrm {

TImageList::TImageList(int width, int height, QObject* parent)
    : QObject(parent)
    , m_width(width)
    , m_height(height)
{
}

int TImageList::add(const QPixmap& image)
{
    // Scaling ignores the aspect ratio: a 32x16 picture in a 16x16 list is squeezed to half its
    // width.
    if (image.width() != m_width || image.height() != m_height)
        m_images.append(image.scaled(m_width, m_height));
    else
        m_images.append(image);
    Q_EMIT changed();
    return count() - 1;
}

void TImageList::clear()
{
    m_images.clear();
    Q_EMIT changed();
}

void TImageList::draw(QPainter& painter, int x, int y, int index) const
{
    if (index < 0 || index >= count())
        return;
    painter.drawPixmap(x, y, m_images.at(index));
}

} // namespace vcrm

#include "moc_TImageList.cpp"

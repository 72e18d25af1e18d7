#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>

class QPainter;

namespace vcrm {

// A list of same-sized pictures that controls draw by index (tab images,
// button glyphs). Controls that use one follow changed() and drop their
// pointer when the list is destroyed.
class TImageList : public QObject
{
    Q_OBJECT

public:
    TImageList(int width, int height, QObject* parent = nullptr);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int count() const { return int(m_images.size()); }

    // Adds a picture, scaled to the list's size when it differs; returns its index.
    int add(const QPixmap& image);
    void clear();
    // Draws picture `index` with its top-left corner at (x, y); nothing for
    // an index outside the list.
    void draw(QPainter& painter, int x, int y, int index) const;

Q_SIGNALS:
    void changed();

private:
    int m_width;
    int m_height;
    QList<QPixmap> m_images;
};

} // namespace vcrm

/*
 * Draws band captions above the column headers. Painting and hit testing both go through
 * bandRects, which works the rectangles out from the header and the model on each call, so nothing
 * has to be kept in step when columns move. A column's band number is a position in the list given
 * to setBands.
 */
#include "platform/grid/GridBandBar.h"

#include "platform/grid/GridModelBase.h"

#include <QHeaderView>
#include <QPainter>

namespace vcrm {

GridBandBar::GridBandBar(const GridModelBase* model, QHeaderView* header, QWidget* parent)
    : GridHeaderBar(model, header, parent)
{
}

void GridBandBar::setBands(std::vector<GridBand> bands)
{
    m_bands = std::move(bands);
    setVisible(!m_bands.empty());
    update();
}

QSize GridBandBar::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

// The header's viewport starts where the view's viewport starts.
std::vector<QRect> GridBandBar::bandRects(int band) const
{
    std::vector<QRect> rects;
    if (band < 0 || band >= int(m_bands.size()) || !m_bands[size_t(band)].visible)
        return rects;
    QRect run;
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        // A skipped column does not end the run: a hidden column between two of the same band
        // still leaves one rectangle.
        if (m_header->isSectionHidden(c) || c >= m_model->gridColumnCount())
            continue;
        if (m_model->column(c).band == band) {
            const QRect cell(originX() + m_header->sectionViewportPosition(c), 0, m_header->sectionSize(c), height());
            run = run.isNull() ? cell : run.united(cell);
        } else if (!run.isNull()) {
            // A visible column of another band, or of none, ends the run. A band split this way
            // gets two rectangles, each painted with the caption.
            rects.push_back(run);
            run = QRect();
        }
    }
    if (!run.isNull())
        rects.push_back(run);
    return rects;
}

int GridBandBar::bandAt(const QPoint& pos) const
{
    for (int b = 0; b < int(m_bands.size()); ++b) {
        for (const QRect& r : bandRects(b)) {
            if (r.contains(pos))
                return b;
        }
    }
    return -1;
}

void GridBandBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    for (int b = 0; b < int(m_bands.size()); ++b) {
        for (const QRect& r : bandRects(b)) {
            // drawRect's outline reaches one pixel past the width and height, so the box is shrunk
            // to stay inside the run.
            const QRect box = r.adjusted(0, 0, -1, -1);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(box);
            painter.setPen(palette().color(QPalette::ButtonText));
            const QRect text = box.adjusted(3, 0, -3, 0);
            painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                             fontMetrics().elidedText(m_bands[size_t(b)].caption, Qt::ElideRight, text.width()));
        }
    }
}

} // namespace vcrm

#include "moc_GridBandBar.cpp"

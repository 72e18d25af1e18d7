#include "platform/grid/GridHeaderView.h"

#include "platform/grid/GridModelBase.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vcrm {

GridHeaderView::GridHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setHighlightSections(false);
    setAcceptDrops(true);
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int section) { Q_EMIT columnClicked(section, m_pressModifiers); });
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!m_gridModel || logicalIndex >= m_gridModel->gridColumnCount())
        return;
    const GridSortOrder order = m_gridModel->column(logicalIndex).sortOrder;
    if (order == GridSortOrder::None || rect.width() < 16)
        return;
    const int x = rect.right() - 10;
    const int y = rect.center().y();
    QPainterPath arrow;
    if (order == GridSortOrder::Ascending) {
        arrow.moveTo(x - 4, y + 2);
        arrow.lineTo(x + 4, y + 2);
        arrow.lineTo(x, y - 3);
    } else {
        arrow.moveTo(x - 4, y - 2);
        arrow.lineTo(x + 4, y - 2);
        arrow.lineTo(x, y + 3);
    }
    arrow.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(arrow, palette().color(QPalette::ButtonText));
    painter->restore();
}

void GridHeaderView::mousePressEvent(QMouseEvent* event)
{
    m_pressModifiers = event->modifiers();
    m_pressPos = event->position().toPoint();
    m_pressSection = event->button() == Qt::LeftButton ? logicalIndexAt(m_pressPos) : -1;
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_columnDrag && m_pressSection >= 0 && (event->buttons() & Qt::LeftButton)
        && (pos.y() > height() + 8 || pos.y() < -8)) {
        const int column = m_pressSection;
        m_pressSection = -1;
        // end the header's own press (a move to where it started changes nothing)
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos.x(), height() / 2), event->globalPosition(),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&release);
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(kColumnMime), QByteArray::number(column));
        drag->setMimeData(mime);
        const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
        drag->setPixmap(viewport()->grab(section));
        drag->exec(Qt::MoveAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressSection = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeaderView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kGroupMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridHeaderView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kGroupMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridHeaderView::dropEvent(QDropEvent* event)
{
    bool ok = false;
    const int column = event->mimeData()->data(QString::fromLatin1(kGroupMime)).toInt(&ok);
    if (!ok)
        return;
    event->acceptProposedAction();
    Q_EMIT groupDropped(column);
}

} // namespace vcrm

#include "moc_GridHeaderView.cpp"

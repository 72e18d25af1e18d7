#include "platform/grid/GridTreeView.h"

#include "platform/grid/CustomGrid.h"
#include "platform/grid/GridItemDelegate.h"
#include "platform/grid/GridModelBase.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QPainter>

namespace vcrm {

GridTreeView::GridTreeView(CustomGrid* grid)
    : QTreeView(grid)
    , m_grid(grid)
{
}

int GridTreeView::rowIndent(const QModelIndex& index) const
{
    int level = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++level;
    return indentation() * (level + (rootIsDecorated() ? 1 : 0));
}

QRect GridTreeView::cellRect(const QModelIndex& rowIndex, int column) const
{
    const QRect row = visualRect(rowIndex.siblingAtColumn(0));
    return QRect(header()->sectionViewportPosition(column), row.top(), header()->sectionSize(column), row.height());
}

void GridTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto kind = GridRowKind(index.data(GridRole::RowKind).toInt());
    if (kind == GridRowKind::Group)
        drawGroupRow(painter, option, index);
    else if (kind == GridRowKind::GroupFooter)
        drawGroupFooter(painter, option, index);
    else
        QTreeView::drawRow(painter, option, index);
    const int preview = GridItemDelegate::previewHeight(option, index);
    if (kind != GridRowKind::Data || preview == 0)
        return;
    // the preview line runs under the row's cells from the tree column on
    const int first = header()->logicalIndex(0);
    const int x = header()->sectionViewportPosition(first < 0 ? 0 : first) + rowIndent(index) + 3;
    const QRect line(x, option.rect.bottom() - preview + 1, viewport()->width() - x - 3, preview);
    painter->save();
    painter->setPen(palette().color(QPalette::PlaceholderText));
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(index.data(GridRole::Preview).toString(), Qt::ElideRight,
                                                        line.width()));
    painter->restore();
}

void GridTreeView::drawGroupRow(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
    const GridCellStyle style = m_grid->cellStyle(index.siblingAtColumn(0), selected);
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    painter->save();
    painter->fillRect(row, style.background);
    const int firstLogical = header()->logicalIndex(0);
    const int x = header()->sectionViewportPosition(firstLogical < 0 ? 0 : firstLogical);
    const int indent = rowIndent(index);
    drawBranches(painter, QRect(x, option.rect.top(), indent, option.rect.height()), index);
    painter->setFont(style.font);
    painter->setPen(style.textColor);
    painter->drawText(QRect(x + indent + 2, row.top(), row.width() - x - indent - 4, row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, style.text);
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter->restore();
}

void GridTreeView::drawGroupFooter(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    painter->save();
    const int indent = rowIndent(index);
    const QRect row(indent, option.rect.top(), viewport()->width() - indent, option.rect.height());
    painter->fillRect(row, palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::ButtonText));
    for (int c = 0; c < header()->count(); ++c) {
        if (header()->isSectionHidden(c))
            continue;
        const QString text = index.siblingAtColumn(c).data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        QRect cell = cellRect(index, c).adjusted(3, 0, -3, 0);
        cell.setLeft(qMax(cell.left(), indent + 3));
        const auto align = index.siblingAtColumn(c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        painter->drawText(cell, int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
    }
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(row.left(), row.top(), row.right(), row.top());
    painter->restore();
}

void GridTreeView::startDrag(Qt::DropActions supportedActions)
{
    QMimeData* mime = m_grid->createRowDrag();
    if (!mime)
        return;
    Q_EMIT m_grid->rowDragStarted(m_grid->selectedSourceRows());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const Qt::DropAction action = drag->exec(supportedActions, Qt::MoveAction);
    Q_EMIT m_grid->rowDragEnded(action);
}

void GridTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_grid->acceptDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_grid->acceptDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridTreeView::dropEvent(QDropEvent* event)
{
    if (!m_grid->acceptDrop(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_grid->handleDrop(event);
}

void GridTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    m_grid->onCurrentChanged(current);
}

void GridTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    m_grid->noteSelection(selected, deselected);
    Q_EMIT m_grid->selectionChanged();
}

} // namespace vcrm

#include "moc_GridTreeView.cpp"

#include "platform/grid/GridTreeView.h"

#include "platform/grid/GridHeaderView.h"

#include "platform/grid/CustomGrid.h"
#include "platform/grid/GridItemDelegate.h"
#include "platform/grid/GridModelBase.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>

#include <algorithm>
#include <climits>
#include <vector>

namespace vcrm {

GridTreeView::GridTreeView(CustomGrid* grid)
    : QTreeView(grid)
    , m_grid(grid)
{
}

// --- the flat list

bool GridTreeView::isFlatLayout() const
{
    // a pending layout decides first (the model may have been grouped or ungrouped)
    if (!m_layingOut)
        const_cast<GridTreeView*>(this)->executeDelayedItemsLayout();
    return m_flat;
}

int GridTreeView::flatRowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int GridTreeView::visibleFlatRows() const
{
    return std::max(1, viewport()->height() / m_rowHeight);
}

qint64 GridTreeView::flatOffset() const
{
    const int value = verticalScrollBar()->value();
    return verticalScrollMode() == ScrollPerItem ? qint64(value) * m_rowHeight : qint64(value);
}

int GridTreeView::rowTop(int row) const
{
    const qint64 y = qint64(row) * m_rowHeight - flatOffset();
    return int(std::clamp<qint64>(y, INT_MIN / 2, INT_MAX / 2));
}

QModelIndex GridTreeView::firstVisibleColumnIndex(int row) const
{
    const QHeaderView* h = header();
    for (int v = 0; v < h->count(); ++v) {
        const int column = h->logicalIndex(v);
        if (!h->isSectionHidden(column))
            return model()->index(row, column, rootIndex());
    }
    return QModelIndex();
}

void GridTreeView::measureFlatRowHeight()
{
    // one height for every row, as the tree view's uniform rows take it: the
    // tallest cell of the first row
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int height = 0;
    if (flatRowCount() > 0) {
        for (int column = 0; column < header()->count(); ++column) {
            if (header()->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(0, column, rootIndex());
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
                height = std::max(height, delegate->sizeHint(option, index).height());
        }
    }
    if (height <= 0 && itemDelegate())
        height = itemDelegate()->sizeHint(option, QModelIndex()).height();
    m_rowHeight = std::max(1, height);
}

void GridTreeView::doItemsLayout()
{
    const GridModelBase* grid = m_grid->gridModel();
    const bool flat = model() && model() == grid && grid->isFlatList() && !rootIndex().isValid();
    m_layingOut = true;
    m_hoverRow = -1;
    if (!flat) {
        m_flat = false;
        QTreeView::doItemsLayout();
        m_layingOut = false;
        return;
    }
    // the tree view's layout items were dropped when the model was reset
    // (the only way a grid becomes flat); none are made while flat
    m_flat = true;
    measureFlatRowHeight();
    QAbstractItemView::doItemsLayout(); // places the header and the scroll bars
    header()->doItemsLayout();
    m_layingOut = false;
}

void GridTreeView::updateGeometries()
{
    if (!isFlatLayout()) {
        QTreeView::updateGeometries();
        return;
    }
    if (!m_placingHeader) {
        m_placingHeader = true;
        QHeaderView* h = header();
        int height = 0;
        if (!h->isHidden())
            height = std::min(std::max(h->minimumHeight(), h->sizeHint().height()), h->maximumHeight());
        setViewportMargins(0, height, 0, 0);
        const QRect area = viewport()->geometry();
        h->setGeometry(area.left(), area.top() - height, area.width(), height);
        if (auto* grid = qobject_cast<GridHeaderView*>(h))
            grid->placeSections();
        else
            QMetaObject::invokeMethod(h, "updateGeometries");
        updateFlatScrollBars();
        m_placingHeader = false;
    }
    QAbstractItemView::updateGeometries();
}

void GridTreeView::updateFlatScrollBars()
{
    QSize size = viewport()->size();
    if (!size.isValid())
        size = QSize(0, 0);
    const int rows = flatRowCount();
    const int inView = rows > 0 ? std::max(1, size.height() / m_rowHeight) : 0;
    QScrollBar* vbar = verticalScrollBar();
    if (verticalScrollMode() == ScrollPerItem) {
        vbar->setRange(0, std::max(0, rows - inView));
        vbar->setPageStep(std::max(1, inView));
        vbar->setSingleStep(1);
    } else {
        const qint64 height = qint64(rows) * m_rowHeight;
        vbar->setRange(0, int(std::clamp<qint64>(height - size.height(), 0, INT_MAX)));
        vbar->setPageStep(size.height());
        vbar->setSingleStep(m_rowHeight);
    }

    const QHeaderView* h = header();
    const int columns = h->count();
    int columnsInView = 0;
    for (int width = 0, visual = columns - 1; visual >= 0; --visual) {
        width += h->sectionSize(h->logicalIndex(visual));
        if (width > size.width())
            break;
        ++columnsInView;
    }
    if (columns > 0)
        columnsInView = std::max(1, columnsInView);
    QScrollBar* hbar = horizontalScrollBar();
    if (horizontalScrollMode() == ScrollPerItem) {
        hbar->setRange(0, columns - columnsInView);
        hbar->setPageStep(columnsInView);
        hbar->setSingleStep(1);
    } else {
        const int length = h->length();
        const QSize most = maximumViewportSize();
        if (most.width() >= length && vbar->maximum() <= 0)
            size = most;
        hbar->setPageStep(size.width());
        hbar->setRange(0, std::max(length - size.width(), 0));
        hbar->setSingleStep(std::max(size.width() / (columnsInView + 1), 2));
    }
}

int GridTreeView::verticalOffset() const
{
    if (!isFlatLayout())
        return QTreeView::verticalOffset();
    return int(std::min<qint64>(flatOffset(), INT_MAX));
}

void GridTreeView::scrollContentsBy(int dx, int dy)
{
    if (!isFlatLayout()) {
        QTreeView::scrollContentsBy(dx, dy);
        return;
    }
    dx = isRightToLeft() ? -dx : dx;
    if (dx) {
        QHeaderView* h = header();
        const QScrollBar* hbar = horizontalScrollBar();
        const int old = h->offset();
        if (horizontalScrollMode() == ScrollPerItem) {
            if (hbar->maximum() > 0 && hbar->value() == hbar->maximum())
                h->setOffsetToLastSection();
            else
                h->setOffsetToSectionPosition(hbar->value());
            dx = isRightToLeft() ? h->offset() - old : old - h->offset();
        } else {
            h->setOffset(hbar->value());
        }
    }
    if (verticalScrollMode() == ScrollPerItem)
        dy = int(std::clamp<qint64>(qint64(dy) * m_rowHeight, -INT_MAX / 2, INT_MAX / 2));
    if (std::abs(dy) >= viewport()->height()) {
        viewport()->update(); // a jump: everything is painted again, open editors placed again
        updateEditorGeometries();
    } else {
        viewport()->scroll(isRightToLeft() ? -dx : dx, dy);
    }
}

QRect GridTreeView::visualRect(const QModelIndex& index) const
{
    if (!isFlatLayout())
        return QTreeView::visualRect(index);
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || isIndexHidden(index))
        return QRect();
    return QRect(columnViewportPosition(index.column()), rowTop(index.row()), columnWidth(index.column()),
                 m_rowHeight);
}

QModelIndex GridTreeView::indexAt(const QPoint& point) const
{
    if (!isFlatLayout())
        return QTreeView::indexAt(point);
    if (point.y() < 0)
        return QModelIndex();
    const qint64 row = (point.y() + flatOffset()) / m_rowHeight;
    const int column = header()->logicalIndexAt(point.x());
    if (row >= flatRowCount() || column < 0)
        return QModelIndex();
    return model()->index(int(row), column, rootIndex());
}

void GridTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!isFlatLayout()) {
        QTreeView::scrollTo(index, hint);
        return;
    }
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return;
    updateFlatScrollBars();
    const int row = index.row();
    QScrollBar* vbar = verticalScrollBar();
    const QRect area = viewport()->rect();
    if (verticalScrollMode() == ScrollPerItem) {
        const int top = vbar->value();
        const int page = visibleFlatRows();
        if (hint == EnsureVisible && row >= top && row < top + page) {
            // already in view
        } else if (hint == PositionAtTop || (hint == EnsureVisible && row < top)) {
            vbar->setValue(row);
        } else if (hint == PositionAtCenter) {
            vbar->setValue(row - (page - 1) / 2);
        } else {
            vbar->setValue(row - page + 1);
        }
    } else {
        const qint64 y = qint64(row) * m_rowHeight;
        const qint64 top = y - vbar->value();
        const bool above = top < area.top();
        const bool below = top + m_rowHeight > area.bottom() + 1;
        qint64 value = vbar->value();
        if (hint == PositionAtTop || (hint == EnsureVisible && above))
            value = y;
        else if (hint == PositionAtBottom || (hint == EnsureVisible && below))
            value = y + m_rowHeight - area.height();
        else if (hint == PositionAtCenter)
            value = y - (area.height() - m_rowHeight) / 2;
        vbar->setValue(int(std::clamp<qint64>(value, 0, INT_MAX)));
    }
    // horizontal, as the tree view does it
    const QHeaderView* h = header();
    const int width = area.width();
    const int offset = h->offset();
    const int position = h->sectionPosition(index.column());
    const int cell = h->sectionSize(index.column());
    QScrollBar* hbar = horizontalScrollBar();
    if (hint == PositionAtCenter) {
        hbar->setValue(position - ((width - cell) / 2));
    } else if (position - offset < 0 || cell > width) {
        hbar->setValue(position);
    } else if (position - offset + cell > width) {
        hbar->setValue(position - width + cell);
    }
}

QModelIndex GridTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (!isFlatLayout())
        return QTreeView::moveCursor(cursorAction, modifiers);
    const int rows = flatRowCount();
    if (rows == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return firstVisibleColumnIndex(0);
    if (isRightToLeft() && (cursorAction == MoveLeft || cursorAction == MoveRight))
        cursorAction = cursorAction == MoveLeft ? MoveRight : MoveLeft;
    int row = current.row();
    switch (cursorAction) {
    case MoveNext:
    case MoveDown:
        ++row;
        break;
    case MovePrevious:
    case MoveUp:
        --row;
        break;
    case MovePageUp:
        row -= visibleFlatRows();
        break;
    case MovePageDown:
        row += visibleFlatRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight: {
        const int step = cursorAction == MoveLeft ? -1 : 1;
        if (selectionBehavior() != SelectRows) {
            const QHeaderView* h = header();
            int visual = h->visualIndex(current.column()) + step;
            while (visual >= 0 && visual < h->count() && h->isSectionHidden(h->logicalIndex(visual)))
                visual += step;
            const QModelIndex next = current.sibling(current.row(), h->logicalIndex(visual));
            if (visual >= 0 && visual < h->count() && next.isValid())
                return next;
        }
        // whole rows are selected: the arrows scroll the columns
        QScrollBar* hbar = horizontalScrollBar();
        hbar->setValue(hbar->value() + step * hbar->singleStep());
        updateGeometries();
        viewport()->update();
        return current;
    }
    }
    return model()->index(std::clamp(row, 0, rows - 1), current.column(), rootIndex());
}

void GridTreeView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!isFlatLayout()) {
        QTreeView::setSelection(rect, command);
        return;
    }
    if (!selectionModel() || rect.isNull())
        return;
    const QRect area = rect.normalized();
    const QModelIndex topLeft = indexAt(area.topLeft());
    const QModelIndex bottomRight = indexAt(area.bottomRight());
    if (!topLeft.isValid() && !bottomRight.isValid()) {
        if (command & QItemSelectionModel::Clear)
            selectionModel()->clear();
        return;
    }
    const int rows = flatRowCount();
    const int top = topLeft.isValid() ? topLeft.row() : 0;
    const int bottom = bottomRight.isValid() ? bottomRight.row() : rows - 1;
    int left = 0;
    int right = model()->columnCount(rootIndex()) - 1;
    if (selectionBehavior() != SelectRows) {
        const int a = (topLeft.isValid() ? topLeft : bottomRight).column();
        const int b = (bottomRight.isValid() ? bottomRight : topLeft).column();
        left = std::min(a, b);
        right = std::max(a, b);
    }
    const QItemSelection selection(model()->index(std::min(top, bottom), left, rootIndex()),
                                   model()->index(std::max(top, bottom), right, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion GridTreeView::visualRegionForSelection(const QItemSelection& selection) const
{
    if (!isFlatLayout())
        return QTreeView::visualRegionForSelection(selection);
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const qint64 top = std::max<qint64>(rowTop(range.top()), area.top() - 1);
        const qint64 bottom = std::min<qint64>(qint64(rowTop(range.bottom())) + m_rowHeight, area.bottom() + 1);
        if (top < bottom)
            region += QRect(area.left(), int(top), area.width(), int(bottom - top));
    }
    return region;
}

void GridTreeView::selectAll()
{
    if (!isFlatLayout()) {
        QTreeView::selectAll();
        return;
    }
    const int rows = flatRowCount();
    const int columns = model() ? model()->columnCount(rootIndex()) : 0;
    if (!selectionModel() || selectionMode() == SingleSelection || selectionMode() == NoSelection || rows == 0
        || columns == 0)
        return;
    selectionModel()->select(QItemSelection(model()->index(0, 0, rootIndex()),
                                            model()->index(rows - 1, columns - 1, rootIndex())),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridTreeView::keyboardSearch(const QString& search)
{
    if (!isFlatLayout())
        QTreeView::keyboardSearch(search);
    else
        QAbstractItemView::keyboardSearch(search);
}

int GridTreeView::sizeHintForColumn(int column) const
{
    if (!isFlatLayout())
        return QTreeView::sizeHintForColumn(column);
    if (!model() || column < 0 || column >= header()->count() || header()->isSectionHidden(column))
        return -1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // the rows in view, or as many from the top as the header's precision asks
    const int rows = flatRowCount();
    const int first = int(std::min<qint64>(flatOffset() / m_rowHeight, rows));
    const int count = std::max(visibleFlatRows() + 1, header()->resizeContentsPrecision());
    int width = -1;
    for (int row = first; row < rows && row < first + count; ++row) {
        const QModelIndex index = model()->index(row, column, rootIndex());
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return width;
}

void GridTreeView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    if (!isFlatLayout()) {
        QTreeView::rowsInserted(parent, start, end);
        return;
    }
    QAbstractItemView::rowsInserted(parent, start, end);
    scheduleDelayedItemsLayout();
}

void GridTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!isFlatLayout()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == rootIndex()) {
        const QRect area = viewport()->rect();
        const int top = std::max(rowTop(topLeft.row()), area.top());
        const int bottom = std::min(rowTop(bottomRight.row()) + m_rowHeight, area.bottom() + 1);
        if (top < bottom)
            viewport()->update(QRect(area.left(), top, area.width(), bottom - top));
    }
}

void GridTreeView::keyPressEvent(QKeyEvent* event)
{
    // the tree view's own keys open and close rows; a flat list has none
    if (isFlatLayout())
        QAbstractItemView::keyPressEvent(event);
    else
        QTreeView::keyPressEvent(event);
}

void GridTreeView::mousePressEvent(QMouseEvent* event)
{
    if (isFlatLayout())
        QAbstractItemView::mousePressEvent(event);
    else
        QTreeView::mousePressEvent(event);
}

void GridTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (isFlatLayout())
        QAbstractItemView::mouseReleaseEvent(event);
    else
        QTreeView::mouseReleaseEvent(event);
}

void GridTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (isFlatLayout())
        QAbstractItemView::mouseDoubleClickEvent(event);
    else
        QTreeView::mouseDoubleClickEvent(event);
}

void GridTreeView::mouseMoveEvent(QMouseEvent* event)
{
    if (isFlatLayout())
        QAbstractItemView::mouseMoveEvent(event);
    else
        QTreeView::mouseMoveEvent(event);
}

bool GridTreeView::viewportEvent(QEvent* event)
{
    if (!isFlatLayout())
        return QTreeView::viewportEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::HoverEnter || type == QEvent::HoverMove || type == QEvent::HoverLeave) {
        const QModelIndex over = type == QEvent::HoverLeave
                                     ? QModelIndex()
                                     : indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        const int row = over.isValid() ? over.row() : -1;
        if (row != m_hoverRow) {
            const int width = viewport()->width();
            if (m_hoverRow >= 0)
                viewport()->update(QRect(0, rowTop(m_hoverRow), width, m_rowHeight));
            if (row >= 0)
                viewport()->update(QRect(0, rowTop(row), width, m_rowHeight));
            m_hoverRow = row;
        }
    }
    return QAbstractItemView::viewportEvent(event);
}

void GridTreeView::paintEvent(QPaintEvent* event)
{
    if (!isFlatLayout()) {
        QTreeView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const QRect area = event->rect();
    const int rows = flatRowCount();
    int row = int(std::clamp<qint64>((area.top() + flatOffset()) / m_rowHeight, 0, rows));
    int y = rowTop(row);
    if (header()->count() > 0 && itemDelegate()) {
        for (; row < rows && y <= area.bottom(); ++row, y += m_rowHeight) {
            option.rect = QRect(0, y, viewport()->width(), m_rowHeight);
            option.state = state;
            drawRow(&painter, option, model()->index(row, 0, rootIndex()));
        }
    }
    // the empty room below the rows, striped when the style stripes it
    if (alternatingRowColors()
        && style()->styleHint(QStyle::SH_ItemView_PaintAlternatingRowColorsForEmptyArea, &option, this)) {
        for (; y <= area.bottom(); ++row, y += m_rowHeight) {
            option.rect = QRect(0, y, viewport()->width(), m_rowHeight);
            option.state = state;
            option.features.setFlag(QStyleOptionViewItem::Alternate, row & 1);
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
        }
    }
}

void GridTreeView::drawFlatRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // what the tree view paints for a row, without its per-row layout items
    const QHeaderView* h = header();
    const QModelIndex current = currentIndex();
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const bool focusedRow = hasFocus() && current.isValid() && current.row() == index.row()
                            && current.parent() == index.parent();
    const QItemSelectionModel* selection = selectionModel();
    QStyleOptionViewItem opt = option;
    opt.showDecorationSelected = (selectionBehavior() & SelectRows) || option.showDecorationSelected;
    opt.features.setFlag(QStyleOptionViewItem::Alternate, alternatingRowColors() && (index.row() & 1));

    std::vector<int> columns; // shown columns in the header's order
    for (int v = 0; v < h->count(); ++v) {
        const int column = h->logicalIndex(v);
        if (!h->isSectionHidden(column))
            columns.push_back(column);
    }
    const int viewWidth = viewport()->width();
    for (size_t i = 0; i < columns.size(); ++i) {
        const int column = columns[i];
        const int position = columnViewportPosition(column);
        const int width = h->sectionSize(column);
        if (position + width <= 0 || position >= viewWidth)
            continue;
        const QModelIndex cell = model()->index(index.row(), column, index.parent());
        if (!cell.isValid())
            continue;
        opt.state = state;
        opt.viewItemPosition = columns.size() == 1            ? QStyleOptionViewItem::OnlyOne
                               : i == 0                       ? QStyleOptionViewItem::Beginning
                               : i + 1 == columns.size()      ? QStyleOptionViewItem::End
                                                              : QStyleOptionViewItem::Middle;
        if (selection && selection->isSelected(cell))
            opt.state |= QStyle::State_Selected;
        if (focusedRow && !allColumnsShowFocus() && current == cell)
            opt.state |= QStyle::State_HasFocus;
        opt.state.setFlag(QStyle::State_MouseOver, index.row() == m_hoverRow);
        if (enabled) {
            QPalette::ColorGroup group = QPalette::Inactive;
            if (!(model()->flags(cell) & Qt::ItemIsEnabled)) {
                opt.state &= ~QStyle::State_Enabled;
                group = QPalette::Disabled;
            } else if (opt.state & QStyle::State_Active) {
                group = QPalette::Active;
            }
            opt.palette.setCurrentColorGroup(group);
        }
        const QStyle::State cellState = opt.state;
        opt.state &= ~QStyle::State_Selected;
        opt.rect = QRect(position, option.rect.y(), width, option.rect.height());
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
        opt.state = cellState;
        itemDelegateForIndex(cell)->paint(painter, opt, cell);
    }
    if (focusedRow && allColumnsShowFocus()) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.state |= QStyle::State_KeyboardFocusChange;
        const QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = option.palette.color(
            group, selection && selection->isSelected(index) ? QPalette::Highlight : QPalette::Window);
        const int x = option.showDecorationSelected ? 0 : h->sectionPosition(0);
        const QRect rect(x - h->offset(), option.rect.y(), h->length() - x, option.rect.height());
        focus.rect = style()->visualRect(layoutDirection(), viewport()->rect(), rect);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
    }
}

// --- painting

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
    else if (m_flat)
        drawFlatRow(painter, option, index);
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
    // Rows are taken on entering whatever row is under the mouse: a refused
    // enter ends the drag for this view (Qt sends it no moves and no drop),
    // and a drag within a tree always enters over the row it starts from,
    // where it may not be dropped. Each move then says where a drop goes.
    if (event->mimeData()->hasFormat(QStringLiteral("application/x-vcrm-grid-rows")))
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

/*
 * Shows a data grid's grouping columns as a staircase of buttons and lets the mouse change the
 * grouping. The grid holds the grouping; the panel asks for it at each paint, hit test and drop,
 * and keeps only the pressed column between mouse events. A press turns into either a click that
 * flips the sort order or a drag that carries the column's index away. Header columns dropped here
 * go to the grid's groupByColumn. buttonRect sets the layout for all of these.
 */
#include "platform/grid/GridGroupPanel.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHeaderView.h"
#include "platform/i18n/TranslateText.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace vcrm {

namespace {

constexpr int kMargin = 6;
constexpr int kStep = 12; // each level's button sits a little to the right and below

} // namespace

GridGroupPanel::GridGroupPanel(DataGrid* grid)
    : QWidget(grid)
    , m_grid(grid)
{
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(grid, &CustomGrid::columnsChanged, this, [this] {
        // The height depends on the number of grouping levels, so the layout must ask for sizeHint
        // again; a repaint alone would keep the old height.
        updateGeometry();
        update();
    });
}

QSize GridGroupPanel::sizeHint() const
{
    // Counts at least one level, so the hint text has room when nothing is grouped. Each further
    // level adds half of kStep: three levels add 12 pixels.
    const int levels = qMax(1, int(m_grid->groupedColumns().size()));
    return QSize(200, 2 * kMargin + fontMetrics().height() + 6 + (levels - 1) * kStep / 2);
}

// Adds up the buttons before this one, each its caption plus 24 pixels and a gap of kStep. With
// captions 60 and 40 pixels wide, level 0 starts at x 6 with width 84, and level 1 at 6 + 84 + 12
// = 102 with width 64, 6 pixels lower. A level past the last one gets width 0 and so contains no
// point.
QRect GridGroupPanel::buttonRect(int level) const
{
    const std::vector<int> grouped = m_grid->groupedColumns();
    int x = kMargin;
    for (int l = 0; l < level && l < int(grouped.size()); ++l)
        x += fontMetrics().horizontalAdvance(m_grid->columnCaption(grouped[size_t(l)])) + 24 + kStep;
    const int width = level < int(grouped.size())
                          ? fontMetrics().horizontalAdvance(m_grid->columnCaption(grouped[size_t(level)])) + 24
                          : 0;
    return QRect(x, kMargin + level * kStep / 2, width, fontMetrics().height() + 6);
}

int GridGroupPanel::columnAt(const QPoint& pos) const
{
    const std::vector<int> grouped = m_grid->groupedColumns();
    for (int l = 0; l < int(grouped.size()); ++l) {
        if (buttonRect(l).contains(pos))
            return grouped[size_t(l)];
    }
    return -1;
}

void GridGroupPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const std::vector<int> grouped = m_grid->groupedColumns();
    if (grouped.empty()) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(rect().adjusted(kMargin, 0, -kMargin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         TranslateText(QStringLiteral("Drag a column header here to group by that column")));
        return;
    }
    for (int l = 0; l < int(grouped.size()); ++l) {
        const QRect r = buttonRect(l);
        painter.fillRect(r, palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        // The caption keeps clear of the last 16 pixels, as the sort arrow is centred in the last
        // 14.
        painter.drawText(r.adjusted(4, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         m_grid->columnCaption(grouped[size_t(l)]));
        const bool descending = m_grid->sortOrder(grouped[size_t(l)]) == GridSortOrder::Descending;
        painter.drawText(r.adjusted(r.width() - 14, 0, 0, 0), Qt::AlignCenter,
                         descending ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2"));
    }
}

void GridGroupPanel::mousePressEvent(QMouseEvent* event)
{
    // A press with another button, or beside the buttons, stores -1, which the move and release
    // handlers take as nothing pressed.
    m_pressed = event->button() == Qt::LeftButton ? columnAt(event->position().toPoint()) : -1;
    m_pressPos = event->position().toPoint();
}

void GridGroupPanel::mouseMoveEvent(QMouseEvent* event)
{
    // A movement shorter than the platform's drag distance still counts as part of a click.
    if (m_pressed < 0 || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int column = m_pressed;
    // Cleared before exec, which blocks until the drag ends, so a release afterwards cannot also
    // flip the sort order.
    m_pressed = -1;
    // Qt deletes the drag object itself, and the drag owns its mime data, so neither is deleted
    // here.
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(GridHeaderView::kGroupMime), QByteArray::number(column));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void GridGroupPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const int column = m_pressed;
    m_pressed = -1;
    // Releasing away from the pressed button cancels the click.
    if (column < 0 || columnAt(event->position().toPoint()) != column)
        return;
    const GridSortOrder next =
        m_grid->sortOrder(column) == GridSortOrder::Descending ? GridSortOrder::Ascending : GridSortOrder::Descending;
    m_grid->sortByColumn(column, next, true);
}

void GridGroupPanel::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the header's column format is welcome; a button dragged from this panel carries
    // kGroupMime instead.
    if (event->mimeData()->hasFormat(QString::fromLatin1(GridHeaderView::kColumnMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridGroupPanel::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(GridHeaderView::kColumnMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridGroupPanel::dropEvent(QDropEvent* event)
{
    bool ok = false;
    // Missing or malformed data fails the conversion, and the drop is then left unaccepted.
    const int column = event->mimeData()->data(QString::fromLatin1(GridHeaderView::kColumnMime)).toInt(&ok);
    if (!ok || !m_grid->canGroupBy(column))
        return;
    event->acceptProposedAction();
    // dropped in front of a button: that position, otherwise the innermost
    const std::vector<int> grouped = m_grid->groupedColumns();
    int position = int(grouped.size());
    for (int l = 0; l < int(grouped.size()); ++l) {
        // Only x is compared, against each button's middle. With middles at 47 and 133, a drop at
        // 40 gives position 0, at 100 position 1, and at 200 the loop finds none and position
        // stays 2, the innermost level.
        if (event->position().x() < buttonRect(l).center().x()) {
            position = l;
            break;
        }
    }
    m_grid->groupByColumn(column, position);
}

} // namespace vcrm

#include "moc_GridGroupPanel.cpp"

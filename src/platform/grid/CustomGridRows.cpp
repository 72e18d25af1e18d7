// CustomGrid: rows, selection, the dataset cursor, hit-testing and drags.
#include "platform/grid/CustomGrid.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/grid/GridFooterBar.h"
#include "platform/grid/GridHeaderView.h"
#include "platform/grid/GridModelBase.h"
#include "platform/grid/GridTreeView.h"
#include "platform/grid/TextWidths.h"

#include <QDataStream>
#include <QFontMetrics>
#include <QDropEvent>
#include <QItemSelection>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace vcrm {

namespace {

constexpr char kRowsMime[] = "application/x-vcrm-grid-rows";

// Rows from the top: sorting paths orders indexes as the view shows them.
QList<int> pathOf(QModelIndex index)
{
    QList<int> path;
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

} // namespace

int CustomGrid::focusedSourceRow() const
{
    return m_model->sourceRow(m_view->currentIndex());
}

QVariant CustomGrid::focusedKeyValue() const
{
    return keyValueAt(focusedSourceRow());
}

QVariant CustomGrid::keyValueAt(int sourceRow) const
{
    return sourceRow < 0 ? QVariant() : m_model->fieldValue(sourceRow, m_keyField);
}

QVariant CustomGrid::valueAt(int sourceRow, const QString& fieldName) const
{
    return sourceRow < 0 ? QVariant() : m_model->fieldValue(sourceRow, fieldName);
}

void CustomGrid::collectRows(const QModelIndex& index, std::vector<int>& rows) const
{
    const int row = m_model->sourceRow(index);
    if (row >= 0)
        rows.push_back(row);
}

std::vector<int> CustomGrid::selectedSourceRows() const
{
    QModelIndexList selected = m_view->selectionModel()->selectedRows(0);
    std::vector<std::pair<QList<int>, QModelIndex>> ordered;
    ordered.reserve(size_t(selected.size()));
    for (const QModelIndex& i : selected)
        ordered.emplace_back(pathOf(i), i);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> rows;
    for (const auto& [path, index] : ordered)
        collectRows(index, rows);
    // a row selected on its own and inside a selected group counts once
    std::vector<int> unique;
    std::vector<char> seen(size_t(m_model->sourceRowCount()), 0);
    for (int r : rows) {
        if (r < int(seen.size()) && !seen[size_t(r)]) {
            seen[size_t(r)] = 1;
            unique.push_back(r);
        }
    }
    return unique;
}

void CustomGrid::noteSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    std::vector<int> gone;
    for (const QModelIndex& i : deselected.indexes()) {
        if (i.column() == 0)
            collectRows(i, gone);
    }
    std::erase_if(m_selectionOrder,
                  [&gone](int r) { return std::find(gone.begin(), gone.end(), r) != gone.end(); });
    std::vector<int> added;
    for (const QModelIndex& i : selected.indexes()) {
        if (i.column() == 0)
            collectRows(i, added);
    }
    for (int r : added) {
        if (std::find(m_selectionOrder.begin(), m_selectionOrder.end(), r) == m_selectionOrder.end())
            m_selectionOrder.push_back(r);
    }
}

// What is selected now, in the order it was selected; rows whose selection
// the grid did not see being made (a new layout) follow in view order.
std::vector<int> CustomGrid::selectionOrder() const
{
    const std::vector<int> now = selectedSourceRows();
    std::vector<int> ordered;
    for (int r : m_selectionOrder) {
        if (std::find(now.begin(), now.end(), r) != now.end())
            ordered.push_back(r);
    }
    for (int r : now) {
        if (std::find(ordered.begin(), ordered.end(), r) == ordered.end())
            ordered.push_back(r);
    }
    return ordered;
}

QVariantList CustomGrid::selectedKeyValues() const
{
    QVariantList keys;
    for (int r : selectedSourceRows())
        keys << keyValueAt(r);
    return keys;
}

int CustomGrid::selectedCount() const
{
    return int(m_view->selectionModel()->selectedRows(0).size());
}

void CustomGrid::setMultiSelect(bool on)
{
    m_multiSelect = on;
    m_view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void CustomGrid::setEditable(bool editable)
{
    m_view->setEditTriggers(editable ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                     : QAbstractItemView::NoEditTriggers);
}

void CustomGrid::selectAll()
{
    if (!m_multiSelect)
        return;
    if (DataSet* ds = dataSet())
        ds->waitForRowCount(); // all rows: those still being counted too
    m_view->selectAll();
}

void CustomGrid::clearSelection()
{
    m_view->clearSelection();
}

bool CustomGrid::locateKey(const QVariant& key)
{
    DataSet* ds = dataSet();
    return ds && ds->isActive() && key.isValid() && ds->locate(m_keyField, key);
}

int CustomGrid::deleteSelectedRecords()
{
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return 0;
    std::vector<int> rows = selectedSourceRows();
    if (rows.empty() && focusedSourceRow() >= 0)
        rows.push_back(focusedSourceRow());
    std::vector<Bookmark> marks;
    for (int r : rows) {
        ds->setRecNo(r + 1);
        marks.push_back(ds->bookmark());
    }
    int deleted = 0;
    for (const Bookmark& mark : marks) {
        if (ds->gotoBookmark(mark)) {
            ds->deleteRecord();
            ++deleted;
        }
    }
    return deleted;
}

// --- the dataset's cursor and the focused row

void CustomGrid::followDataSetCursor(int sourceRow)
{
    if (m_syncing)
        return;
    const QModelIndex index = m_model->indexOfSourceRow(sourceRow);
    m_syncing = true;
    if (index.isValid()) {
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            m_view->expand(p);
        const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        m_view->selectionModel()->setCurrentIndex(index, flags);
        m_view->scrollTo(index);
    }
    m_syncing = false;
    Q_EMIT focusedRowChanged(sourceRow);
}

void CustomGrid::onCurrentChanged(const QModelIndex& current)
{
    if (m_syncing)
        return;
    const int row = m_model->sourceRow(current);
    DataSet* ds = dataSet();
    if (row >= 0 && ds && ds->isActive() && ds->currentIndex() != row) {
        m_syncing = true;
        try { // leaving an edited row posts it; a refused post keeps the cursor
            ds->setRecNo(row + 1);
        } catch (...) {
            reportCurrentDataError();
        }
        m_syncing = false;
        if (ds->currentIndex() != row) {
            QTimer::singleShot(0, this, [this] {
                if (dataSet())
                    followDataSetCursor(dataSet()->currentIndex());
            });
            return;
        }
    }
    Q_EMIT focusedRowChanged(row);
}

void CustomGrid::aboutToResetModel() {}

void CustomGrid::modelWasReset()
{
    makeRoomForMoments();
    makeRoomForValues();
    syncHeaderFromColumns();
    const DataSet* ds = dataSet();
    if (ds && ds->isActive() && ds->currentIndex() >= 0)
        followDataSetCursor(ds->currentIndex());
}

// Once its field is known, a date or time column is made wide enough for a
// whole value (a date-time does not fit the default width); it is done once
// per column, so a width the user or a stored layout gave it stays.
void CustomGrid::makeRoomForMoments()
{
    // a closed dataset's fields may not have their types yet
    const DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    const QFontMetrics metrics = m_view->fontMetrics();
    for (int c = 0; c < columnCount(); ++c) {
        const GridColumn& col = column(c);
        if (col.fixedWidth || col.fieldName.isEmpty() || m_momentsSized.contains(col.fieldName) || !m_model->field(c))
            continue;
        m_momentsSized.insert(col.fieldName);
        const QString text = m_model->widestMomentText(c);
        const int needed = text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + 10; // the cell's margins
        if (needed > col.width)
            m_model->updateColumn(c, [needed](GridColumn& changed) { changed.width = needed; });
    }
}

// A column whose width the user never chose (by dragging its edge, now or in
// a session whose layout was stored) grows to its widest value among the first rows each time the rows are
// read, so a name, a currency or a country opens whole; a long text (a
// description, a note) stops at a readable width and keeps its ellipsis.
void CustomGrid::makeRoomForValues()
{
    const DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    constexpr int kMeasuredRows = 200;
    constexpr int kMeasuredChars = 80;
    const QFontMetrics metrics = m_view->fontMetrics();
    TextWidths widths(metrics);
    const int widest = metrics.averageCharWidth() * 60;
    const std::vector<int> visible = visibleColumnsInOrder();
    // only rows in memory: a list read a page at a time is not read further
    // for a measure; and the row the user is on (just added or saved),
    // wherever it is
    std::vector<int> rows;
    const int first = qMin(m_model->sourceRowCount(), kMeasuredRows);
    rows.reserve(size_t(first) + 1);
    for (int r = 0; r < first; ++r)
        if (ds->isRowInMemory(r))
            rows.push_back(r);
    if (const int current = ds->currentIndex(); current >= first && ds->isRowInMemory(current))
        rows.push_back(current);
    for (int c : visible) {
        const GridColumn& col = column(c);
        if (col.fixedWidth || col.fieldName.isEmpty() || m_widthKept.contains(col.fieldName) || !m_model->field(c)
            || !col.headerImage.isNull())
            continue;
        switch (m_model->columnKind(c)) {
        case ColumnKind::Check:
        case ColumnKind::Memo:
        case ColumnKind::Blob:
        case ColumnKind::Image:
            continue;
        default:
            break;
        }
        int needed = 0;
        m_model->forEachCellText(c, rows, [&](const QString& text) {
            needed = qMax(needed, widths.width(QStringView(text).left(kMeasuredChars)) + 10);
            return needed < widest;
        });
        needed = qMin(needed, widest);
        // the first column also holds the tree's indent
        if (needed > 0 && c == visible.front() && m_view->rootIsDecorated())
            needed += m_view->indentation();
        if (needed > col.width)
            m_model->updateColumn(c, [needed](GridColumn& changed) { changed.width = needed; });
    }
}

// --- hit testing

GridHitInfo CustomGrid::viewportHit(const QPoint& pos) const
{
    GridHitInfo hit;
    const QModelIndex index = m_view->indexAt(pos);
    if (!index.isValid()) {
        hit.area = GridHitInfo::Area::DataArea;
        return hit;
    }
    const int column = m_header->logicalIndexAt(pos.x());
    hit.column = column;
    hit.index = index.siblingAtColumn(0);
    switch (m_model->rowKind(index)) {
    case GridRowKind::Data:
        hit.area = GridHitInfo::Area::DataCell;
        hit.sourceRow = m_model->sourceRow(index);
        break;
    case GridRowKind::Group:
        hit.area = GridHitInfo::Area::GroupRow;
        break;
    case GridRowKind::GroupFooter:
        hit.area = GridHitInfo::Area::GroupFooterCell;
        hit.index = index.parent();
        break;
    }
    return hit;
}

GridHitInfo CustomGrid::hitTest(const QPoint& pos) const
{
    GridHitInfo hit;
    if (isHeaderVisible() && m_header->isVisible()) {
        const QPoint hp = m_header->viewport()->mapFrom(this, pos);
        if (m_header->viewport()->rect().contains(hp)) {
            const int column = m_header->logicalIndexAt(hp.x());
            if (column < 0)
                return hit;
            hit.column = column;
            hit.area = GridHitInfo::Area::Header;
            const int left = m_header->sectionViewportPosition(column);
            const int right = left + m_header->sectionSize(column);
            if (right - hp.x() <= 3) {
                hit.area = GridHitInfo::Area::HeaderEdge;
            } else if (hp.x() - left <= 3 && m_header->visualIndex(column) > 0) {
                // the edge belongs to the column on the left
                int v = m_header->visualIndex(column) - 1;
                while (v > 0 && m_header->isSectionHidden(m_header->logicalIndex(v)))
                    --v;
                hit.column = m_header->logicalIndex(v);
                hit.area = GridHitInfo::Area::HeaderEdge;
            }
            return hit;
        }
    }
    if (isFooterVisible()) {
        const QPoint fp = m_footer->mapFrom(this, pos);
        if (m_footer->rect().contains(fp)) {
            hit.area = GridHitInfo::Area::Footer;
            hit.column = m_footer->columnAt(fp);
            return hit;
        }
    }
    const QPoint vp = m_view->viewport()->mapFrom(this, pos);
    if (m_view->viewport()->rect().contains(vp))
        return viewportHit(vp);
    return hit;
}

bool CustomGrid::eventFilter(QObject* watched, QEvent* event)
{
    // a grid laid out while hidden gets its viewport's width only after its
    // own resize: the columns are shared out again when the viewport's comes
    if (event->type() == QEvent::Resize && watched == m_view->viewport() && m_autoWidth && !m_applyingWidth) {
        m_applyingWidth = true;
        applyAutoWidth();
        m_applyingWidth = false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto shifts = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        if (mouse->button() == Qt::RightButton && !(mouse->modifiers() & shifts)) {
            auto* widget = static_cast<QWidget*>(watched);
            const QPoint pos = widget->mapTo(this, mouse->position().toPoint());
            Q_EMIT popupRequested(hitTest(pos), mouse->globalPosition().toPoint());
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- drags

QMimeData* CustomGrid::createRowDrag() const
{
    const QVariantList keys = selectedKeyValues();
    if (keys.isEmpty())
        return nullptr;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << keys;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kRowsMime), data);
    return mime;
}

bool CustomGrid::acceptDrop(QDropEvent*)
{
    return false;
}

void CustomGrid::handleDrop(QDropEvent*) {}

} // namespace vcrm

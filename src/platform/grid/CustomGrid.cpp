/*
 * Joins a column model, a tree view with its header, a band bar and a footer into one widget and
 * keeps the header in step with the columns. Widths, visibility and sorting are kept in the
 * model's GridColumn records, the visual order in m_visualOrder. Changes made by code go there
 * first, and syncHeaderFromColumns then pushes widths, visibility and order to the header. What
 * the user drags in the header comes back through onSectionResized and onSectionMoved, and
 * m_applyingWidth keeps the two directions from feeding each other. Cell looks for screen and
 * paper both come from styleOf, which lets the style hook have the last word.
 */
#include "platform/grid/CustomGrid.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/GridBandBar.h"
#include "platform/grid/GridColumnChooser.h"
#include "platform/grid/GridFooterBar.h"
#include "platform/grid/GridHeaderView.h"
#include "platform/grid/GridItemDelegate.h"
#include "platform/grid/GridModelBase.h"
#include "platform/grid/GridTreeView.h"
#include "platform/grid/SummaryCalculator.h"
#include "platform/widgets/MeasuredTexts.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace vcrm {

namespace {

// Widens a new column whose caption (in the interface's language) is wider
// than the column, so that no header starts cut.
void makeRoomForCaption(GridModelBase& model, MeasuredTexts& widths, int column)
{
    // A fixed width stands even when it cuts the caption, and a column with a header image is not
    // measured by its text.
    if (model.column(column).fixedWidth || !model.column(column).headerImage.isNull())
        return;
    // A caption 80 pixels wide needs 104: a column of 100 grows to 104, one of 120 stays as it is,
    // since this only widens.
    const int needed = widths.advance(model.caption(column)) + 24; // and the sort arrow
    if (needed > model.column(column).width)
        model.updateColumn(column, [needed](GridColumn& c) { c.width = needed; });
}

} // namespace

// Members are initialised in the order the class declares them, so m_view must stay declared
// before m_header, which takes it as its parent. The footer and the band bar are made in the body,
// once the header has its model.
CustomGrid::CustomGrid(GridModelBase* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_view(new GridTreeView(this))
    , m_header(new GridHeaderView(m_view))
    , m_footer(nullptr)
    , m_layout(new QVBoxLayout(this))
{
    // From here the grid owns the model. The destructor deletes the view first, so the model
    // outlives the view that reads it.
    m_model->setParent(this);
    m_header->setGridModel(m_model);
    m_view->setHeader(m_header);
    m_view->setModel(m_model);
    // the tree view sets up its header its own way; ours is clickable and movable
    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(true);
    m_header->setStretchLastSection(false);
    m_header->setFirstSectionMovable(true);
    m_view->setItemDelegate(new GridItemDelegate(this));
    // Lets the view take one row's height for all rows, which keeps long lists quick;
    // setPreviewField turns it off while a preview line makes heights differ.
    m_view->setUniformRowHeights(true);
    m_view->setRootIsDecorated(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setExpandsOnDoubleClick(true);
    // the grid given the focus (a dictionary's list as it opens, the list
    // again after a preview) gives it to its rows: the keys move through them
    setFocusProxy(m_view);
    m_footer = new GridFooterBar(m_model, m_header, this);
    m_footer->hide();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_bandBar = new GridBandBar(m_model, m_header, this);
    m_bandBar->hide();
    // The order of adding is the order from top to bottom: bands, then the view with its own
    // header, then the footer. Only the view has a stretch factor, so it takes the spare height.
    m_layout->addWidget(m_bandBar);
    m_layout->addWidget(m_view, 1);
    m_layout->addWidget(m_footer);
    // Both colours are read from the palette once, here, and stay until their setters replace
    // them. styleOf uses the second one while the view lacks the focus.
    m_highlight = palette().color(QPalette::Active, QPalette::Highlight);
    m_hideSelection = palette().color(QPalette::Inactive, QPalette::Highlight);

    connect(m_header, &GridHeaderView::columnClicked, this, &CustomGrid::onColumnClicked);
    connect(m_header, &QHeaderView::sectionResized, this,
            [this](int column, int, int size) { onSectionResized(column, size); });
    connect(m_header, &QHeaderView::sectionMoved, this, &CustomGrid::onSectionMoved);
    connect(m_model, &GridModelBase::currentSourceRowChanged, this, &CustomGrid::followDataSetCursor);
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { aboutToResetModel(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { modelWasReset(); });
    // a row added or changed (an edit dialog's save) may hold a longer value:
    // measured once the changes of the moment are in
    const auto fitValues = [this] {
        // The flag is a dynamic property of the grid because connect copies the lambda: both
        // connections below must see the same flag. A load that changes 200 rows in one go thus
        // queues one measuring, not 200.
        static const char kQueued[] = "vcrmValuesQueued";
        if (property(kQueued).toBool())
            return;
        // Set before queuing and cleared first thing in the queued call, so a change that arrives
        // during the measuring can queue another one. With the grid as context object, the call is
        // dropped if the grid is destroyed before it runs.
        setProperty(kQueued, true);
        QMetaObject::invokeMethod(this, [this] {
            setProperty(kQueued, false);
            const int before = columnsWidth();
            makeRoomForValues();
            if (columnsWidth() != before)
                syncHeaderFromColumns();
        }, Qt::QueuedConnection);
    };
    connect(m_model, &QAbstractItemModel::dataChanged, this, fitValues);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, fitValues);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A row that stands for no dataset row gives a negative number, and then no signal goes
        // out.
        const int row = m_model->sourceRow(index);
        if (row >= 0)
            Q_EMIT rowDoubleClicked(row);
    });
    // Scroll areas get their mouse events on the viewport, so the filter sits on the viewports of
    // the view and the header, not on the widgets themselves.
    m_view->viewport()->installEventFilter(this);
    m_header->viewport()->installEventFilter(this);
    m_footer->installEventFilter(this);
}

// The header is a child of the view and goes with it. Deleting the view here also takes it off the
// grid's list of children, so QWidget does not delete it a second time.
CustomGrid::~CustomGrid()
{
    // the view calls back into this grid (cell styles, current row) while it
    // goes away, so it goes while the grid is still whole
    delete m_view;
}

DataSet* CustomGrid::dataSet() const
{
    return m_model->dataSet();
}

void CustomGrid::setDataSet(DataSet* dataSet)
{
    m_model->setDataSet(dataSet);
}

QTreeView* CustomGrid::view() const
{
    return m_view;
}

// --- columns

int CustomGrid::columnCount() const
{
    return m_model->gridColumnCount();
}

const GridColumn& CustomGrid::column(int column) const
{
    return m_model->column(column);
}

int CustomGrid::addColumn(const GridColumn& column)
{
    // Read before the model grows, columnCount() is the new column's index: with three columns, 3
    // is appended and the new one shows last.
    m_visualOrder.push_back(columnCount());
    const int index = m_model->addColumn(column);
    MeasuredTexts widths(m_header->font()); // each caption measured once for the program
    makeRoomForCaption(*m_model, widths, index);
    Q_EMIT columnsChanged();
    return index;
}

void CustomGrid::setColumns(std::vector<GridColumn> columns)
{
    // The size is taken before the list is moved into the model. The visual order starts again as
    // 0, 1, 2 and so on, so any earlier arrangement is dropped.
    m_visualOrder.resize(columns.size());
    std::iota(m_visualOrder.begin(), m_visualOrder.end(), 0);
    m_momentsSized.clear(); // new columns, at the widths their maker chose
    m_widthKept.clear();
    m_model->setColumns(std::move(columns));
    MeasuredTexts widths(m_header->font()); // each caption measured once for the program
    for (int c = 0; c < columnCount(); ++c)
        makeRoomForCaption(*m_model, widths, c);
    Q_EMIT columnsChanged();
}

// The callback edits a copy, which goes back to the model in one call however many columns it
// touched. It must keep the number and the order of the columns, because m_visualOrder is not
// rebuilt here as it is in setColumns.
void CustomGrid::changeColumns(const std::function<void(std::vector<GridColumn>&)>& change)
{
    std::vector<GridColumn> columns = m_model->columns();
    change(columns);
    m_model->setColumns(std::move(columns));
    Q_EMIT columnsChanged();
}

int CustomGrid::columnOfField(const QString& fieldName) const
{
    return m_model->columnOfField(fieldName);
}

QString CustomGrid::columnCaption(int column) const
{
    return m_model->caption(column);
}

bool CustomGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && m_model->column(column).visible;
}

void CustomGrid::setColumnVisible(int column, bool visible)
{
    // Setting the state a column already has does nothing, so columnsChanged is not sent for it.
    if (column < 0 || column >= columnCount() || isColumnVisible(column) == visible)
        return;
    m_model->updateColumn(column, [visible](GridColumn& c) { c.visible = visible; });
    syncHeaderFromColumns();
    Q_EMIT columnsChanged();
}

int CustomGrid::visibleColumnCount() const
{
    int count = 0;
    for (int c = 0; c < columnCount(); ++c)
        count += isColumnVisible(c) ? 1 : 0;
    return count;
}

// Hidden columns keep their place in m_visualOrder and are only skipped here, so a column shown
// again returns to where it was.
std::vector<int> CustomGrid::visibleColumnsInOrder() const
{
    std::vector<int> columns;
    for (int c : m_visualOrder) {
        if (isColumnVisible(c))
            columns.push_back(c);
    }
    return columns;
}

int CustomGrid::columnsWidth() const
{
    int width = 0;
    for (int c : visibleColumnsInOrder())
        width += columnWidth(c);
    return width;
}

int CustomGrid::columnWidth(int column) const
{
    return column >= 0 && column < columnCount() ? m_model->column(column).width : 0;
}

// Widths under 8 are raised to 8. The header is resized under m_applyingWidth, so a width set by
// code is not noted in m_widthKept as the user's own.
void CustomGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= columnCount())
        return;
    m_model->updateColumn(column, [width](GridColumn& c) { c.width = qMax(8, width); });
    syncHeaderFromColumns();
}

int CustomGrid::visualIndex(int column) const
{
    const auto it = std::find(m_visualOrder.begin(), m_visualOrder.end(), column);
    return it == m_visualOrder.end() ? -1 : int(it - m_visualOrder.begin());
}

// The target is the place the column has afterwards. With the order 0 1 2 3, moving column 0 to
// place 2 first leaves 1 2 3 and then gives 1 2 0 3. The range check keeps the insert at or before
// the end of the shortened list.
void CustomGrid::moveColumn(int column, int visualIndex)
{
    const int from = this->visualIndex(column);
    if (from < 0 || visualIndex < 0 || visualIndex >= int(m_visualOrder.size()))
        return;
    m_visualOrder.erase(m_visualOrder.begin() + from);
    m_visualOrder.insert(m_visualOrder.begin() + visualIndex, column);
    syncHeaderFromColumns();
    Q_EMIT columnsChanged();
}

ColumnAlignment CustomGrid::columnAlignment(int column) const
{
    return m_model->columnAlignment(column);
}

void CustomGrid::setColumnAlignment(int column, ColumnAlignment alignment)
{
    m_model->updateColumn(column, [alignment](GridColumn& c) { c.alignment = alignment; });
    m_view->viewport()->update();
    m_footer->update();
}

// Takes the widest of the caption, the footer text while the footer shows, and the cell texts. At
// least one column must be visible, because the first visible one is looked up below; bestFit and
// bestFitAll see to that.
int CustomGrid::measureColumn(int column) const
{
    const QFontMetrics fm = m_view->fontMetrics();
    int width = fm.horizontalAdvance(columnCaption(column)) + 24; // room for the sort arrow
    if (isFooterVisible())
        width = qMax(width, fm.horizontalAdvance(m_model->footerText(column)) + 12);
    // A check column without text needs room for its box only, so its rows are not read.
    if (m_model->columnKind(column) == ColumnKind::Check && !this->column(column).checkShowsText)
        return qMax(width, 24);
    // enough rows for a fair width without measuring a huge list
    const int rows = qMin(m_model->sourceRowCount(), 5000);
    for (int r = 0; r < rows; ++r)
        width = qMax(width, fm.horizontalAdvance(m_model->cellText(r, column)) + 10);
    // The first visible column also holds the tree's indentation, which takes room only when the
    // root is decorated.
    if (visibleColumnsInOrder().front() == column)
        width += m_view->indentation() * (m_view->rootIsDecorated() ? 1 : 0);
    return width;
}

void CustomGrid::setBands(std::vector<GridBand> bands)
{
    m_bandBar->setBands(std::move(bands));
}

const std::vector<GridBand>& CustomGrid::bands() const
{
    return m_bandBar->bands();
}

void CustomGrid::setColumnLink(int column, void* link)
{
    m_model->updateColumn(column, [link](GridColumn& c) { c.link = link; });
}

void CustomGrid::bestFit(int column)
{
    if (column >= 0 && column < columnCount() && isColumnVisible(column) && !this->column(column).fixedWidth)
        setColumnWidth(column, measureColumn(column));
}

// Writes the widths straight to the model and syncs the header once at the end; calling bestFit
// for each column would sync it every time.
void CustomGrid::bestFitAll()
{
    for (int c : visibleColumnsInOrder()) {
        if (!column(c).fixedWidth)
            m_model->updateColumn(c, [w = measureColumn(c)](GridColumn& col) { col.width = w; });
    }
    syncHeaderFromColumns();
}

// The scroll bar goes because the sections are made to fill the view. Turning auto width off
// brings the columns' own widths back, since applyAutoWidth resizes header sections and leaves the
// model's widths alone.
void CustomGrid::setAutoWidth(bool on)
{
    m_autoWidth = on;
    m_view->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    syncHeaderFromColumns();
}

// Auto width: the visible columns share the view's width in proportion to
// their own widths.
void CustomGrid::applyAutoWidth()
{
    // Callers set m_applyingWidth around this call; otherwise onSectionResized would store each
    // share as the column's own width.
    const std::vector<int> visible = visibleColumnsInOrder();
    const int available = m_view->viewport()->width();
    int total = 0;
    for (int c : visible)
        total += columnWidth(c);
    // Also guards the division by total below, and skips a view that has no width yet.
    if (visible.empty() || total <= 0 || available <= 0)
        return;
    int used = 0;
    for (size_t i = 0; i < visible.size(); ++i) {
        const int c = visible[i];
        // Division rounds down, so the last column takes what is left. Widths 100, 100 and 50 in
        // 503 pixels give 201, 201 and 101.
        const int w = i + 1 == visible.size() ? available - used : columnWidth(c) * available / total;
        m_header->resizeSection(c, qMax(8, w));
        used += w;
    }
}

bool CustomGrid::isHeaderVisible() const
{
    return !m_view->isHeaderHidden();
}

void CustomGrid::setHeaderVisible(bool visible)
{
    m_view->setHeaderHidden(!visible);
}

void CustomGrid::syncHeaderFromColumns()
{
    // Resizing and moving sections emits the same signals as a user's drag; the flag makes
    // onSectionResized and onSectionMoved ignore them.
    m_applyingWidth = true;
    for (int c = 0; c < columnCount() && c < m_header->count(); ++c) {
        m_header->setSectionHidden(c, !isColumnVisible(c));
        m_header->resizeSection(c, columnWidth(c));
        m_header->setSectionResizeMode(c, column(c).fixedWidth ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    // Places are filled from left to right, so a move never disturbs those already settled. With
    // the header at 0 1 2 and 2 0 1 wanted, the first step moves column 2 to the front and the
    // other two already fit.
    for (int v = 0; v < int(m_visualOrder.size()) && v < m_header->count(); ++v) {
        const int from = m_header->visualIndex(m_visualOrder[size_t(v)]);
        if (from != v && from >= 0)
            m_header->moveSection(from, v);
    }
    // Comes last because the loop above has just given the sections their own widths.
    if (m_autoWidth)
        applyAutoWidth();
    m_applyingWidth = false;
    m_footer->update();
}

// Handles widths dragged by the user. The width is noted by field name, not by index; a column
// without a field name gets the new width but no such note.
void CustomGrid::onSectionResized(int column, int newSize)
{
    if (m_applyingWidth || column >= columnCount() || m_header->isSectionHidden(column))
        return;
    // the user's own width stands
    if (!m_model->column(column).fieldName.isEmpty())
        m_widthKept.insert(m_model->column(column).fieldName);
    m_model->updateColumn(column, [newSize](GridColumn& c) { c.width = newSize; });
    // The dragged width counts as the column's own and is then shared out with the rest. Two
    // columns of 100 in a view of 200, the first dragged to 150, end up at 120 and 80.
    if (m_autoWidth) {
        m_applyingWidth = true;
        applyAutoWidth();
        m_applyingWidth = false;
    }
    m_footer->update();
}

void CustomGrid::onSectionMoved()
{
    if (m_applyingWidth)
        return;
    // Here the header is the source, so the whole order is read back from it, hidden columns
    // included.
    m_visualOrder.clear();
    for (int v = 0; v < m_header->count(); ++v)
        m_visualOrder.push_back(m_header->logicalIndex(v));
    m_footer->update();
    Q_EMIT columnsChanged();
}

void CustomGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The shares are worked out from the model's widths each time, so repeated resizing does not
    // pile up rounding errors.
    if (m_autoWidth) {
        m_applyingWidth = true;
        applyAutoWidth();
        m_applyingWidth = false;
    }
}

// --- sorting

GridSortOrder CustomGrid::sortOrder(int column) const
{
    return column >= 0 && column < columnCount() ? m_model->column(column).sortOrder : GridSortOrder::None;
}

void CustomGrid::sortByColumn(int column, GridSortOrder order, bool keepOthers)
{
    if (column < 0 || column >= columnCount())
        return;
    changeColumns([&](std::vector<GridColumn>& columns) {
        int next = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            GridColumn& col = columns[c];
            // Grouping columns keep their sort position even when the other columns are cleared.
            if (int(c) != column && !keepOthers && col.groupIndex < 0) {
                col.sortOrder = GridSortOrder::None;
                col.sortIndex = -1;
            }
            // Finds the first free position after the columns still sorted. With one grouping
            // column at 0, a newly clicked column gets 1; with nothing left sorted it gets 0.
            if (col.sortOrder != GridSortOrder::None)
                next = qMax(next, col.sortIndex + 1);
        }
        GridColumn& target = columns[size_t(column)];
        // A column that is already sorted keeps its position, so turning its direction round does
        // not change which column sorts first.
        if (order == GridSortOrder::None)
            target.sortIndex = -1;
        else if (target.sortOrder == GridSortOrder::None || target.sortIndex < 0)
            target.sortIndex = next;
        target.sortOrder = order;
        // sort positions stay 0, 1, 2 ... in their order
        std::vector<GridColumn*> sorted;
        for (GridColumn& col : columns) {
            if (col.sortOrder != GridSortOrder::None)
                sorted.push_back(&col);
        }
        // Closes the gap a removed column leaves: positions 0 and 2 become 0 and 1. The pointers
        // stay valid because the list is not resized here.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const GridColumn* a, const GridColumn* b) { return a->sortIndex < b->sortIndex; });
        for (size_t i = 0; i < sorted.size(); ++i)
            sorted[i]->sortIndex = int(i);
    });
}

void CustomGrid::clearSorting()
{
    changeColumns([](std::vector<GridColumn>& columns) {
        for (GridColumn& col : columns) {
            if (col.groupIndex < 0) {
                col.sortOrder = GridSortOrder::None;
                col.sortIndex = -1;
            }
        }
    });
}

// A plain click sorts by this column alone, Shift keeps the others, and Ctrl removes this column's
// sort but leaves the rest. An unsorted or descending column becomes ascending, an ascending one
// descending. The signal and aboutToSortByHeader come first in each case, Ctrl included.
void CustomGrid::onColumnClicked(int column, Qt::KeyboardModifiers modifiers)
{
    Q_EMIT columnClicked(column);
    aboutToSortByHeader(column);
    if (modifiers & Qt::ControlModifier) {
        sortByColumn(column, GridSortOrder::None, true);
        return;
    }
    const GridSortOrder next =
        sortOrder(column) == GridSortOrder::Ascending ? GridSortOrder::Descending : GridSortOrder::Ascending;
    sortByColumn(column, next, modifiers & Qt::ShiftModifier);
}

// --- footer

bool CustomGrid::isFooterVisible() const
{
    // Asks for the footer's own hidden flag: isVisible would also say no while the window itself
    // is not yet shown.
    return !m_footer->isHidden();
}

void CustomGrid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
}

SummaryKind CustomGrid::footerSummary(int column) const
{
    return column >= 0 && column < columnCount() ? m_model->column(column).footerSummary : SummaryKind::None;
}

void CustomGrid::setFooterSummary(int column, SummaryKind kind, const QString& field)
{
    m_model->updateColumn(column, [&](GridColumn& c) {
        c.footerSummary = kind;
        c.footerSummaryField = field;
    });
    m_footer->update();
}

QString CustomGrid::footerText(int column) const
{
    return m_model->footerText(column);
}

QVariant CustomGrid::footerValue(int column) const
{
    return m_model->footerValue(column);
}

bool CustomGrid::summaryApplies(int column, SummaryKind kind) const
{
    // A column without a dataset field has no data type to check, so no summary applies to it.
    const Field* f = m_model->field(column);
    return f && SummaryCalculator::applies(f->dataType(), kind);
}

// --- column chooser

bool CustomGrid::isColumnChooserVisible() const
{
    return m_chooser && m_chooser->isVisible();
}

void CustomGrid::showColumnChooser()
{
    // m_chooser is a QPointer and turns null if the chooser is deleted, so a new one is made when
    // needed. An existing one is shown again and raised, as show alone does not bring an open
    // window to the front.
    if (!m_chooser)
        m_chooser = new GridColumnChooser(this);
    m_chooser->show();
    m_chooser->raise();
}

void CustomGrid::hideColumnChooser()
{
    if (m_chooser)
        m_chooser->close();
}

// --- painting

void CustomGrid::setHighlightColor(const QColor& color)
{
    m_highlight = color;
    m_view->viewport()->update();
}

void CustomGrid::setHideSelectionColor(const QColor& color)
{
    m_hideSelection = color;
    m_view->viewport()->update();
}

void CustomGrid::setPreviewField(const QString& name)
{
    m_model->setPreviewField(name);
    // rows with and without a preview differ in height
    m_view->setUniformRowHeights(name.isEmpty());
    // Row heights already worked out would otherwise stay until the next layout.
    m_view->doItemsLayout();
}

QString CustomGrid::previewField() const
{
    return m_model->previewField();
}

GridCellStyle CustomGrid::cellStyle(const QModelIndex& index, bool selected) const
{
    return styleOf(index, selected, true);
}

// Passing false for onScreen leaves the focus and enabled fields at the defaults of GridCellStyle,
// so the paper does not depend on where the user's cursor stands.
GridCellStyle CustomGrid::printedCellStyle(const QModelIndex& index) const
{
    return styleOf(index, false, false);
}

// Later steps override earlier ones: plain palette colours, then the group row's look, then the
// highlight, then the hook.
GridCellStyle CustomGrid::styleOf(const QModelIndex& index, bool selected, bool onScreen) const
{
    GridCellStyle s;
    s.column = index.column();
    s.rowKind = m_model->rowKind(index);
    s.sourceRow = m_model->sourceRow(index);
    s.indexInParent = index.row();
    if (s.rowKind != GridRowKind::Data)
        s.groupLevel = index.data(GridRole::GroupLevel).toInt();
    s.selected = selected;
    if (onScreen) {
        const QModelIndex current = m_view->currentIndex();
        // The column is left out of the comparison, so the whole row counts as focused. The parent
        // is needed because row numbers start again at 0 under each parent.
        s.focused = current.isValid() && current.row() == index.row() && current.parent() == index.parent();
        s.gridHasFocus = m_view->hasFocus();
        s.gridEnabled = isEnabled();
    }
    s.font = m_view->font();
    s.text = index.data(Qt::DisplayRole).toString();
    s.textColor = palette().color(QPalette::Text);
    s.background = palette().color(QPalette::Base);
    if (s.rowKind == GridRowKind::Group) {
        s.background = palette().color(QPalette::Button);
        s.font.setBold(true);
    }
    // A group footer is highlighted only when selected, not for having the focus. A highlighted
    // group row loses its button colour but stays bold.
    if (s.selected || (s.focused && s.rowKind != GridRowKind::GroupFooter)) {
        s.background = s.gridHasFocus ? m_highlight : m_hideSelection;
        // Lightness runs from 0 to 255. A strong blue such as 0, 120, 215 has about 107 and gets
        // the highlighted text colour; a pale grey of 240 keeps the normal text colour, which
        // stays readable on it.
        if (s.background.lightness() < 160)
            s.textColor = palette().color(QPalette::HighlightedText);
    }
    // Runs last, so what it sets stands even on a selected row, and it can read the selection and
    // row kind filled in above.
    if (m_styleHook)
        m_styleHook(s);
    return s;
}

} // namespace vcrm

#include "moc_CustomGrid.cpp"

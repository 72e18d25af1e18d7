/*
 * Extends the base grid with grouping, column filters, a paged mode sorted by the server, and
 * exports. Changes to grouping and sorting go through changeColumns, and columnsChanged leads to
 * applyServerSort, which passes the sort order to the query while simple mode is on. Around a
 * model reset, aboutToResetModel notes the open groups and modelWasReset opens them again if the
 * grouping is still by the same fields. The layout is stored and restored by the base; this class
 * adds its own values, its list of group summaries and a second restoring step after the base's.
 */
#include "platform/grid/DataGrid.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGridModel.h"
#include "platform/grid/GridExporter.h"
#include "platform/grid/GridGroupPanel.h"
#include "platform/grid/GridHeaderView.h"
#include "platform/grid/GridTreeView.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"

#include <QCoreApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Joins the parts of a group's path into the one string kept in m_expanded. Saving and restoring
// the open groups must use the same separator, or no path would match.
const QChar kPathSeparator(0x1F);

} // namespace

DataGrid::DataGrid(QWidget* parent)
    : CustomGrid(new DataGridModel, parent)
    , m_groupPanel(new GridGroupPanel(this))
{
    mainLayout()->insertWidget(0, m_groupPanel);
    // The base's eventFilter then also sees right button releases on the panel and emits
    // popupRequested, with the hit that hitTest finds there.
    m_groupPanel->installEventFilter(this);
    header()->setColumnDragEnabled(true);
    connect(header(), &GridHeaderView::groupDropped, this, &DataGrid::ungroupColumn);
    // The slot compares the order with the query's current one, so a column change that leaves the
    // sorting alone costs no refresh.
    connect(this, &CustomGrid::columnsChanged, this, &DataGrid::applyServerSort);
    connect(header(), &GridHeaderView::filterButtonClicked, this, [this](int column, const QPoint& at) {
        const std::unique_ptr<QMenu> menu = createFilterMenu(column);
        menu->exec(at);
    });
}

DataGrid::~DataGrid() = default;

// The cast holds because the constructor gives the base a DataGridModel.
DataGridModel* DataGrid::model() const
{
    return static_cast<DataGridModel*>(gridModel());
}

std::vector<int> DataGrid::groupedColumns() const
{
    return model()->groupedColumns();
}

// A column already grouped is refused, so groupByColumn cannot list it twice. The veto is asked
// last, only about columns that passed the other checks.
bool DataGrid::canGroupBy(int column) const
{
    const Field* f = model()->field(column);
    if (!f || !this->column(column).customizable || !this->column(column).groupable || this->column(column).groupIndex >= 0)
        return false;
    switch (model()->columnKind(column)) {
    case ColumnKind::Memo:
    case ColumnKind::Blob:
    case ColumnKind::Image:
        return false;
    default:
        break;
    }
    return !m_groupingVeto || m_groupingVeto(column);
}

void DataGrid::groupByColumn(int column, int level)
{
    if (!canGroupBy(column))
        return;
    std::vector<int> grouped = groupedColumns();
    // A level out of range means innermost. With columns 4 and 2 grouped, adding 7 at level 1
    // gives 4, 7, 2 with group indexes 0, 1, 2; at level -1 it gives 4, 2, 7.
    if (level < 0 || level > int(grouped.size()))
        level = int(grouped.size());
    grouped.insert(grouped.begin() + level, column);
    changeColumns([&](std::vector<GridColumn>& columns) {
        for (size_t l = 0; l < grouped.size(); ++l)
            columns[size_t(grouped[l])].groupIndex = int(l);
        GridColumn& c = columns[size_t(column)];
        // A grouped column needs a sort order; one the user already chose, such as descending, is
        // kept.
        if (c.sortOrder == GridSortOrder::None)
            c.sortOrder = GridSortOrder::Ascending;
    });
}

// Closes the gap in the levels: taking 7 out of 4, 7, 2 leaves 4 at level 0 and 2 at level 1. The
// column's sort order stays, including an ascending one that groupByColumn gave it.
void DataGrid::ungroupColumn(int column)
{
    if (column < 0 || column >= columnCount() || this->column(column).groupIndex < 0)
        return;
    std::vector<int> grouped = groupedColumns();
    grouped.erase(std::find(grouped.begin(), grouped.end(), column));
    changeColumns([&](std::vector<GridColumn>& columns) {
        columns[size_t(column)].groupIndex = -1;
        for (size_t l = 0; l < grouped.size(); ++l)
            columns[size_t(grouped[l])].groupIndex = int(l);
    });
}

void DataGrid::clearGrouping()
{
    changeColumns([](std::vector<GridColumn>& columns) {
        for (GridColumn& c : columns)
            c.groupIndex = -1;
    });
}

// The query that can load in pages: the dataset itself, or the one feeding a client dataset. Null
// for other datasets and when there is none, so callers must check.
SqlQuery* DataGrid::pagedQuery() const
{
    if (auto* query = qobject_cast<SqlQuery*>(dataSet()))
        return query;
    if (auto* client = qobject_cast<ClientDataSet*>(dataSet()))
        return client->provider();
    return nullptr;
}

void DataGrid::setSimpleMode(bool simple, int pageRows)
{
    if (simple) {
        // grouping reads every row, which simple mode is there to avoid; a
        // sort is the server's from now on, so the rows' order starts afresh
        changeColumns([](std::vector<GridColumn>& columns) {
            for (GridColumn& c : columns) {
                c.groupIndex = -1;
                c.sortOrder = GridSortOrder::None;
                c.sortIndex = -1;
            }
        });
    }
    m_simpleMode = simple;
    m_pageRows = pageRows;
    model()->setSourceSorts(simple);
    if (SqlQuery* query = pagedQuery()) {
        // Read before setPartialLoad changes it. An open dataset is refreshed only when paging is
        // switched on or off, not when just the page size differs.
        const bool wasPartial = query->isPartialLoad();
        query->setPartialLoad(simple ? pageRows : 0, keyField());
        if (dataSet()->isActive() && wasPartial != simple)
            dataSet()->refresh();
    }
    Q_EMIT simpleModeChanged(simple);
}

void DataGrid::applyServerSort()
{
    SqlQuery* query = m_simpleMode ? pagedQuery() : nullptr;
    if (!query || !query->isPartialLoad())
        return;
    QList<SqlDialect::SortColumn> order;
    std::vector<int> sorted;
    for (int c = 0; c < columnCount(); ++c) {
        if (column(c).sortOrder != GridSortOrder::None && model()->field(c))
            sorted.push_back(c);
    }
    // The first sort key comes first; columns with equal sort indexes keep their column order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [this](int a, int b) { return column(a).sortIndex < column(b).sortIndex; });
    for (int c : sorted)
        order.append({model()->field(c)->fieldName(), column(c).sortOrder == GridSortOrder::Descending});
    const QList<SqlDialect::SortColumn>& current = query->partialLoad().order;
    // The sizes are compared first because std::equal reads as many entries from the current order
    // as the new one has.
    const bool same = order.size() == current.size()
                      && std::equal(order.begin(), order.end(), current.begin(), [](const auto& a, const auto& b) {
                             return a.column == b.column && a.descending == b.descending;
                         });
    if (same)
        return;
    // Only the order is new; page size, key column and cached pages are handed back unchanged.
    // They are taken from a copy, as the call replaces the settings they come from.
    const PartialLoader::Settings s = query->partialLoad();
    query->setPartialLoad(s.pageRows, s.keyColumn, s.cachedPages, order);
    if (dataSet()->isActive()) {
        dataSet()->refresh();
        dataSet()->first(); // the top of the new order
    }
}

bool DataGrid::filterDropDowns() const
{
    return header()->filterButtons();
}

// Switching the buttons off also lifts the filters, since rows would otherwise stay hidden with no
// button left to bring them back.
void DataGrid::setFilterDropDowns(bool on)
{
    header()->setFilterButtons(on);
    if (!on)
        model()->clearColumnFilters();
}

void DataGrid::setColumnFilter(int column, const QStringList& texts)
{
    model()->setColumnFilter(column, texts);
    header()->viewport()->update();
}

QStringList DataGrid::columnFilter(int column) const
{
    return model()->columnFilter(column);
}

// Built afresh for each click, so it shows the column's present texts and filter. The caller owns
// the menu. A filter of several texts shows them all checked, but picking an item replaces it with
// that single text.
std::unique_ptr<QMenu> DataGrid::createFilterMenu(int column)
{
    auto menu = std::make_unique<QMenu>(this);
    const QStringList current = columnFilter(column);
    QAction* all = menu->addAction(QStringLiteral("(All)"));
    all->setCheckable(true);
    all->setChecked(current.isEmpty());
    connect(all, &QAction::triggered, this, [this, column] { setColumnFilter(column, {}); });
    for (const QString& text : model()->columnFilterTexts(column)) {
        // Only the caption is replaced: the filter receives the empty text itself. A list holding
        // one empty text selects the blanks, while an empty list means no filter.
        QAction* item = menu->addAction(text.isEmpty() ? QStringLiteral("(Blanks)") : text);
        item->setCheckable(true);
        item->setChecked(current.contains(text));
        connect(item, &QAction::triggered, this, [this, column, text] { setColumnFilter(column, {text}); });
    }
    return menu;
}

// Runs before the header's sort takes effect. Leaving simple mode refreshes an open dataset that
// was loading in pages, so the sort then works on the full set of rows.
void DataGrid::aboutToSortByHeader(int)
{
    // without a key the server cannot page a sorted list: sorting needs all the rows
    if (m_simpleMode && (keyField().isEmpty() || !pagedQuery()))
        setSimpleMode(false);
}

bool DataGrid::isGroupPanelVisible() const
{
    // Asks whether the panel was hidden explicitly. isVisible would also be false while the grid
    // itself is not on screen, and layoutValues would then store the panel as switched off.
    return !m_groupPanel->isHidden();
}

void DataGrid::setGroupPanelVisible(bool visible)
{
    m_groupPanel->setVisible(visible);
}

// Returns false only when the user cancels; groups opened up to then stay open.
bool DataGrid::expandAll()
{
    const DataGridModel* m = model();
    if (!m->isGrouped())
        return true;
    int total = 0; // the data rows under the groups
    // Each top group covers the rows from begin up to, but not including, end: groups 0 to 300 and
    // 300 to 1000 make 1000 rows.
    for (int node = 0; node < m->groups().topCount(); ++node)
        total += m->groups().node(node).end - m->groups().node(node).begin;
    if (total <= kExpandStepRows) {
        treeView()->expandAll();
        return true;
    }
    // Group by group, in steps: each step records its groups as open and
    // lays the rows out once, so the cost is a few passes over the rows
    // however many groups there are, and the dialog stays responsive.
    QProgressDialog progress(TranslateText(QStringLiteral("Expanding groups...")), TranslateText(QStringLiteral("Cancel")), 0, total, this);
    progress.setObjectName(QStringLiteral("expandProgress"));
    progress.setWindowModality(Qt::WindowModal);
    // Shows the dialog at once instead of after Qt's default delay.
    progress.setMinimumDuration(0);
    progress.setValue(0);
    GridTreeView* view = treeView();
    std::vector<int> pending;
    // Pushed last to first, so the stack yields the groups from top to bottom. Subgroups are
    // pushed the same way, and only after their parent has been expanded.
    for (int node = m->groups().topCount() - 1; node >= 0; --node)
        pending.push_back(node);
    int done = 0;
    while (!pending.empty()) {
        view->beginExpanding();
        int step = 0;
        // Only innermost groups add to the step, as their children are the data rows. A group is
        // never split, so a step may exceed the limit by part of its last group.
        while (!pending.empty() && step < kExpandStepRows) {
            const int node = pending.back();
            pending.pop_back();
            view->expand(m->indexOfGroupNode(node));
            const GroupIndex::Node& n = m->groups().node(node);
            if (m->groups().isLastLevel(node)) {
                step += n.childCount;
            } else {
                for (int child = n.firstChild + n.childCount - 1; child >= n.firstChild; --child)
                    pending.push_back(child);
            }
        }
        view->layOut();
        done += step;
        progress.setValue(std::min(done, total));
        // Lets the dialog repaint and a click on Cancel arrive before it is tested.
        QCoreApplication::processEvents();
        if (progress.wasCanceled())
            return false;
    }
    progress.setValue(total);
    return true;
}

void DataGrid::collapseAll()
{
    treeView()->collapseAll();
}

bool DataGrid::groupFootersVisible() const
{
    return model()->groupFootersVisible();
}

void DataGrid::setGroupFootersVisible(bool visible)
{
    model()->setGroupFootersVisible(visible);
}

const std::vector<GroupSummaryItem>& DataGrid::groupSummaryItems() const
{
    return model()->groupSummaryItems();
}

void DataGrid::setGroupSummaryItems(std::vector<GroupSummaryItem> items)
{
    model()->setGroupSummaryItems(std::move(items));
}

void DataGrid::setGroupSummaryKind(int item, SummaryKind kind)
{
    model()->setGroupSummaryKind(item, kind);
}

// Makes a selected group stand for all the rows in it, collapsed or not. The base uses this for
// selected rows, keys, drags and deletion, and removes rows found twice. selectedCount does not
// come here and counts a selected group as one.
void DataGrid::collectRows(const QModelIndex& index, std::vector<int>& rows) const
{
    const int node = model()->groupNode(index);
    if (node < 0) {
        CustomGrid::collectRows(index, rows);
        return;
    }
    const std::vector<int> inside = model()->groupSourceRows(node);
    rows.insert(rows.end(), inside.begin(), inside.end());
}

GridHitInfo DataGrid::hitTest(const QPoint& pos) const
{
    if (isGroupPanelVisible()) {
        const QPoint p = m_groupPanel->mapFrom(this, pos);
        if (m_groupPanel->rect().contains(p)) {
            GridHitInfo hit;
            hit.area = GridHitInfo::Area::GroupPanel;
            hit.column = m_groupPanel->columnAt(p);
            return hit;
        }
    }
    GridHitInfo hit = CustomGrid::hitTest(pos);
    // The base has already set the index to the group that owns the footer. The column's first
    // summary item is reported, or -1 if it has none.
    if (hit.area == GridHitInfo::Area::GroupFooterCell) {
        const std::vector<int> items = model()->groupSummaryItemsOfColumn(hit.column);
        hit.summaryItem = items.empty() ? -1 : items.front();
    }
    return hit;
}

// The grouped fields in level order, such as Country;City. City;Country is a different grouping,
// whose paths would not fit the saved ones.
QString DataGrid::groupingSignature() const
{
    QStringList parts;
    for (int c : groupedColumns())
        parts << column(c).fieldName;
    return parts.join(QLatin1Char(';'));
}

// Kept across an empty moment (a refresh closes and opens the dataset) like
// the tree list's expand state.
void DataGrid::aboutToResetModel()
{
    const DataGridModel* m = model();
    // An empty model has nothing to record; returning here keeps the paths saved before the rows
    // went away.
    if (m->rowCount() == 0)
        return;
    m_expanded.clear();
    m_expandedSignature = groupingSignature();
    if (!m->isGrouped())
        return;
    // only expanded groups are walked, so a mostly collapsed grid costs little
    std::vector<QModelIndex> pending;
    for (int r = 0; r < m->rowCount(); ++r)
        pending.push_back(m->index(r, 0));
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        // Data rows and collapsed groups end the walk, so a group left open inside a collapsed one
        // is not remembered.
        const int node = m->groupNode(index);
        if (node < 0 || !treeView()->isExpanded(index))
            continue;
        m_expanded.insert(m->groupPath(node).join(kPathSeparator));
        if (!m->groups().isLastLevel(node)) {
            for (int r = 0; r < m->groups().node(node).childCount; ++r)
                pending.push_back(m->index(r, 0, index));
        }
    }
}

void DataGrid::modelWasReset()
{
    const DataGridModel* m = model();
    // Must precede the base's modelWasReset, which adds the tree's indent to the first column's
    // width only if the root is decorated.
    treeView()->setRootIsDecorated(m->isGrouped());
    if (m->isGrouped() && !m_expanded.isEmpty() && m_expandedSignature == groupingSignature()) {
        for (int node = 0; node < m->groups().nodeCount(); ++node) {
            if (m_expanded.contains(m->groupPath(node).join(kPathSeparator)))
                treeView()->expand(m->indexOfGroupNode(node));
        }
    }
    // Dropped once rows are back, whether or not the grouping matched; a reset that leaves the
    // model empty keeps them for the next one.
    if (m->rowCount() > 0)
        m_expanded.clear();
    // Comes last, so that the base, which opens the groups above the current row and scrolls to
    // it, works on the groups as restored.
    CustomGrid::modelWasReset();
}

std::vector<CustomGrid::LayoutValue> DataGrid::layoutValues() const
{
    std::vector<LayoutValue> values = CustomGrid::layoutValues();
    values.push_back({QString(), QStringLiteral("GroupPanel"), isGroupPanelVisible()});
    values.push_back({QString(), QStringLiteral("GroupFooters"), groupFootersVisible()});
    const auto& items = groupSummaryItems();
    // Items are stored as Item0, Item1 and so on, each as column field, source field and kind, for
    // example Amount;Amount;1. The shared arrangement name makes storeLayout write the whole list
    // when one item changes.
    for (size_t i = 0; i < items.size(); ++i)
        values.push_back({QStringLiteral("GroupSummaries"), QStringLiteral("Item%1").arg(i),
                          QStringLiteral("%1;%2;%3").arg(items[i].columnField, items[i].fieldName).arg(int(items[i].kind)),
                          QStringLiteral("GroupSummaries")});
    return values;
}

QStringList DataGrid::layoutListKeys() const
{
    // Must equal the arrangement name given to the items in layoutValues. storeLayout deletes this
    // key when the list changes, so going from three items to two leaves no old Item2 behind.
    return CustomGrid::layoutListKeys() << QStringLiteral("GroupSummaries");
}

void DataGrid::restoreLayout(Registry& registry, const QString& key)
{
    // The base goes first: it restores the columns and closes its keys, so the key is opened again
    // below for the values added here.
    CustomGrid::restoreLayout(registry, key);
    const QString root = key.startsWith(QLatin1Char('\\')) ? key : QLatin1Char('\\') + key;
    RegistryKeyScope keys(registry, root, false); // with the summaries' key under it
    if (!keys.open())
        return;
    const auto readBool = [&registry](const QString& name, bool fallback) {
        try {
            return registry.valueExists(name) ? registry.readBool(name) : fallback;
        } catch (const std::exception&) {
            return fallback; // a value of another type is ignored
        }
    };
    // The present state is the fallback, so a missing value changes nothing.
    setGroupPanelVisible(readBool(QStringLiteral("GroupPanel"), isGroupPanelVisible()));
    setGroupFootersVisible(readBool(QStringLiteral("GroupFooters"), groupFootersVisible()));
    // Without this key the grid keeps its present items; with it, the items read replace them all,
    // even if none is usable.
    if (registry.openKey(root + QStringLiteral("\\GroupSummaries"), false)) {
        std::vector<GroupSummaryItem> items;
        for (const QString& name : registry.getValueNames()) {
            QStringList parts;
            try {
                parts = registry.readString(name).split(QLatin1Char(';'));
            } catch (const std::exception&) {
                continue; // not a text: ignored
            }
            bool ok = false;
            // ok stays false unless there are exactly three parts and the last is a number. The
            // range check must come before the cast to SummaryKind: a stored kind of 9 drops the
            // item.
            const int kind = parts.size() == 3 ? parts[2].toInt(&ok) : -1;
            if (!ok || kind < 0 || kind > 5 || columnOfField(parts[0]) < 0)
                continue; // an item of a column the grid no longer has
            items.push_back(GroupSummaryItem{parts[0], parts[1], SummaryKind(kind)});
        }
        setGroupSummaryItems(std::move(items));
    }
    keys.close();
    // The base remembered the layout before the panel, footers and summaries were restored.
    // Without this second call the next storeLayout would compare against those earlier values and
    // take restored ones for changes.
    rememberLayout(key);
}

void DataGrid::exportToXlsx(const QString& fileName) const
{
    GridExporter(*this).writeXlsx(fileName);
}

void DataGrid::exportToHtml(const QString& fileName) const
{
    GridExporter(*this).writeHtml(fileName);
}

} // namespace vcrm

#include "moc_DataGrid.cpp"

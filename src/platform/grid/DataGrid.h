#pragma once

#include "platform/grid/CustomGrid.h"

#include <QSet>

#include <memory>

class QMenu;

namespace vcrm {

class DataGridModel;
class GridGroupPanel;
class SqlQuery;

// The data grid over a DataSet: a CustomGrid that also groups rows by one or
// more columns (group rows with counts, expand and collapse, a group-by panel
// that can be shown or hidden, group footers with group summaries) and
// exports what it shows to .xlsx or .html.
class DataGrid : public CustomGrid
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    DataGridModel* model() const;

    // --- grouping
    std::vector<int> groupedColumns() const;
    // Bound, customizable, groupable, not grouped yet, not a memo, blob or
    // image column, and not refused by the grouping veto.
    bool canGroupBy(int column) const;
    // Asked before a column is grouped (by the user or the program); false refuses.
    using GroupingVeto = std::function<bool(int column)>;
    void setGroupingVeto(GroupingVeto veto) { m_groupingVeto = std::move(veto); }
    // Groups by a column at a grouping level (-1: as the innermost level).
    void groupByColumn(int column, int level = -1);
    void ungroupColumn(int column);
    void clearGrouping();
    bool isGroupPanelVisible() const;
    void setGroupPanelVisible(bool visible);
    // Opens every group. A large grid opens its groups in steps of about
    // kExpandStepRows rows under a progress dialog ("expandProgress") whose
    // Cancel keeps the groups opened so far and stops; returns false then.
    bool expandAll();
    void collapseAll();
    static constexpr int kExpandStepRows = 20000;

    // --- simple mode: a query dataset (or a client dataset over a query)
    // reads its rows in pages as the grid scrolls (pages of `pageRows`,
    // following the key field) and grouping is off. Sorting by columns is
    // the server's: the rows are read again in the columns' order, page by
    // page (without a key field a header click switches back to all rows
    // first). Advanced mode (the default) reads every row at open.
    bool isSimpleMode() const { return m_simpleMode; }
    void setSimpleMode(bool simple, int pageRows = 200);

    // --- column filter drop-downs: a button in the header of each filterable
    // column lists the column's texts; choosing one shows only its rows,
    // "(All)" shows every row again.
    bool filterDropDowns() const;
    void setFilterDropDowns(bool on);
    void setColumnFilter(int column, const QStringList& texts);
    QStringList columnFilter(int column) const;
    // The list the button shows (the caller owns it; the grid pops it up).
    std::unique_ptr<QMenu> createFilterMenu(int column);

    // --- group footers and their summaries
    bool groupFootersVisible() const;
    void setGroupFootersVisible(bool visible);
    const std::vector<GroupSummaryItem>& groupSummaryItems() const;
    void setGroupSummaryItems(std::vector<GroupSummaryItem> items);
    void setGroupSummaryKind(int item, SummaryKind kind);

    GridHitInfo hitTest(const QPoint& pos) const override;
    void restoreLayout(Registry& registry, const QString& key) override;
    using CustomGrid::restoreLayout;
    using CustomGrid::storeLayout;

    // --- export of every row with all groups expanded; throws Error when the
    // file cannot be written (and leaves no partial file behind)
    void exportToXlsx(const QString& fileName) const;
    void exportToHtml(const QString& fileName) const;

Q_SIGNALS:
    void simpleModeChanged(bool simple);

protected:
    // Beside the columns: "GroupPanel", "GroupFooters" and the group
    // summaries, one "Item<n>" each below "GroupSummaries".
    std::vector<LayoutValue> layoutValues() const override;
    QStringList layoutListKeys() const override;
    void aboutToSortByHeader(int column) override;
    void collectRows(const QModelIndex& index, std::vector<int>& rows) const override;
    void aboutToResetModel() override;
    void modelWasReset() override;

private:
    QString groupingSignature() const;
    // The query that reads the rows: the dataset, or a client dataset's provider.
    SqlQuery* pagedQuery() const;
    // In simple mode: the rows read again in the sorted columns' order.
    void applyServerSort();

    GridGroupPanel* m_groupPanel; // owned (child)
    QSet<QString> m_expanded;     // paths of expanded groups kept across a new layout
    QString m_expandedSignature;
    GroupingVeto m_groupingVeto;
    bool m_simpleMode = false;
    int m_pageRows = 200;
};

} // namespace vcrm

#pragma once

#include "platform/grid/CustomGrid.h"

#include <QSet>

namespace vcrm {

class DataGridModel;
class GridGroupPanel;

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
    // Bound, customizable, not grouped yet and not a memo or blob column.
    bool canGroupBy(int column) const;
    // Groups by a column at a grouping level (-1: as the innermost level).
    void groupByColumn(int column, int level = -1);
    void ungroupColumn(int column);
    void clearGrouping();
    bool isGroupPanelVisible() const;
    void setGroupPanelVisible(bool visible);
    void expandAll();
    void collapseAll();

    // --- group footers and their summaries
    bool groupFootersVisible() const;
    void setGroupFootersVisible(bool visible);
    const std::vector<GroupSummaryItem>& groupSummaryItems() const;
    void setGroupSummaryItems(std::vector<GroupSummaryItem> items);
    void setGroupSummaryKind(int item, SummaryKind kind);

    GridHitInfo hitTest(const QPoint& pos) const override;
    void storeLayout(Registry& registry, const QString& key) const override;
    void restoreLayout(Registry& registry, const QString& key) override;
    using CustomGrid::restoreLayout;
    using CustomGrid::storeLayout;

    // --- export of every row with all groups expanded; throws Error when the
    // file cannot be written (and leaves no partial file behind)
    void exportToXlsx(const QString& fileName) const;
    void exportToHtml(const QString& fileName) const;

protected:
    void collectRows(const QModelIndex& index, std::vector<int>& rows) const override;
    void aboutToResetModel() override;
    void modelWasReset() override;

private:
    QString groupingSignature() const;

    GridGroupPanel* m_groupPanel; // owned (child)
    QSet<QString> m_expanded;     // paths of expanded groups kept across a new layout
    QString m_expandedSignature;
};

} // namespace vcrm

#pragma once

#include "platform/grid/GridModelBase.h"
#include "platform/grid/GroupIndex.h"

#include <QHash>
#include <QSet>

namespace vcrm {

// The data grid's model: dataset rows in sort order, optionally grouped by
// one or more columns into group rows (with counts), each group ending in a
// group-footer row with the group summaries when those are shown.
//
// Sorting and grouping compute one vector of row numbers from keys read once
// per sort; nothing is allocated per row at open when the grid neither sorts
// nor groups. Model indexes carry their parent group in the internal id
// (0 = top level, n = group node n - 1).
class DataGridModel : public GridModelBase
{
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);

    // --- grouping (columns' groupIndex)
    std::vector<int> groupedColumns() const; // in grouping order
    bool isGrouped() const { return m_groups.levelCount() > 0; }
    bool isFlatList() const override { return !isGrouped(); }
    const GroupIndex& groups() const { return m_groups; }
    int groupNode(const QModelIndex& index) const; // -1 unless a group row
    QModelIndex indexOfGroupNode(int node) const;
    // The value texts from the top group down to this one (expansion keys).
    QStringList groupPath(int node) const;
    QString groupText(int node) const;
    // Dataset rows under a group row, in view order.
    std::vector<int> groupSourceRows(int node) const;
    // The group whose footer a footer row is (-1 otherwise).
    int footerGroupNode(const QModelIndex& index) const;

    // --- column filters: only rows whose text in the column (as shown) is one
    // of the chosen texts; an empty list ends the column's filter. Kept by
    // field name across column changes.
    void setColumnFilter(int column, const QStringList& texts);
    QStringList columnFilter(int column) const;
    bool hasColumnFilter(int column) const override;
    void clearColumnFilters();
    // The distinct texts of a column over every dataset row, sorted, for the drop-down.
    QStringList columnFilterTexts(int column) const;

    // --- group summaries shown in the group footers
    const std::vector<GroupSummaryItem>& groupSummaryItems() const { return m_groupSummaries; }
    void setGroupSummaryItems(std::vector<GroupSummaryItem> items);
    void setGroupSummaryKind(int item, SummaryKind kind);
    QVariant groupSummaryValue(int node, int item) const;
    QString groupSummaryText(int node, int item) const;
    // The group summary items shown under a column.
    std::vector<int> groupSummaryItemsOfColumn(int column) const;
    bool groupFootersVisible() const { return m_groupFooters; }
    void setGroupFootersVisible(bool visible);

    // --- rows
    int sourceRow(const QModelIndex& index) const override;
    QModelIndex indexOfSourceRow(int row) const override;
    GridRowKind rowKind(const QModelIndex& index) const override;
    // Dataset rows in view order (all groups expanded).
    int orderedRow(int position) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

protected:
    void rebuild() override;
    void sourceRowsChanged(int first, int last, bool wholeRow) override;
    void sourceAboutToInsert(int first, int last) override;
    void sourceInserted(int first, int last) override;
    void sourceAboutToRemove(int first, int last) override;
    void sourceRemoved(int first, int last) override;
    QVariant specialData(const QModelIndex& index, int role) const override;

private:
    // The node a parent index stands for: -1 the top level, else a group node.
    int parentNode(const QModelIndex& parent) const;
    int childCountOf(int node) const;
    int positionOfSourceRow(int row) const;
    void rebuildPositions();
    void resortLater();
    void resortFlat();
    int summaryField(const GroupSummaryItem& item) const;

    std::vector<int> m_order;      // dataset rows in view order; empty when neither sorted nor grouped
    std::vector<int> m_positionOf; // dataset row -> position in m_order
    GroupIndex m_groups;
    std::vector<int> m_groupColumns; // the grouping columns the groups were built from, by level
    std::vector<GroupSummaryItem> m_groupSummaries;
    mutable std::vector<QVariant> m_groupSummaryCache; // node * items
    mutable std::vector<char> m_groupSummaryValid;
    bool m_groupFooters = false;
    bool m_resortPending = false;
    // A pending change of the dataset's rows between its about-to and done
    // signals: rows kept in step one by one, or the model reset.
    enum class Pending { None, Reset, Insert, Remove };
    Pending m_pending = Pending::None;
    int m_pendingPosition = -1;
    int m_count = 0; // top-level rows of an ungrouped view
    QHash<QString, QSet<QString>> m_filters; // lower-case field name -> texts let through
    bool filtered() const { return !m_filters.isEmpty(); }
};

} // namespace vcrm

#pragma once

#include "platform/grid/GridColumn.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace vcrm {

class DataSet;
class DataSetModel;
class Field;
class SortKey;

// What the data grid's and the tree list's models share: the columns bound
// to dataset fields by name, the cell values and texts of dataset rows, the
// sort keys and the footer summaries. Subclasses lay the rows out (groups or
// a tree). The dataset is followed through a DataSetModel the model owns.
class GridModelBase : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit GridModelBase(QObject* parent = nullptr);
    ~GridModelBase() override;

    DataSet* dataSet() const;
    void setDataSet(DataSet* dataSet);
    DataSetModel* sourceModel() const { return m_source; }

    // --- columns
    int gridColumnCount() const { return int(m_columns.size()); }
    const GridColumn& column(int column) const { return m_columns[size_t(column)]; }
    const std::vector<GridColumn>& columns() const { return m_columns; }
    void setColumns(std::vector<GridColumn> columns);
    int addColumn(const GridColumn& column);
    // Changes a column in place; `restructure` when its sorting or grouping
    // changed (the rows are laid out again).
    void updateColumn(int column, const std::function<void(GridColumn&)>& change, bool restructure = false);
    // The grid column bound to a field (first match, case-insensitive), -1 when none.
    int columnOfField(const QString& fieldName) const;
    int fieldIndex(int column) const; // the dataset field, -1 when unbound
    int sourceColumnOf(int column) const; // the source model's column of that field, -1 when none
    // Whether a data row never has rows below it (a list); a tree list's rows do.
    virtual bool dataRowsAreLeaves() const { return true; }
    // Whether every row is a data row at the top level (no groups, no tree):
    // the view lays such a list out without an item per row.
    virtual bool isFlatList() const { return false; }
    const Field* field(int column) const;
    QString caption(int column) const;
    // The column's kind, Auto resolved from the field's type.
    ColumnKind columnKind(int column) const;
    Qt::Alignment alignment(int column) const;
    ColumnAlignment columnAlignment(int column) const;

    // --- rows
    virtual int sourceRow(const QModelIndex& index) const = 0; // -1 for group rows
    virtual QModelIndex indexOfSourceRow(int row) const = 0;
    virtual GridRowKind rowKind(const QModelIndex& index) const;
    int sourceRowCount() const;

    // --- values of dataset rows
    QVariant cellValue(int sourceRow, int column) const; // typed, Null outside
    QString cellText(int sourceRow, int column) const;   // under the column's display format
    // The texts of one column in the given rows, each handed to `take` until
    // it returns false: what cellText gives, with the column looked up once
    // for all of them (a grid measures its columns' values this way).
    void forEachCellText(int column, const std::vector<int>& sourceRows,
                         const std::function<bool(const QString&)>& take) const;
    // What a date, time or date-time column shows for a moment with the
    // widest digits, under its display format; empty for other columns and
    // for a column not bound to a field yet.
    QString widestMomentText(int column) const;
    QVariant fieldValue(int sourceRow, const QString& fieldName) const;
    // Check columns: whether the row's value is the column's checked value.
    bool isChecked(int sourceRow, int column) const;
    // Value-list columns: the entry of the row's value, null when none.
    const ValueListItem* valueListItem(int sourceRow, int column) const;

    // Whether a column's filter drop-down narrows the rows (see DataGridModel).
    virtual bool hasColumnFilter(int) const { return false; }

    // --- a field shown as a preview line under every data row (empty: none)
    QString previewField() const { return m_previewField; }
    void setPreviewField(const QString& name);

    // --- sorting: the columns' sortIndex and sortOrder; lays the rows out again
    void applySorting();
    // Sorted columns in sort order; none when the source sorts.
    std::vector<int> sortedColumns() const;
    // The dataset's rows already come in the columns' sort order (the server
    // sorted them): the columns show their order, the model keeps the rows'.
    bool sourceSorts() const { return m_sourceSorts; }
    void setSourceSorts(bool sourceSorts) { m_sourceSorts = sourceSorts; }

    // --- footer summaries (computed on demand, cached until the data changes)
    QVariant footerValue(int column) const;
    QString footerText(int column) const;
    bool hasFooterSummaries() const;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // A click on an editable check cell: writes the other state's value.
    bool toggleCheck(const QModelIndex& index);

Q_SIGNALS:
    // Footer or group summaries may show other values.
    void summariesChanged();
    // The dataset's cursor moved to this dataset row (-1: none).
    void currentSourceRowChanged(int row);

protected:
    // Lays the rows out from scratch; called between begin/endResetModel.
    virtual void rebuild() = 0;
    // Data rows changed in place (a whole row when `wholeRow`).
    virtual void sourceRowsChanged(int first, int last, bool wholeRow);
    // Rows inserted or removed in the dataset. The defaults reset the model.
    virtual void sourceAboutToInsert(int first, int last);
    virtual void sourceInserted(int first, int last);
    virtual void sourceAboutToRemove(int first, int last);
    virtual void sourceRemoved(int first, int last);
    // Data of non-data rows (groups, footers).
    virtual QVariant specialData(const QModelIndex& index, int role) const;
    // Roles of data rows the base does not answer (pictures of tree nodes).
    virtual QVariant extraData(int sourceRow, int column, int role) const;

    // Builds the sort keys of the sorted columns, first `leading` columns in
    // front (grouping columns), each in its own direction.
    std::vector<std::unique_ptr<SortKey>> buildKeys(const std::vector<int>& leading) const;
    void invalidateSummaries();
    void resetFromSource();
    // Resets the model, running `change` once the reset has begun.
    void resetWith(const std::function<void()>& change);
    bool resetting() const { return m_resetting; }

private:
    static QVariant imageOf(const QVariant& stored);
    QString textOf(const QVariant& stored, int sourceRow, int column, const Field& field, ColumnKind kind) const;
    void resolveFields();
    void connectSource();

    DataSetModel* m_source; // owned (child)
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fields; // dataset field per column, -1 when unbound
    // per column, asked for every cell painted or measured: known once the
    // fields are
    std::vector<ColumnKind> m_kinds;
    ColumnKind kindOf(int column) const;
    mutable std::vector<QVariant> m_footerCache;
    mutable bool m_footerValid = false;
    // fieldValue's names as its callers spell them -> the field found
    struct SpelledField
    {
        int index = -1;
        QString name; // the field's name when found, shared with it
    };
    mutable QHash<QString, SpelledField> m_spelledFields;
    bool m_resetting = false;
    QString m_previewField;
    bool m_sourceSorts = false;
};

} // namespace vcrm

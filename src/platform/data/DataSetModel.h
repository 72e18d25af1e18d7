#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

namespace vcrm {

class DataSet;
class Field;

// A table model over a DataSet for grids: one row per visible record, one
// column per visible field. It reads values straight from the dataset's rows
// (no per-row objects) and follows inserts, deletes, edits and resets as the
// dataset reports them. Editing a cell moves the dataset to that row, puts it
// into edit state and writes the field; the dataset posts when the cursor
// leaves the row.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        ValueRole = Qt::UserRole + 1, // the typed value (QDate... for dates)
    };

    explicit DataSetModel(DataSet* dataSet = nullptr, QObject* parent = nullptr);

    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet);
    // The field shown in a column (nullptr outside), and the reverse.
    const Field* fieldAt(int column) const;
    int columnOf(const QString& fieldName) const;
    int columnOfFieldIndex(int fieldIndex) const; // -1 when the field has no column
    // The flags of every row's cell in `column`: they depend on the field, not the row.
    Qt::ItemFlags columnFlags(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The dataset's cursor moved to this row (-1: none).
    void currentRowChanged(int row);

private:
    void reset();
    void cacheShape();
    void onAboutToInsert(int row);
    void onInserted(int row);
    void onAboutToRemove(int row);
    void onRemoved(int row);
    void onAppended(int first, int count);
    void onRowChanged(int row);
    void onFieldChanged(int row, int field);

    QPointer<DataSet> m_dataSet; // not owned
    std::vector<int> m_columns;  // field index per column
    int m_rows = 0;
    bool m_inserting = false;
    bool m_removing = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vcrm

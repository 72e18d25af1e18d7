#pragma once

#include <QString>

namespace vcrm {

class TSQLFieldItem;

// The kind of grid column a statement column gets, by its data type.
enum class TSQLColumnClass { Mask, Date, Time, Check, Memo, Blob, Calc };

struct TSQLColumnInfo
{
    TSQLColumnClass ColumnClass = TSQLColumnClass::Mask;
    QString Caption;
    bool Visible = true;
    int Width = 100;
    QString FieldName;          // the column's alias
    int ValueChecked = 1;       // check columns: the stored values
    int ValueUnchecked = 0;
    TSQLFieldItem* Tag = nullptr; // the statement column that owns the grid column
};

// What the SQL builder needs of a data grid: its columns, whether they are
// visible, and which statement column each belongs to (the column's tag).
class ISQLGrid
{
public:
    virtual int ColumnCount() const = 0;
    virtual bool ColumnVisible(int index) const = 0;
    virtual TSQLFieldItem* ColumnTag(int index) const = 0;
    virtual void SetColumnTag(int index, TSQLFieldItem* item) = 0;
    virtual void RemoveAllColumns() = 0;
    virtual void CreateColumn(const TSQLColumnInfo& column) = 0;

protected:
    ~ISQLGrid() = default;
};

} // namespace vcrm

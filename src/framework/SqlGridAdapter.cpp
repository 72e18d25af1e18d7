/*
 * Passes the SQL builder's column calls on to a CustomGrid, held by reference, which must outlive
 * the adapter. CreateColumn turns a column description into a grid column, and the link kept in
 * that column leads back to the statement item.
 */
#include "framework/SqlGridAdapter.h"

#include "platform/grid/CustomGrid.h"

namespace vcrm {

namespace {

// The switch has no default: a class it does not list also ends at Auto, so its grid column is
// still created.
ColumnKind kindOf(TSQLColumnClass columnClass)
{
    switch (columnClass) {
    case TSQLColumnClass::Mask:
        return ColumnKind::Text;
    case TSQLColumnClass::Date:
        return ColumnKind::Date;
    case TSQLColumnClass::Time:
        return ColumnKind::Time;
    case TSQLColumnClass::Check:
        return ColumnKind::Check;
    case TSQLColumnClass::Memo:
        return ColumnKind::Memo;
    case TSQLColumnClass::Blob:
        return ColumnKind::Blob;
    case TSQLColumnClass::Calc:
        break; // numbers and lookups: the field's own type decides
    }
    return ColumnKind::Auto;
}

} // namespace

SqlGridAdapter::SqlGridAdapter(CustomGrid& grid)
    : m_grid(grid)
{
}

int SqlGridAdapter::ColumnCount() const
{
    return m_grid.columnCount();
}

bool SqlGridAdapter::ColumnVisible(int index) const
{
    return m_grid.isColumnVisible(index);
}

TSQLFieldItem* SqlGridAdapter::ColumnTag(int index) const
{
    // An index outside the columns gives nullptr. The cast relies on the link having been stored
    // as a TSQLFieldItem, as SetColumnTag does.
    return index >= 0 && index < m_grid.columnCount() ? static_cast<TSQLFieldItem*>(m_grid.column(index).link)
                                                       : nullptr;
}

void SqlGridAdapter::SetColumnTag(int index, TSQLFieldItem* item)
{
    m_grid.setColumnLink(index, item);
}

void SqlGridAdapter::RemoveAllColumns()
{
    m_grid.setColumns({});
}

void SqlGridAdapter::CreateColumn(const TSQLColumnInfo& info)
{
    GridColumn column;
    column.fieldName = info.FieldName;
    column.caption = info.Caption;
    column.visible = info.Visible;
    column.width = info.Width;
    column.kind = kindOf(info.ColumnClass);
    column.checkedValue = info.ValueChecked;
    column.uncheckedValue = info.ValueUnchecked;
    column.link = info.Tag;
    m_grid.addColumn(column);
}

} // namespace vcrm

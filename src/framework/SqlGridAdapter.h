#pragma once

#include "core/sql/ISQLGrid.h"

namespace vcrm {

class CustomGrid;

// The SQL builder's view of a data grid or tree list: the builder's columns
// become grid columns of the matching kind (check columns keep their stored
// values), and each grid column remembers the statement column that made it.
class SqlGridAdapter : public ISQLGrid
{
public:
    explicit SqlGridAdapter(CustomGrid& grid);

    int ColumnCount() const override;
    bool ColumnVisible(int index) const override;
    TSQLFieldItem* ColumnTag(int index) const override;
    void SetColumnTag(int index, TSQLFieldItem* item) override;
    void RemoveAllColumns() override;
    void CreateColumn(const TSQLColumnInfo& column) override;

private:
    CustomGrid& m_grid;
};

} // namespace vcrm

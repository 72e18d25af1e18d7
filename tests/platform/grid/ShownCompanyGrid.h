#pragma once

#include "GridTestData.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"

#include <QLocale>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <vector>

namespace vcrm::test {

// A data grid over the eight companies, shown and exposed, in the C locale.
class ShownCompanyGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ds = makeCompanies();
        grid = std::make_unique<DataGrid>();
        grid->setColumns(companyColumns());
        grid->setDataSet(ds.get());
        grid->resize(600, 400);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // The ids of the rows as the view shows them, top to bottom.
    std::vector<qint64> shownIds() const
    {
        std::vector<qint64> ids;
        const QAbstractItemModel* m = grid->view()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            ids.push_back(m->index(r, 0).data(GridRole::Value).toLongLong());
        return ids;
    }

    std::unique_ptr<MemTable> ds;
    std::unique_ptr<DataGrid> grid;
};

} // namespace vcrm::test

#pragma once

#include "platform/grid/GridColumn.h"

#include "platform/grid/GridHeaderBar.h"

#include <vector>

namespace vcrm {

// The band line over a grid's column headers: each band's caption across the
// run of visible columns that sit in it, kept over them as columns move,
// resize and scroll.
class GridBandBar : public GridHeaderBar
{
    Q_OBJECT
public:
    GridBandBar(const GridModelBase* model, QHeaderView* header, QWidget* parent);

    void setBands(std::vector<GridBand> bands);
    const std::vector<GridBand>& bands() const { return m_bands; }
    // Where each band is shown: one rectangle per run of its adjacent visible
    // columns (empty when none of its columns is visible).
    std::vector<QRect> bandRects(int band) const;
    // The band under a point, -1 when none.
    int bandAt(const QPoint& pos) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<GridBand> m_bands;
};

} // namespace vcrm

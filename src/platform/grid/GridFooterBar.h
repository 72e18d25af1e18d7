#pragma once

#include "platform/grid/GridHeaderBar.h"

namespace vcrm {

// The summary footer under a grid's rows: one cell per visible column, kept
// under its header section as columns move, resize and scroll.
class GridFooterBar : public GridHeaderBar
{
    Q_OBJECT
public:
    GridFooterBar(const GridModelBase* model, QHeaderView* header, QWidget* parent);

    // The column whose footer cell holds this point, -1 when none.
    int columnAt(const QPoint& pos) const;
    QRect cellRect(int column) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vcrm

/*
 * Keeps a strip widget in line with a header view by repainting on the header's and model's change
 * signals and by expressing the header's left edge in the strip's own coordinates.
 */
#include "platform/grid/GridHeaderBar.h"

#include "platform/grid/GridModelBase.h"

#include <QHeaderView>

namespace vcrm {

GridHeaderBar::GridHeaderBar(const GridModelBase* model, QHeaderView* header, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_header(header)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(model, &QAbstractItemModel::modelReset, this, repaint);
    connect(model, &QAbstractItemModel::headerDataChanged, this, repaint);
}

int GridHeaderBar::originX() const
{
    // mapTo needs the strip's parent to be an ancestor of the header.
    return m_header->mapTo(parentWidget(), QPoint(0, 0)).x() - pos().x();
}

} // namespace vcrm

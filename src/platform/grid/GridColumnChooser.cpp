/*
 * Offers a grid's columns as a list of check boxes. A tick goes to the grid's setColumnVisible,
 * and the grid's columnsChanged signal rebuilds the list, so the grid holds the state and the list
 * mirrors it.
 */
#include "platform/grid/GridColumnChooser.h"

#include "platform/grid/CustomGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace vcrm {

GridColumnChooser::GridColumnChooser(CustomGrid* grid)
    : QDialog(grid, Qt::Tool)
    , m_grid(grid)
    , m_list(new QListWidget(this))
{
    setWindowTitle(TranslateText(QStringLiteral("Customize")));
    // Closing the window deletes it, so a plain pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_list);
    resize(180, 240);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_filling)
            return;
        // The item carries the column's index because its row differs once a column that is not
        // customizable is left out.
        const int column = item->data(Qt::UserRole).toInt();
        const bool show = item->checkState() == Qt::Checked;
        // the last visible column stays
        if (!show && m_grid->visibleColumnCount() <= 1) {
            refresh();
            return;
        }
        m_grid->setColumnVisible(column, show);
    });
    connect(grid, &CustomGrid::columnsChanged, this, &GridColumnChooser::refresh);
    refresh();
}

void GridColumnChooser::refresh()
{
    // Setting an item's data and check state emits itemChanged, which must not be taken for the
    // user's tick.
    m_filling = true;
    m_list->clear();
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        if (!m_grid->column(c).customizable)
            continue;
        auto* item = new QListWidgetItem(m_grid->columnCaption(c), m_list);
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_grid->isColumnVisible(c) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

} // namespace vcrm

#include "moc_GridColumnChooser.cpp"

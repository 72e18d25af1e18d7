#pragma once

#include <QDialog>

class QListWidget;

namespace vcrm {

class CustomGrid;

// The column chooser: every customizable column of a grid, ticked when shown;
// ticking shows the column, unticking hides it. A tool window beside the grid.
class GridColumnChooser : public QDialog
{
    Q_OBJECT
public:
    explicit GridColumnChooser(CustomGrid* grid);

    void refresh();
    QListWidget* list() const { return m_list; }

private:
    CustomGrid* m_grid; // not owned: the parent
    QListWidget* m_list;
    bool m_filling = false;
};

} // namespace vcrm

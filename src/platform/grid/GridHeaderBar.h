#pragma once

#include <QWidget>

class QHeaderView;

namespace vcrm {

class GridModelBase;

// A strip that lines up with a grid's header sections (the band line above
// them, the footer below the rows): it repaints as columns move, resize and
// scroll, and as the model is reset or renames its headers.
class GridHeaderBar : public QWidget
{
public:
    GridHeaderBar(const GridModelBase* model, QHeaderView* header, QWidget* parent);

protected:
    // Where the header's section 0 starts, in this strip's coordinates.
    int originX() const;

    const GridModelBase* m_model; // not owned
    QHeaderView* m_header;        // not owned
};

} // namespace vcrm

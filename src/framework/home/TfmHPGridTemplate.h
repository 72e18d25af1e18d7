#pragma once

#include "framework/home/TfmHPTemplate.h"
#include "platform/grid/GridColumn.h"

#include <vector>

class QLabel;
class QMenu;
class QToolButton;

namespace vcrm {

class DataGrid;
struct GridCellStyle;

// A home-page panel that shows a list: a caption strip with the column and
// display-options buttons over a grid whose column layout each panel keeps
// under its own name in the registry (HomePageItems\<frame name>).
class TfmHPGridTemplate : public TfmHPTemplate
{
    Q_OBJECT
public:
    // Name is the frame's component name: it names the stored layout.
    // Columns are the grid's columns of the panel's form; the stored layout
    // is applied over them.
    explicit TfmHPGridTemplate(const QString& Name, QWidget* Owner = nullptr, std::vector<GridColumn> Columns = {});
    ~TfmHPGridTemplate() override;

    static QString LayoutKey(const QString& Name);

    DataGrid* grdData() const { return m_grdData; }
    QWidget* pnlDataCaption() const { return m_pnlDataCaption; }
    QLabel* lblDataCaption() const { return m_lblDataCaption; }
    QToolButton* btnChooseDatesColumn() const { return m_btnChooseDatesColumn; }
    QToolButton* btnCustomizeDatesGrid() const { return m_btnCustomizeDatesGrid; }
    // The grid's own popup menu, shown on a right click over the rows above
    // the column menus; empty in the template (a panel adds its commands).
    QMenu* pmGrid() const { return m_pmGrid; }

    void RefreshData() override { TfmHPTemplate::RefreshData(); }
    // Runs before the grid's popup menu shows (the panel updates its items).
    virtual void UpdateGridMenu() {}
    // The colour of a cell: the common row colours, group rows of level L in
    // the grey 235 - 10 * L (all three parts, modulo 256).
    static void DrawCell(const DataGrid& Grid, GridCellStyle& Cell);
    // Wide enough for the grid's visible columns at their own widths.
    QSize sizeHint() const override;

private:
    void buildCaption();
    void buildGrid();

    QWidget* m_pnlDataCaption;           // child of wpMain
    QLabel* m_lblDataCaption;            // child of the caption strip
    QToolButton* m_btnChooseDatesColumn; // child of the caption strip
    QToolButton* m_btnCustomizeDatesGrid; // child of the caption strip
    DataGrid* m_grdData;                 // child of wpMain
    QMenu* m_pmGrid;                     // child
};

} // namespace vcrm

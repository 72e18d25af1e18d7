#pragma once

#include <QColor>
#include <QFont>
#include <QModelIndex>
#include <QString>

namespace vcrm {

// Sort direction of a column; the numbers are the header menu's item tags.
enum class GridSortOrder { None = 0, Ascending = 1, Descending = 2 };

// Kinds of footer and group summaries, numbered as the summary menus tag them.
enum class SummaryKind { None = 0, Sum = 1, Min = 2, Max = 3, Count = 4, Average = 5 };

// Horizontal alignment of a column, numbered as the alignment menu tags it.
enum class ColumnAlignment { Left = 0, Right = 1, Center = 2 };

// What a row of a grid's model stands for.
enum class GridRowKind { Data, Group, GroupFooter };

// Roles of the grid models beyond DataSetModel::ValueRole.
namespace GridRole {
inline constexpr int Value = Qt::UserRole + 1; // same number as DataSetModel::ValueRole
inline constexpr int RowKind = Qt::UserRole + 10; // GridRowKind as int
inline constexpr int SourceRow = Qt::UserRole + 11; // dataset row, -1 for group rows
inline constexpr int GroupLevel = Qt::UserRole + 12;
inline constexpr int Preview = Qt::UserRole + 13; // the preview line under a row
inline constexpr int StateImage = Qt::UserRole + 14; // a second picture in front of a tree node's own
} // namespace GridRole

// Where a point of a grid lies, for the header, footer and data-area menus.
struct GridHitInfo
{
    enum class Area {
        Nowhere,
        GroupPanel,       // the group-by panel; `column` set over a grouped column's button
        Header,           // a column header; `column` set
        HeaderEdge,       // the resize edge at the right of the header of `column`
        DataCell,         // a cell of a data row: `column`, `sourceRow`, `index`
        GroupRow,         // a group row: `index` (its model index), `column` when over a cell
        GroupFooterCell,  // a cell of a group footer: `column`, `index` of the group row, `summaryItem`
        Footer,           // a cell of the summary footer: `column`
        DataArea,         // the empty space below the rows
    };
    Area area = Area::Nowhere;
    int column = -1;      // grid column index, -1 when none
    int sourceRow = -1;   // the dataset row of a data cell
    int summaryItem = -1; // index into the grid's group summary items, -1 when none
    QModelIndex index;    // the model index of the row hit (first column)

    bool isHeader() const { return area == Area::Header || area == Area::HeaderEdge; }
    bool isFooter() const { return area == Area::Footer || area == Area::GroupFooterCell; }
};

// What the painter hook of a grid may change for one cell: the text, the
// colours and the font. The flags describe the row; `indexInParent` is the
// row's position among its siblings (the even/odd rule of the row colours).
struct GridCellStyle
{
    int column = -1;
    int sourceRow = -1; // -1 for group and group-footer rows
    GridRowKind rowKind = GridRowKind::Data;
    int indexInParent = 0;
    int groupLevel = -1; // the level of a group or group-footer row (0 = outermost), -1 for data rows
    bool selected = false;
    bool focused = false;
    bool gridHasFocus = false;
    bool gridEnabled = true;

    QString text;
    QColor background;
    QColor textColor;
    QFont font;
};

} // namespace vcrm

Q_DECLARE_METATYPE(vcrm::GridHitInfo)

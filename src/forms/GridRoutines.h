#pragma once

#include <QModelIndex>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

class QAction;
class QColor;
class QComboBox;
class QKeySequence;

namespace vcrm {

class CustomGrid;
class TreeList;
struct GridCellStyle;

// Nodes are indexes of the grid's own model (CustomGrid::gridModel()): a data
// row, or a group row whose children are rows.

// Selected rows of a grid or tree list; 1 when none is selected but a row is
// focused.
int GetGridSelectedCount(const CustomGrid* Grid);
// For Index 0 with a count of 1 and a focused row, the focused row; else the
// Index-th selected row (in view order). Invalid when there is none.
QModelIndex GetGridSelectedNode(const CustomGrid* Grid, int Index);
QModelIndex GetGridFirstSelectedNode(const CustomGrid* Grid);
// The value of the column bound to FieldName in a data row; invalid for a
// group row, an unknown field or Null.
QVariant GetNodeValue(const CustomGrid& Grid, const QModelIndex& Node, const QString& FieldName);
// For a node with children the key of its first child (recursively), else
// the row's value of the grid's KeyField.
QVariant GetNodeKeyValue(const CustomGrid& Grid, const QModelIndex& Node);

// The values of FieldName in the selected rows (the rows under a selected
// group row included), or in the focused row when nothing is selected; typed
// as the dataset holds them. Empty texts are left out unless IncludeEmpty.
// Callers bind these values; they never go into SQL text as they stand.
QVariantList GetSelectedValues(const CustomGrid& Grid, const QString& FieldName, bool IncludeEmpty);
// The values as an SQL IN list ("1, 5, 7") for statements that need one.
// Throws Error when a value is not an integer, so no text can reach the SQL.
QString IntegerInList(const QVariantList& Values);

// Expands a tree that fits into its height completely; otherwise its roots
// and their children down to level Depth (roots are level 1).
void ExpandTreeList(TreeList* Tree, int Depth);

// The common row colouring of every grid's style hook: a disabled grid grey
// ($E4E4E4), the selected or focused row in the grid's highlight colour (its
// hide-selection colour when the grid has no focus), every second data row
// $F2F2F2; other rows keep Color.
void GetGridRowColor(const CustomGrid& Grid, const GridCellStyle& Cell, QColor& Color);
void GetTreeListRowColor(const TreeList& Tree, const GridCellStyle& Cell, QColor& Color);
// The grey of a group row at nesting level Level (0 = outermost): darker with
// each level.
QColor GridGroupLevelColor(int Level);
// The list colours of the sections' grids: GetGridRowColor into the cell's
// background, then group rows that are not selected in their level's grey.
void GetSectionGridCellColor(const CustomGrid& Grid, GridCellStyle& Cell);
// Installs GetGridRowColor as the grid's cell style hook.
void InstallRowColoring(CustomGrid& Grid);

// The keys of a page's list: Delete runs Delete while CanDelete says so,
// Ctrl+A selects every row, F5 runs Refresh; both commands run under Owner's
// command guard (an error is told, not thrown into the event loop).
void InstallListKeys(CustomGrid& Grid, QWidget& Owner, std::function<bool()> CanDelete,
                     std::function<void()> Delete, std::function<void()> Refresh);

// The style hooks of the invoice, task and project grids: the common row
// colour, overdue rows (when the general option asks for them) in $DFDFFF
// ($EFE5F5 while selected), and the row's "color" as text colour unless it
// could not be read on that background (the text always stays readable).
void DrawInvoiceGridCell(const CustomGrid& Grid, GridCellStyle& Cell);
void DrawSaleGridCell(const CustomGrid& Grid, GridCellStyle& Cell);
// Also: a column whose tag is 1 shows its date as "ddddd t"; a running work
// timer ("StartCounter") makes the row bold.
void DrawTaskGridCell(const CustomGrid& Grid, GridCellStyle& Cell);

// The selected item's code (its item data), -1 when none.
int GetPickEditValue(const QComboBox* PickEdit);
// Selects the item whose code is Value; clears the text when none is. True
// when found.
bool SetPickEditValue(QComboBox* PickEdit, int Value);

// Triggers MenuItem and every item below it whose shortcut is ShortCut.
void ExecuteShortCut(const QKeySequence& ShortCut, QAction* MenuItem);

} // namespace vcrm

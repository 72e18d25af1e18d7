/*
 * Turns what a grid shows as selected into nodes, row numbers and field values, and works out the
 * background, text colour and font of its cells. Selection helpers share one fallback: with no row
 * selected, the focused row counts as the selection. The colouring is layered, and its order
 * matters: GetGridRowColor lays the common background, the overdue rule may replace it, and the
 * text colour is chosen last because it is tested against the background that remains. List keys,
 * combo box codes and menu shortcuts are handled by small helpers that keep no state in common
 * with these.
 */
#include "forms/GridRoutines.h"

#include "core/CommandGuard.h"
#include "core/ServiceRoutines.h"
#include "platform/data/DataSet.h"
#include "platform/grid/CustomGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModelBase.h"
#include "platform/grid/GridTypes.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/ColorContrast.h"
#include "platform/util/Colors.h"
#include "platform/util/Error.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTreeView>

#include <algorithm>

namespace vcrm {

namespace {

constexpr WinColor kDisabledColor = 0xE4E4E4;
constexpr WinColor kStripeColor = 0xF2F2F2;
constexpr WinColor kOverdueColor = 0xDFDFFF;
constexpr WinColor kOverdueSelectedColor = 0xEFE5F5;

// The rows from the root down to the node: ordering these paths orders
// nodes as the view shows them, top to bottom.
QList<int> pathOf(QModelIndex node)
{
    QList<int> path;
    for (; node.isValid(); node = node.parent())
        path.prepend(node.row());
    return path;
}

// The selection model gives no promise of view order, so the nodes are sorted by path. Paths
// compare element by element: the third row of the first group, [0, 2], comes before the second
// group, [1], and a group [0] before its own rows.
QModelIndexList selectedNodes(const CustomGrid& grid)
{
    QModelIndexList nodes = grid.view()->selectionModel()->selectedRows(0);
    std::sort(nodes.begin(), nodes.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return pathOf(a) < pathOf(b); });
    return nodes;
}

// Without a ServiceOptions object the highlighting counts as switched off.
bool overdueHighlighting()
{
    return ServiceOptions && ServiceOptions->HighLightDelayed();
}

// The overdue rule of the invoice, project and task grids: DateField before
// the limit and the row not finished.
void markOverdue(const CustomGrid& grid, GridCellStyle& cell, const QString& dateField, const QDateTime& limit,
                 bool checkFinished)
{
    if (cell.rowKind != GridRowKind::Data || !overdueHighlighting())
        return;
    const QVariant date = grid.valueAt(cell.sourceRow, dateField);
    // A date equal to the limit is not overdue yet, and a row without a date never is.
    if (!date.isValid() || date.isNull() || date.toDateTime() >= limit)
        return;
    if (checkFinished) {
        // Only the value 1 means finished; a Null, or a grid without this field, leaves the row
        // open and so overdue.
        const QVariant finished = grid.valueAt(cell.sourceRow, QStringLiteral("isFinish"));
        if (finished.isValid() && !finished.isNull() && finished.toInt() == 1)
            return;
    }
    // The selected shade needs the grid's focus as well. In a grid without focus a selected
    // overdue row gets the plain overdue colour, which replaces the hide-selection colour laid
    // before.
    cell.background = colorFromWin((cell.selected || cell.focused) && cell.gridHasFocus ? kOverdueSelectedColor
                                                                                          : kOverdueColor);
}

// The row's state colour as its text colour where it reads on the cell's
// final background (not the white or pale green of the states a new database
// brings, nor a pale colour chosen for a state). Otherwise the cell keeps its
// text colour unless that one no longer reads either (the highlight's white
// on the light overdue colour): then black or white, whichever reads better.
void applyRowTextColor(const CustomGrid& grid, GridCellStyle& cell)
{
    if (cell.rowKind != GridRowKind::Data)
        return;
    const QVariant color = grid.valueAt(cell.sourceRow, QStringLiteral("color"));
    if (color.isValid() && !color.isNull()) {
        const QColor text = colorFromWin(WinColor(color.toLongLong()));
        if (textReadableOn(text, cell.background)) {
            cell.textColor = text;
            return;
        }
    }
    cell.textColor = ReadableTextColor(cell.textColor, cell.background);
}

} // namespace

namespace {

// Event filter on the grid's view that turns key presses into list commands. It is a child of the
// view and goes with it, but holds Grid and Owner by reference, so both must stay valid while the
// view can still receive keys.
class ListKeys : public QObject
{
public:
    ListKeys(CustomGrid& Grid, QWidget& Owner, std::function<bool()> CanDelete, std::function<void()> Delete,
             std::function<void()> Refresh)
        : QObject(Grid.view())
        , m_grid(Grid)
        , m_owner(Owner)
        , m_canDelete(std::move(CanDelete))
        , m_delete(std::move(Delete))
        , m_refresh(std::move(Refresh))
    {
        Grid.view()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return QObject::eventFilter(Watched, Event);
        const auto* key = static_cast<QKeyEvent*>(Event);
        // While m_canDelete refuses, the key is not swallowed: it falls through to the view's own
        // handling.
        if (key->key() == Qt::Key_Delete && m_canDelete()) {
            runCommand(&m_owner, m_delete);
            return true;
        }
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+A passes on to the view.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            m_grid.selectAll();
            return true;
        }
        if (key->key() == Qt::Key_F5) {
            runCommand(&m_owner, m_refresh);
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    CustomGrid& m_grid;
    QWidget& m_owner;
    std::function<bool()> m_canDelete;
    std::function<void()> m_delete;
    std::function<void()> m_refresh;
};

} // namespace

void InstallListKeys(CustomGrid& Grid, QWidget& Owner, std::function<bool()> CanDelete,
                     std::function<void()> Delete, std::function<void()> Refresh)
{
    // Not leaked: the constructor makes the view its parent, which deletes it.
    new ListKeys(Grid, Owner, std::move(CanDelete), std::move(Delete), std::move(Refresh));
}

int GetGridSelectedCount(const CustomGrid* Grid)
{
    if (!Grid)
        return 0;
    const int selected = Grid->selectedCount();
    if (selected > 0)
        return selected;
    return Grid->view()->currentIndex().isValid() ? 1 : 0;
}

QModelIndex GetGridSelectedNode(const CustomGrid* Grid, int Index)
{
    if (!Grid || Index < 0)
        return {};
    const QModelIndex focused = Grid->view()->currentIndex();
    // Covers the count of 1 that comes from focus alone, where the list of selected nodes would be
    // empty. Column 0 is taken so that the result is the same kind of index as selectedNodes
    // returns.
    if (Index == 0 && GetGridSelectedCount(Grid) == 1 && focused.isValid())
        return focused.siblingAtColumn(0);
    // The list is built and sorted anew on each call, so an Index means the same node only as long
    // as the selection and the row order stay unchanged.
    const QModelIndexList nodes = selectedNodes(*Grid);
    return Index < nodes.size() ? nodes.at(Index) : QModelIndex();
}

QModelIndex GetGridFirstSelectedNode(const CustomGrid* Grid)
{
    if (GetGridSelectedCount(Grid) == 0)
        return {};
    return GetGridSelectedNode(Grid, 0);
}

QVariant GetNodeValue(const CustomGrid& Grid, const QModelIndex& Node, const QString& FieldName)
{
    // A negative source row marks a node with no data row of its own, such as a group row.
    const int row = Grid.gridModel()->sourceRow(Node);
    if (row < 0)
        return {};
    return Grid.valueAt(row, FieldName);
}

QVariant GetNodeKeyValue(const CustomGrid& Grid, const QModelIndex& Node)
{
    const QAbstractItemModel* model = Grid.gridModel();
    // Children hang under column 0 by the usual Qt model convention, so the descent starts there.
    // A tree row that has children therefore answers with the key of its first leaf, not with its
    // own.
    QModelIndex node = Node.siblingAtColumn(0);
    while (node.isValid() && model->rowCount(node) > 0)
        node = model->index(0, 0, node);
    return GetNodeValue(Grid, node, Grid.keyField());
}

QVariantList GetSelectedValues(const CustomGrid& Grid, const QString& FieldName, bool IncludeEmpty)
{
    std::vector<int> rows;
    const int focused = Grid.focusedSourceRow();
    // With nothing selected and no current index this gives whatever the grid reports, normally no
    // rows. The focused row is used only when it is a data row.
    if (Grid.selectedCount() > 0 || !Grid.view()->currentIndex().isValid())
        rows = Grid.selectedSourceRows();
    else if (focused >= 0)
        rows.push_back(focused);
    else // a focused group row stands for its rows
        rows = Grid.selectedSourceRows();
    QVariantList values;
    for (int row : rows) {
        const QVariant value = Grid.valueAt(row, FieldName);
        // The test is on the text, so a Null drops out while the number 0 stays. With IncludeEmpty
        // the result has one entry for each row, in the same order.
        if (IncludeEmpty || !value.toString().isEmpty())
            values.append(value);
    }
    return values;
}

QString IntegerInList(const QVariantList& Values)
{
    QStringList items;
    for (const QVariant& value : Values) {
        bool ok = false;
        // The number is parsed and written out again, so " 007 " becomes "7". An empty or Null
        // value throws as well, and an empty list gives an empty text, which the caller has to
        // handle before building an IN clause.
        const qlonglong number = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw Error(TranslateText(QStringLiteral("Not a record number: %1")).arg(value.toString()));
        items.append(QString::number(number));
    }
    return items.join(QStringLiteral(", "));
}

void ExpandTreeList(TreeList* Tree, int Depth)
{
    const DataSet* data = Tree ? Tree->dataSet() : nullptr;
    if (!data || !data->isActive() || data->isEmpty())
        return;
    const QTreeView* view = Tree->view();
    const QModelIndex first = Tree->gridModel()->index(0, 0);
    // The first row's height stands for all rows; at least 1 is taken because a row that is not
    // laid out has an empty rectangle.
    const int rowHeight = qMax(1, view->visualRect(first).height());
    const int top = view->header()->isVisible() ? view->header()->height() : 0;
    // Counts every record as if all were expanded. With rows of 18 and a header of 24, 20 records
    // need 384 and fit a height of 400; 21 need 402 and do not. The 64-bit product cannot overflow
    // for large lists.
    if (qint64(data->recordCount()) * rowHeight + top < Tree->height())
        Tree->fullExpand();
    else if (Depth >= 1)
        Tree->expandToDepth(Depth);
}

void GetGridRowColor(const CustomGrid& Grid, const GridCellStyle& Cell, QColor& Color)
{
    // Disabled is tested first, so it wins over selection and stripes.
    if (!Cell.gridEnabled || !Grid.isEnabled()) {
        Color = colorFromWin(kDisabledColor);
        return;
    }
    if (Cell.selected || Cell.focused) {
        Color = Cell.gridHasFocus ? Grid.highlightColor() : Grid.hideSelectionColor();
        return;
    }
    // The index counts within the parent, so striping starts again in each group, with its first
    // row (index 0) striped.
    if (Cell.rowKind == GridRowKind::Data && Cell.indexInParent % 2 == 0)
        Color = colorFromWin(kStripeColor);
}

QColor GridGroupLevelColor(int Level)
{
    // Level 0 gives 235 and level 3 gives 205; from level 24 on the result would be negative and
    // is held at 0.
    const int grey = std::clamp(235 - 10 * Level, 0, 255);
    return QColor(grey, grey, grey);
}

void GetSectionGridCellColor(const CustomGrid& Grid, GridCellStyle& Cell)
{
    GetGridRowColor(Grid, Cell, Cell.background);
    // The extra conditions leave out the cases in which GetGridRowColor has just set the disabled
    // or selection colour, which must not be painted over.
    if (Cell.rowKind == GridRowKind::Group && Cell.groupLevel >= 0 && !Cell.selected && !Cell.focused
        && Cell.gridEnabled && Grid.isEnabled())
        Cell.background = GridGroupLevelColor(Cell.groupLevel);
}

void GetTreeListRowColor(const TreeList& Tree, const GridCellStyle& Cell, QColor& Color)
{
    // A tree row with children is a node of its own kind: only leaves stripe.
    if (Cell.rowKind == GridRowKind::Data && Cell.sourceRow >= 0) {
        const QModelIndex index = Tree.gridModel()->indexOfSourceRow(Cell.sourceRow);
        // Color stays as the caller passed it. A parent that is selected, or in a disabled tree,
        // goes on to get those colours below.
        if (index.isValid() && Tree.gridModel()->rowCount(index) > 0 && !(Cell.selected || Cell.focused)
            && Cell.gridEnabled && Tree.isEnabled())
            return;
    }
    GetGridRowColor(Tree, Cell, Color);
}

void InstallRowColoring(CustomGrid& Grid)
{
    // The hook keeps a reference to Grid, not a copy. It sets the background only and leaves text
    // colour and font alone.
    Grid.setCellStyleHook([&Grid](GridCellStyle& cell) { GetGridRowColor(Grid, cell, cell.background); });
}

void DrawInvoiceGridCell(const CustomGrid& Grid, GridCellStyle& Cell)
{
    GetGridRowColor(Grid, Cell, Cell.background);
    // The limit lies one day back, so an invoice dated the 10th at midnight is not overdue during
    // the 10th, but is once midnight of the 11th has passed.
    markOverdue(Grid, Cell, QStringLiteral("PaymentDate"), QDateTime::currentDateTime().addDays(-1), true);
    applyRowTextColor(Grid, Cell);
}

void DrawSaleGridCell(const CustomGrid& Grid, GridCellStyle& Cell)
{
    GetGridRowColor(Grid, Cell, Cell.background);
    markOverdue(Grid, Cell, QStringLiteral("CloseByDate"), QDateTime::currentDateTime().addDays(-1), true);
    applyRowTextColor(Grid, Cell);
}

void DrawTaskGridCell(const CustomGrid& Grid, GridCellStyle& Cell)
{
    GetGridRowColor(Grid, Cell, Cell.background);
    if (Cell.rowKind == GridRowKind::Data) {
        const QVariant counter = Grid.valueAt(Cell.sourceRow, QStringLiteral("StartCounter"));
        // Any stored value counts, even 0; only Null or a missing field keeps the normal weight.
        if (counter.isValid() && !counter.isNull())
            Cell.font.setBold(true);
    }
    // Unlike invoices and sales there is no day of grace: a task ending at 14:00 is overdue just
    // after 14:00.
    markOverdue(Grid, Cell, QStringLiteral("EndDateTime"), QDateTime::currentDateTime(), true);
    applyRowTextColor(Grid, Cell);
}

int GetPickEditValue(const QComboBox* PickEdit)
{
    if (!PickEdit || PickEdit->currentIndex() < 0)
        return -1;
    bool ok = false;
    const int value = PickEdit->itemData(PickEdit->currentIndex()).toInt(&ok);
    // Item data that is no integer also gives -1, so -1 cannot serve as a code of its own.
    return ok ? value : -1;
}

bool SetPickEditValue(QComboBox* PickEdit, int Value)
{
    if (!PickEdit)
        return false;
    const int index = PickEdit->findData(Value);
    // An index of -1, for a code not found, deselects the current item.
    PickEdit->setCurrentIndex(index);
    // An editable box can hold typed text that belongs to no item, so it is cleared separately.
    if (index < 0 && PickEdit->isEditable())
        PickEdit->clearEditText();
    return index >= 0;
}

void ExecuteShortCut(const QKeySequence& ShortCut, QAction* MenuItem)
{
    if (!MenuItem)
        return;
    // Without the empty check, an empty ShortCut would trigger every item that has no shortcut.
    if (!MenuItem->shortcut().isEmpty() && MenuItem->shortcut() == ShortCut)
        MenuItem->trigger();
    // The search does not stop at a hit: items sharing the shortcut are all triggered, at any
    // depth of submenus.
    if (QMenu* menu = MenuItem->menu())
        for (QAction* item : menu->actions())
            ExecuteShortCut(ShortCut, item);
}

} // namespace vcrm

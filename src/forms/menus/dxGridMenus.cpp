/*
 * Builds and shows the popup menus of a grid's column headers and footers. A manager is made for
 * one popup and holds a header and a footer menu, whose items it creates at once.
 * ShowColumnPopupMenu finds what lies under the point, picks a menu and calls PopupForColumn,
 * which sets the column, refreshes the items from the grid, puts the caller's actions on top and
 * opens the menu. The item handlers read that column later, when the user clicks, so the manager
 * must live until the menu has closed. The translated captions are shared by all managers.
 */
#include "forms/menus/dxGridMenus.h"

#include "core/CommandGuard.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>

namespace vcrm {

namespace {

std::unique_ptr<TGridMenuCaptions> s_captions;

QString tr(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

} // namespace

// Fills a new set and swaps it in at the end, so a throw on the way leaves the old set in place.
// References obtained earlier from GridMenuCaptions dangle after the swap.
void BuildGridMenuCaptions()
{
    auto c = std::make_unique<TGridMenuCaptions>();
    c->SortAscending = tr("Sort Ascending");
    c->SortDescending = tr("Sort Descending");
    c->Group = tr("Group by this column");
    c->Hide = tr("Hide this column");
    c->ChooseColumns = tr("Select columns...");
    c->Alignment = tr("Alignment");
    // The index is later cast to ColumnAlignment, so the order here must follow that enum.
    c->Alignments[0] = tr("alLeft");
    c->Alignments[1] = tr("alRight");
    c->Alignments[2] = tr("alCenter");
    c->BestFit = tr("Best fit");
    c->BestFitAll = tr("Best fit (All columns)");
    // The position is the SummaryKind value the footer menu casts back, so SUM must stay at 1 and
    // AVG at 5.
    const char* kinds[] = {"None", "SUM", "MIN", "MAX", "Count", "AVG"};
    for (int i = 0; i < 6; ++i)
        c->SummaryKinds[i] = tr(kinds[i]);
    c->AutoWidth = tr("Auto width");
    s_captions = std::move(c);
}

// Builds the captions on first use and again after ClearGridMenuCaptions. Don't keep the reference
// across a rebuild or a clear.
const TGridMenuCaptions& GridMenuCaptions()
{
    if (!s_captions)
        BuildGridMenuCaptions();
    return *s_captions;
}

// The next GridMenuCaptions call translates anew; menus already built keep the texts they have.
void ClearGridMenuCaptions()
{
    s_captions.reset();
}

// --- the column menu

TdxCustomDBGridPopupMenu::TdxCustomDBGridPopupMenu(CustomGrid* Grid, QObject* parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_grid(Grid)
{
}

TdxCustomDBGridPopupMenu::~TdxCustomDBGridPopupMenu() = default;

bool TdxCustomDBGridPopupMenu::isTreeList() const
{
    return qobject_cast<TreeList*>(m_grid) != nullptr;
}

DataGrid* TdxCustomDBGridPopupMenu::dataGrid() const
{
    return qobject_cast<DataGrid*>(m_grid);
}

// The tag travels in the action's data, and the handler gets the action itself, so one handler can
// serve several items. Parent owns the new action. An empty OnClick leaves the item without a
// handler.
QAction* TdxCustomDBGridPopupMenu::AddMenuItem(QMenu* Parent, const QString& Caption, int Tag,
                                               std::function<void(QAction*)> OnClick)
{
    // "-" stands for a separator; a separator keeps no text, or the style
    // draws the "-" beside its line.
    const bool separator = Caption == QLatin1String("-");
    QAction* item = Parent->addAction(separator ? QString() : Caption);
    item->setSeparator(separator);
    item->setData(Tag);
    if (OnClick)
        connect(item, &QAction::triggered, this, [item, OnClick] { OnClick(item); });
    return item;
}

QAction* TdxCustomDBGridPopupMenu::AddTopMenuItem(const QString& Caption, int Tag,
                                                  std::function<void(QAction*)> OnClick)
{
    return AddMenuItem(m_menu.get(), Caption, Tag, std::move(OnClick));
}

// Puts the item above everything already there, so repeated calls come out reversed: adding A,
// then B, shows B, A. In an empty menu the null position makes insertAction append.
QAction* TdxCustomDBGridPopupMenu::InsertCallerItem(const QString& Caption, int Tag, bool Enabled,
                                                    std::function<void(QAction*)> OnClick)
{
    const bool separator = Caption == QLatin1String("-");
    auto* item = new QAction(separator ? QString() : Caption, m_menu.get());
    item->setSeparator(separator);
    item->setData(Tag);
    item->setEnabled(Enabled);
    if (OnClick)
        connect(item, &QAction::triggered, this, [item, OnClick] { OnClick(item); });
    const QList<QAction*> items = m_menu->actions();
    m_menu->insertAction(items.isEmpty() ? nullptr : items.first(), item);
    return item;
}

// The caller's own items go on top in the caller's order, then a separator.
// They are the caller's actions themselves (caption, tag, state and handler
// as the caller keeps them); the menu is built for this one popup.
void TdxCustomDBGridPopupMenu::insertCallerItems()
{
    if (!CallerMenu || CallerMenu->actions().isEmpty())
        return;
    // The separator goes in first and becomes the top item, then the caller's actions are inserted
    // before it: X and Y give X, Y, separator, Sort Ascending. The actions still belong to
    // CallerMenu, which must outlive this popup.
    InsertCallerItem(QStringLiteral("-"), 0, true, {});
    const QList<QAction*> callers = CallerMenu->actions();
    m_menu->insertActions(m_menu->actions().first(), callers);
}

// The column is set before UpdateItems, which reads it, and stays set because popup returns at
// once while the handlers run later. With 5 columns, 0 to 4 are accepted; others throw before
// anything changes.
void TdxCustomDBGridPopupMenu::PopupForColumn(int Column, const QPoint& At)
{
    if (Column < 0 || Column >= m_grid->columnCount())
        throw Error(QStringLiteral("A column menu needs a column"));
    m_column = Column;
    UpdateItems();
    insertCallerItems();
    m_menu->popup(At);
}

void TdxCustomDBGridPopupMenu::PopupAtCursor(int Column)
{
    PopupForColumn(Column, QCursor::pos());
}

// --- header menu

void TdxDBGridHeaderPopupMenu::CreateItems()
{
    // Grouping items are made only when the grid is not a tree list. Their handlers use dataGrid()
    // without a null test, so any other grid must be a DataGrid.
    const TGridMenuCaptions& c = GridMenuCaptions();
    const bool tree = isTreeList();
    auto sort = [this](QAction* item) { sortBy(item->data().toInt()); };
    // The tags 1 and 2 are cast to GridSortOrder in sortBy and must match its Ascending and
    // Descending.
    miSortAscending = AddTopMenuItem(c.SortAscending, 1, sort);
    miSortDescending = AddTopMenuItem(c.SortDescending, 2, sort);
    AddTopMenuItem(QStringLiteral("-"), 0, {});
    if (!tree)
        miGroup = AddTopMenuItem(c.Group, 0, [this](QAction*) { dataGrid()->groupByColumn(Column()); });
    miHide = AddTopMenuItem(c.Hide, 0, [this](QAction*) { Grid()->setColumnVisible(Column(), false); });
    miChooseColumns = AddTopMenuItem(c.ChooseColumns, 0, [this](QAction*) {
        if (Grid()->isColumnChooserVisible())
            Grid()->hideColumnChooser();
        else
            Grid()->showColumnChooser();
    });
    AddTopMenuItem(QStringLiteral("-"), 0, {});
    QMenu* alignment = Menu()->addMenu(c.Alignment);
    for (int i = 0; i < 3; ++i) {
        miAlignment[i] = AddMenuItem(alignment, c.Alignments[i], i, [this](QAction* item) {
            Grid()->setColumnAlignment(Column(), static_cast<ColumnAlignment>(item->data().toInt()));
        });
        miAlignment[i]->setCheckable(true);
    }
    AddTopMenuItem(c.BestFit, 0, [this](QAction*) { Grid()->bestFit(Column()); });
    AddTopMenuItem(QStringLiteral("-"), 0, {});
    AddTopMenuItem(c.BestFitAll, 0, [this](QAction*) { Grid()->bestFitAll(); });
    // A checkable action flips its tick before it triggers, so isChecked() is already the wanted
    // state: clicking an unticked Auto width calls setAutoWidth(true).
    miAutoWidth = AddTopMenuItem(c.AutoWidth, 0, [this](QAction* item) { Grid()->setAutoWidth(item->isChecked()); });
    if (!tree)
        miGroupPanel = AddTopMenuItem(TranslateText(QStringLiteral("Group panel")), 0,
                                      [this](QAction* item) { dataGrid()->setGroupPanelVisible(item->isChecked()); });
    miSummaryFooter = AddTopMenuItem(TranslateText(QStringLiteral("Summary footer")), 0, [this](QAction* item) {
        Grid()->setFooterVisible(item->isChecked());
        // In a data grid the group footers follow the same switch as the summary footer; a tree
        // list has only the latter.
        if (DataGrid* grid = dataGrid())
            grid->setGroupFootersVisible(item->isChecked());
    });
    // miGroup and miGroupPanel are not created for a tree list, hence the null test here and in
    // UpdateItems.
    for (QAction* item : {miSortAscending, miSortDescending, miChooseColumns, miAutoWidth, miGroupPanel, miSummaryFooter})
        if (item)
            item->setCheckable(true);
}

// Sets every tick and enabled state from the grid as it is now, so a tick the user flipped earlier
// does not count. CreateItems must have run.
void TdxDBGridHeaderPopupMenu::UpdateItems()
{
    CustomGrid* grid = Grid();
    const int column = Column();
    miAutoWidth->setChecked(grid->autoWidth());
    miSortAscending->setChecked(grid->sortOrder(column) == GridSortOrder::Ascending);
    miSortDescending->setChecked(grid->sortOrder(column) == GridSortOrder::Descending);
    if (miGroup)
        miGroup->setEnabled(dataGrid()->canGroupBy(column));
    miChooseColumns->setChecked(grid->isColumnChooserVisible());
    miChooseColumns->setEnabled(grid->columnCount() > 1);
    // The last visible column cannot be hidden, which would leave no header to open this menu on.
    miHide->setEnabled(grid->visibleColumnCount() > 1);
    if (miGroupPanel)
        miGroupPanel->setChecked(dataGrid()->isGroupPanelVisible());
    miSummaryFooter->setChecked(grid->isFooterVisible());
    const int alignment = static_cast<int>(grid->columnAlignment(column));
    for (int i = 0; i < 3; ++i)
        miAlignment[i]->setChecked(i == alignment);
}

void TdxDBGridHeaderPopupMenu::sortBy(int order)
{
    // the other columns stop sorting, except those that group
    Grid()->sortByColumn(Column(), static_cast<GridSortOrder>(order));
}

// --- footer menu

void TdxDBGridFooterPopupMenu::CreateItems()
{
    const TGridMenuCaptions& c = GridMenuCaptions();
    m_kinds = new QActionGroup(Menu());
    m_kinds->setExclusive(true);
    auto choose = [this](QAction* item) { this->choose(item->data().toInt()); };
    // Gives the display order: the five kinds, a separator for -1, then None (0) at the bottom.
    // Each item is still stored under its kind, so UpdateItems can go through 0 to 5.
    for (int kind : {1, 2, 3, 4, 5, -1, 0}) {
        if (kind < 0) {
            AddTopMenuItem(QStringLiteral("-"), 0, {});
            continue;
        }
        miSummary[kind] = AddTopMenuItem(c.SummaryKinds[kind], kind, choose);
        miSummary[kind]->setCheckable(true);
        m_kinds->addAction(miSummary[kind]);
    }
}

void TdxDBGridFooterPopupMenu::UpdateItems()
{
    CustomGrid* grid = Grid();
    const int column = Column();
    // Starts from the column's footer summary. In group mode a valid SummaryItem replaces it with
    // that item's kind; an index outside the list keeps the column's.
    SummaryKind current = grid->footerSummary(column);
    DataGrid* data = dataGrid();
    if (SummaryItemMode && data && SummaryItem >= 0
        && SummaryItem < static_cast<int>(data->groupSummaryItems().size()))
        current = data->groupSummaryItems()[static_cast<std::size_t>(SummaryItem)].kind;
    for (int kind = 0; kind < 6; ++kind) {
        // Kinds the grid does not accept for this column are greyed but may still carry the tick.
        miSummary[kind]->setEnabled(grid->summaryApplies(column, static_cast<SummaryKind>(kind)));
        miSummary[kind]->setChecked(kind == static_cast<int>(current));
    }
}

void TdxDBGridFooterPopupMenu::choose(int kind)
{
    const auto summary = static_cast<SummaryKind>(kind);
    // In group mode the choice goes to the one group summary item and never reaches the column's
    // footer; a negative SummaryItem changes nothing.
    if (SummaryItemMode) {
        if (DataGrid* grid = dataGrid(); grid && SummaryItem >= 0)
            grid->setGroupSummaryKind(SummaryItem, summary);
        return;
    }
    Grid()->setFooterSummary(Column(), summary, Grid()->column(Column()).fieldName);
}

// --- manager

TdxDBGridPopupMenuManager::TdxDBGridPopupMenuManager(CustomGrid* Grid)
    : m_grid(Grid)
    , m_header(new TdxDBGridHeaderPopupMenu(Grid, this))
    , m_footer(new TdxDBGridFooterPopupMenu(Grid, this))
{
    // The items must exist before the first popup, since UpdateItems uses their pointers. Both
    // menus are children of the manager and go with it.
    m_header->CreateItems();
    m_footer->CreateItems();
}

TdxDBGridPopupMenuManager::~TdxDBGridPopupMenuManager() = default;

// Request 1 makes a new manager on each call, with no parent. It is freed by being passed to
// ShowColumnPopupMenu, which arranges its deletion, so don't use it for a second popup.
TdxDBGridPopupMenuManager* AccessInstance(int Request, CustomGrid* Grid)
{
    switch (Request) {
    case 0:
    case 2:
        return nullptr;
    case 1:
        return new TdxDBGridPopupMenuManager(Grid);
    default:
        throw Error(QStringLiteral("Illegal request %1 in AccessInstance").arg(Request));
    }
}

TdxDBGridPopupMenuManager* GridPopupMenuManager(DataGrid* Grid)
{
    return AccessInstance(1, Grid);
}

namespace {

// The manager goes once the menu it showed has closed; its items' handlers
// have run by then (the menu hides before it triggers, the deletion waits for
// the event loop).
void releaseAfter(TdxDBGridPopupMenuManager* manager, TdxCustomDBGridPopupMenu* shown)
{
    // No column menu opened, so there is no closing to wait for.
    if (!shown) {
        manager->deleteLater();
        return;
    }
    QObject::connect(shown->Menu(), &QMenu::aboutToHide, manager, &QObject::deleteLater);
}

} // namespace

// Shared by the grid and the tree list: a tree list shows nothing on a group
// footer (it has none).
bool ShowColumnPopupMenu(TdxDBGridPopupMenuManager* Manager, CustomGrid* Grid, QMenu* CallerMenu, const QPoint& At)
{
    Manager->HeaderMenu()->CallerMenu = CallerMenu;
    Manager->FooterMenu()->CallerMenu = CallerMenu;
    // At is in screen coordinates, while the hit test wants the grid's own. The menus get At
    // unchanged.
    const GridHitInfo hit = Grid->hitTest(Grid->mapFromGlobal(At));
    TdxCustomDBGridPopupMenu* shown = nullptr;
    if (hit.isHeader() && hit.column >= 0) {
        shown = Manager->HeaderMenu();
    } else if (hit.area == GridHitInfo::Area::GroupFooterCell && qobject_cast<DataGrid*>(Grid)) {
        Manager->FooterMenu()->SummaryItem = hit.summaryItem;
        // A group footer cell without a column opens nothing, not even the caller's menu, because
        // this branch has already been taken.
        if (hit.column >= 0) {
            Manager->FooterMenu()->GroupRow = hit.index.row();
            Manager->FooterMenu()->SummaryItemMode = true;
            shown = Manager->FooterMenu();
        }
    } else if (hit.area == GridHitInfo::Area::Footer && hit.column >= 0) {
        Manager->FooterMenu()->SummaryItemMode = false;
        // Elsewhere, such as on data cells, the caller's menu opens by itself. The result is still
        // false then: true means that a column menu was shown.
        shown = Manager->FooterMenu();
    } else if (hit.area != GridHitInfo::Area::GroupFooterCell && CallerMenu && !CallerMenu->actions().isEmpty()) {
        CallerMenu->popup(At);
    }
    if (shown)
        shown->PopupForColumn(hit.column, At);
    // Comes after the popup, which returns while the menu is still open, so aboutToHide is still
    // to come.
    releaseAfter(Manager, shown);
    return shown != nullptr;
}

bool ShowGridPopupMenu(TdxDBGridPopupMenuManager* Manager, DataGrid* Grid, QMenu* CallerMenu, const QPoint& At)
{
    return ShowColumnPopupMenu(Manager, Grid, CallerMenu, At);
}

bool ShowGridPopupMenu(TdxDBGridPopupMenuManager* Manager, DataGrid* Grid, QMenu* CallerMenu)
{
    return ShowGridPopupMenu(Manager, Grid, CallerMenu, QCursor::pos());
}

// The connection lasts as long as Grid, and CallerMenu is kept as a bare pointer, so it must live
// as long. Before runs ahead of the hit test and the menu, so it can still change the caller's
// actions. Each request gets its own manager. A second call for the same grid adds another handler
// and does not replace the first.
void AttachGridPopupMenu(DataGrid* Grid, QMenu* CallerMenu, std::function<void()> Before)
{
    QObject::connect(Grid, &CustomGrid::popupRequested, Grid,
                     [Grid, CallerMenu, Before](const GridHitInfo&, const QPoint& at) {
                         runCommand(Grid, [&] {
                             if (Before)
                                 Before();
                             ShowGridPopupMenu(GridPopupMenuManager(Grid), Grid, CallerMenu, at);
                         });
                     });
}

} // namespace vcrm

#include "moc_dxGridMenus.cpp"

#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;

namespace vcrm {

class CustomGrid;
class DataGrid;

// The texts of the column menus, translated once when the main window is
// first shown (and on demand before that).
struct TGridMenuCaptions
{
    QString SortAscending, SortDescending, Group, Hide, ChooseColumns, Alignment;
    QString Alignments[3];
    QString BestFit, BestFitAll, AutoWidth;
    QString SummaryKinds[6];
};
void BuildGridMenuCaptions();
const TGridMenuCaptions& GridMenuCaptions();
void ClearGridMenuCaptions();

// The right-click menu of one column of a grid or tree list: its own items
// below the items of the caller's menu. Owns its platform menu.
class TdxCustomDBGridPopupMenu : public QObject
{
    Q_OBJECT
public:
    TdxCustomDBGridPopupMenu(CustomGrid* Grid, QObject* parent);
    ~TdxCustomDBGridPopupMenu() override;

    QMenu* Menu() const { return m_menu.get(); }
    CustomGrid* Grid() const { return m_grid; }
    int Column() const { return m_column; }
    QMenu* CallerMenu = nullptr; // not owned

    // Builds the items (called once, by the manager after construction).
    virtual void CreateItems() = 0;
    virtual void UpdateItems() {}
    // Stores the column, updates the items, puts the caller's items on top
    // and pops the menu up (without waiting) at a screen position.
    virtual void PopupForColumn(int Column, const QPoint& At);
    void PopupAtCursor(int Column);

    QAction* AddMenuItem(QMenu* Parent, const QString& Caption, int Tag, std::function<void(QAction*)> OnClick);
    QAction* AddTopMenuItem(const QString& Caption, int Tag, std::function<void(QAction*)> OnClick);
    // Puts an item above all others.
    QAction* InsertCallerItem(const QString& Caption, int Tag, bool Enabled, std::function<void(QAction*)> OnClick);

protected:
    bool isTreeList() const;
    DataGrid* dataGrid() const; // nullptr for a tree list

private:
    void insertCallerItems();

    std::unique_ptr<QMenu> m_menu;
    CustomGrid* m_grid; // not owned
    int m_column = -1;
};

// Sort, group, hide, choose, align and fit columns; auto width, group panel
// and summary footer of the grid (a tree list has no grouping items).
class TdxDBGridHeaderPopupMenu : public TdxCustomDBGridPopupMenu
{
    Q_OBJECT
public:
    using TdxCustomDBGridPopupMenu::TdxCustomDBGridPopupMenu;
    void CreateItems() override;
    void UpdateItems() override;

    QAction* miSortAscending = nullptr;
    QAction* miSortDescending = nullptr;
    QAction* miGroup = nullptr; // none on a tree list
    QAction* miHide = nullptr;
    QAction* miChooseColumns = nullptr;
    QAction* miAlignment[3] = {};
    QAction* miAutoWidth = nullptr;
    QAction* miGroupPanel = nullptr; // none on a tree list
    QAction* miSummaryFooter = nullptr;

private:
    void sortBy(int order);
};

// The summary kind of a footer cell: of the column's footer, or of one group
// summary item when opened on a group footer (SummaryItemMode).
class TdxDBGridFooterPopupMenu : public TdxCustomDBGridPopupMenu
{
    Q_OBJECT
public:
    using TdxCustomDBGridPopupMenu::TdxCustomDBGridPopupMenu;
    void CreateItems() override;
    void UpdateItems() override;

    QAction* miSummary[6] = {}; // index = summary kind
    bool SummaryItemMode = false;
    int SummaryItem = -1;
    int GroupRow = -1; // the group row (view row) the menu was opened on

private:
    void choose(int kind);
    QActionGroup* m_kinds = nullptr; // owned by the menu
};

// One header and one footer menu for one popup; freed once the menu has
// closed (ShowGridPopupMenu takes it over).
class TdxDBGridPopupMenuManager : public QObject
{
    Q_OBJECT
public:
    explicit TdxDBGridPopupMenuManager(CustomGrid* Grid);
    ~TdxDBGridPopupMenuManager() override;

    TdxDBGridHeaderPopupMenu* HeaderMenu() const { return m_header; }
    TdxDBGridFooterPopupMenu* FooterMenu() const { return m_footer; }
    CustomGrid* Grid() const { return m_grid; }

private:
    CustomGrid* m_grid; // not owned
    TdxDBGridHeaderPopupMenu* m_header; // child
    TdxDBGridFooterPopupMenu* m_footer; // child
};

// Request 1: a new manager for Grid; 0 and 2: none; others throw
// "Illegal request %d in AccessInstance".
TdxDBGridPopupMenuManager* AccessInstance(int Request, CustomGrid* Grid);
// A new manager with fresh menus for one popup.
TdxDBGridPopupMenuManager* GridPopupMenuManager(DataGrid* Grid);

// Opens the column menu under the screen point At (header: the header menu;
// footer or group footer: the summary menu), with CallerMenu's items on top;
// elsewhere CallerMenu itself when it has items. True when a column menu was
// shown. Takes the manager over: it goes when its menu closes.
bool ShowGridPopupMenu(TdxDBGridPopupMenuManager* Manager, DataGrid* Grid, QMenu* CallerMenu, const QPoint& At);
// Shared by the grid and the tree list.
bool ShowColumnPopupMenu(TdxDBGridPopupMenuManager* Manager, CustomGrid* Grid, QMenu* CallerMenu, const QPoint& At);
// The same at the mouse position.
bool ShowGridPopupMenu(TdxDBGridPopupMenuManager* Manager, DataGrid* Grid, QMenu* CallerMenu);

// Hooks a grid's right click (no Shift, Ctrl or Alt) to the column menus
// with CallerMenu (may be nullptr) as the grid's own menu. Before is run
// first on each click (the caller updates its items' states there).
void AttachGridPopupMenu(DataGrid* Grid, QMenu* CallerMenu, std::function<void()> Before = {});

} // namespace vcrm

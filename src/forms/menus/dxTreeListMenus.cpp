/*
 * Forwards the tree list's column menus to the shared grid menu code, passing a TreeList where
 * that code takes a CustomGrid. A right click runs the caller's hook, makes a fresh manager and
 * hands it to the popup, which takes it over until its menu closes.
 */
#include "forms/menus/dxTreeListMenus.h"

#include "core/CommandGuard.h"
#include "platform/grid/TreeList.h"

#include <QCursor>

namespace vcrm {

void BuildTreeListMenuCaptions()
{
    BuildGridMenuCaptions();
}

TdxDBTreeListPopupMenuManager* TreeListPopupMenuManager(TreeList* Tree)
{
    return AccessInstance(1, Tree);
}

bool ShowTreeListPopupMenu(TdxDBTreeListPopupMenuManager* Manager, TreeList* Tree, QMenu* CallerMenu, const QPoint& At)
{
    return ShowColumnPopupMenu(Manager, Tree, CallerMenu, At);
}

bool ShowTreeListPopupMenu(TdxDBTreeListPopupMenuManager* Manager, TreeList* Tree, QMenu* CallerMenu)
{
    return ShowTreeListPopupMenu(Manager, Tree, CallerMenu, QCursor::pos());
}

void AttachTreeListPopupMenu(TreeList* Tree, QMenu* CallerMenu, std::function<void()> Before)
{
    // Tree is also the context object, so the connection ends with it. CallerMenu is captured as a
    // plain pointer and must stay alive that long.
    QObject::connect(Tree, &CustomGrid::popupRequested, Tree,
                     [Tree, CallerMenu, Before](const GridHitInfo&, const QPoint& at) {
                         runCommand(Tree, [&] {
                             if (Before)
                                 Before();
                             ShowTreeListPopupMenu(TreeListPopupMenuManager(Tree), Tree, CallerMenu, at);
                         });
                     });
}

} // namespace vcrm

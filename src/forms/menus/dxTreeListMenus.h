#pragma once

#include "forms/menus/dxGridMenus.h"

namespace vcrm {

class TreeList;

// The tree list's column menus are the grid's, less the grouping items; on
// a tree list "Summary footer" shows or hides the footer only.
using TdxCustomDBTreeListPopupMenu = TdxCustomDBGridPopupMenu;
using TdxDBTreeListHeaderPopupMenu = TdxDBGridHeaderPopupMenu;
using TdxDBTreeListFooterPopupMenu = TdxDBGridFooterPopupMenu;
using TdxDBTreeListPopupMenuManager = TdxDBGridPopupMenuManager;

// The captions are shared with the grid menus.
void BuildTreeListMenuCaptions();

TdxDBTreeListPopupMenuManager* TreeListPopupMenuManager(TreeList* Tree);
// As ShowGridPopupMenu; a group-footer hit shows nothing and gives false.
bool ShowTreeListPopupMenu(TdxDBTreeListPopupMenuManager* Manager, TreeList* Tree, QMenu* CallerMenu, const QPoint& At);
bool ShowTreeListPopupMenu(TdxDBTreeListPopupMenuManager* Manager, TreeList* Tree, QMenu* CallerMenu);
void AttachTreeListPopupMenu(TreeList* Tree, QMenu* CallerMenu, std::function<void()> Before = {});

} // namespace vcrm

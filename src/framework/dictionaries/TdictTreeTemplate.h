#pragma once

#include "framework/dictionaries/TdictTemplate.h"

#include <functional>

class QAction;
class QMenu;
class QSplitter;

namespace vcrm {

class TreeList;
class TUnreadListNotice;
struct TreeDropInfo;

// The dictionary whose items sit in a tree of groups: the group tree on the
// left, the items of the focused group in the grid on the right. Groups are
// added, edited and deleted from the tree's menu and moved by dragging them
// inside the tree; items move by dragging grid rows onto a group. Which
// items a group shows and how an item changes its group are the
// descendant's FilterByGroup and MoveItemToGroup.
//
// While the window is read-only nothing in it writes: the group commands
// refuse, the tree takes no drops (of groups or of items) and renames in
// place are off.
class TdictTreeTemplate : public TdictTemplate
{
    Q_OBJECT
public:
    explicit TdictTreeTemplate(QWidget* parent = nullptr);
    ~TdictTreeTemplate() override;

    TreeList* tlGroup() const { return m_tlGroup; }
    DataSource* dsTree() const { return m_dsTree; }
    QMenu* pmGroup() const { return m_pmGroup; }
    QAction* miNewGroup() const { return m_miNewGroup; }
    QAction* miDeleteGroup() const { return m_miDeleteGroup; }
    QAction* miEditGroup() const { return m_miEditGroup; }
    QAction* miRefresh() const { return m_miRefresh; }

    // The group dataset ("id", "Name", "parent_id", "isRoot"; names matched
    // without regard to case).
    DataSet* TreeDataSet() const;
    void SetTreeDataSet(DataSet* data);

    QPointer<TfrmEditTemplate> GroupEditForm;
    QString AddGroupCaption, EditGroupCaption, DeleteGroupText;
    bool RootAcceptsItems = false;
    // The tables of the groups and of the items, where a drop checks that
    // what it writes is still stored (none: no check).
    QString GroupsTable, ItemsTable;
    bool FirstShow = true;

    // Shows the items of a group (a descendant shows all for the root).
    virtual void FilterByGroup(qint64 GroupId, int IsRoot);
    // Gives the item another group.
    virtual void MoveItemToGroup(qint64 ItemId, qint64 GroupId);
    // Opens the group dataset on the root group; RootAcceptsItems := false.
    virtual void OpenTree();

    void UpdateButtons() override;
    void FormCreate() override;

    // The group commands, public so that every caller takes the same path.
    virtual void miNewGroupClick();
    virtual void miEditGroupClick();
    virtual void miDeleteGroupClick();
    virtual void miRefreshClick();
    // Whether a drag may drop on the tree there.
    virtual bool tlGroupDragOver(const TreeDropInfo& info);
    // Grid rows dropped on a group: each one moves into it; a group dropped
    // on another moves under it.
    virtual void tlGroupDragDrop(const TreeDropInfo& info);
    // The focused group changed: its items are shown.
    virtual void tlGroupChangeNode();

    // Whether the tree opens with its first level expanded (the general
    // option "Expand first level of groups tree"); the settings install it.
    static void SetExpandTreeOption(std::function<bool()> option);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    // The current group's value of a field (case-insensitive name).
    QVariant groupValue(const QString& name) const;
    bool isRootRow(int sourceRow) const;
    // Whether the group and the items a drop writes are still stored; when
    // one is gone the user is told and the tree and the list are read again.
    bool droppedRowsStillStored(qint64 GroupId, const QList<qint64>& Items);

    QSplitter* m_sptGroup;
    TreeList* m_tlGroup;
    DataSource* m_dsTree;
    QMenu* m_pmGroup;
    QAction* m_miNewGroup;
    QAction* m_miDeleteGroup;
    QAction* m_miEditGroup;
    QAction* m_miRefresh;
    TUnreadListNotice* m_groupsNotice; // child
};

} // namespace vcrm

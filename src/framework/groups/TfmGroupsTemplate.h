#pragma once

#include "framework/ISectionParts.h"
#include "framework/groups/IGroups.h"
#include "framework/groups/TGroupTreeRules.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace vcrm {

class ClientDataSet;
class CustomGrid;
class SqlQuery;
class TEventsDispatcher;
class TreeList;
struct TreeDropInfo;
struct TSectionInfo;

// The group tree of a section: its groups table as a tree (public groups and
// the user's private ones, sorted by name, each with its number of members),
// group commands with their rights, dynamic groups (a stored filter instead
// of members), grid rows dropped onto a group, and the events of what
// happened (seGroupChanged ... seItemsDropped) through its own dispatcher.
// The section's record list reads it as ISectionGroupTree, the filter panel
// as IGroups.
//
// It shows either the section's own groups table (SetSectionId: the tree
// reads and writes it itself) or a group list that a data module keeps
// (SetGroupList: the company and contact groups); what the user may do with
// the groups is the rules' to say.
class TfmGroupsTemplate : public QWidget, public ISectionGroupTree, public IGroups
{
    Q_OBJECT
public:
    // Parented client-aligned on Panel (a layout is added when it has none).
    explicit TfmGroupsTemplate(QWidget* Panel);
    ~TfmGroupsTemplate() override;

    // Loads the section's groups (nothing when unchanged), expands the tree
    // and makes the root current. Throws Error for a section whose groups
    // are neither a column nor a link table.
    void SetSectionId(int Id);
    // Shows Groups (not owned; it keeps its own statement and record writer)
    // under Rules, opens it when closed and makes the root current. SectionId
    // names the section whose groups the move dialog offers (-1: none).
    // WhileReading runs while the server reads the groups
    // (ClientDataSet::openWhile), or at once when they are open.
    void SetGroupList(ClientDataSet& Groups, std::shared_ptr<TGroupTreeRules> Rules, int SectionId = -1,
                      const std::function<void()>& WhileReading = {});
    int SectionId() const { return m_sectionId; }
    const TGroupTreeRules& Rules() const { return *m_rules; }
    TSectionInfo GetSectionInfo() const;
    // Called by the section frame once all its parts exist.
    virtual void Initialize() {}

    // --- IGroups and ISectionGroupTree (the current group)
    TEventsDispatcher& GetDispatcher() override { return *m_dispatcher; }
    DataSet* GetDataSet() override;
    QVariant GetGroupFieldValue(const QString& Name) const override;
    QVariant GetGroupIdValue() const override;
    qint64 GetGroupId() const override; // -1 when there is no current group
    QString GetGroupName() const override;
    bool GetIsRoot() const override;
    bool GetIsPrivate() const override;
    qint64 GetOwnerId() const override;
    bool GetIsFiltered() const override;
    void Refresh() override;
    // True while the group is stored. Otherwise, another user having deleted
    // it meanwhile, the user is told that nothing goes into it and the tree
    // shows the groups as stored.
    bool GroupStillStored(qint64 GroupId);
    // Whether the records of the section dropped onto a group are all still
    // stored; when one is gone the user is told so and the section's list and
    // tree are read again.
    bool DroppedRecordsStillStored(const QVariantList& Keys);
    void LocateId(qint64 GroupId) override;
    void LocateRoot() override;

    SqlQuery& GetQuery() const { return *m_qrGroups; }
    // The groups shown: the tree's own or the list given to SetGroupList.
    ClientDataSet& Groups() const { return *m_groups; }
    TreeList& Tree() const { return *m_tlGroup; }
    QMenu& pmnuGroups() const { return *m_pmnuGroups; }
    QAction& pmiAddGroup() const { return *m_pmiAddGroup; }
    QAction& pmiAddDynamicGroup() const { return *m_pmiAddDynamicGroup; }
    QAction& pmiEditGroup() const { return *m_pmiEditGroup; }
    QAction& pmiMoveGroup() const { return *m_pmiMoveGroup; }
    QAction& pmiDeleteGroup() const { return *m_pmiDeleteGroup; }

    // The statement of the groups query for the current section.
    QString BuildSQL() const;
    bool Locate(const QString& FieldName, const QVariant& Value);

    // The section's record grid whose rows may be dropped onto groups (not owned).
    void SetDropSource(CustomGrid* Grid);
    bool GetDragEnabled() const;
    void SetDragEnabled(bool Value);
    void SetReadOnly(bool Value);
    bool ReadOnly() const { return m_readOnly; }
    bool ShowItemCounts() const { return m_showItemCounts; }

    // --- rights
    bool CanAddGroup() const;
    bool CanChangeGroup() const;
    // On a tree node (dataset row).
    bool CanChangeNode(int Row) const;
    bool CanDropOn(int Row) const;
    // 0 allowed; 1 no group, 2 no new parent, 3 onto itself, 4 into its own subtree.
    int CheckMoveById(const QVariant& GroupId, const QVariant& NewParentId) const;
    static QString GetMoveErrorText(int Code);
    bool IsDescendantById(const QVariant& Id, const QVariant& AncestorId) const;

    // --- commands (results: whether something changed)
    bool AddGroup();
    bool AddDynamicGroup();
    bool EditGroup();
    bool MoveGroup(qint64 GroupId, qint64 NewParentId);
    void MoveGroupDialog();
    bool DeleteGroup();
    void FullExpand();
    void FullCollapse();
    // The select-group dialog on this section; false when cancelled.
    bool SelectGroup(const QString& Caption, const QVariant& CurrentId, QVariant& GroupId);
    void UpdateMenu();

protected:
    // Inserts the new group's row (not posted).
    virtual void NewGroup(bool Dynamic);
    // The group edit dialog on the groups dataset (in insert or edit state);
    // OK posts (the record writer saves the row), anything else cancels.
    virtual bool ShowGroupEditForm(const QString& Caption);
    // Deletes the current group and its subgroups (Subgroups, parents before
    // their children), each with its memberships, through the record writer
    // in one transaction.
    void DeleteCurrentGroupTree(const QList<TGroupRow>& Subgroups);
    // Every group below GroupId in the groups table, the ones the tree does
    // not list (other users' private groups) included; parents first.
    QList<TGroupRow> SubgroupsInDatabase(qint64 GroupId) const;

private:
    void buildMenu();
    void focusChanged();
    void rowsDropped(const TreeDropInfo& Info);
    bool acceptDrop(const TreeDropInfo& Info) const;
    QVariant rowValue(int Row, const QString& Field) const;
    TGroupRow groupRow(int Row) const;
    void bindGroups(ClientDataSet* Groups);
    void removeMembers(qint64 GroupId);
    int currentRow() const;
    void setWrittenFields();
    void paintNode(QPainter& Painter, const QRect& Rect, int Row, const std::function<void()>& PaintDefault) const;
    bool addGroup(bool Dynamic, const QString& Caption);

    int m_sectionId = -1;
    QString m_groupsTable;
    bool m_readOnly = false;
    bool m_showItemCounts = true;
    bool m_refreshing = false;
    QVariant m_announcedGroup; // the id the last seGroupChanged carried
    std::unique_ptr<TEventsDispatcher> m_dispatcher;
    CustomGrid* m_dropSource = nullptr; // not owned

    SqlQuery* m_qrGroups;      // child
    ClientDataSet* m_cdGroups; // child
    ClientDataSet* m_groups;   // m_cdGroups or the list given (not owned)
    std::shared_ptr<TGroupTreeRules> m_rules;
    QMetaObject::Connection m_scrollConnection;
    TreeList* m_tlGroup;       // child
    QMenu* m_pmnuGroups;       // child
    QAction* m_pmiAddGroup;
    QAction* m_pmiAddDynamicGroup;
    QAction* m_pmiEditGroup;
    QAction* m_pmiMoveGroup;
    QAction* m_pmiDeleteGroup;
    QAction* m_pmiExpand;
    QAction* m_pmiCollapse;
    QAction* m_pmiRefresh;
};

} // namespace vcrm

#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QWidget;

namespace vcrm {

class DataSet;

// One group as the rules read it: a row of the tree's dataset, or a row of
// the groups table that the tree does not list.
struct TGroupRow
{
    QVariant Id;
    QVariant ParentId;
    QVariant IsRoot; // Null apart from 0: a row whose kind is not known
    bool IsPrivate = false;
    QVariant OwnerId;
    bool IsFiltered = false;

    bool isRoot() const;
    bool ownedByCurrentUser() const;
};

// What a group tree needs to know of the group list it shows and what the
// user may do with it. The tree asks these rules; the section that owns the
// list passes them in, so every section shares one tree.
//
// The default rules are those of a section's own groups table: a group is
// changed (edited, moved, deleted) by its owner or an administrator, never
// the root; subgroups go below any group the tree knows the kind of; rows
// are dropped on plain groups only.
class TGroupTreeRules
{
public:
    TGroupTreeRules() = default;
    virtual ~TGroupTreeRules();

    // The groups table and how its rows name their parent and member count.
    QString GroupsTable;
    QString ParentField = QStringLiteral("Parent_id");
    QString CountField = QStringLiteral("ItemsCount");
    // Where the members are: 1 a column of the records (ItemsTable is the
    // records' table), 2 a link table (ItemsTable) whose ItemsLinkField
    // names the record.
    int GroupKind = 2;
    QString ItemsTable;
    QString GroupsLinkField;
    QString ItemsLinkField;
    // Whether the root shows its member count beside its name.
    bool RootShowsCount = true;

    // Edit, move and delete.
    virtual bool CanChange(const TGroupRow& Group) const;
    virtual bool CanAddBelow(const TGroupRow& Group) const;
    // Records dropped on the group become its members.
    virtual bool CanDropRowsOn(const TGroupRow& Group) const;
    // A new group of the current user starts private.
    virtual bool NewGroupIsPrivate() const;
    // The edit dialog on the current row of Groups (in insert or edit
    // state); true when it ended with OK, the row written while the dialog
    // was open (BeforePost runs before each write). The row is not
    // cancelled here.
    virtual bool ShowEditDialog(DataSet& Groups, const QString& Caption, QWidget* Parent,
                                const std::function<void()>& BeforePost) const;
    // Makes the records (ids) members of the group, skipping those that
    // are already; true when the rules did it (the tree then refreshes),
    // false when the section does it on the tree's "items dropped" event.
    virtual bool PutDroppedRows(qint64 GroupId, const QVariantList& ItemIds) const;

    // The rules of a section's own groups table, named by the section table;
    // throws Error for a section whose groups are neither a column nor a
    // link table.
    static std::shared_ptr<TGroupTreeRules> ForSection(int SectionId);
};

// The company and contact group lists of the shared lookup module: member
// counts in MemCount, the parent in parent_id, no count on the root. A group
// is changed by an administrator, or by its owner while it is private (a
// public group is the administrators'); a group is added anywhere; records
// go into a plain group when the section says the current record may be
// changed, or when the group is the user's own private group. Dropped
// records become members through the record writer.
class TSharedGroupListRules : public TGroupTreeRules
{
public:
    static std::shared_ptr<TSharedGroupListRules> ForCompanyGroups();
    static std::shared_ptr<TSharedGroupListRules> ForContactGroups();

    // The section's answer to "may the current record be changed"; unset,
    // records go only into the user's private groups.
    std::function<bool()> CurrentRecordEditable;
    // The rights table of the records; PutDroppedRows checks each record in
    // it when the group is not the user's own private one.
    QString RightsTable;

    bool CanChange(const TGroupRow& Group) const override;
    bool CanAddBelow(const TGroupRow& Group) const override;
    bool CanDropRowsOn(const TGroupRow& Group) const override;
    bool NewGroupIsPrivate() const override;
    bool ShowEditDialog(DataSet& Groups, const QString& Caption, QWidget* Parent,
                        const std::function<void()>& BeforePost) const override;
    bool PutDroppedRows(qint64 GroupId, const QVariantList& ItemIds) const override;
};

} // namespace vcrm

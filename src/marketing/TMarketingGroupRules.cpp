/*
 * Supplies the rules the shared group tree follows for campaign groups: which table and fields it
 * reads, which groups may be changed or take dropped campaigns, and how a group is edited. Dropped
 * rows go through PutDroppedRows to PutEventsInGroup, which writes memberships through the shared
 * EventInGroup list of dmMarketing.
 */
#include "marketing/TMarketingGroupRules.h"

#include "controls/ControlTypes.h"
#include "core/ServiceRoutines.h"
#include "marketing/TdmMarketing.h"
#include "marketing/TfrmMarketingGroupEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "forms/EditFormRoutines.h"

#include <QPointer>

namespace vcrm {

TMarketingGroupRules::TMarketingGroupRules()
{
    GroupsTable = QStringLiteral("cm_MarketingEventGroup");
    ParentField = QStringLiteral("Parent_id");
    // MemCount is no column of the table; the group query of dmMarketing counts it.
    CountField = QStringLiteral("MemCount");
    GroupKind = 2;
    ItemsTable = QStringLiteral("cm_EventInGroup");
    GroupsLinkField = QStringLiteral("MarketingGroup_id");
    ItemsLinkField = QStringLiteral("MarketingEvent_id");
    RootShowsCount = false;
}

bool TMarketingGroupRules::CanChange(const TGroupRow& Group) const
{
    if (!Group.Id.isValid() || Group.Id.isNull() || Group.isRoot())
        return false;
    return Group.IsPrivate || CurrentUserIsAdmin;
}

bool TMarketingGroupRules::CanDropRowsOn(const TGroupRow& Group) const
{
    if (!Group.Id.isValid() || Group.Id.isNull() || Group.isRoot() || Group.IsFiltered)
        return false;
    // An unset CampaignDeletable counts as no, which leaves only private groups as targets.
    return (CampaignDeletable && CampaignDeletable()) || Group.IsPrivate;
}

bool TMarketingGroupRules::NewGroupIsPrivate() const
{
    return true;
}

bool TMarketingGroupRules::ShowEditDialog(DataSet& Groups, const QString& Caption, QWidget* Parent,
                                          const std::function<void()>& BeforePost) const
{
    TfrmMarketingGroupEdit dialog(Parent);
    dialog.dsMainEdit()->setDataSet(&Groups);
    dialog.setWindowTitle(Caption);
    const bool ok = ShowModalPosting(dialog, Groups, BeforePost);
    // The dialog is local, so it lets go of the caller's data set before it is destroyed.
    dialog.dsMainEdit()->setDataSet(nullptr);
    return ok;
}

bool TMarketingGroupRules::PutDroppedRows(qint64 GroupId, const QVariantList& ItemIds) const
{
    // The count is dropped on purpose of the result: campaigns that were members already are no
    // failure.
    PutEventsInGroup(GroupId, ItemIds);
    return true;
}

int TMarketingGroupRules::PutEventsInGroup(qint64 GroupId, const QVariantList& EventIds)
{
    if (!dmMarketing || GroupId < 1)
        return 0;
    ClientDataSet& memberships = dmMarketing->cdEventInGroup();
    int added = 0;
    // the campaigns join the group together, or none of them does
    PostRowsTogether(memberships, [&] {
        for (const QVariant& id : EventIds) {
            const qint64 event = id.toLongLong();
            if (event < 1)
                continue;
            // The membership list holds one campaign at a time, so it is reopened for each id
            // before the search. With ids 5, 0 and 8, where 5 is already a member, only 8 is added
            // and the result is 1.
            dmMarketing->OpenEventGroups(event);
            if (memberships.locate(QStringLiteral("MarketingGroup_id"), GroupId))
                continue;
            memberships.append();
            memberships.fieldByName(QStringLiteral("MarketingEvent_id")).setAsInteger(event);
            memberships.fieldByName(QStringLiteral("MarketingGroup_id")).setAsInteger(GroupId);
            memberships.post();
            ++added;
        }
    });
    return added;
}

} // namespace vcrm

#pragma once

#include "framework/groups/TGroupTreeRules.h"

#include <functional>

namespace vcrm {

// The campaign groups of the marketing data module: member counts in
// MemCount, none on the root. A group is changed (edited, moved, deleted)
// when it is private or the user is an administrator, never the root.
// Campaigns go into a plain group (neither the root nor dynamic) when the
// section may delete the current campaign or the group is private; dropped
// campaigns become members through the record writer, each once.
class TMarketingGroupRules : public TGroupTreeRules
{
public:
    TMarketingGroupRules();

    // Whether the section's Delete of the current campaign is enabled.
    std::function<bool()> CampaignDeletable;

    bool CanChange(const TGroupRow& Group) const override;
    bool CanDropRowsOn(const TGroupRow& Group) const override;
    bool NewGroupIsPrivate() const override;
    bool ShowEditDialog(DataSet& Groups, const QString& Caption, QWidget* Parent,
                        const std::function<void()>& BeforePost) const override;
    bool PutDroppedRows(qint64 GroupId, const QVariantList& ItemIds) const override;

    // Makes the campaigns members of the group, skipping those that are;
    // returns the number of rows added.
    static int PutEventsInGroup(qint64 GroupId, const QVariantList& EventIds);
};

} // namespace vcrm

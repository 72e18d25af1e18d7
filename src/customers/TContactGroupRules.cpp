/*
 * Makes the rules of the contact group tree and turns rows dropped on a group into memberships,
 * with one warning however many workers were refused.
 */
#include "customers/TContactGroupRules.h"

#include "core/MessageDlg.h"
#include "customers/ContactRoutines.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

std::shared_ptr<TContactGroupRules> TContactGroupRules::Make()
{
    auto rules = std::make_shared<TContactGroupRules>();
    // Assigns only the TGroupTreeRules part of the shared rules; the object stays a
    // TContactGroupRules and keeps its own PutDroppedRows.
    static_cast<TGroupTreeRules&>(*rules) = *TSharedGroupListRules::ForContactGroups();
    return rules;
}

bool TContactGroupRules::PutDroppedRows(qint64 GroupId, const QVariantList& ItemIds) const
{
    QList<qint64> contacts;
    for (const QVariant& id : ItemIds)
        if (id.isValid() && !id.isNull())
            contacts << id.toLongLong();
    const TMembershipResult result = AddContactsToGroup(GroupId, contacts);
    if (!result.RefusedWorkers.isEmpty())
        ShowMessageDlg(TranslateText(QStringLiteral("msgOnlyAdminCanMoveWorkers")), mtWarning, MsgButtons::OK, 0);
    return true;
}

} // namespace vcrm

#pragma once

#include "framework/groups/TGroupTreeRules.h"

#include <memory>

namespace vcrm {

// The contact group tree's rules: those of the shared contact groups, with
// dropped contacts put into a group through the membership writer, which
// keeps workers out of shared groups unless the user is an administrator
// (the others dropped with them still go in).
class TContactGroupRules : public TSharedGroupListRules
{
public:
    static std::shared_ptr<TContactGroupRules> Make();
    bool PutDroppedRows(qint64 GroupId, const QVariantList& ItemIds) const override;
};

} // namespace vcrm

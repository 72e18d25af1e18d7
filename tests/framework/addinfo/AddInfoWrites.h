#pragma once

#include "core/TdmModify.h"
#include "framework/addinfo/AddInfoFieldStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <vector>

namespace vcrm::test {

// Writes one changed value of record `subjId` as a card's save does: in a
// transaction, only over the value `field` was read with. False when the
// row no longer holds it; throws as the store refuses.
inline bool WriteOneValue(Connection& db, AddInfoFieldStore& store, const AddInfoField& field, qint64 subjId,
                          const QVariant& value)
{
    Transaction transaction(db);
    AddInfoFieldStore::ChangedValue change;
    change.field = field;
    change.value = value;
    std::vector<AddInfoFieldStore::ChangedValue> changes{change};
    RowConflict conflict;
    if (!store.writeChanged(subjId, changes, conflict))
        return false;
    transaction.commit();
    return true;
}

} // namespace vcrm::test

#pragma once

#include "core/sql/TSQLBoundText.h"

namespace vcrm {

// The parameter that carries the contact in a rights condition, unless the
// caller names another.
inline const QString kRightsContactParam = QStringLiteral("RightsContactID");

enum class TRightsColumn
{
    CanRead,
    CanWrite
};

// The condition that the record whose id is SubjectColumn may be read (or
// written, by Column) by ContactId through RightsTable: its id is among the
// Subj_id of the rights rows with the right set to 1 that belong to the
// contact himself or to one of his contact groups (cm_ContactInGroup).
// The contact is the bound parameter ParamName, so a statement may hold the
// condition more than once. An administrator is never narrowed: the result
// is empty for him.
//
// SubjectColumn ("cm_Company.id", "m.id") and RightsTable are written into
// the text, so they must be plain names; Error is thrown for anything else.
TSQLBoundText RightsCondition(const QString& SubjectColumn, const QString& RightsTable, qint64 ContactId,
                              bool IsAdmin, TRightsColumn Column = TRightsColumn::CanRead,
                              const QString& ParamName = kRightsContactParam);

// The read-rights condition of the user logged in (CurrentUserID,
// CurrentUserIsAdmin).
TSQLBoundText CurrentUserReadRights(const QString& SubjectColumn, const QString& RightsTable);

} // namespace vcrm

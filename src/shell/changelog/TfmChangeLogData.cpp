/*
 * Extends the inherited query with the change log's columns and adjusts which of its conditions
 * apply.
 */
#include "shell/changelog/TfmChangeLogData.h"

#include "core/sql/TSQLConditions.h"
#include "core/sql/TSQLEngine.h"

namespace vcrm {

TfmChangeLogData::TfmChangeLogData(QWidget* Owner, const QString& RegistryKey, int SectionId)
    : TfmSectionData(Owner, RegistryKey, SectionId)
{
    setObjectName(QStringLiteral("fmChangeLogData"));
}

void TfmChangeLogData::BuildEngine(int TypeId)
{
    TfmSectionData::BuildEngine(TypeId);
    // Without a positive section number or a main table, the engine stays as inherited.
    if (SectionId() <= 0 || !MainFromItem())
        return;
    AddChangeLogColumns(*Engine(), *MainFromItem());
}

void TfmChangeLogData::EnableConditions(bool SingleRecord)
{
    TfmSectionData::EnableConditions(SingleRecord);
    // Must follow the inherited call, whose setting it overrides; single-record queries keep
    // theirs.
    if (!SingleRecord && !FilterFrame && CustomFilterCondition())
        CustomFilterCondition()->Enabled = false;
}

} // namespace vcrm

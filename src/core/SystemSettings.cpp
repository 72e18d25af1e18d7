/*
 * Turns a snapshot of stored parameters into a TSystemSettings and marks dataset fields as
 * required. ReadSystemSettings yields the obligatory lists as text; such a list can go to
 * ApplyObligatoryFields for a single marking, or to KeepObligatoryFields to have it repeated after
 * each open. The latter keeps its state in two properties on the dataset itself.
 */
#include "core/SystemSettings.h"

#include "core/TdmAddInfo.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

namespace vcrm {

namespace {

// The dataset property holding the list KeepObligatoryFields re-applies.
constexpr char kObligatoryListProperty[] = "vcrmObligatoryFields";
constexpr char kObligatoryHookProperty[] = "vcrmObligatoryFieldsHooked";

// The field goes in with the value TSystemSettings gave it and is overwritten with the answer, so
// the struct's initial values are what the lookup receives as defaults.
void readFlag(const TSysInfoSnapshot& params, const char* code, bool& field)
{
    field = TdmAddInfo::GetSysInfoFlag(params, QString::fromLatin1(code), field);
}

void readText(const TSysInfoSnapshot& params, const char* code, QString& field)
{
    field = TdmAddInfo::GetSysInfo(params, QString::fromLatin1(code), field).toString();
}

} // namespace

TSystemSettings ReadSystemSettings(const TSysInfoSnapshot& params)
{
    TSystemSettings s;
    readFlag(params, "ChangeLogEnabled", s.ChangeLogEnabled);
    readFlag(params, "ChangeLogOtherTables", s.ChangeLogOtherTables);
    readFlag(params, "UserCanExportGrid", s.UserCanExportGrid);
    readFlag(params, "UserCanSetDefaultRights", s.UserCanSetDefaultRights);
    readFlag(params, "SetReadAccessAfterInsert", s.SetReadAccessAfterInsert);
    readFlag(params, "SetWriteAccessAfterInsert", s.SetWriteAccessAfterInsert);
    readText(params, "PhoneMask", s.PhoneMask);
    readFlag(params, "UserCanEditFullCompanyName", s.UserCanEditFullCompanyName);
    readFlag(params, "UserCanDeleteFiles", s.UserCanDeleteFiles);
    readFlag(params, "SaveFileHistrory", s.SaveFileHistrory);
    readFlag(params, "CheckPluginRight", s.CheckPluginRight);
    readFlag(params, "NextTaskByProcessRequared", s.NextTaskByProcessRequared);
    readFlag(params, "UserCanCustomizeTabsInHistory", s.UserCanCustomizeTabsInHistory);
    readFlag(params, "UserCanDeleteRecords", s.UserCanDeleteRecords);
    readText(params, "ObligatoryContactFields", s.ObligatoryContactFields);
    readText(params, "ObligatoryCompanyFields", s.ObligatoryCompanyFields);
    readText(params, "ObligatoryMarketingFields", s.ObligatoryMarketingFields);
    readText(params, "ObligatoryOpportunityFields", s.ObligatoryOpportunityFields);
    readText(params, "ObligatoryTaskFields", s.ObligatoryTaskFields);
    // databases made by earlier versions store the start field misspelt, which marked nothing
    s.ObligatoryTaskFields.replace(QStringLiteral("#SatrtDateTime#"), QStringLiteral("#StartDateTime#"),
                                   Qt::CaseInsensitive);
    readFlag(params, "ShowStrangeTask", s.ShowStrangeTask);
    readFlag(params, "SetAuthorReminder", s.SetAuthorReminder);
    // Neither a flag nor a text, so the helpers do not fit; toInt gives 0 for a stored text that
    // is not a number.
    s.SetRightsToResponsible =
        TdmAddInfo::GetSysInfo(params, QStringLiteral("SetRightsToResponsible"), s.SetRightsToResponsible).toInt();
    readFlag(params, "UserCanPrintData", s.UserCanPrintData);
    readFlag(params, "UserCanChangeTaskDate", s.UserCanChangeTaskDate);
    readFlag(params, "UserCanCreateTaskInPast", s.UserCanCreateTaskInPast);
    readFlag(params, "PastTaskReadOnly", s.PastTaskReadOnly);
    readFlag(params, "ShowAllSalesInDetail", s.ShowAllSalesInDetail);
    readFlag(params, "ProductPriceIncludeTax", s.ProductPriceIncludeTax);
    return s;
}

// The "#" on both sides makes only whole names match, in any case: "#Name#Phone#" marks Phone, as
// "#PHONE#" is found, but not PhoneType. An empty list marks nothing. Fields are only switched to
// required, so a shorter list does not release those marked before.
void ApplyObligatoryFields(DataSet& Data, const QString& List)
{
    const QString list = List.toUpper();
    for (int i = 0; i < Data.fieldCount(); ++i) {
        Field& field = Data.field(i);
        if (list.contains(u'#' + field.fieldName().toUpper() + u'#'))
            field.setRequired(true);
    }
}

void KeepObligatoryFields(DataSet& Data, const QString& List)
{
    // Stored before the early return below, so a later call with another list also changes what
    // the installed hook applies.
    Data.setProperty(kObligatoryListProperty, List);
    ApplyObligatoryFields(Data, List);
    // Without this check each call would wrap the previous hook once more and repeat the marking
    // at each open.
    if (Data.property(kObligatoryHookProperty).toBool())
        return;
    Data.setProperty(kObligatoryHookProperty, true);
    // the module's own after-open step (written-field marks) runs first
    DataSet::Hook previous = Data.afterOpenHook();
    // The list is read from the property at each open and not captured, which lets the single hook
    // follow later calls.
    Data.setAfterOpen([previous](DataSet& d) {
        if (previous)
            previous(d);
        ApplyObligatoryFields(d, d.property(kObligatoryListProperty).toString());
    });
}

} // namespace vcrm

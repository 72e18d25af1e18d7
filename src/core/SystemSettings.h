#pragma once

#include <QString>

namespace vcrm {

class DataSet;
struct TSysInfoSnapshot;

// The system-wide settings of cm_SysInfo that the program acts on, one field
// per code, with the value a database without the code gets. A flag is on
// exactly when its stored value is the integer 1.
struct TSystemSettings
{
    bool ChangeLogEnabled = true;
    bool ChangeLogOtherTables = true;
    bool UserCanExportGrid = true;
    bool UserCanSetDefaultRights = true;
    bool SetReadAccessAfterInsert = true;
    bool SetWriteAccessAfterInsert = false;
    QString PhoneMask;
    bool UserCanEditFullCompanyName = true;
    bool UserCanDeleteFiles = true;
    bool SaveFileHistrory = false;
    bool CheckPluginRight = false;
    bool NextTaskByProcessRequared = false;
    bool UserCanCustomizeTabsInHistory = true;
    bool UserCanDeleteRecords = true;
    QString ObligatoryContactFields = QStringLiteral("#NAME#");
    QString ObligatoryCompanyFields = QStringLiteral("#NAME#");
    QString ObligatoryMarketingFields = QStringLiteral("#NAME#");
    QString ObligatoryOpportunityFields = QStringLiteral("#Name#StartDate#Amount#CurrencyRate#SaleType_id#");
    QString ObligatoryTaskFields =
        QStringLiteral("#Name#Type_id#StartDateTime#EndDateTime#TaskState_id#Manager_id#Priority_id#");
    bool ShowStrangeTask = true;
    bool SetAuthorReminder = true;
    int SetRightsToResponsible = 2; // 1 read, 2 read and write, 3 ask
    bool UserCanPrintData = true;
    bool UserCanChangeTaskDate = true;
    bool UserCanCreateTaskInPast = true;
    bool PastTaskReadOnly = false;
    bool ShowAllSalesInDetail = false;
    bool ProductPriceIncludeTax = false;
};

// The settings of a cm_SysInfo snapshot; every missing code keeps its default.
TSystemSettings ReadSystemSettings(const TSysInfoSnapshot& params);

// Marks required every field of Data whose name, upper-cased and enclosed in
// '#', occurs in the upper-cased List ("#NAME#PHONE1#"). Never clears a mark.
void ApplyObligatoryFields(DataSet& Data, const QString& List);
// ApplyObligatoryFields now and again after every later open of Data (its
// fields are made anew at each open); a later call replaces the list.
void KeepObligatoryFields(DataSet& Data, const QString& List);

} // namespace vcrm

#pragma once

#include "framework/TfmSectionData.h"

namespace vcrm {

// The record list of the change-log section: the rows the record writer wrote
// to cm_ChangeLog with the user's and the action's names.
class TfmChangeLogData : public TfmSectionData
{
    Q_OBJECT
public:
    TfmChangeLogData(QWidget* Owner, const QString& RegistryKey, int SectionId);

protected:
    void BuildEngine(int TypeId) override;
    // Without a filter part the whole log is listed (a filter part narrows it).
    void EnableConditions(bool SingleRecord) override;
};

class TSQLEngine;
class TSQLFromItem;

// The log's columns of the record list, and of its filter panel: table, date,
// subject and description of cm_ChangeLog (`Log`), the user's and the action's names.
void AddChangeLogColumns(TSQLEngine& Engine, TSQLFromItem& Log);

// The section number of the change log in the section table.
inline constexpr int kChangeLogSection = 13;

// Registers the change-log section's opener with the main window's navigation.
void RegisterChangeLogSection();

} // namespace vcrm

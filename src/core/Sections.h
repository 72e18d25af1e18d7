#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace vcrm {

// One section of the program: its main table and the tables around it.
struct TSectionInfo
{
    int Code = 0;
    QString Caption; // translated
    int Kind = 0;    // 0 no section, 1 main section, 2 detail entity
    QString TableName;
    bool HasStandardColumns = false;
    QString SubjTypeField;
    bool RightsBySubjType = false;
    bool ReportChapter = false;
    QString AddInfoTable;
    QString AddInfoTypeTable;
    QString RightsTable;
    int GroupKind = 0; // 0 no groups; 1 a group column in the main table; 2 a link table
    QString GroupsTable;
    QString EnteringTable;
    QString GroupsLinkField;
    QString ItemsLinkField;
    int PluginSectionBit = -1;
};
using TSections = QList<TSectionInfo>;

// The section table, filled by InitSections at start-up; NoSectionInfo is a
// copy of its code-0 row.
extern TSections Sections;
extern TSectionInfo NoSectionInfo;
// The 13 translated period names, filled by TranslatePeriodNames.
extern QStringList PeriodNames;

// A set of section kinds (0..7), as FillSectionList takes it.
using TSectionKinds = unsigned;
constexpr TSectionKinds sectionKinds(std::initializer_list<int> kinds)
{
    TSectionKinds set = 0;
    for (int k : kinds)
        set |= 1u << k;
    return set;
}

// A list entry with its object (a code), as pick lists and combo boxes take it.
struct TListItem
{
    QString Text;
    int Object = 0;
    bool operator==(const TListItem&) const = default;
};
using TListItems = QList<TListItem>;

void InitSections();
void AddSection(const TSectionInfo& Info);
// By caption, locale-aware and case-sensitive.
void SortSections();
// A copy of the row with this code; NoSectionInfo for an unknown one (an
// empty record before InitSections).
TSectionInfo FindSection(int Code);
// Clears Items (and Codes when given) and adds every section of a kind in
// Kinds, in table order: caption with the code as object, and the code as
// decimal text in Codes.
void FillSectionList(TListItems& Items, QStringList* Codes, TSectionKinds Kinds);
// The same, only sections with an additional-information table.
void FillAddInfoSectionList(TListItems& Items, QStringList* Codes, TSectionKinds Kinds);
// The same, only sections offered as a report chapter.
void FillReportSectionList(TListItems& Items, QStringList* Codes, TSectionKinds Kinds);

// Clears Items (and Codes when given) and adds the column data types 0 to 11
// that an additional field may take (not 7 "Large text" nor 8 the binary
// object): display name with the code as object, and the code in Codes.
void FillAddInfoTypeList(TListItems& Items, QStringList* Codes);

// Periods: 0 "None", 1 "Today" ... 12 "Next year".
inline constexpr int kPeriodCount = 13;
void TranslatePeriodNames();
void FillPeriodList(TListItems& Items);
// The first and last day of the period around `today` (both at midnight); an
// unknown period, 0 included, leaves the two dates as they are, cut to days.
void GetPeriodDates(int Period, QDateTime& FromDate, QDateTime& ToDate, const QDate& today = QDate::currentDate());
// The first period 1..12 whose days are those of the two dates, else 0.
int FindPeriod(const QDateTime& FromDate, const QDateTime& ToDate, const QDate& today = QDate::currentDate());

} // namespace vcrm

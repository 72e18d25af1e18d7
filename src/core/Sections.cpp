/*
 * Turns a fixed table of sections into the global Sections list and answers lookups, pick lists
 * and date ranges from it. InitSections copies each row through infoOf, which translates the
 * caption, and then sorts by that caption. FindSection and the Fill functions read the shared
 * list, so they see what InitSections and AddSection have put there at the time of the call.
 * Captions are translated once, when the list is built, so after a language change the list must
 * be built again. The period functions are separate and use only a period number and a given day.
 */
#include "core/Sections.h"

#include "core/sql/TSQLEngine.h"
#include "platform/i18n/TranslateText.h"

#include <algorithm>

namespace vcrm {

TSections Sections;
TSectionInfo NoSectionInfo;
QStringList PeriodNames;

namespace {

struct SectionRow
{
    int code;
    const char* caption; // source text
    int kind;
    const char* table;
    bool standardColumns;
    const char* subjTypeField;
    bool reportChapter;
    const char* addInfoTable;
    const char* addInfoTypeTable;
    const char* rightsTable;
    // Kind 1 rows fill groupsTable and groupsLinkField only, kind 2 rows also enteringTable and
    // itemsLinkField; kind 0 rows leave all four empty.
    int groupKind;
    const char* groupsTable;
    const char* enteringTable;
    const char* groupsLinkField;
    const char* itemsLinkField;
    // Each value other than -1 is a different power of two, so several sections fit in one mask; a
    // new row must not reuse a bit.
    int pluginBit;
};

// In code order; code 6 is not used.
const SectionRow kSections[] = {
    {0, "_No section_", 0, "", false, "", true, "", "", "", 0, "", "", "", "", -1},
    {1, "Companies", 1, "cm_Company", true, "CompanyType_id", true, "cm_CompanyInfo", "cm_AddInfoCompanyType",
     "cm_admCompanyRight", 2, "cm_CompanyGroup", "cm_CompanyInGroup", "CompanyGroup_id", "Company_id", 1},
    {2, "Contacts", 1, "cm_Contact", true, "ContactType_id", true, "cm_ContactInfo", "cm_AddInfoContactType",
     "cm_admContactRight", 2, "cm_Group", "cm_ContactInGroup", "Group_id", "Contact_id", 2},
    {3, "Sales", 1, "cm_Sale", true, "SaleType_id", true, "cm_SaleInfo", "cm_AddInfoSaleType", "cm_admSaleRight", 0, "",
     "", "", "", 4},
    {4, "Tasks", 1, "cm_Task", true, "Type_id", true, "cm_TaskInfo", "cm_AddInfoTaskType", "cm_admTaskRight", 0, "", "",
     "", "", 8},
    {5, "Products", 1, "cm_Product", true, "ProductType_id", true, "cm_ProductInfo", "cm_AddInfoProductType",
     "cm_admProductRight", 2, "cm_ProductGroup", "cm_ProductInGroup", "Group_id", "Product_id", 32},
    {7, "Marketing events", 1, "cm_MarketingEvent", true, "EventType_id", true, "cm_MarketingEventInfo",
     "cm_AddInfoEventType", "cm_admMarketingEventRight", 2, "cm_MarketingEventGroup", "cm_EventInGroup",
     "MarketingGroup_id", "MarketingEvent_id", 64},
    {8, "Reports", 1, "cm_Report", false, "", false, "", "", "cm_admReportRight", 1, "cm_ReportGroup", "",
     "ReportGroup_id", "", -1},
    {9, "E-mail", 1, "cm_MailMessage", false, "", false, "", "", "cm_admMessageRight", 1, "cm_MailGroup", "", "Group_id",
     "", -1},
    {10, "Library", 1, "cm_LibraryItem", true, "LibraryType_id", true, "cm_LibraryInfo", "cm_AddInfoLibraryType",
     "cm_admLibraryRight", 2, "cm_LibraryGroup", "cm_LibraryItemInGroup", "Group_id", "Item_id", 128},
    {11, "Products integration", 2, "cm_ProductIntegration", false, "ProductType_id", false,
     "cm_ProductIntegrationInfo", "cm_AddInfoProductIntegrationType", "", 0, "", "", "", "", -1},
    {12, "Documents", 1, "cm_Document", true, "DocumentType_id", true, "cm_DocumentInfo", "cm_AddInfoDocumentType",
     "cm_AdmDocumentRight", 2, "cm_DocumentGroup", "cm_DocumentInGroup", "Group_id", "Document_id", 16},
    {13, "Change log", 1, "cm_ChangeLog", false, "", false, "", "", "", 0, "", "", "", "", -1},
    {14, "Products in document", 2, "cm_ProductInDocument", false, "DocumentType_id", false,
     "cm_ProductInDocumentInfo", "cm_AddInfoProductInDocumentType", "", 0, "", "", "", "", -1},
    {15, "Price type in company", 2, "cm_PriceTypeInCompany", false, "", false, "", "", "", 0, "", "", "", "", -1},
    {16, "Products in sale", 2, "cm_ProductInSale", false, "SaleType_id", false, "cm_ProductInSaleInfo",
     "cm_AddInfoProductInSaleType", "", 0, "", "", "", "", -1},
};

// Only the documents' rights follow the record type.
constexpr int kRightsBySubjTypeSection = 12;

// The position is the period number, so the order must match the cases in GetPeriodDates: "Last
// week" stands at 4 and is computed by case 4.
const char* const kPeriodSources[kPeriodCount] = {
    "None",      "Today",      "Yesterday",  "Tomorrow",      "Last week", "Current week", "Next week",
    "Last month", "Current month", "Next month", "Last year", "Current year", "Next year"};

// Only the caption goes through translation; table and field names are identifiers and are copied
// as they are.
TSectionInfo infoOf(const SectionRow& row)
{
    const auto s = [](const char* text) { return QString::fromLatin1(text); };
    TSectionInfo info;
    info.Code = row.code;
    info.Caption = TranslateText(s(row.caption));
    info.Kind = row.kind;
    info.TableName = s(row.table);
    info.HasStandardColumns = row.standardColumns;
    info.SubjTypeField = s(row.subjTypeField);
    info.RightsBySubjType = row.code == kRightsBySubjTypeSection;
    info.ReportChapter = row.reportChapter;
    info.AddInfoTable = s(row.addInfoTable);
    info.AddInfoTypeTable = s(row.addInfoTypeTable);
    info.RightsTable = s(row.rightsTable);
    info.GroupKind = row.groupKind;
    info.GroupsTable = s(row.groupsTable);
    info.EnteringTable = s(row.enteringTable);
    info.GroupsLinkField = s(row.groupsLinkField);
    info.ItemsLinkField = s(row.itemsLinkField);
    info.PluginSectionBit = row.pluginBit;
    return info;
}

// Shared by the three section list functions, which differ only in the predicate. Items and Codes
// are filled in step, so an index in one is valid in the other.
template<typename Predicate>
void fillList(TListItems& items, QStringList* codes, TSectionKinds kinds, Predicate wanted)
{
    items.clear();
    if (codes)
        codes->clear();
    for (const TSectionInfo& info : Sections) {
        // Kinds holds one bit per kind. With kinds 1 and 2 the set is 6: shifted by 1 it gives 3,
        // whose low bit is set, so main sections pass; shifted by 0 the low bit is clear, so the
        // "No section" row is skipped.
        if (!((kinds >> info.Kind) & 1u) || !wanted(info))
            continue;
        items.append({info.Caption, info.Code});
        if (codes)
            codes->append(QString::number(info.Code));
    }
}

QDate startOfWeek(const QDate& day)
{
    // Qt numbers Monday 1 and Sunday 7, so a Wednesday (3) moves back two days and a Sunday back
    // six.
    return day.addDays(1 - day.dayOfWeek()); // Monday
}

} // namespace

void InitSections()
{
    // Makes a second call possible without doubled rows, but also drops sections that were added
    // through AddSection since the last one.
    Sections.clear();
    // Relies on the code-0 row staying first in kSections.
    NoSectionInfo = infoOf(kSections[0]);
    for (const SectionRow& row : kSections)
        AddSection(infoOf(row));
    SortSections();
}

// Appends without looking for a duplicate code or keeping the order; call SortSections afterwards.
// With two rows of the same code FindSection returns the one that stands first.
void AddSection(const TSectionInfo& Info)
{
    Sections.append(Info);
}

void SortSections()
{
    // The stable sort leaves sections with equal captions in the order they were added.
    std::stable_sort(Sections.begin(), Sections.end(), [](const TSectionInfo& a, const TSectionInfo& b) {
        return QString::localeAwareCompare(a.Caption, b.Caption) < 0;
    });
}

TSectionInfo FindSection(int Code)
{
    for (const TSectionInfo& info : Sections) {
        if (info.Code == Code)
            return info;
    }
    return NoSectionInfo;
}

void FillSectionList(TListItems& Items, QStringList* Codes, TSectionKinds Kinds)
{
    fillList(Items, Codes, Kinds, [](const TSectionInfo&) { return true; });
}

void FillAddInfoSectionList(TListItems& Items, QStringList* Codes, TSectionKinds Kinds)
{
    fillList(Items, Codes, Kinds, [](const TSectionInfo& info) { return !info.AddInfoTable.isEmpty(); });
}

// The code-0 row is marked as a report chapter too, but its kind is 0, so it appears only when
// Kinds includes kind 0.
void FillReportSectionList(TListItems& Items, QStringList* Codes, TSectionKinds Kinds)
{
    fillList(Items, Codes, Kinds, [](const TSectionInfo& info) { return info.ReportChapter; });
}

void TranslatePeriodNames()
{
    PeriodNames.clear();
    for (const char* source : kPeriodSources)
        PeriodNames.append(TranslateText(QString::fromLatin1(source)));
}

void FillAddInfoTypeList(TListItems& Items, QStringList* Codes)
{
    Items.clear();
    if (Codes)
        Codes->clear();
    for (int code = 0; code < 12; ++code) {
        // The skipped types leave a gap in the codes, so a list index is not a type code; read the
        // code from Object or Codes.
        if (code == dtLargeText || code == dtBinary)
            continue;
        Items.append({DataTypeNames[code], code});
        if (Codes)
            Codes->append(QString::number(code));
    }
}

void FillPeriodList(TListItems& Items)
{
    Items.clear();
    // Falls back to the English source text while PeriodNames is still empty. The object is the
    // number GetPeriodDates expects.
    for (int i = 0; i < kPeriodCount; ++i)
        Items.append({i < PeriodNames.size() ? PeriodNames.at(i) : QString::fromLatin1(kPeriodSources[i]), i});
}

void GetPeriodDates(int Period, QDateTime& FromDate, QDateTime& ToDate, const QDate& today)
{
    // The incoming dates are the starting values, so a period that no case handles returns them
    // with the time removed.
    QDate from = FromDate.date();
    QDate to = ToDate.date();
    switch (Period) {
    case 1: from = to = today; break;
    case 2: from = to = today.addDays(-1); break;
    case 3: from = to = today.addDays(1); break;
    case 4:
    case 5:
    case 6:
        // Periods 4, 5 and 6 shift today by -7, 0 and 7 days before the week is taken. On
        // Wednesday the 15th, period 4 goes to the 8th and gives Monday the 6th to Sunday the
        // 12th.
        from = startOfWeek(today.addDays(7 * (Period - 5)));
        to = from.addDays(6);
        break;
    case 7:
    case 8:
    case 9: {
        // addMonths shortens the day where needed, so 31 March with period 7 lands on the last day
        // of February and not in March.
        const QDate month = today.addMonths(Period - 8);
        from = QDate(month.year(), month.month(), 1);
        // The day before the next month's first gives the right end for months of any length, leap
        // years included.
        to = from.addMonths(1).addDays(-1);
        break;
    }
    case 10:
    case 11:
    case 12: {
        const int year = today.year() + (Period - 11);
        from = QDate(year, 1, 1);
        to = QDate(year, 12, 31);
        break;
    }
    default: break;
    }
    FromDate = QDateTime(from, QTime(0, 0));
    ToDate = QDateTime(to, QTime(0, 0));
}

int FindPeriod(const QDateTime& FromDate, const QDateTime& ToDate, const QDate& today)
{
    // Recomputes each period around today and compares days only, so the same two dates can be
    // "Today" now and "Yesterday" a day later. Period 0 is left out because it computes no dates;
    // it is the answer when nothing matches.
    for (int period = 1; period < kPeriodCount; ++period) {
        QDateTime from, to;
        GetPeriodDates(period, from, to, today);
        if (from.date() == FromDate.date() && to.date() == ToDate.date())
            return period;
    }
    return 0;
}

} // namespace vcrm

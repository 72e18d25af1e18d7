/*
 * Builds the table of system dictionaries from a fixed list and finds the dataset behind each
 * entry. FillSystemDictionaries copies kEntries into SystemDictionaries, asks datasetOf for each
 * dataset and sorts by caption. datasetOf prefers a source registered through
 * RegisterSystemDictionaryDataSet over the data modules. Registrations and data modules therefore
 * have to be in place before the fill, since the table keeps the pointers it got then;
 * FindSystemDictionary searches the filled table by number.
 */
#include "core/SystemDictionaries.h"

#include "core/TdmAdmin.h"
#include "core/TdmMain.h"
#include "core/TdmAddInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"

#include <QHash>

#include <algorithm>

namespace vcrm {

std::array<TSystemDictionaryDescription, kSystemDictionaryCount + 1> SystemDictionaries;

namespace {

// Where an entry's dataset lives. Modules of subsystems that are not part of
// the program yet give none; their entries keep number and caption.
enum class Module { None, Main, Admin, AddInfo, Sales, Marketing, Task, Email, Section, Products, Documents,
                    Library, Calculations };

// The number is the dictionary's code, not its place: 55 stands eleventh in the table. Number 0
// marks an empty place that still takes up an index.
struct Entry
{
    int number;
    const char* caption;
    Module module;
    const char* dataset; // dmMain: the list's name; others: the dataset's name
};

// In the order of their indexes 1 to 53.
constexpr Entry kEntries[kSystemDictionaryCount] = {
    {1, "Companies", Module::Main, "CompanyLookup"},
    {2, "Industries", Module::Main, "Industry"},
    {3, "Countries", Module::Main, "Country"},
    {4, "Regions", Module::Main, "Region"},
    {5, "Phone types", Module::Main, "PhoneType"},
    {6, "Cities", Module::Main, "City"},
    {7, "Departments", Module::Main, "Department"},
    {8, "Positions", Module::Main, "Position"},
    {9, "Contact types", Module::Main, "ContactType"},
    {10, "Information sources", Module::Main, "Source"},
    {55, "Campaigns", Module::Marketing, "cdEventLookup"},
    {12, "Opportunity stages", Module::Sales, "cdSaleStage"},
    {13, "Opportunity status", Module::Sales, "cdSaleState"},
    {14, "Contacts", Module::Main, "ContactLookup"},
    {15, "Role in opportunity", Module::Sales, "cdSaleRole"},
    {16, "Products", Module::Sales, "cdProductLookup"},
    {18, "Task types", Module::Task, "cdTaskType"},
    {19, "Task results", Module::Task, "cdTaskResult"},
    {23, "Task states", Module::Task, "cdTaskState"},
    {24, "Opportunities", Module::Sales, "cdSaleLookup"},
    {25, "Role in task", Module::Task, "cdTaskRole"},
    {26, "Users and groups", Module::Admin, "qrAdmUserAndGroup"},
    {27, "Task priorities", Module::Task, "cdTaskPriority"},
    {53, "Role in campaign", Module::Marketing, "cdEventRole"},
    {0, "", Module::None, ""},
    {30, "Company types", Module::Main, "CompanyType"},
    {31, "Banks", Module::Main, "Bank"},
    {34, "Units", Module::Sales, "cdUnit"},
    {35, "Currencies", Module::Sales, "cdCurrency"},
    {36, "Price types", Module::Sales, "cdPriceType"},
    {37, "Taxes", Module::Sales, "cdTax"},
    {38, "Opportunity types", Module::Sales, "cdSaleType"},
    {41, "Loyalty reason", Module::AddInfo, "cdLoyaltyType"},
    {42, "Type of activity", Module::Main, "ActivityType"},
    {0, "", Module::None, ""},
    {0, "", Module::None, ""},
    {50, "Campaign statuses", Module::Marketing, "cdEventState"},
    {51, "Campaign types", Module::Marketing, "cdEventType"},
    {52, "Campaign stages", Module::Marketing, "cdEventStage"},
    {54, "E-mail templates", Module::Email, "cdMailTemplate"},
    {56, "E-mail rules", Module::Email, "cdMailRules"},
    {57, "Filters", Module::Section, "cdSectionFilter"},
    {58, "Product types", Module::Products, "cdProductType"},
    {59, "Documents", Module::Documents, "cdDocumentLookup"},
    {60, "Document types", Module::Documents, "cdDocumentType"},
    {61, "Document signature types", Module::Documents, "cdDocumentSignatureType"},
    {62, "Document states", Module::Documents, "cdDocumentState"},
    {63, "Association roles", Module::Main, "AssRole"},
    {64, "Sale stage groups", Module::Sales, "cdSaleStageGroup"},
    {28, "E-mail accounts", Module::Email, "cdAccount"},
    {65, "LibraryType", Module::Library, "cdLibraryType"},
    {66, "ABCCalculations", Module::Calculations, "cdCalculation"},
    {67, "ABCMeasure", Module::Calculations, "cdMeasure"},
};

// A local static is built at the first call, so even a registration made during another source
// file's static initialisation finds the hash ready.
QHash<int, std::function<DataSet*()>>& subsystemSources()
{
    static QHash<int, std::function<DataSet*()>> sources;
    return sources;
}

// Gives null when the module's object does not exist or no source supplies the dataset. A
// registered source decides alone: if it returns null, the module in the table is not tried.
DataSet* datasetOf(const Entry& e)
{
    // a subsystem that keeps the dictionary's list gives it, whatever module
    // the table names
    if (e.number > 0 && subsystemSources().contains(e.number))
        return SystemDictionaryDataSet(e.number);
    const QString name = QString::fromLatin1(e.dataset);
    switch (e.module) {
    case Module::Main:
        return dmMain ? dmMain->ListDataSet(name) : nullptr;
    // Admin and AddInfo each give one fixed dataset and do not read the name, so a second entry
    // for either would get the same dataset.
    case Module::Admin:
        return dmAdmin ? &dmAdmin->qrAdmUserAndGroup() : nullptr;
    case Module::AddInfo:
        return dmAddInfo ? dmAddInfo->LoyaltyType().cd : nullptr;
    default:
        // a subsystem's module, when it is part of the program
        return SystemDictionaryDataSet(e.number);
    }
}

} // namespace

// Each run rewrites all 53 entries in table order before sorting, so a repeated run picks up
// sources registered since the last one.
void FillSystemDictionaries()
{
    for (int i = 0; i < kSystemDictionaryCount; ++i) {
        const Entry& e = kEntries[i];
        TSystemDictionaryDescription& d = SystemDictionaries[size_t(i) + 1];
        d.Number = e.number;
        d.Caption = e.number == 0 ? QString() : TranslateText(QString::fromLatin1(e.caption));
        d.DataSet = datasetOf(e);
    }
    // Sorting starts at index 1 to leave the unused slot in place. It is stable, so entries with
    // equal captions, such as the three empty ones, keep their table order. Positions depend on
    // the translated captions, so look an entry up by number instead of storing its index.
    std::stable_sort(SystemDictionaries.begin() + 1, SystemDictionaries.end(),
                     [](const TSystemDictionaryDescription& a, const TSystemDictionaryDescription& b) {
                         return QString::localeAwareCompare(a.Caption, b.Caption) < 0;
                     });
}

// A linear search, as the table is ordered by caption and not by number. Before the fill each
// Number is 0, so 26 gives -1; asking for 0 gives the first empty entry, not -1.
int FindSystemDictionary(int Number)
{
    for (int i = 1; i <= kSystemDictionaryCount; ++i)
        if (SystemDictionaries[size_t(i)].Number == Number)
            return i;
    return -1;
}

// An empty Source withdraws the registration instead of being stored, so SystemDictionaryDataSet
// can call whatever it finds; calling an empty std::function would throw.
void RegisterSystemDictionaryDataSet(int Number, std::function<DataSet*()> Source)
{
    if (Source)
        subsystemSources().insert(Number, std::move(Source));
    else
        subsystemSources().remove(Number);
}

DataSet* SystemDictionaryDataSet(int Number)
{
    const auto it = subsystemSources().constFind(Number);
    return it == subsystemSources().constEnd() ? nullptr : (*it)();
}

} // namespace vcrm

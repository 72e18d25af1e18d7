/*
 * Helpers for composing SQL text and looking up names, each usable on its own and without state
 * kept here. QuoteName depends on the global connection, while IsUserAdmin queries the one it is
 * given. Bad input to ReplaceStrings and GetDictionaryTableName ends in an Error rather than in a
 * partial result.
 */
#include "core/SectionsRoutines.h"

#include "core/TdmConnection.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/util/Error.h"


namespace vcrm {

QString ReplaceStrings(const QString& Text, const QStringList& OldPatterns, const QStringList& NewPatterns)
{
    if (OldPatterns.size() != NewPatterns.size())
        throw Error(QStringLiteral("ReplaceStrings: %1 patterns but %2 replacements")
                        .arg(OldPatterns.size())
                        .arg(NewPatterns.size()));
    QString result = Text;
    // The pairs are applied one after another to the same text, so a later pattern also matches
    // what an earlier one inserted: "a" to "b" and then "b" to "c" turns "a" into "c". The order
    // of the lists matters.
    for (qsizetype i = 0; i < OldPatterns.size(); ++i) {
        // An empty pattern would match between all characters, so its pair is skipped.
        if (!OldPatterns.at(i).isEmpty())
            result.replace(OldPatterns.at(i), NewPatterns.at(i), Qt::CaseInsensitive);
    }
    return result;
}

QString QuoteName(const QString& Name)
{
    // the open database's quoting; SQLite's before there is one
    if (dmConnection && dmConnection->ADOConnection().isOpen())
        return dmConnection->ADOConnection().dialect().quoteName(Name);
    return SqlDialect().quoteName(Name);
}

QString StripTrailingColons(const QString& Text)
{
    // Only the end is trimmed: "Name::" becomes "Name", "a:b" stays, and a text of colons alone
    // becomes empty.
    qsizetype end = Text.size();
    while (end > 0 && Text.at(end - 1) == u':')
        --end;
    return Text.left(end);
}

QString GetDictionaryTableName(int Code)
{
    struct Entry { int code; const char* table; };
    // The numbers have gaps (11 and 17, for example); a code in a gap reaches the throw below like
    // one out of range.
    static const Entry kTables[] = {
        {1, "cm_Company"},        {2, "cm_Industry"},        {3, "cm_Country"},
        {4, "cm_Region"},         {5, "cm_PhoneType"},       {6, "cm_City"},
        {7, "cm_Department"},     {8, "cm_Position"},        {9, "cm_ContactType"},
        {10, "cm_Source"},        {12, "cm_SaleStage"},      {13, "cm_SaleState"},
        {14, "cm_Contact"},       {15, "cm_SaleRole"},       {16, "cm_Product"},
        {18, "cm_TaskType"},      {19, "cm_TaskResult"},     {23, "cm_TaskState"},
        {24, "cm_Sale"},          {25, "cm_TaskRole"},       {27, "cm_TaskPriority"},
        {29, "cm_InvoiceType"},   {30, "cm_CompanyType"},    {31, "cm_Bank"},
        {34, "cm_Unit"},          {35, "cm_Currency"},       {36, "cm_PriceType"},
        {37, "cm_Tax"},           {38, "cm_SaleType"},       {41, "cm_LoyaltyType"},
        {42, "cm_ActivityType"},  {43, "cm_InvoiceState"},   {49, "cm_InvoicePaymentType"},
        {50, "cm_EventState"},    {51, "cm_EventType"},      {52, "cm_EventStage"},
        {53, "cm_EventRole"},     {55, "cm_MarketingEvent"}, {58, "cm_ProductType"},
        {65, "cm_LibraryType"},   {66, "cm_ABCCalculation"},
    };
    for (const Entry& e : kTables) {
        if (e.code == Code)
            return QString::fromLatin1(e.table);
    }
    throw Error(TranslateText(QStringLiteral("Unknown dictionary")));
}

// Read through the data layer, as every statement of the windows is: a
// server that does not answer shows the wait window with its Cancel instead
// of holding the program (Qt's driver would wait for it unwatched).
bool IsUserAdmin(Connection& connection, int ContactId)
{
    SqlQuery query(&connection);
    query.setSql(QStringLiteral("select IsAdmin from cm_Contact where id = :id"));
    query.paramByName(QStringLiteral("id")).setAsInteger(ContactId);
    query.open();
    // The row test must come first: an unknown contact has no field to read and counts as not an
    // administrator.
    return !query.isEmpty() && query.field(0).asInteger() != 0;
}

} // namespace vcrm

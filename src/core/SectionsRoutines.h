#pragma once

#include <QString>
#include <QStringList>

namespace vcrm {

class Connection;
class DataSet;

// The line layout placeholders of SQL templates: "#E#", "#T#" and "#ET#".
inline constexpr const char SqlLineBreak[] = "\r\n";
inline constexpr const char SqlTab[] = "\t";
inline constexpr const char SqlLineBreakTab[] = "\r\n\t";

// For each index in order, every occurrence of OldPatterns[i] (ignoring case)
// becomes NewPatterns[i]. Throws Error when the two lists differ in length.
QString ReplaceStrings(const QString& Text, const QStringList& OldPatterns, const QStringList& NewPatterns);
// A column alias quoted for the database's dialect ("[Name]").
QString QuoteName(const QString& Name);
// Text without its trailing ':' characters.
QString StripTrailingColons(const QString& Text);
// The table of a system dictionary number; throws Error "Unknown dictionary"
// for a number that has none.
QString GetDictionaryTableName(int Code);
// Closes and opens the dataset with its controls disabled; the controls are
// enabled again also when reopening fails.
void ReopenDataSet(DataSet& Data);
// True when the contact exists and is an administrator.
bool IsUserAdmin(Connection& connection, int ContactId);

} // namespace vcrm

#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vcrm {

class TdmEmail;

// The items of the rules editor: the conditions and actions of a mail rule,
// each with the code that is also its link value and, for the pattern kinds,
// the `exectype` of its detail row.
namespace RuleItem {
inline constexpr int To = 1;
inline constexpr int Copy = 2;
inline constexpr int From = 3;
inline constexpr int Subject = 4;
inline constexpr int Body = 5;
inline constexpr int MoveToGroup = 6;
inline constexpr int ReplyWithTemplate = 7;
inline constexpr int ForwardTo = 8;
inline constexpr int Account = 9;
} // namespace RuleItem

// The condition codes in the order the editor lists them, and the actions.
inline constexpr int kRuleConditions[] = {RuleItem::To, RuleItem::Copy, RuleItem::From, RuleItem::Subject,
                                          RuleItem::Body, RuleItem::Account};
inline constexpr int kRuleActions[] = {RuleItem::MoveToGroup, RuleItem::ReplyWithTemplate, RuleItem::ForwardTo};

// What an unset parameter shows.
QString RuleUnsetValue();
// Joins the patterns of a condition and the addresses of a forward list.
QString RulePatternSeparator();
// The entries joined by the separator; the unset value for none.
QString JoinRulePatterns(const QStringList& entries);
// The entries of a joined text; none for the unset value.
QStringList SplitRulePatterns(const QString& text);

// The parameters of the rule being edited: the shown value of each item and
// which actions are ticked.
struct TRuleParams
{
    QMap<int, QString> values;
    QSet<int> checked;

    QString value(int code) const { return values.value(code, RuleUnsetValue()); }
    bool isSet(int code) const { return value(code) != RuleUnsetValue(); }
    // At least one condition has a value.
    bool HasConditions() const;
    // At least one ticked action has a value, and none is ticked without.
    bool CheckActions() const;
};

// Stores as the detail rows of a rule the pattern conditions that have a
// value (To, Copy, From, Subject, Body in that order) and, when the forward
// action is ticked, its address list. `withConditions` false stores no
// condition (a rule for every message). `read` holds the rule's details as
// they were when the editor read them, by exectype: only the details that
// differ from them are written, so that a detail the user left alone is
// never written back over another user's change. Without (a new rule, a
// copy) the rule's details are replaced whole. Runs in the caller's
// transaction; throws Error.
void StoreRuleDetails(TdmEmail& module, qint64 ruleId, const TRuleParams& params, bool withConditions,
                      const std::optional<QMap<int, QString>>& read);

} // namespace vcrm

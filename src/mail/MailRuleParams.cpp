/*
 * Converts a rule's parameters between joined text and lists, checks them, and writes them as
 * detail rows. One marker text stands for "no value": joining an empty list yields it, splitting
 * it yields nothing, and a parameter counts as set only while it differs from it. Storing works
 * out the wanted rows first, compares them with those read earlier, and touches the database only
 * for the differences.
 */
#include "mail/MailRuleParams.h"

#include "mail/MailRoutines.h"
#include "mail/TdmEmail.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"

namespace vcrm {

QString RuleUnsetValue()
{
    return QStringLiteral("(...)");
}

QString RulePatternSeparator()
{
    // the rules pass cuts the stored text at the same words
    return QString::fromUtf8(" или ");
}

QString JoinRulePatterns(const QStringList& entries)
{
    return entries.isEmpty() ? RuleUnsetValue() : JoinWithDelimiter(&entries, RulePatternSeparator());
}

QStringList SplitRulePatterns(const QString& text)
{
    QStringList entries;
    if (text != RuleUnsetValue())
        SplitByDelimiter(text, RulePatternSeparator(), &entries);
    return entries;
}

bool TRuleParams::HasConditions() const
{
    for (const int code : kRuleConditions)
        if (isSet(code))
            return true;
    return false;
}

bool TRuleParams::CheckActions() const
{
    bool any = false;
    for (const int code : kRuleActions) {
        if (!checked.contains(code))
            continue;
        // One ticked action without a value fails the whole check, even after a good one: 6 ticked
        // and set, 8 ticked but unset gives false.
        if (!isSet(code))
            return false;
        any = true;
    }
    return any;
}

void StoreRuleDetails(TdmEmail& module, qint64 ruleId, const TRuleParams& params, bool withConditions,
                      const std::optional<QMap<int, QString>>& read)
{
    // what each detail is to hold now; absent: no row
    QMap<int, QString> wanted;
    if (withConditions)
        for (const int code : {RuleItem::To, RuleItem::Copy, RuleItem::From, RuleItem::Subject, RuleItem::Body})
            if (params.isSet(code))
                wanted.insert(code, params.value(code));
    if (params.checked.contains(RuleItem::ForwardTo) && params.isSet(RuleItem::ForwardTo))
        wanted.insert(RuleItem::ForwardTo, params.value(RuleItem::ForwardTo));
    QList<int> changed;
    // A detail has changed when its row appears, disappears or gets another text: read {1: a, 4:
    // b} against wanted {1: a, 5: c} lists 4 and 5.
    for (const int code : {RuleItem::To, RuleItem::Copy, RuleItem::From, RuleItem::Subject, RuleItem::Body,
                           RuleItem::ForwardTo})
        if (!read || wanted.contains(code) != read->contains(code) || wanted.value(code) != read->value(code))
            changed << code;
    // Never taken without `read`: all six codes are then listed, so the old details are cleared
    // even when nothing is wanted.
    if (changed.isEmpty())
        return;
    if (!read) { // nothing read (a new rule, a copy): its details are these alone
        module.ResetRules.paramByName(QStringLiteral("R_ID")).setAsInteger(ruleId);
        module.ResetRules.execSql();
    }
    SqlQuery& drop = module.ResetRuleDetail;
    DataSet& details = module.cdMailRuleDetails;
    details.close();
    module.qrMailRuleDetails.paramByName(QStringLiteral("R_id")).setAsInteger(ruleId);
    details.open();
    for (const int code : changed) {
        // A changed text is a delete followed by an insert; a detail no longer wanted stops after
        // the delete.
        if (read) {
            drop.paramByName(QStringLiteral("R_ID")).setAsInteger(ruleId);
            drop.paramByName(QStringLiteral("T")).setAsInteger(code);
            drop.execSql();
        }
        if (!wanted.contains(code))
            continue;
        details.append();
        details.fieldByName(QStringLiteral("rule_id")).setValue(ruleId);
        details.fieldByName(QStringLiteral("exectype")).setValue(code);
        details.fieldByName(QStringLiteral("pattern")).setValue(wanted.value(code));
        details.post();
    }
    details.close();
}

} // namespace vcrm

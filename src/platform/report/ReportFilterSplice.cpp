/*
 * Builds a report's SQL by replacing each filter placeholder with the condition the variable
 * lookup gives for it, written as AND and the text in parentheses. A scan of the template copies
 * the text and notes where each condition landed; then the finished statement is tokenised once
 * and every noted place is checked. The noted offsets index the output string, so it may only grow
 * by appending until the check is over. A statement with no condition filled in is returned
 * without tokenising.
 */
#include "platform/report/ReportEngine.h"

#include "platform/db/SqlTokenizer.h"
#include "platform/util/Error.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace vcrm {

namespace {

// The filter variables the filter dialog fills: Filter, Filter2 .. Filter10.
bool isFilterVariable(const QString& name)
{
    // The first variable carries no number: filter and filter2 match, filter1 and filter11 do not.
    static const QRegularExpression re(QStringLiteral("^filter([2-9]|10)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

struct Splice
{
    QString name;
    qsizetype open;  // our "(" in the statement
    qsizetype close; // our ")"
};

// checkSplice relies on this never returning: its switch cases call it without a break and would
// otherwise fall into the next case.
[[noreturn]] void refuse(const Splice& s, const QString& statement, const char* why)
{
    throw Error(QStringLiteral("The report filter %1 is not a single condition (%2): %3")
                    .arg(s.name, QString::fromLatin1(why),
                         statement.mid(s.open + 1, s.close - s.open - 1).left(200)));
}

// The spliced text must read, inside the whole statement, as one
// parenthesised expression: our "(" and ")" are real tokens and match each
// other, and nothing between them ends the statement or hides its rest.
void checkSplice(const std::vector<SqlToken>& tokens, const QString& statement, const Splice& s)
{
    size_t k = 0;
    while (k < tokens.size() && tokens[k].start < s.open)
        ++k;
    if (k == tokens.size() || tokens[k].start != s.open || tokens[k].kind != SqlToken::Kind::Symbol)
        refuse(s, statement, "it starts inside a literal");
    // Depth counts from our own parenthesis on. The text a IN (1, 2) gives 1, 2, 1 and then 0 at
    // our closing one, which passes; a = 1) OR (b = 2 reaches 0 at its first closing one and is
    // refused.
    int depth = 0;
    for (; k < tokens.size(); ++k) {
        const SqlToken& t = tokens[k];
        if (t.start > s.close)
            break;
        switch (t.kind) {
        case SqlToken::Kind::Comment:
            refuse(s, statement, "a comment");
        case SqlToken::Kind::Unterminated:
            refuse(s, statement, "an unclosed literal");
        case SqlToken::Kind::Symbol: {
            const QChar c = statement[t.start];
            if (c == u';')
                refuse(s, statement, "a statement separator");
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0) {
                if (t.start != s.close)
                    refuse(s, statement, "a parenthesis closes the condition early");
                return;
            }
            break;
        }
        default:
            if (t.start + t.length > s.close + 1)
                refuse(s, statement, "a literal runs past the condition");
            break;
        }
    }
    refuse(s, statement, "unbalanced parentheses");
}

} // namespace

QString spliceReportFilters(const QString& sql, const ReportEngine::VariableLookup& variables, SqlEngine engine)
{
    QString out;
    out.reserve(sql.size());
    std::vector<Splice> splices;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // quoted texts and comments pass unchanged
        if (c == u'\'' || c == u'"') {
            qsizetype j = sql.indexOf(c, i + 1);
            j = j < 0 ? n : j + 1;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'[') {
            const qsizetype j = sql.indexOf(u']', i + 1);
            // Without a closing bracket, or with a name that is no filter variable, the bracket is
            // copied like any other character.
            if (j > i) {
                const QString name = sql.mid(i + 1, j - i - 1).trimmed();
                if (isFilterVariable(name)) {
                    QVariant value;
                    const QString text = variables && variables(name, value) ? value.toString().trimmed() : QString();
                    if (!text.isEmpty()) {
                        out += QStringLiteral(" AND ");
                        const qsizetype open = out.size();
                        out += u'(' + text + u')';
                        // With 10 characters already written, the AND and its two spaces put open
                        // at 15; the text a=1 then makes the size 20 and close 19.
                        splices.push_back({name, open, out.size() - 1});
                    }
                    i = j + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    if (!splices.empty()) {
        // This waits until all conditions are in, since a quote left open by one changes how
        // everything after it reads.
        const std::vector<SqlToken> tokens = tokenizeSql(out, engine);
        for (const Splice& s : splices)
            checkSplice(tokens, out, s);
    }
    return out;
}

} // namespace vcrm

/*
 * Cuts an SQL text into tokens in one pass from left to right; a token stores only its kind, start
 * and length, so it has meaning only beside the text it came from. The main loop picks a branch by
 * the current character and the one or two after it, and helpers find where a quoted or commented
 * stretch ends. They report a missing end as -1, which becomes one Unterminated token covering the
 * rest of the text. Branch order matters: prefixed literals such as E'..' are tested before plain
 * words, which would otherwise take the prefix letter.
 */
#include "platform/db/SqlTokenizer.h"

namespace vcrm {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
// '$' may continue a name but not begin one, so a$b$ is one word and opens no dollar quote.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The end (one past) of a literal opened by `quote` at `i`; a doubled quote
// stands for itself, and with `backslashEscapes` a backslash takes the next
// character. -1 when the text ends first.
qsizetype quotedEnd(const QString& s, qsizetype i, QChar quote, bool backslashEscapes)
{
    const qsizetype n = s.size();
    for (qsizetype j = i + 1; j < n; ++j) {
        if (backslashEscapes && s[j] == u'\\') {
            ++j;
            continue;
        }
        if (s[j] == quote) {
            // In 'it''s' the quote at 3 is followed by another and both are skipped; the one at 6
            // closes, giving 7.
            if (j + 1 < n && s[j + 1] == quote) {
                ++j;
                continue;
            }
            return j + 1;
        }
    }
    return -1;
}

// "$tag$" at i (PostgreSQL): the tag's length including both dollars, or 0.
qsizetype dollarTag(const QString& s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < s.size() && s[j].isDigit())
        return 0; // $1 is a parameter
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
        ++j;
    // $$ gives 2 and $tag$ gives 5.
    return j < s.size() && s[j] == u'$' ? j - i + 1 : 0;
}

qsizetype blockCommentEnd(const QString& s, qsizetype i, bool nests)
{
    int depth = 0;
    for (qsizetype j = i; j + 1 < s.size(); ++j) {
        if (s[j] == u'/' && s[j + 1] == u'*') {
            depth = nests ? depth + 1 : 1;
            ++j;
        } else if (s[j] == u'*' && s[j + 1] == u'/') {
            if (--depth == 0)
                return j + 2;
            ++j;
        }
    }
    return -1;
}

} // namespace

std::vector<SqlToken> tokenizeSql(const QString& s, SqlEngine engine)
{
    using K = SqlToken::Kind;
    const bool pg = engine == SqlEngine::PostgreSql;
    std::vector<SqlToken> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    const auto push = [&](K kind, qsizetype end) {
        if (end < 0) {
            out.push_back({K::Unterminated, i, n - i});
            i = n;
        } else {
            out.push_back({kind, i, end - i});
            i = end;
        }
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && next == u'-') {
            // The newline stays outside the token, and the end of the text also closes this
            // comment.
            const qsizetype e = s.indexOf(u'\n', i);
            push(K::Comment, e < 0 ? n : e);
        } else if (c == u'/' && next == u'*') {
            push(K::Comment, blockCommentEnd(s, i, pg));
        } else if (c == u'\'') {
            push(K::String, quotedEnd(s, i, u'\'', false));
        } else if (pg && (c == u'e' || c == u'E') && next == u'\'') {
            const qsizetype e = quotedEnd(s, i + 1, u'\'', true);
            push(K::String, e);
        } else if ((c == u'x' || c == u'X' || c == u'b' || c == u'B' || c == u'n' || c == u'N') && next == u'\'') {
            push(K::String, quotedEnd(s, i + 1, u'\'', false));
        } else if (pg && (c == u'u' || c == u'U') && next == u'&' && i + 2 < n && s[i + 2] == u'\'') {
            push(K::String, quotedEnd(s, i + 2, u'\'', false));
        } else if (c == u'"') {
            push(K::QuotedName, quotedEnd(s, i, u'"', false));
        } else if (!pg && c == u'[') {
            const qsizetype e = s.indexOf(u']', i + 1);
            push(K::QuotedName, e < 0 ? -1 : e + 1);
        } else if (!pg && c == u'`') {
            push(K::QuotedName, quotedEnd(s, i, u'`', false));
        } else if (pg && c == u'$' && dollarTag(s, i) > 0) {
            const qsizetype tagLength = dollarTag(s, i);
            const qsizetype close = s.indexOf(QStringView(s).mid(i, tagLength), i + tagLength);
            push(K::String, close < 0 ? -1 : close + tagLength);
        } else if ((c == u':' && isNameStart(next) && (i == 0 || s[i - 1] != u':')) || c == u'?'
                   || (c == u'$' && next.isDigit())) {
            // The test for a preceding colon keeps x::int a cast: two symbols and a word, no
            // parameter.
            qsizetype e = i + 1;
            while (e < n && (c == u':' ? isNameChar(s[e]) : s[e].isDigit()))
                ++e;
            push(K::Parameter, e);
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            qsizetype e = i;
            // A sign belongs to the number only right after e: 1e-5 is one token, 1-5 three. The
            // first character is a digit or dot, so s[e - 1] stays inside the token.
            while (e < n && (s[e].isLetterOrNumber() || s[e] == u'.'
                             || ((s[e] == u'+' || s[e] == u'-') && (s[e - 1] == u'e' || s[e - 1] == u'E'))))
                ++e;
            push(K::Number, e);
        } else if (isNameStart(c)) {
            qsizetype e = i;
            while (e < n && isNameChar(s[e]))
                ++e;
            push(K::Word, e);
        } else {
            // Longer operators come out in pieces: <= is two symbols.
            push(K::Symbol, i + 1);
        }
    }
    return out;
}

} // namespace vcrm

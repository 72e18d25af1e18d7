/*
 * Colours a script line by line in a single scan from left to right, where each branch consumes a
 * whole token so that its inside is not read as something else. An unclosed comment passes to the
 * next line through the block state: highlightBlock reads the previous block's state, and
 * closeComment sets the current one when it finds no closing mark. Qt goes on to the following
 * block when that state changes.
 */
#include "platform/widgets/ScriptHighlighter.h"

#include "platform/script/ScriptLexer.h"

#include <QColor>
#include <QFont>

namespace vcrm {

ScriptHighlighter::ScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    // the lexer's own list: what it reads as a keyword is shown as one
    for (int t = int(script::Tok::And); t <= int(script::Tok::Xor); ++t)
        m_keywords.insert(script::tokenSpelling(script::Tok(t)).toLower());
    for (const char* word : {"true", "false", "result", "exit"})
        m_keywords.insert(QString::fromLatin1(word));
    m_keyword.setFontWeight(QFont::Bold);
    m_keyword.setForeground(QColor(0x00, 0x00, 0x80));
    m_comment.setForeground(QColor(0x00, 0x80, 0x00));
    m_comment.setFontItalic(true);
    m_string.setForeground(QColor(0x80, 0x00, 0x80));
    m_number.setForeground(QColor(0x00, 0x60, 0xA0));
}

// Returns the index just past the closing mark, or the line's length when the comment stays open.
// For "a } b" from 0 the mark is at 2, so three characters are coloured and 3 is returned.
int ScriptHighlighter::closeComment(const QString& text, int from, State state)
{
    const QString close = state == InBraceComment ? QStringLiteral("}") : QStringLiteral("*)");
    const int end = text.indexOf(close, from);
    if (end < 0) {
        setFormat(from, text.size() - from, m_comment);
        setCurrentBlockState(state);
        return text.size();
    }
    const int after = end + int(close.size());
    setFormat(from, after - from, m_comment);
    return after;
}

void ScriptHighlighter::highlightBlock(const QString& text)
{
    // A block keeps the state of its last pass, so without this reset a comment since closed would
    // still run on into the next line.
    setCurrentBlockState(Normal);
    int i = 0;
    const int previous = previousBlockState();
    if (previous == InBraceComment || previous == InParenComment)
        i = closeComment(text, 0, State(previous));
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'/') {
            setFormat(i, n - i, m_comment);
            return;
        }
        if (c == u'{') {
            i = closeComment(text, i, InBraceComment);
            continue;
        }
        if (c == u'(' && i + 1 < n && text.at(i + 1) == u'*') {
            // the comment's text starts after "(*", so "(*)" does not close it
            const int start = i;
            i = closeComment(text, i + 2, InParenComment);
            setFormat(start, 2, m_comment);
            continue;
        }
        // Adjoining quoted parts and # codes form one string: #13'ab'#10 is coloured in one go. An
        // unclosed quote ends with the line.
        if (c == u'\'' || c == u'#') {
            const int start = i;
            while (i < n && (text.at(i) == u'\'' || text.at(i) == u'#')) {
                if (text.at(i) == u'#') {
                    ++i;
                    while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == u'$'))
                        ++i;
                    continue;
                }
                ++i;
                while (i < n && text.at(i) != u'\'')
                    ++i;
                if (i < n)
                    ++i; // the closing quote; a doubled quote opens the next part
            }
            setFormat(start, i - start, m_string);
            continue;
        }
        if (c.isDigit() || (c == u'$' && i + 1 < n && text.at(i + 1).isLetterOrNumber())) {
            const int start = i++;
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == u'.'))
                ++i;
            setFormat(start, i - start, m_number);
            continue;
        }
        // The whole word is taken before the lookup, so "android" does not match "and", and the
        // digit in "x1" is not coloured as a number.
        if (c.isLetter() || c == u'_') {
            const int start = i++;
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == u'_'))
                ++i;
            if (m_keywords.contains(text.mid(start, i - start).toLower()))
                setFormat(start, i - start, m_keyword);
            continue;
        }
        ++i;
    }
}

} // namespace vcrm

#include "moc_ScriptHighlighter.cpp"

#pragma once

#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace vcrm {

// Colours a script of the Pascal dialect as the user types: the language's
// keywords, numbers, string constants ('...' and #13 characters) and the
// three kinds of comments (// to the line's end, { } and (* *), the last
// two across lines).
class ScriptHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit ScriptHighlighter(QTextDocument* document);

    // The formats, for a look at what a position got.
    const QTextCharFormat& keywordFormat() const { return m_keyword; }
    const QTextCharFormat& commentFormat() const { return m_comment; }
    const QTextCharFormat& stringFormat() const { return m_string; }
    const QTextCharFormat& numberFormat() const { return m_number; }

protected:
    void highlightBlock(const QString& text) override;

private:
    // The state a block ends in: inside a { } or a (* *) comment, or neither.
    enum State { Normal = -1, InBraceComment = 1, InParenComment = 2 };

    int closeComment(const QString& text, int from, State state);

    QSet<QString> m_keywords; // lower case
    QTextCharFormat m_keyword, m_comment, m_string, m_number;
};

} // namespace vcrm

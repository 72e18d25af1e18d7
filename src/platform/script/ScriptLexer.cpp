/*
 * Cuts script text into a flat list of tokens, each with the line and column where it starts.
 * tokenize runs a Lexer once over the text: it skips blanks and comments, notes the position, and
 * lets the first character decide between a word, a number, a string and a symbol. The first error
 * throws a SyntaxError and no tokens are returned. The keyword table serves both directions, from
 * word to token while reading and from token back to word when tokenSpelling and describe name one
 * for a message.
 */
#include "platform/script/ScriptLexer.h"
#include "platform/i18n/TranslateText.h"

#include <QHash>

#include <cmath>

namespace vcrm::script {

namespace {

// Keys must be lower case, because lexOne lowers a word before looking it up; this is what makes
// keywords case-insensitive. Each token may appear once, as tokenSpelling searches the table by
// value. It is built on the first call and then shared.
const QHash<QString, Tok>& keywords()
{
    static const QHash<QString, Tok> table = {
        {QStringLiteral("and"), Tok::And}, {QStringLiteral("array"), Tok::Array},
        {QStringLiteral("begin"), Tok::Begin}, {QStringLiteral("case"), Tok::Case},
        {QStringLiteral("const"), Tok::Const}, {QStringLiteral("div"), Tok::Div},
        {QStringLiteral("do"), Tok::Do}, {QStringLiteral("downto"), Tok::Downto},
        {QStringLiteral("else"), Tok::Else}, {QStringLiteral("end"), Tok::EndKw},
        {QStringLiteral("except"), Tok::Except}, {QStringLiteral("finally"), Tok::Finally},
        {QStringLiteral("for"), Tok::For}, {QStringLiteral("function"), Tok::Function},
        {QStringLiteral("if"), Tok::If}, {QStringLiteral("in"), Tok::In},
        {QStringLiteral("mod"), Tok::Mod}, {QStringLiteral("nil"), Tok::Nil},
        {QStringLiteral("not"), Tok::Not}, {QStringLiteral("of"), Tok::Of},
        {QStringLiteral("or"), Tok::Or}, {QStringLiteral("procedure"), Tok::Procedure},
        {QStringLiteral("raise"), Tok::Raise}, {QStringLiteral("repeat"), Tok::Repeat},
        {QStringLiteral("shl"), Tok::Shl}, {QStringLiteral("shr"), Tok::Shr},
        {QStringLiteral("then"), Tok::Then}, {QStringLiteral("to"), Tok::To},
        {QStringLiteral("try"), Tok::Try}, {QStringLiteral("until"), Tok::Until},
        {QStringLiteral("uses"), Tok::Uses}, {QStringLiteral("var"), Tok::Var},
        {QStringLiteral("while"), Tok::While}, {QStringLiteral("with"), Tok::With},
        {QStringLiteral("xor"), Tok::Xor},
    };
    return table;
}

// Letters of other alphabets count too, not just A to Z. The test sees one UTF-16 unit at a time,
// so letters stored as surrogate pairs are not accepted.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool isHex(QChar c)
{
    return c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

class Lexer
{
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    // The list always closes with an End token that carries the position after the last blank or
    // comment, so it is never empty. The position must be stored before lexOne, which moves m_pos
    // and reports errors at the token's start.
    std::vector<Token> run()
    {
        std::vector<Token> out;
        for (;;) {
            skipBlanks();
            Token t;
            t.line = m_line;
            t.column = column();
            if (m_pos >= m_text.size()) {
                out.push_back(t);
                return out;
            }
            lexOne(t);
            out.push_back(std::move(t));
        }
    }

private:
    // Gives a null character past the end, so looking ahead needs no bounds check. Loops still
    // compare m_pos with the size, since a null character alone does not prove that the text is
    // over.
    QChar at(qsizetype p) const { return p < m_text.size() ? m_text[p] : QChar(); }
    QChar cur() const { return at(m_pos); }
    // Counts from 1 in UTF-16 units, so a tab is one column.
    int column() const { return int(m_pos - m_lineStart) + 1; }

    [[noreturn]] void fail(int line, int col, const QString& message) const
    {
        throw SyntaxError{line, col, message};
    }

    // Needed wherever the character may be a line feed, as it keeps m_line and m_lineStart in step
    // with m_pos. Code that has already ruled out a line feed raises m_pos directly. Only the line
    // feed starts a line, so a CR LF pair counts once.
    void advance()
    {
        if (cur() == QLatin1Char('\n')) {
            ++m_line;
            m_lineStart = m_pos + 1;
        }
        ++m_pos;
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const QChar c = cur();
            if (c.isSpace()) {
                advance();
            } else if (c == QLatin1Char('/') && at(m_pos + 1) == QLatin1Char('/')) {
                // Stops in front of the line feed and leaves it to the next round, where advance
                // counts the line.
                while (m_pos < m_text.size() && cur() != QLatin1Char('\n'))
                    ++m_pos;
            } else if (c == QLatin1Char('{')) {
                skipComment(1, QStringLiteral("}"));
            } else if (c == QLatin1Char('(') && at(m_pos + 1) == QLatin1Char('*')) {
                skipComment(2, QStringLiteral("*)"));
            } else {
                return;
            }
        }
    }

    // Ends at the first closing mark, so comments of one style do not nest, while the other
    // style's closing mark is plain text. The opening is passed first, so (*) is not a complete
    // comment. An error points to the opening, not to the end of the script.
    void skipComment(int openLength, const QString& close)
    {
        const int line = m_line;
        const int col = column();
        for (int i = 0; i < openLength; ++i)
            advance();
        while (m_pos < m_text.size()) {
            if (QStringView(m_text).mid(m_pos).startsWith(close)) {
                for (qsizetype i = 0; i < close.size(); ++i)
                    advance();
                return;
            }
            advance();
        }
        fail(line, col, TranslateText(QStringLiteral("Unterminated comment")));
    }

    void lexOne(Token& t)
    {
        const QChar c = cur();
        if (isIdentStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isIdentPart(cur()))
                ++m_pos;
            t.text = m_text.mid(start, m_pos - start);
            // The text keeps the script's spelling; only the lookup is lowered. A word not in the
            // table is an identifier.
            t.type = keywords().value(t.text.toLower(), Tok::Ident);
            return;
        }
        // A $ without a hex digit after it falls through to lexSymbol and is refused there.
        if (c.isDigit() || (c == QLatin1Char('$') && isHex(at(m_pos + 1)))) {
            lexNumber(t);
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            lexString(t);
            return;
        }
        lexSymbol(t);
    }

    void lexNumber(Token& t)
    {
        const qsizetype start = m_pos;
        if (cur() == QLatin1Char('$')) {
            ++m_pos;
            while (m_pos < m_text.size() && isHex(cur()))
                ++m_pos;
            bool ok = false;
            // Read as unsigned, so the full 64 bits can be written: $FFFFFFFFFFFFFFFF is stored as
            // -1. More bits than that are an error, with no fallback to a real.
            const quint64 v = QStringView(m_text).mid(start + 1, m_pos - start - 1).toULongLong(&ok, 16);
            if (!ok)
                fail(t.line, t.column, TranslateText(QStringLiteral("Integer constant too large")));
            t.type = Tok::Int;
            t.intValue = qint64(v);
            return;
        }
        while (m_pos < m_text.size() && cur().isDigit())
            ++m_pos;
        bool real = false;
        // "1..5" is a range, not the real "1."
        if (cur() == QLatin1Char('.') && at(m_pos + 1).isDigit()) {
            real = true;
            ++m_pos;
            while (m_pos < m_text.size() && cur().isDigit())
                ++m_pos;
        }
        // The e belongs to the number only if a digit follows, directly or after a sign. Thus
        // 1else gives the number 1 and the keyword else. The step of two passes the e and the sign
        // or first digit.
        if ((cur() == QLatin1Char('e') || cur() == QLatin1Char('E'))
            && (at(m_pos + 1).isDigit()
                || ((at(m_pos + 1) == QLatin1Char('+') || at(m_pos + 1) == QLatin1Char('-'))
                    && at(m_pos + 2).isDigit()))) {
            real = true;
            m_pos += 2;
            while (m_pos < m_text.size() && cur().isDigit())
                ++m_pos;
        }
        const QStringView digits = QStringView(m_text).mid(start, m_pos - start);
        bool ok = false;
        // A decimal integer too large for qint64 becomes a real instead of failing:
        // 9223372036854775808 is one above the limit and gives Tok::Real. A number beyond the
        // range of double is an error.
        if (!real) {
            t.intValue = digits.toLongLong(&ok);
            if (ok) {
                t.type = Tok::Int;
                return;
            }
        }
        t.realValue = digits.toDouble(&ok);
        if (!ok || !std::isfinite(t.realValue))
            fail(t.line, t.column, TranslateText(QStringLiteral("Invalid number '%1'")).arg(digits));
        t.type = Tok::Real;
    }

    // 'it''s' #13#10 'next': quoted parts and character codes run together.
    void lexString(Token& t)
    {
        // Parts join only when they touch: 'a'#13'b' is one token, and any other character, even a
        // blank, ends it.
        t.type = Tok::String;
        for (;;) {
            if (cur() == QLatin1Char('\'')) {
                const int line = m_line;
                const int col = column();
                ++m_pos;
                for (;;) {
                    // A string cannot span lines. Since line ends are refused here, m_pos can move
                    // on below without advance. The error names the quote that opened this part,
                    // which may lie after the token's start.
                    if (m_pos >= m_text.size() || cur() == QLatin1Char('\n') || cur() == QLatin1Char('\r'))
                        fail(line, col, TranslateText(QStringLiteral("Unterminated string")));
                    if (cur() == QLatin1Char('\'')) {
                        // Two quotes stand for one and the string goes on: '''' holds a single
                        // quote, while '' is empty.
                        if (at(m_pos + 1) == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    t.text += cur();
                    ++m_pos;
                }
            } else if (cur() == QLatin1Char('#')) {
                const int col = column();
                ++m_pos;
                const qsizetype start = m_pos;
                bool ok = false;
                uint code = 0;
                if (cur() == QLatin1Char('$')) {
                    ++m_pos;
                    while (m_pos < m_text.size() && isHex(cur()))
                        ++m_pos;
                    // The digits start one later than in the decimal form because of the $, so
                    // #$41 and #65 both give A.
                    code = QStringView(m_text).mid(start + 1, m_pos - start - 1).toUInt(&ok, 16);
                } else {
                    while (m_pos < m_text.size() && cur().isDigit())
                        ++m_pos;
                    code = QStringView(m_text).mid(start, m_pos - start).toUInt(&ok, 10);
                }
                // One code fills one 16-bit unit, so a character above 0xFFFF has to be written as
                // two codes, its surrogate pair. A # without digits fails here too, as nothing
                // could be converted.
                if (!ok || code > 0xFFFF)
                    fail(m_line, col, TranslateText(QStringLiteral("Invalid character code")));
                t.text += QChar(char16_t(code));
            } else {
                return;
            }
        }
    }

    // Tries the two-character symbol before its one-character start, or <= would come out as < and
    // =. At the end of the text n is null and the short form is taken.
    void lexSymbol(Token& t)
    {
        const QChar c = cur();
        const QChar n = at(m_pos + 1);
        auto two = [&](Tok type) { t.type = type; m_pos += 2; };
        auto one = [&](Tok type) { t.type = type; m_pos += 1; };
        switch (c.unicode()) {
        case '+': one(Tok::Plus); return;
        case '-': one(Tok::Minus); return;
        case '*': one(Tok::Star); return;
        case '/': one(Tok::Slash); return;
        case '=': one(Tok::Eq); return;
        case '<':
            if (n == QLatin1Char('>')) two(Tok::Ne);
            else if (n == QLatin1Char('=')) two(Tok::Le);
            else one(Tok::Lt);
            return;
        case '>':
            if (n == QLatin1Char('=')) two(Tok::Ge);
            else one(Tok::Gt);
            return;
        case ':':
            if (n == QLatin1Char('=')) two(Tok::Assign);
            else one(Tok::Colon);
            return;
        case '(': one(Tok::LParen); return;
        case ')': one(Tok::RParen); return;
        case '[': one(Tok::LBracket); return;
        case ']': one(Tok::RBracket); return;
        case ',': one(Tok::Comma); return;
        case ';': one(Tok::Semi); return;
        case '.':
            if (n == QLatin1Char('.')) two(Tok::DotDot);
            else one(Tok::Dot);
            return;
        default: break;
        }
        fail(t.line, t.column, TranslateText(QStringLiteral("Illegal character '%1'")).arg(c));
    }

    // A reference, so the text must outlive the Lexer; tokenize uses the Lexer up within one
    // expression.
    const QString& m_text;
    qsizetype m_pos = 0;
    qsizetype m_lineStart = 0;
    int m_line = 1;
};

} // namespace

std::vector<Token> tokenize(const QString& text)
{
    return Lexer(text).run();
}

QString tokenSpelling(Tok t)
{
    switch (t) {
    case Tok::End: return QStringLiteral("end of script");
    case Tok::Ident: return QStringLiteral("identifier");
    case Tok::Int:
    case Tok::Real: return QStringLiteral("number");
    case Tok::String: return QStringLiteral("string constant");
    case Tok::Plus: return QStringLiteral("+");
    case Tok::Minus: return QStringLiteral("-");
    case Tok::Star: return QStringLiteral("*");
    case Tok::Slash: return QStringLiteral("/");
    case Tok::Eq: return QStringLiteral("=");
    case Tok::Ne: return QStringLiteral("<>");
    case Tok::Lt: return QStringLiteral("<");
    case Tok::Le: return QStringLiteral("<=");
    case Tok::Gt: return QStringLiteral(">");
    case Tok::Ge: return QStringLiteral(">=");
    case Tok::Assign: return QStringLiteral(":=");
    case Tok::LParen: return QStringLiteral("(");
    case Tok::RParen: return QStringLiteral(")");
    case Tok::LBracket: return QStringLiteral("[");
    case Tok::RBracket: return QStringLiteral("]");
    case Tok::Comma: return QStringLiteral(",");
    case Tok::Semi: return QStringLiteral(";");
    case Tok::Colon: return QStringLiteral(":");
    case Tok::Dot: return QStringLiteral(".");
    case Tok::DotDot: return QStringLiteral("..");
    default: break;
    }
    // Keywords are found by searching the table for the value. A new symbol token needs its own
    // case above, or it ends up with the empty string below.
    for (auto it = keywords().cbegin(); it != keywords().cend(); ++it)
        if (it.value() == t)
            return it.key();
    return QString();
}

// An identifier is quoted as the script wrote it, while numbers and strings are named by their
// class without their value. A keyword appears in lower case, so BEGIN is shown as 'begin'.
QString describe(const Token& t)
{
    switch (t.type) {
    case Tok::Ident: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
    case Tok::End:
    case Tok::Int:
    case Tok::Real:
    case Tok::String: return tokenSpelling(t.type);
    default: return QLatin1Char('\'') + tokenSpelling(t.type) + QLatin1Char('\'');
    }
}

} // namespace vcrm::script

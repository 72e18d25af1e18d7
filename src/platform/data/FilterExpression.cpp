/*
 * Compiles a filter text into a tree of conditions and tests rows against it. The constructor
 * parses the text into a flat vector of nodes that refer to each other by index. bind then has to
 * run before rows are tested: it turns field names into cell indexes and converts literals to the
 * type of the field they face. After that matches walks the tree for each row and needs no parsing
 * or name lookup. Errors in the syntax, the names or the literals surface as Error during the
 * first two steps.
 */
#include "platform/data/FilterExpression.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataText.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/util/Error.h"

namespace vcrm {

// Children are indexes into the node vector and not pointers, because the vector moves its nodes
// when it grows; -1 means no child. Not uses left alone, and the comparison and Null tests use the
// operands instead of children.
struct FilterExpression::Node
{
    enum Kind { And, Or, Not, Compare, IsNull, NotNull };
    Kind kind = Compare;
    int left = -1, right = -1;
    QString op;
    Operand a, b;
};

namespace {

// Keywords arrive as Name tokens and are recognised by the parser. A Text token holds its content
// without quotes, so 'null' in quotes is an ordinary text.
struct Token
{
    enum Kind { End, Name, Text, Number, Op, Open, Close };
    Kind kind = End;
    QString text;
};

// A recursive descent parser with one token of lookahead. From loosest to tightest the levels are
// or, and, not, comparison. Each parse method starts at the current token and leaves m_tok on the
// first token it did not use.
class Parser
{
public:
    Parser(const QString& text, std::vector<FilterExpression::Node>& nodes)
        : m_text(text), m_nodes(nodes)
    {
        // Loads the first token, which the parse methods expect to find in place.
        advance();
    }

    int parseAll()
    {
        const int root = parseOr();
        // The grammar stops at the first token it cannot use, so without this check "a = 1 b"
        // would be accepted as "a = 1".
        if (m_tok.kind != Token::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(m_tok.text));
        return root;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw Error(dataText("The filter \"%1\" is not valid: %2").arg(m_text, what));
    }

    bool isKeyword(const char* word) const
    {
        return m_tok.kind == Token::Name && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void advance()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_tok = Token();
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            m_tok = {c == QLatin1Char('(') ? Token::Open : Token::Close, QString(c)};
            ++m_pos;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            readQuoted(c);
        } else if (c == QLatin1Char('[')) {
            // Brackets let a name hold blanks or other special characters, as in [Last Name]; the
            // brackets themselves are dropped.
            const int end = m_text.indexOf(QLatin1Char(']'), m_pos);
            if (end < 0)
                fail(QStringLiteral("missing \"]\""));
            m_tok = {Token::Name, m_text.mid(m_pos + 1, end - m_pos - 1)};
            m_pos = end + 1;
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && m_pos + 1 < m_text.size()
                                     && m_text[m_pos + 1].isDigit())) {
            // Steps over a leading sign or dot, which the loop would not accept as a sign. A minus
            // belongs to a number only when a digit follows directly; there is no arithmetic.
            const int start = m_pos++;
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
                ++m_pos;
            m_tok = {Token::Number, m_text.mid(start, m_pos - start)};
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')
                                             || m_text[m_pos] == QLatin1Char('.')))
                ++m_pos;
            m_tok = {Token::Name, m_text.mid(start, m_pos - start)};
        } else {
            // The two-character operators must come first, otherwise "<=" would be read as "<"
            // followed by a stray "=".
            static const char* const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
            for (const char* op : ops) {
                if (QStringView(m_text).mid(m_pos).startsWith(QLatin1String(op))) {
                    m_tok = {Token::Op, QString::fromLatin1(op)};
                    m_pos += int(qstrlen(op));
                    return;
                }
            }
            fail(QStringLiteral("unexpected \"%1\"").arg(c));
        }
    }

    // A doubled quote stands for one quote character: 'O''Brien' gives O'Brien. The other kind of
    // quote needs no doubling inside the text.
    void readQuoted(QChar quote)
    {
        QString value;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("unterminated text"));
            const QChar ch = m_text[m_pos++];
            if (ch == quote) {
                if (m_pos < m_text.size() && m_text[m_pos] == quote) { // doubled quote
                    value += quote;
                    ++m_pos;
                    continue;
                }
                break;
            }
            value += ch;
        }
        m_tok = {Token::Text, value};
    }

    // Children are added before their parent. For "a = 1 or b = 2 and c = 3" the comparisons get
    // 0, 1 and 2, the And of 1 and 2 gets 3, and the Or of 0 and 3 gets 4, which is the root.
    int add(FilterExpression::Node node)
    {
        m_nodes.push_back(std::move(node));
        return int(m_nodes.size()) - 1;
    }

    int parseOr()
    {
        int left = parseAnd();
        // Each round makes the tree so far the left child of a new node, so a chain groups from
        // the left; parseAnd does the same.
        while (isKeyword("or")) {
            advance();
            FilterExpression::Node n;
            n.kind = FilterExpression::Node::Or;
            n.left = left;
            n.right = parseAnd();
            left = add(std::move(n));
        }
        return left;
    }

    int parseAnd()
    {
        int left = parseNot();
        while (isKeyword("and")) {
            advance();
            FilterExpression::Node n;
            n.kind = FilterExpression::Node::And;
            n.left = left;
            n.right = parseNot();
            left = add(std::move(n));
        }
        return left;
    }

    // "not" takes just the next condition: "not a = 1 and b = 2" means (not a = 1) and b = 2.
    // Parentheses enclose whole conditions, not single operands.
    int parseNot()
    {
        if (isKeyword("not")) {
            advance();
            FilterExpression::Node n;
            n.kind = FilterExpression::Node::Not;
            n.left = parseNot();
            return add(std::move(n));
        }
        if (m_tok.kind == Token::Open) {
            advance();
            const int inner = parseOr();
            if (m_tok.kind != Token::Close)
                fail(QStringLiteral("missing \")\""));
            advance();
            return inner;
        }
        return parseComparison();
    }

    FilterExpression::Operand parseOperand()
    {
        FilterExpression::Operand o;
        switch (m_tok.kind) {
        case Token::Name:
            if (isKeyword("null"))
                o.isNull = true;
            else if (isKeyword("true") || isKeyword("false"))
                o.value = isKeyword("true");
            else
                o.name = m_tok.text;
            break;
        case Token::Text:
            o.value = m_tok.text;
            break;
        case Token::Number:
            // A dot makes the literal a double, otherwise it is a 64-bit integer; bind converts it
            // again when it faces a field.
            if (m_tok.text.contains(QLatin1Char('.')))
                o.value = m_tok.text.toDouble();
            else
                o.value = m_tok.text.toLongLong();
            break;
        default:
            fail(m_tok.kind == Token::End ? QStringLiteral("unexpected end")
                                          : QStringLiteral("unexpected \"%1\"").arg(m_tok.text));
        }
        advance();
        return o;
    }

    int parseComparison()
    {
        FilterExpression::Node n;
        n.a = parseOperand();
        if (isKeyword("is")) {
            advance();
            bool negate = false;
            if (isKeyword("not")) {
                negate = true;
                advance();
            }
            if (!isKeyword("null"))
                fail(QStringLiteral("\"null\" expected after \"is\""));
            advance();
            n.kind = negate ? FilterExpression::Node::NotNull : FilterExpression::Node::IsNull;
            return add(std::move(n));
        }
        // A field alone is no condition, even a Boolean one: it has to be written as "Active =
        // true".
        if (m_tok.kind != Token::Op)
            fail(QStringLiteral("comparison expected after \"%1\"").arg(n.a.name.isEmpty() ? n.a.value.toString() : n.a.name));
        // One spelling of "not equal" is kept, so evaluate has to know just "<>".
        n.op = m_tok.text == QLatin1String("!=") ? QStringLiteral("<>") : m_tok.text;
        advance();
        n.b = parseOperand();
        if (n.a.isNull || n.b.isNull) { // "= null" tests for Null
            if (n.op != QLatin1String("=") && n.op != QLatin1String("<>"))
                fail(QStringLiteral("null compares only with = or <>"));
            // The Null tests look at operand a alone, so "null = Name" is turned round. Both
            // permitted operators are symmetric and need no change.
            if (n.a.isNull)
                std::swap(n.a, n.b);
            n.kind = n.op == QLatin1String("=") ? FilterExpression::Node::IsNull : FilterExpression::Node::NotNull;
        }
        return add(std::move(n));
    }

    QString m_text;
    int m_pos = 0;
    Token m_tok;
    std::vector<FilterExpression::Node>& m_nodes;
};

// Returns a reference into the row or the node, so testing a row copies no values; it is good only
// as long as both exist.
const QVariant& operandValue(const FilterExpression::Operand& o, const QVariant* cells)
{
    return o.field >= 0 ? cells[o.field] : o.value;
}

} // namespace

FilterExpression::FilterExpression(const QString& text)
{
    Parser parser(text, m_nodes);
    m_root = parser.parseAll();
}

// Defined here because destroying the node vector needs the complete Node type, which this file
// defines.
FilterExpression::~FilterExpression() = default;

void FilterExpression::bind(const DataSet& dataSet)
{
    auto resolve = [&](Operand& o) {
        if (o.name.isEmpty())
            return;
        const Field& f = dataSet.fieldByName(o.name); // throws naming dataset and field
        o.field = f.index();
        o.type = f.dataType();
    };
    // Converts a literal once, so that rows are compared against a value already in the field's
    // storage form. A blank text facing a number, boolean or date field becomes Null here, and
    // such a comparison matches no row.
    auto convert = [&](Operand& literal, const Operand& fieldSide) {
        if (literal.field >= 0 || fieldSide.field < 0 || literal.isNull)
            return;
        literal.type = fieldSide.type;
        const auto stored = fieldvalue::toStorage(fieldSide.type, literal.value);
        if (!stored)
            throw Error(dataText("The value \"%1\" is not a valid %2 value for field \"%3\" of dataset \"%4\"")
                            .arg(literal.value.toString(), fieldTypeName(fieldSide.type), fieldSide.name,
                                 dataSet.displayName()));
        literal.value = *stored;
    };
    for (Node& n : m_nodes) {
        if (n.kind != Node::Compare && n.kind != Node::IsNull && n.kind != Node::NotNull)
            continue;
        resolve(n.a);
        resolve(n.b);
        // Both names must be resolved before this point, since convert tells a literal from a
        // field by the cell index.
        convert(n.a, n.b);
        convert(n.b, n.a);
    }
}

// The cells must be in the field order of the dataset given to bind. A negative root stands for no
// condition and lets the row through.
bool FilterExpression::matches(const QVariant* cells) const
{
    return m_root < 0 || evaluate(m_root, cells);
}

bool FilterExpression::evaluate(int index, const QVariant* cells) const
{
    const Node& n = m_nodes[size_t(index)];
    switch (n.kind) {
    case Node::And: return evaluate(n.left, cells) && evaluate(n.right, cells);
    case Node::Or: return evaluate(n.left, cells) || evaluate(n.right, cells);
    case Node::Not: return !evaluate(n.left, cells);
    case Node::IsNull: return !operandValue(n.a, cells).isValid();
    case Node::NotNull: return operandValue(n.a, cells).isValid();
    case Node::Compare: break;
    }
    const QVariant& a = operandValue(n.a, cells);
    const QVariant& b = operandValue(n.b, cells);
    // A comparison with Null is false for every operator, "<>" included. The logic has two values,
    // so "not (a = 5)" is true when a is Null.
    if (!a.isValid() || !b.isValid())
        return false;
    // The field side decides how the values compare; between two fields the left one does.
    const FieldType type = n.a.field >= 0 ? n.a.type : n.b.type;
    const int c = fieldvalue::compare(type, a, b);
    if (n.op == QLatin1String("=")) return c == 0;
    if (n.op == QLatin1String("<>")) return c != 0;
    if (n.op == QLatin1String("<")) return c < 0;
    if (n.op == QLatin1String(">")) return c > 0;
    if (n.op == QLatin1String("<=")) return c <= 0;
    // Only ">=" is left, as the tokenizer produces no further operators.
    return c >= 0;
}

} // namespace vcrm

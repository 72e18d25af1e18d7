#pragma once

#include <QString>

#include <vector>

namespace vcrm::script {

enum class Tok : quint8 {
    End, Ident, Int, Real, String,
    Plus, Minus, Star, Slash, Eq, Ne, Lt, Le, Gt, Ge, Assign,
    LParen, RParen, LBracket, RBracket, Comma, Semi, Colon, Dot, DotDot,
    // keywords
    And, Array, Begin, Case, Const, Div, Do, Downto, Else, EndKw, Except, Finally, For,
    Function, If, In, Mod, Nil, Not, Of, Or, Procedure, Raise, Repeat, Shl, Shr, Then,
    To, Try, Until, Uses, Var, While, With, Xor
};

struct Token
{
    Tok type = Tok::End;
    int line = 1;
    int column = 1;
    QString text;   // identifier as written, string contents
    qint64 intValue = 0;
    double realValue = 0.0;
};

// Thrown by the lexer and the parser: the first syntax error.
struct SyntaxError
{
    int line;
    int column;
    QString message;
};

// Splits a script into tokens; comments and blanks are dropped. Throws
// SyntaxError for an unterminated string or comment and for stray characters.
std::vector<Token> tokenize(const QString& text);

// How a token is named in "'x' expected but 'y' found".
QString describe(const Token& t);
QString tokenSpelling(Tok t);

} // namespace vcrm::script

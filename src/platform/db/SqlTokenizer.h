#pragma once

#include "platform/db/SqlDialect.h"

#include <QString>

#include <vector>

namespace vcrm {

// One token of an SQL text as the engine itself reads it.
struct SqlToken
{
    enum class Kind {
        Word,        // a keyword or an unquoted name
        Number,
        String,      // a text literal of any form ('..', E'..', $$..$$, X'..')
        QuotedName,  // "..", and on SQLite also [..] and `..`
        Parameter,   // :name, ?, $1
        Symbol,      // one operator or punctuation character; ';' included
        Comment,     // -- .. and /* .. */
        Unterminated // a literal, name or comment that the text never closes
    };
    Kind kind;
    qsizetype start;
    qsizetype length;
};

// Splits an SQL text into tokens by the rules of `engine`: on PostgreSQL an
// E'..' literal takes backslash escapes, $tag$..$tag$ quotes and block
// comments nest; on SQLite brackets and back quotes quote names. Blanks are
// dropped. Checks that must know where a literal ends (whether a piece of
// text spliced into a statement stays one expression) read these tokens,
// never the raw characters.
std::vector<SqlToken> tokenizeSql(const QString& sql, SqlEngine engine);

} // namespace vcrm

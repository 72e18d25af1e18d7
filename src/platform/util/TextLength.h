#pragma once

#include <QString>

#include <algorithm>

namespace vcrm {

// A text's length as a database column counts it: a pair of surrogates is
// one character.
inline qsizetype columnCharacters(const QString& text)
{
    return text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

// The text's first `size` characters as a column counts them, never cut
// between the two halves of a pair of surrogates.
inline QString columnPrefix(const QString& text, qsizetype size)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate())
            continue; // counted with its high half
        if (++count > size)
            return text.left(i);
    }
    return text;
}

} // namespace vcrm

#pragma once

#include <QString>
#include <QStringList>

#include <type_traits>

namespace vcrm {

// The text of a message key or source text in the current interface language,
// from the program's dictionary (Dictionary::instance()); the text itself when
// the dictionary has none for that language.
QString TranslateText(const QString& text);

// `text` with its places %1, %2 ... filled with `values` in one pass, the
// lowest-numbered place taking the first value as QString::arg does (a value
// holding "%2" stays as it is). A value the text has no place for follows
// the text after a space (an empty one adds nothing): a key the dictionary
// lacks comes back as the key, without places, and its values still show.
QString FillPlaces(const QString& text, const QStringList& values);

namespace i18n_detail {
template <typename Value>
QString placeValue(const Value& value)
{
    // a number as QString::arg writes it; a character or anything else as text
    constexpr bool character = std::is_same_v<Value, bool> || std::is_same_v<Value, char>
                               || std::is_same_v<Value, char16_t> || std::is_same_v<Value, char32_t>
                               || std::is_same_v<Value, wchar_t>;
    if constexpr (std::is_arithmetic_v<Value> && !character)
        return QString::number(value);
    else
        return QString(value);
}
} // namespace i18n_detail

// The translated text of `key` with its places filled with `values`
// (strings or numbers); see FillPlaces.
template <typename... Values>
QString TranslateText(const QString& key, const Values&... values)
    requires(sizeof...(Values) > 0)
{
    return FillPlaces(TranslateText(key), QStringList{i18n_detail::placeValue(values)...});
}

} // namespace vcrm

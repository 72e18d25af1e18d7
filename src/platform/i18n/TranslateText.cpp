/*
 * Looks texts up in the dictionary and puts values into their numbered places. Filling reads the
 * text twice with the same test for a place: first to give each number found the index of a value,
 * then to copy the text with the values in.
 */
#include "platform/i18n/TranslateText.h"

#include "platform/i18n/Dictionary.h"

#include <map>

namespace vcrm {

QString TranslateText(const QString& text)
{
    return Dictionary::instance().translate(text);
}

namespace {

// The place number written at `at` ("%1" to "%99"), 0 when none starts there.
int placeAt(const QString& text, qsizetype at, qsizetype* length)
{
    if (text[at] != u'%' || at + 1 >= text.size() || !text[at + 1].isDigit() || text[at + 1] == u'0')
        return 0;
    qsizetype end = at + 2;
    // At most two digits: "%123" is place 12 followed by "3".
    if (end < text.size() && text[end].isDigit())
        ++end;
    *length = end - at;
    return text.mid(at + 1, end - at - 1).toInt();
}

} // namespace

QString FillPlaces(const QString& text, const QStringList& values)
{
    // the places the text holds, lowest first, each taking the next value
    std::map<int, qsizetype> valueOfPlace;
    for (qsizetype i = 0, length = 0; i < text.size(); ++i) {
        if (const int place = placeAt(text, i, &length))
            valueOfPlace.emplace(place, 0);
    }
    qsizetype next = 0;
    // -1 marks a place left without a value, which is copied as written: "%2 %5" with one value
    // fills only %2.
    for (auto& [place, value] : valueOfPlace)
        value = next < values.size() ? next++ : -1;
    QString filled;
    filled.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 0;
        const int place = placeAt(text, i, &length);
        const qsizetype value = place ? valueOfPlace[place] : -1;
        if (value < 0) {
            filled += text[i];
            continue;
        }
        filled += values[value];
        // The loop itself steps over the last character.
        i += length - 1;
    }
    for (; next < values.size(); ++next) {
        if (!values[next].isEmpty())
            filled += u' ' + values[next];
    }
    return filled;
}

} // namespace vcrm

/*
 * Turns a field's name into a readable column header. FieldCaption asks the dictionary first; when
 * the text comes back unchanged and IsRawFieldName accepts it, FieldNameWords splits it into words
 * and the joined phrase is looked up in turn.
 */
#include "platform/grid/FieldCaption.h"

#include "platform/i18n/TranslateText.h"

#include <QStringList>

namespace vcrm {

bool IsRawFieldName(const QString& name)
{
    if (name.isEmpty() || !name.at(0).isLetter())
        return false;
    bool joined = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
        if (c == u'_' || (i > 0 && c.isUpper() && name.at(i - 1).isLower()))
            joined = true;
    }
    return joined;
}

QString FieldNameWords(const QString& fieldName)
{
    QString name = fieldName;
    // The size checks keep a name that is nothing but the suffix from becoming empty. The order
    // counts: "EventName_id" loses "_id" first and then "Name", leaving "Event".
    if (name.endsWith(QLatin1String("_id"), Qt::CaseInsensitive) && name.size() > 3)
        name.chop(3);
    if (name.endsWith(QLatin1String("Name")) && name.size() > 4)
        name.chop(4);
    // The capital after the prefix is required, so "Issue" stays whole.
    if ((name.startsWith(QLatin1String("Is")) || name.startsWith(QLatin1String("is"))) && name.size() > 2
        && name.at(2).isUpper())
        name = name.mid(2);
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty())
            words << word;
        word.clear();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == u'_') {
            flush();
            continue;
        }
        // a capital starts a word after a small letter or a digit, and ends
        // a run of capitals before a small letter ("ABCMeasure": ABC, Measure)
        const bool afterSmall = i > 0 && (name.at(i - 1).isLower() || name.at(i - 1).isDigit());
        const bool endsCapitals = i > 0 && name.at(i - 1).isUpper() && i + 1 < name.size() && name.at(i + 1).isLower();
        if (c.isUpper() && (afterSmall || endsCapitals))
            flush();
        word += c;
    }
    flush();
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString& w = words[i];
        // Runs of capitals keep their case, so "ABCMeasure" becomes "ABC measure". A single letter
        // is no acronym: "PlanB" becomes "Plan b".
        const bool acronym = w.size() > 1 && w == w.toUpper();
        if (acronym)
            continue;
        w = i == 0 ? w.left(1).toUpper() + w.mid(1) : w.toLower();
    }
    return words.join(u' ');
}

QString FieldCaption(const QString& fieldName)
{
    const QString translated = TranslateText(fieldName);
    if (translated != fieldName || !IsRawFieldName(fieldName))
        return translated;
    return TranslateText(FieldNameWords(fieldName));
}

} // namespace vcrm

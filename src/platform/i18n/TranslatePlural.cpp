/*
 * Turns a count and its noun into a phrase: the dictionary entry is split into its forms, a rule
 * for the current language picks one, and the number goes in.
 */
#include "platform/i18n/TranslatePlural.h"

#include "platform/i18n/Dictionary.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace vcrm {

namespace {

// Which of the language's forms a count takes.
int pluralForm(int language, qint64 n)
{
    const qint64 a = n < 0 ? -n : n;
    if (language == Dictionary::Russian) {
        if (a % 10 == 1 && a % 100 != 11)
            return 0;
        // 22 takes this form; 12 also ends in 2 but goes on to the last one.
        if (a % 10 >= 2 && a % 10 <= 4 && (a % 100 < 12 || a % 100 > 14))
            return 1;
        return 2;
    }
    return a == 1 ? 0 : 1;
}

} // namespace

QString TranslatePlural(const QString& text, qint64 n)
{
    const Dictionary& dictionary = Dictionary::instance();
    const QStringList forms = dictionary.translate(text).split(u'|');
    // A text with one form serves every count.
    const QString& form = forms.at(std::min<qsizetype>(pluralForm(dictionary.language(), n), forms.size() - 1));
    return QString(form).replace(QLatin1String("%n"), QLocale().toString(n));
}

} // namespace vcrm

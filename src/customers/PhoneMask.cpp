/*
 * Translates the older edit mask into Qt's input mask and checks typed phones against its digit
 * places. Both public functions work on what maskPart returns, which ends before the separators
 * but keeps the backslashes, so each steps over escaped pairs itself.
 */
#include "customers/PhoneMask.h"

#include <QStringList>

namespace vcrm {

namespace {

// Characters with a meaning in a QLineEdit input mask: a literal one needs a
// backslash.
bool isQtMaskChar(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\;").contains(c);
}

QString maskPart(const QString& editMask)
{
    // the separators are the last two ';' (a literal ';' is written "\;")
    QString mask;
    for (int i = 0; i < editMask.size(); ++i) {
        if (editMask[i] == u'\\' && i + 1 < editMask.size()) {
            // The backslash is copied too, so that callers can still tell a literal 0 from a digit
            // place.
            mask += editMask[i];
            mask += editMask[++i];
            continue;
        }
        if (editMask[i] == u';')
            break;
        mask += editMask[i];
    }
    return mask;
}

// The blank is the last part's first character; with fewer than three parts, as in "000;1", or an
// empty last part, it is an underscore.
QChar blankOf(const QString& editMask)
{
    const QStringList parts = editMask.split(u';');
    if (parts.size() >= 3 && !parts.last().isEmpty())
        return parts.last().at(0);
    return u'_';
}

} // namespace

// For example "!\(999\) 000-0000;1;_" becomes "(000) 999-9999;_": the ! is dropped, the brackets
// need no backslash in Qt, and 9 and 0 change places.
QString PhoneInputMask(const QString& EditMask)
{
    const QString mask = maskPart(EditMask);
    if (mask.isEmpty())
        return QString();
    QString qt;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'\\' && i + 1 < mask.size()) {
            const QChar literal = mask[++i];
            if (isQtMaskChar(literal))
                qt += u'\\';
            qt += literal;
            continue;
        }
        switch (c.unicode()) {
        case '0': qt += u'9'; break; // required digit
        case '9': qt += u'0'; break; // optional digit
        case '#': qt += u'#'; break;
        case 'L': qt += u'A'; break;
        case 'l': qt += u'a'; break;
        case 'A': qt += u'N'; break;
        case 'a': qt += u'n'; break;
        case 'C': qt += u'X'; break;
        case 'c': qt += u'x'; break;
        case '>':
        case '<': qt += c; break;
        case '!': break; // trimming has no counterpart; the text is trimmed anyway
        default:
            // Plain text in the old mask may be a place in Qt's: "D0" becomes "\D9".
            if (isQtMaskChar(c))
                qt += u'\\';
            qt += c;
        }
    }
    return qt + u';' + blankOf(EditMask);
}

bool PhoneFillsMask(const QString& EditMask, const QString& Phone)
{
    const QString mask = maskPart(EditMask);
    int places = 0;
    for (int i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'\\') {
            ++i;
            continue;
        }
        if (mask[i] == u'0' || mask[i] == u'9')
            ++places;
    }
    int digits = 0;
    for (const QChar c : Phone)
        if (c.isDigit())
            ++digits;
    // With the ten places of "(000) 000-0000", seven digits fail, while ten, eleven or none pass.
    return places == 0 || digits == 0 || digits >= places;
}

} // namespace vcrm

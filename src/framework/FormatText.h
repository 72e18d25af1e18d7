#pragma once

#include <QString>
#include <QStringList>

namespace vcrm {

// Fills the "%s" marks of a message text in order, as the dictionary keeps
// the program's own texts; marks beyond Args stay as they are. The arguments
// are inserted literally (a "%s" inside one is not filled again).
inline QString FormatPercentS(const QString& Format, const QStringList& Args)
{
    QString result;
    int from = 0;
    for (const QString& arg : Args) {
        const int at = Format.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        result += Format.mid(from, at - from) + arg;
        from = at + 2;
    }
    return result + Format.mid(from);
}

} // namespace vcrm

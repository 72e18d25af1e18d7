/*
 * Turns a flat list of levelled lines into one bracketed expression by a recursive walk; all
 * depths advance the same index, so no line is written twice.
 */
#include "platform/filter/FilterLines.h"

namespace vcrm {

namespace {

QString joinLevel(const QList<FilterCondition>& items, int& i, int level, const std::function<QString(int)>& line,
                  const QString& andText, const QString& orText)
{
    QString text;
    bool first = true;
    while (i < items.size() && items[i].level >= level) {
        // Read before the recursion moves i on, since a group is joined by its first line's
        // joiner. Levels 0, 1, 1 can give A and (B or C).
        const QString joiner = items[i].orJoin ? orText : andText;
        QString part;
        if (items[i].level > level)
            part = u'(' + joinLevel(items, i, level + 1, line, andText, orText) + u')';
        else
            part = line(i++);
        text += first ? part : joiner + part;
        first = false;
    }
    return text;
}

} // namespace

QString JoinFilterLines(const QList<FilterCondition>& items, const std::function<QString(int index)>& line,
                        const QString& andText, const QString& orText)
{
    int i = 0;
    // levels are never below 0 (the model repairs them), so one walk takes every line
    return joinLevel(items, i, 0, line, andText, orText);
}

} // namespace vcrm

#pragma once

#include <QFontMetrics>
#include <QHash>
#include <QString>

#include <cmath>

namespace vcrm {

// The widths of many short texts in one font without shaping each: a text of
// plain letters, digits and punctuation (Latin, Greek, Cyrillic) is as wide as
// its characters' advances together, which kerning and ligatures can only
// narrow; any other text (marks that combine, other scripts, controls) is
// shaped as it will be drawn.
class TextWidths
{
public:
    explicit TextWidths(const QFontMetrics& metrics)
        : m_metrics(metrics)
        , m_advances(metrics)
    {
    }

    int width(QStringView text)
    {
        const int plain = plainWidth(text);
        return plain >= 0 ? plain : m_metrics.horizontalAdvance(text.toString());
    }

    // The width a plain text takes at most, from its characters' advances
    // alone; -1 for any other text, whose width only shaping tells.
    int plainWidth(QStringView text)
    {
        qreal sum = 0;
        for (const QChar ch : text) {
            if (!isPlain(ch.unicode()))
                return -1;
            auto found = m_cache.constFind(ch.unicode());
            if (found == m_cache.cend())
                found = m_cache.insert(ch.unicode(), m_advances.horizontalAdvance(ch));
            sum += *found;
        }
        return int(std::ceil(sum)) + (text.isEmpty() ? 0 : 1); // a rounding of the advances apart
    }

private:
    static bool isPlain(char16_t c)
    {
        return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300 && c != 0xAD) || (c >= 0x370 && c < 0x483)
            || (c >= 0x48A && c < 0x530) || (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x205F)
            || (c >= 0x20A0 && c < 0x20C0) || c == 0x2116;
    }

    QFontMetrics m_metrics;
    QFontMetricsF m_advances;
    QHash<char16_t, qreal> m_cache;
};

} // namespace vcrm

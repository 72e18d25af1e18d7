#pragma once

#include <QFontMetrics>
#include <QHash>
#include <QString>

#include <cmath>
#include <vector>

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
            const char16_t c = ch.unicode();
            if (!isPlain(c))
                return -1;
            sum += advance(c);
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

    // Asked for every character of every text measured: the letters below
    // the Armenian block are looked up by their code, the rest hashed.
    qreal advance(char16_t c)
    {
        if (c < kTabled) {
            qreal& known = m_tabled[c];
            if (known < 0)
                known = m_advances.horizontalAdvance(QChar(c));
            return known;
        }
        auto found = m_cache.constFind(c);
        if (found == m_cache.cend())
            found = m_cache.insert(c, m_advances.horizontalAdvance(QChar(c)));
        return *found;
    }

    static constexpr char16_t kTabled = 0x530;

    QFontMetrics m_metrics;
    QFontMetricsF m_advances;
    std::vector<qreal> m_tabled = std::vector<qreal>(kTabled, -1); // -1: not measured yet
    QHash<char16_t, qreal> m_cache;
};

} // namespace vcrm

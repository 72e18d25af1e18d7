#include "platform/widgets/MeasuredTexts.h"

#include <map>

namespace vcrm {

namespace {

// Texts the user names (columns, bands, pages) come and go: past this many a
// font's measures start again.
constexpr qsizetype kKnownTexts = 4096;

template <typename Value, typename Measure>
Value known(QHash<QString, Value>& measures, const QString& text, const Measure& measure)
{
    if (const auto found = measures.constFind(text); found != measures.cend())
        return *found;
    if (measures.size() > kKnownTexts)
        measures.clear();
    return *measures.insert(text, measure());
}

} // namespace

MeasuredTexts::MeasuredTexts(const QFont& font)
    : m_metrics(font)
    , m_known([&font]() -> Known& {
        // by the font's key; a map, whose entries stay where they are while
        // another widget's texts are measured meanwhile
        static std::map<QString, Known> byFont;
        return byFont[font.key()];
    }())
{
}

int MeasuredTexts::advance(const QString& text)
{
    return known(m_known.advances, text, [&] { return m_metrics.horizontalAdvance(text); });
}

QRect MeasuredTexts::boundingRect(const QString& text)
{
    return known(m_known.rects, text, [&] { return m_metrics.boundingRect(text); });
}

} // namespace vcrm

#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QRect>
#include <QString>

namespace vcrm {

// Measures of texts in one font, each text measured once for the whole
// program: the windows the user opens again and again (a section, its tabs)
// measure the same captions at every opening, and measuring a text shapes it.
// For the main thread, where widgets live.
class MeasuredTexts
{
public:
    explicit MeasuredTexts(const QFont& font);

    // QFontMetrics::horizontalAdvance of the text.
    int advance(const QString& text);
    // QFontMetrics::boundingRect of the text.
    QRect boundingRect(const QString& text);

private:
    struct Known
    {
        QHash<QString, int> advances;
        QHash<QString, QRect> rects;
    };

    QFontMetrics m_metrics;
    Known& m_known;
};

} // namespace vcrm

/*
 * Uses QTextLayout only to find where the lines break, then draws each line itself, one font
 * height below the last. Layout, metrics and drawing share the painter's font, so breaks and
 * widths agree. An empty text or rectangle draws nothing.
 */
#include "controls/WrappedText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <algorithm>

namespace vcrm {

void drawWrappedElidedText(QPainter& painter, const QRect& rect, const QString& text, Qt::Alignment alignment)
{
    if (rect.width() <= 0 || rect.height() <= 0 || text.isEmpty())
        return;
    QString t = text;
    // The pair goes first, or "\r\n" would become two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextLayout layout(t, painter.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    struct Span { int start; int length; };
    QList<Span> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    const QFontMetrics metrics(painter.font());
    const int lineHeight = std::max(1, metrics.height());
    // A height of 50 with lines of 16 gives 3; a rectangle lower than one line still gets one, cut
    // by the clip.
    const int fit = std::max(1, rect.height() / lineHeight);
    const int shown = std::min(int(lines.size()), fit);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    for (int i = 0; i < shown; ++i) {
        QString s = t.mid(lines[i].start, lines[i].length);
        if (i == shown - 1 && shown < lines.size()) {
            // Takes all the remaining text, not just this line's span, and adds the ellipsis
            // itself, so the cut shows even when the rest would fit the width.
            s = t.mid(lines[i].start);
            s.replace(QChar::LineSeparator, QLatin1Char(' '));
            s = metrics.elidedText(s.trimmed() + QChar(0x2026), Qt::ElideRight, rect.width());
        }
        s.remove(QChar::LineSeparator);
        const QRect lineRect(rect.left(), rect.top() + i * lineHeight, rect.width(), lineHeight);
        painter.drawText(lineRect, int(alignment | Qt::AlignTop | Qt::TextSingleLine), s);
    }
    painter.restore();
}

} // namespace vcrm

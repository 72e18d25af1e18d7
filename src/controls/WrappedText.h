#pragma once

#include <Qt>

class QPainter;
class QRect;
class QString;

namespace vcrm {

// Draws plain text word-wrapped into `rect` (line breaks in the text kept),
// as many lines as fit; when text is left over, the last line shown ends in
// an ellipsis. `alignment` gives the horizontal placement of each line.
void drawWrappedElidedText(QPainter& painter, const QRect& rect, const QString& text,
                           Qt::Alignment alignment = Qt::AlignLeft);

} // namespace vcrm

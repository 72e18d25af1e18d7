#pragma once

#include <QColor>

namespace vcrm {

// The contrast ratio of two colours by their relative luminance (1 for equal
// colours, 21 for black on white).
double contrastRatio(const QColor& a, const QColor& b);

// Whether text in `text` can be read on `background`. A colour chosen for a
// row or an item (a state's colour: white, or a pale tint) may not be; the
// caller then keeps its normal text colour.
bool textReadableOn(const QColor& text, const QColor& background);

// Wanted when it can be read on Background, otherwise black or white,
// whichever reads better (a state's white on a white label or row).
QColor ReadableTextColor(const QColor& Wanted, const QColor& Background);

} // namespace vcrm

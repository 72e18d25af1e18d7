/*
 * Lays the font attributes chosen by the style flags over a copy of the normal font; the rest
 * stays normal.
 */
#include "controls/ControlTypes.h"

namespace vcrm {

WebFont applyActiveStyle(const WebFont& normal, const WebFont& active, TActiveStyle style)
{
    WebFont result = normal;
    if (style & ControlTypes::asFontColor)
        result.color = active.color;
    // QFont holds its size in pixels or in points, and pixelSize() is -1 for points, so the size
    // is copied in the unit it was set in.
    if (style & ControlTypes::asFontSize) {
        if (active.font.pixelSize() > 0)
            result.font.setPixelSize(active.font.pixelSize());
        else
            result.font.setPointSizeF(active.font.pointSizeF());
    }
    if (style & ControlTypes::asFontName)
        result.font.setFamily(active.font.family());
    if (style & ControlTypes::asFontStyle) {
        result.font.setBold(active.font.bold());
        result.font.setItalic(active.font.italic());
        result.font.setUnderline(active.font.underline());
        result.font.setStrikeOut(active.font.strikeOut());
    }
    return result;
}

} // namespace vcrm

#include "moc_ControlTypes.cpp"

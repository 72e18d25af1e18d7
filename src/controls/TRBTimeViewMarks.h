#pragma once

#include <QPixmap>

namespace vcrm::TRBTimeViewMarks {

// The 20 x 8 marks the ruler shows when items lie above or below the visible
// hours: yellow, a black triangle pointing up or down and three small squares.
QPixmap itemsAbove();
QPixmap itemsBelow();

} // namespace vcrm::TRBTimeViewMarks

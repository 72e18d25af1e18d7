#pragma once

#include <QIcon>
#include <QString>

namespace vcrm {

// The program's own pictures, drawn at run time so no artwork ships with it:
// the section bar's buttons, the new-record and call-centre bars, Print.
// Each is a simple flat glyph on a transparent ground.
enum class DrawnIcon {
    Company,
    Contact,
    Project,
    Marketing,
    Task,
    Document,
    Product,
    Process,
    Report,
    Library,
    Email,
    Site,
    Printer,
    Phone,
    Operators,
    Ready,
    Busy,
    Pause,
};

// The picture in the sizes the bars and buttons use (16, 24 and 32 pixels).
// With `plus`, a small green plus in the lower right corner: "a new one".
QIcon drawnIcon(DrawnIcon kind, bool plus = false);

} // namespace vcrm

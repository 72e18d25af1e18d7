#pragma once

#include <QStyle>

class QLabel;
class QToolButton;
class QWidget;

namespace vcrm {

class Connection;
class DataGrid;
class TWebStyleLabel;

// The program's connection; throws Error when there is none.
Connection& TemplateConnection();

// A link label of the actions and reports panels: word-wrapped, sized to its
// text, with the hand cursor.
TWebStyleLabel* NewLinkLabel();

// The section caption on Panel: the picture on the left, the navy caption
// over its light grey shadow, both "--" until the section names itself.
void BuildFrameCaption(QWidget* Panel, QLabel*& Icon, QLabel*& Caption, QLabel*& Shadow);

// A picture button of a list's button row; its hint translated.
QToolButton* NewImageButton(QWidget* Parent, const char* Name, const char* Hint, QStyle::StandardPixmap Icon);

// Prints a list through the print preview, titled Title, when the user may
// print lists (an administrator, or the system setting allows it); others
// are told that only administrators may. A failing printer is not an error.
void PrintGridPreview(DataGrid* Grid, const QString& Title, QWidget* Parent);

} // namespace vcrm

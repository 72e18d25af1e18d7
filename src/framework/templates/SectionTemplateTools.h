#pragma once

#include <QStyle>

class QLabel;
class QToolButton;
class QWidget;

namespace vcrm {

class Connection;
class DataGrid;
class TWebStyleButton;
class TWebStyleLabel;

// The program's connection; throws Error when there is none.
Connection& TemplateConnection();

// A link label of the actions and reports panels: word-wrapped, sized to its
// text, with the hand cursor.
TWebStyleLabel* NewLinkLabel();

// The section caption on Panel: the picture on the left, the navy caption
// over its light grey shadow, both "--" until the section names itself.
void BuildFrameCaption(QWidget* Panel, QLabel*& Icon, QLabel*& Caption, QLabel*& Shadow);

// A web-style command button of a page's button row ("Add..."), its caption
// translated.
TWebStyleButton* NewRowButton(QWidget* Parent, const char* Name, const char* Caption);

// A picture button of a list's button row; its hint translated.
QToolButton* NewImageButton(QWidget* Parent, const char* Name, const char* Hint, QStyle::StandardPixmap Icon);

// Prints a list through the print preview, titled Title, when the user may
// print lists (an administrator, or the system setting allows it); others
// are told that only administrators may. A failing printer is not an error.
void PrintGridPreview(DataGrid* Grid, const QString& Title, QWidget* Parent);

// The simple/advanced mode button of a list: its hint names what a click will
// do ("Set Advanced mode" while the list is simple), its picture the mode.
void ShowGridModeButton(QToolButton* Button, bool Simple);

// A list's layout with its simple/advanced mode ("SimpleMode") under Key
// below the program's settings root. Restoring applies a stored mode first
// (a simple list drops its grouping), then the columns; a list never stored
// keeps its designed layout and mode.
void StoreGridLayout(const DataGrid& Grid, const QString& Key);
void RestoreGridLayout(DataGrid& Grid, const QString& Key);

} // namespace vcrm

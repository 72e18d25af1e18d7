#pragma once

class QLineEdit;

namespace vcrm {

// Every date, date-time and time box of the program (a QDateTimeEdit or one
// of its kinds) is typed into the same way, through one filter on the
// application that sees each box's keys, clicks and focus before the box does.
// The box takes what is typed as one text, however it was entered (a click
// anywhere in it, a double-click, Tab, Shift+Tab, Ctrl+A, Home):
// - the first character typed (or a paste) replaces the whole text; Backspace
//   or Delete edit the text where the cursor is; from then on the box is a
//   plain line of text, clicks place the cursor in it;
// - the text is read as a whole when the box is left, Enter is pressed, an
//   arrow key steps, or a click or shortcut elsewhere acts: in the box's
//   format, digits alone or the short forms (parseTypedDateTime), and the box
//   then shows what it holds;
// - an empty text empties a box that may be empty (its special value text)
//   and gives the old value back to one that may not;
// - a text that cannot be read is refused in words (the data error handler)
//   and the box shows its old value again: nothing is half-taken. A click
//   that left the box is not carried out then.
// The calendar button, the arrows and the wheel work as before once the text
// is read. The program body installs it once, right after the application
// object.
void installDateTimeTyping();

// A date typed into a plain line of text (a date that may be left empty):
// the first character typed after the line is entered replaces its whole
// text, however it was entered.
void typeDateTextWhole(QLineEdit* edit);

} // namespace vcrm

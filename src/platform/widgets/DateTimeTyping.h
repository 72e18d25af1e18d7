#pragma once

namespace vcrm {

// Every date, date-time and time box of the program (a QDateTimeEdit or one
// of its kinds) is typed into the same way, through one filter on the
// application that sees each box's keys before the box does:
// - the language's full form goes straight through ("10.05.2026",
//   "10.05.2026 14:30"): a separator typed right after the box moved on to
//   the next section by itself is the end of the section just filled, so it
//   is dropped instead of skipping the next section as well;
// - digits alone fill the sections in order ("10052026");
// - a day or month without its leading zero ends with the separator
//   ("1.5.2026"), and a two-digit year is read as the year nearest today
//   when the box is left, Enter is pressed or a separator moves on from it
//   ("1.5.26" -> 01.05.2026), so what the box shows then is what is stored.
// The program body installs it once, right after the application object.
void installDateTimeTyping();

} // namespace vcrm

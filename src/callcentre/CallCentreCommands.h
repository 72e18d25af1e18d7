#pragma once

namespace vcrm {

// The main window's call-centre commands ("Call centre options", "ccDial",
// "ccOperators", the three status buttons, "Incoming call") and the
// connection test its menu follows.
void RegisterCallCentreCommands();

// The dial command: the current contact, company or task of the section
// shown, else an empty panel for a typed number.
void DialCurrent();

} // namespace vcrm

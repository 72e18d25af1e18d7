#pragma once

namespace vcrm {

// Registers the Processes section (button "bProcess") with the main window.
// Safe to call more than once.
void RegisterProcessesModule();

} // namespace vcrm

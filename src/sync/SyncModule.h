#pragma once

namespace vcrm {

// The synchronisation of tasks, appointments and contacts with a calendar and
// address-book account: its dialog, served to the main window's command.
void RegisterSyncModule();

} // namespace vcrm

#pragma once

namespace vcrm {

// The library subsystem: its data module (TdmLibrary), the library type
// dictionary (65) and the Library section behind the Library button.
void RegisterLibraryModule();

} // namespace vcrm

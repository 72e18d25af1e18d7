#pragma once

namespace vcrm {

// The call-centre subsystem: the phone data module (TdmCallCenter) and the
// main menu's "Optimize phone numbers".
void RegisterCallCentreModule();

} // namespace vcrm

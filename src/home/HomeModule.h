#pragma once

namespace vcrm {

// The home page: its section opener, opened at the end of start-up.
void RegisterHomeModule();

} // namespace vcrm

#pragma once

namespace vcrm {

// The plugin subsystem: the plugin data module with discovery and loading,
// the registration dictionary (46), the hosting of the plugins' widgets
// (section buttons, detail pages; the home page asks for its panels) and the
// session's connector for plugins and, on the session bus, other programs.
void RegisterPluginsModule();

} // namespace vcrm

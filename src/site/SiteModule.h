#pragma once

namespace vcrm {

// The Site section behind the Site button; web links of descriptions and of
// the About window open in it.
void RegisterSiteModule();

} // namespace vcrm

#pragma once

namespace vcrm {

// The E-mail section: its opener under the "E-mail" button, the columns its
// filter panel offers and the section's routines for scripts.
void RegisterEmailSection();

} // namespace vcrm

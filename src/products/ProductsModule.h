#pragma once

namespace vcrm {

// The products subsystem: its data module (TdmProducts), the product type
// dictionary (58) and the Products section behind the Products button.
void RegisterProductsModule();

} // namespace vcrm

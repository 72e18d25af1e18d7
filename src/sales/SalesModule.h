#pragma once

namespace vcrm {

// The sales subsystem: its data modules (TdmSales, TdmCalculations) and the
// currency (35), ABC calculation (66) and ABC measure (67) dictionaries.
void RegisterSalesModule();

} // namespace vcrm

#pragma once

namespace vcrm {

// The reports subsystem: the report data module (TdmReport) and the report
// runner the sections' report panels use.
void RegisterReportsModule();

} // namespace vcrm

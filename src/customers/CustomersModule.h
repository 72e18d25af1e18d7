#pragma once

namespace vcrm {

// The customers subsystem: the Companies section behind the section button
// "bCompany".
void RegisterCustomersModule();

} // namespace vcrm

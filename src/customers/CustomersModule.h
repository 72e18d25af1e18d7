#pragma once

namespace vcrm {

// The customers subsystem: the Companies section behind the section button
// "bCompany".
void RegisterCustomersModule();

// Opens the Companies section and runs its Add (the new-company command).
void NewCompany();

} // namespace vcrm

#pragma once

namespace vcrm {

// The customers subsystem: the Companies and Contacts sections behind the
// section buttons "bCompany" and "bContact", and the "Create Contact" command.
void RegisterCustomersModule();

// The main window's new contact: the Contacts section's Add, the section
// built first (when the user agrees) but not shown; false when it was not.
bool NewContact();
// The new-company command: the Companies section's Add, likewise.
void NewCompany();

} // namespace vcrm

#pragma once

namespace vcrm {

// The customers subsystem: the Companies and Contacts sections behind the
// section buttons "bCompany" and "bContact", and the "Create Contact" command.
void RegisterCustomersModule();

// Opens the Contacts section and adds a contact there (the main window's new
// contact); false when the section could not be opened.
bool NewContact();
// Opens the Companies section and runs its Add (the new-company command).
void NewCompany();

} // namespace vcrm

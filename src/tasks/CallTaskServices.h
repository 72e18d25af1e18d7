#pragma once

namespace vcrm {

// What call registration asks of the Tasks section: a call's task made in
// the task editor, a call written into the task it was dialled from, and the
// section's current task for the dial command.
void InstallCallTaskServices();

} // namespace vcrm

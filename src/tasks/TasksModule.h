#pragma once

namespace vcrm {

// The tasks subsystem: the task data module, the task dictionaries (types 18,
// results 19, states 23, roles in a task 25, priorities 27), the task editor
// and the one way tasks are created, served to the main window's "Create
// Task" command and to the other sections' new-task requests.
void RegisterTasksModule();

} // namespace vcrm

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace vcrm {

// ---- The update check ------------------------------------------------------

// Starts a program with its arguments (no shell); true when it started.
using ProgramLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

// The last-write stamp of a file as a packed date-time (2-second resolution,
// -1 for a missing file), as the update check compares them.
qint64 FileStampOf(const QString& fileName);

// When Settings.ini [AutoUpdate] Enabled is set and FilePath names a folder
// holding a newer copy of the executable, hands over to the updater
// "download.exe" beside the executable with the arguments: the newer file, the
// running executable, "noupdate". Returns true when the updater started (the
// caller ends the process at once). The updater is started by its full path
// only, and neither it nor the candidate is handed over unless it is a regular
// file that only its owner may write. Settings.ini is read from the folder of
// ExecutablePath.
bool CheckForUpdate(const QString& ExecutablePath, const ProgramLauncher& launch);
// The update check runs unless the first argument is "noupdate" (any case).
bool UpdateCheckWanted(int argc, char** argv);

// ---- The long-lived objects ----------------------------------------------------

// Registers the long-lived objects of the core and the shell (the main window,
// the progress window, the shared data modules, the settings forms) with the
// data-module registry; the subsystems register theirs in their own
// Register...Module function.
void RegisterShellModules();

// Creates every registered data module and form in start-up order and sets
// their global instances; the destructor frees the main window first, then
// the others in reverse order, and clears the globals.
class TProgramObjects
{
public:
    TProgramObjects();
    ~TProgramObjects();
    TProgramObjects(const TProgramObjects&) = delete;
    TProgramObjects& operator=(const TProgramObjects&) = delete;

private:
    struct Objects;
    std::unique_ptr<Objects> m_objects;
};

// Installs the program's handlers that the lower layers report through (data
// errors shown in the message box).
void InstallProgramHandlers();

} // namespace vcrm

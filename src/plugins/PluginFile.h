#pragma once

#include <QString>

namespace vcrm {

// A plugin library opened for checking and loading. Nothing of the library
// runs here: the file is opened without following a link and checked on the
// open descriptor (a regular file owned by root or the user, writable by
// nobody else, in a folder held the same way), and its SHA-256 is computed
// from the same descriptor. Load() then loads that very file through the
// descriptor, so a file swapped after the check is never the one loaded.
class PluginFile
{
public:
    explicit PluginFile(const QString& Path);
    ~PluginFile();
    PluginFile(const PluginFile&) = delete;
    PluginFile& operator=(const PluginFile&) = delete;

    // Empty when the file passed the checks; otherwise why it did not.
    const QString& Problem() const { return m_problem; }
    bool Accepted() const { return m_problem.isEmpty(); }
    // Lower-case hex; empty when the file could not be read.
    const QString& Sha256() const { return m_sha256; }
    // Loads the checked file (dlopen); nullptr with Error() set on failure.
    void* Load();
    const QString& Error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_loaded = false; // the descriptor then stays open (see the destructor)
    QString m_problem;
    QString m_sha256;
    QString m_error;
};

// Why a folder is no safe place for plugins (a link, not a folder, owned by
// another user, writable by group or others); empty when it is one.
QString PluginFolderProblem(const QString& Folder);

} // namespace vcrm

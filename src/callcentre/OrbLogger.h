#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <set>

class QDateTime;
class QFile;

namespace vcrm {

// The ORB's log file: lines of the kinds it was created for, from the ORB
// itself (its errors, as kind Error) and from our code (CallCenterLog writes
// kind Info). At most one logger is installed per process; there may be none.
class OrbLogger
{
public:
    enum Kind { Info = 0, Warning = 1, Error = 2, Debug = 3 };

    // Creates the file (empty) and installs the logger for these kinds,
    // replacing the one before. Throws Error when the file cannot be created.
    static std::shared_ptr<OrbLogger> create(const QString& fileName, const std::set<int>& kinds);
    // The installed logger, or null.
    static std::shared_ptr<OrbLogger> current();
    // Uninstalls the logger; the ORB's messages go to standard error again.
    static void remove();

    // "<folder>CallCenter<prefix>Error yyyy.mm.dd hh-nn-ss.log"
    static QString errorLogFileName(const QString& folder, const QString& prefix, const QDateTime& stamp);

    ~OrbLogger();
    OrbLogger(const OrbLogger&) = delete;
    OrbLogger& operator=(const OrbLogger&) = delete;

    bool accepts(int kind) const;
    // One line with the time and the kind; other kinds are dropped. Safe on
    // any thread.
    void write(int kind, const QString& text);
    QString fileName() const;

private:
    OrbLogger(std::unique_ptr<QFile> file, const std::set<int>& kinds);

    std::mutex m_mutex; // the ORB's threads write concurrently
    std::unique_ptr<QFile> m_file;
    std::set<int> m_kinds;
};

} // namespace vcrm

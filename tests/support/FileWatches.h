#pragma once

#include <QByteArray>
#include <QString>

namespace vcrm::test {

// Whether a file system watch of this process (an inotify watch, what
// QFileSystemWatcher uses here) has taken hold on the file or folder: its
// changes from now on are signalled.
bool watchedByThisProcess(const QString& path);

// Writes `content` over the file as an editor saves it, and sets its last-write
// time two seconds past the one it had: the change is seen for what it is
// however coarse the file system's times, without waiting for the clock.
bool rewriteWithLaterTime(const QString& path, const QByteArray& content);

} // namespace vcrm::test

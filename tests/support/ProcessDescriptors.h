#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace vcrm::test {

// The lines of the kernel's information (/proc/self/fdinfo) on each of this
// process's descriptors that `chosen` picks by its path in /proc/self/fd. The
// kernel writes one descriptor's information in one piece, so what a line
// says holds together, unlike a table of the whole machine read in pieces.
QList<QByteArray> descriptorInfoLines(const std::function<bool(const QString& descriptor)>& chosen);

} // namespace vcrm::test

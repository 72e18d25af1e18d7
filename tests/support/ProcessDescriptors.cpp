/*
 * Lists this process's open descriptors and gathers the kernel's text on the chosen ones into one
 * flat list of lines.
 */
#include "support/ProcessDescriptors.h"

#include <QDir>
#include <QFile>

namespace vcrm::test {

QList<QByteArray> descriptorInfoLines(const std::function<bool(const QString& descriptor)>& chosen)
{
    QList<QByteArray> lines;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (!chosen(descriptors.filePath(fd)))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        // A descriptor closed since the listing does not open and adds no lines.
        if (info.open(QIODevice::ReadOnly))
            lines += info.readAll().split('\n');
    }
    return lines;
}

} // namespace vcrm::test

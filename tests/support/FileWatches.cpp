/*
 * Answers from the kernel's own records whether an inotify watch has hold of a path, and rewrites
 * a file so that its time is sure to move. The two functions share no state; the first asks about
 * a path, the second changes the file there.
 */
#include "support/FileWatches.h"
#include "support/ProcessDescriptors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vcrm::test {

bool watchedByThisProcess(const QString& path)
{
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // "inotify wd:1 ino:1a2b sdev:800001 mask:..." in the descriptor's
    // information: the inode and the kernel's own number of the device, in
    // hexadecimal
    const quint64 device = (quint64(major(status.st_dev)) << 20) | minor(status.st_dev);
    // Major 8 and minor 1 give 800001. The spaces and the "sdev:" after the number keep inode 1a2
    // from matching a line for 1a2b.
    const QByteArray inode = " ino:" + QByteArray::number(quint64(status.st_ino), 16) + " sdev:"
                             + QByteArray::number(device, 16) + ' ';
    const QList<QByteArray> lines = descriptorInfoLines([](const QString& descriptor) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(descriptor);
        const ssize_t n = readlink(link.constData(), target, sizeof target - 1);
        return n > 0 && QByteArray(target, n) == "anon_inode:inotify";
    });
    for (const QByteArray& line : lines) {
        if (line.startsWith("inotify ") && line.contains(inode))
            return true;
    }
    return false;
}

bool rewriteWithLaterTime(const QString& path, const QByteArray& content)
{
    const QDateTime before = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    QFile file(path);
    if (!before.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The flush comes before the time is set: bytes written later would put the clock's time back
    // on the file.
    return file.write(content) == content.size() && file.flush()
           && file.setFileTime(before.addSecs(2), QFileDevice::FileModificationTime);
}

} // namespace vcrm::test

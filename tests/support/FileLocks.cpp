#include "support/FileLocks.h"

#include "support/ToolRun.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QList>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vcrm::test {

int locksHeldOn(const QString& file)
{
    struct stat status {};
    if (stat(QFile::encodeName(file).constData(), &status) != 0)
        return -1;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray me = QByteArray::number(getpid());
    const QByteArray inode = ':' + QByteArray::number(quint64(status.st_ino));
    int held = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128" ("->" before a waiter's)
        QList<QByteArray> parts = line.simplified().split(' ');
        parts.removeAll(QByteArrayLiteral("->"));
        if (parts.size() >= 6 && parts.at(4) == me && parts.at(5).endsWith(inode))
            ++held;
    }
    return held;
}

QString sqlite3Process(const QString& file, const QString& sql)
{
    const ToolRun run = runTool(QStringLiteral("sqlite3"), {file, sql});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return run.out.trimmed();
}

bool listThenCancelFileDialog(const QString& file)
{
    QFileDialog* dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); }, 20000);
    if (!dialog)
        return false;
    auto* model = dialog->findChild<QFileSystemModel*>();
    const bool listed = model && QTest::qWaitFor([&] {
        const QModelIndex entry = model->index(file);
        return entry.isValid() && !model->data(entry.siblingAtColumn(2)).toString().isEmpty();
    }, 20000);
    if (listed)
        (void)model->fileIcon(model->index(file));
    dialog->reject();
    return listed;
}

} // namespace vcrm::test

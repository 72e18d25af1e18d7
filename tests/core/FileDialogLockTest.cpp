#include "platform/db/Connection.h"
#include "platform/widgets/FileDialogs.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vcrm::test {
namespace {

// The POSIX locks this process holds on a file, from /proc/locks.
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

// Runs the sqlite3 program on the file as another process; its output.
QString sqlite3Process(const QString& file, const QString& sql)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {file, sql});
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Run from inside the file dialog's own loop: waits until the dialog lists
// `file` with its type (what Qt's own dialog read the file for), then cancels
// it; whether it got that far.
bool listThenCancel(const QString& file)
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

// Each kind of file dialog the program makes, browsing the database's own
// folder and cancelled: none reads a file it lists, so SQLite keeps its locks
// on the database, and another process that opens, writes and closes the
// file neither takes it for unused nor deletes the write-ahead log this
// process still writes into.
TEST(FileDialogLocks, ADialogOnTheDatabaseFolderLeavesTheDatabaseLocksHeld)
{
    if (onServer())
        GTEST_SKIP() << "the locks are the SQLite file's";
    TempDatabase db;
    const QString file = db.filePath();
    const QString folder = QFileInfo(file).absolutePath();
    QSqlQuery q(db.connection().database());
    // a table of plain columns: the sqlite3 program knows none of the program's collations
    ASSERT_TRUE(q.exec(QStringLiteral("create table visits (who text)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('start')")));
    const int held = locksHeldOn(file);
    ASSERT_GT(held, 0);
    const struct
    {
        const char* name;
        std::function<QStringList()> run;
    } dialogs[] = {
        {"open", [&] { return QStringList{ChooseOpenFile(nullptr, QStringLiteral("Open"), folder)}; }},
        {"open several", [&] { return ChooseOpenFiles(nullptr, QStringLiteral("Attach files"), folder); }},
        {"save", [&] { return QStringList{ChooseSaveFile(nullptr, QStringLiteral("Save"), folder + QStringLiteral("/x.txt"))}; }},
        {"made by its caller", [&] {
             const auto dialog = MakeFileDialog(nullptr, QStringLiteral("Export"), folder);
             dialog->exec();
             return QStringList{};
         }},
    };
    int n = 0;
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        bool listed = false;
        QTimer::singleShot(0, [&] { listed = listThenCancel(file); });
        const QStringList chosen = d.run();
        EXPECT_TRUE(listed);
        EXPECT_TRUE(chosen.join(QString()).isEmpty()) << "cancelled";
        EXPECT_EQ(locksHeldOn(file), held);

        // another process reads, writes and closes the file
        ++n;
        sqlite3Process(file, QStringLiteral("insert into visits (who) values ('Outside %1'); "
                                            "select count(*) from visits;").arg(n));
        EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal"))) << "the log this process writes into";
        EXPECT_EQ(locksHeldOn(file), held);
        ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('Inside %1')").arg(n)));
        EXPECT_EQ(sqlite3Process(file, QStringLiteral("select count(*) from visits where who in "
                                                      "('Outside %1', 'Inside %1');").arg(n)),
                  QStringLiteral("2"))
            << "both rows reach the file";
    }
}

} // namespace
} // namespace vcrm::test

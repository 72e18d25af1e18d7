#include "platform/db/Connection.h"
#include "platform/widgets/FileDialogs.h"
#include "support/FileLocks.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vcrm::test {
namespace {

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
        QTimer::singleShot(0, [&] { listed = listThenCancelFileDialog(file); });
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

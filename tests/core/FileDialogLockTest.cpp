#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/print/ReportLink.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"
#include "platform/widgets/FileDialogs.h"
#include "support/FileLocks.h"
#include "support/TempDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vcrm::test {
namespace {

// What another process writes reaches the file beside what this process
// writes: the write-ahead log is still there and this process's locks held.
void expectBothWritersKept(QSqlQuery& q, const QString& file, int held, const QString& tag)
{
    sqlite3Process(file, QStringLiteral("insert into visits (who) values ('Outside %1'); "
                                        "select count(*) from visits;").arg(tag));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal"))) << "the log this process writes into";
    EXPECT_EQ(locksHeldOn(file), held);
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('Inside %1')").arg(tag)));
    EXPECT_EQ(sqlite3Process(file, QStringLiteral("select count(*) from visits where who in "
                                                  "('Outside %1', 'Inside %1');").arg(tag)),
              QStringLiteral("2"))
        << "both rows reach the file";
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
        QTimer::singleShot(0, [&] { listed = listThenCancelFileDialog(file); });
        const QStringList chosen = d.run();
        EXPECT_TRUE(listed);
        EXPECT_TRUE(chosen.join(QString()).isEmpty()) << "cancelled";
        EXPECT_EQ(locksHeldOn(file), held);

        // another process reads, writes and closes the file
        expectBothWritersKept(q, file, held, QString::number(++n));
    }
}

// The print dialog, shown by the program or by the print preview's own print
// button, with the database's folder typed into its output file box: the
// box's completion lists the folder and its browse button opens a file dialog
// on it, and neither reads a file it lists, so the database keeps its locks.
TEST(FileDialogLocks, ThePrintDialogOnTheDatabaseFolderLeavesTheDatabaseLocksHeld)
{
    if (onServer())
        GTEST_SKIP() << "the locks are the SQLite file's";
    TempDatabase db;
    const QString file = db.filePath();
    const QString folder = QFileInfo(file).absolutePath();
    QSqlQuery q(db.connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("create table visits (who text)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('start')")));
    const int held = locksHeldOn(file);
    ASSERT_GT(held, 0);
    // the database in the user's home folder: the output file box completes
    // names under the home folder only
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(folder));
    const struct RestoreHome { QByteArray home; ~RestoreHome() { qputenv("HOME", home); } } restoreHome{home};
    // the name's first letters: the database, its log and its index all match
    const QString typed = folder + u'/' + QFileInfo(file).fileName().left(2);
    const struct
    {
        const char* name;
        std::function<void(bool& completed)> run;
    } cases[] = {
        {"the print dialog, its browse button too",
         [&](bool& completed) {
             QTimer::singleShot(0, [&] { completed = completeThenCancelPrintDialog(typed, file, true); });
             QPrinter printer;
             QPrintDialog dialog(&printer);
             dialog.exec();
         }},
        {"the print preview's print button",
         [&](bool& completed) {
             QTimer::singleShot(0, [&] {
                 QPrintPreviewDialog* preview = nullptr;
                 (void)QTest::qWaitFor([&] {
                     return (preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget()));
                 }, 20000);
                 ASSERT_NE(preview, nullptr);
                 QAbstractButton* print = nullptr;
                 for (auto* bar : preview->findChildren<QToolBar*>())
                     for (QAction* action : bar->actions())
                         if (action->text().remove(u'&') == QPrintPreviewDialog::tr("Print"))
                             print = qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
                 if (print) {
                     QTimer::singleShot(0, [&] { completed = completeThenCancelPrintDialog(typed, file, false); });
                     QTest::mouseClick(print, Qt::LeftButton);
                 }
                 QTest::keyClick(preview, Qt::Key_Escape);
                 EXPECT_NE(print, nullptr) << "the preview's print button";
             });
             ReportLink link;
             link.preview();
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool completed = false;
        c.run(completed);
        EXPECT_TRUE(completed) << "the folder was listed";
        EXPECT_EQ(locksHeldOn(file), held);
        expectBothWritersKept(q, file, held, QStringLiteral("print %1").arg(++n));
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The save dialogs and Qt's print dialog (shown by the program, and by the
// print preview's print button) given the database to write to: each says so
// as soon as it is chosen, before any question whether to replace it and
// before the print dialog opens the file to test it, and stays up for another
// name; the database keeps its bytes and its locks. An ordinary file of the
// same folder is taken, and printed to.
TEST(ChosenFileWrites, SaveAndPrintDialogsRefuseTheOpenDatabaseBeforeAskingToReplaceIt)
{
    if (onServer())
        GTEST_SKIP() << "the locks are the SQLite file's";
    TempDatabase db;
    const QString file = db.filePath();
    const QString folder = QFileInfo(file).absolutePath();
    QSqlQuery q(db.connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("create table visits (who text)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('start')")));
    const int held = locksHeldOn(file);
    ASSERT_GT(held, 0);
    QTemporaryDir elsewhere;
    const std::vector<DatabaseName> names = databaseNames(file, elsewhere);
    const FileStamp before = FileStamp::of(file);
    const FileStamp walBefore = FileStamp::of(file + QStringLiteral("-wal"));

    const struct
    {
        const char* what;
        std::function<QString(const QString& typed)> refused; // the box's text
    } dialogs[] = {
        {"a save dialog",
         [&](const QString& typed) {
             QString said;
             QTimer::singleShot(0, [&] { said = refusedInSaveDialog(typed); });
             EXPECT_TRUE(ChooseSaveFile(nullptr, QStringLiteral("Save"), folder).isEmpty());
             return said;
         }},
        {"the print dialog",
         [&](const QString& typed) {
             QString said;
             QTimer::singleShot(0, [&] { said = refusedInPrintDialog(typed); });
             QPrinter printer;
             QPrintDialog dialog(&printer);
             EXPECT_EQ(dialog.exec(), QDialog::Rejected);
             return said;
         }},
        {"the print preview's print button",
         [&](const QString& typed) {
             QString said;
             QTimer::singleShot(0, [&] {
                 QPrintPreviewDialog* preview = nullptr;
                 (void)QTest::qWaitFor([&] {
                     return (preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget()));
                 }, 20000);
                 ASSERT_NE(preview, nullptr);
                 QAbstractButton* print = nullptr;
                 for (auto* bar : preview->findChildren<QToolBar*>())
                     for (QAction* action : bar->actions())
                         if (action->text().remove(u'&') == QPrintPreviewDialog::tr("Print"))
                             print = qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
                 ASSERT_NE(print, nullptr);
                 QTimer::singleShot(0, [&] { said = refusedInPrintDialog(typed); });
                 QTest::mouseClick(print, Qt::LeftButton);
                 QTest::keyClick(preview, Qt::Key_Escape);
             });
             ReportLink link;
             link.preview();
             return said;
         }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        for (const DatabaseName& target : names) {
            SCOPED_TRACE(target.what);
            EXPECT_EQ(d.refused(target.name),
                      TranslateText(QStringLiteral("msgLiveDatabaseFileWrite"), QDir::toNativeSeparators(target.name)));
            EXPECT_EQ(FileStamp::of(file), before);
            EXPECT_EQ(FileStamp::of(file + QStringLiteral("-wal")), walBefore);
            EXPECT_EQ(locksHeldOn(file), held);
        }
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // an ordinary file beside the database: chosen, and printed to
    const QString ordinary = folder + QStringLiteral("/visits.pdf");
    QString chosen;
    bool taken = false;
    QTimer::singleShot(0, [&] { taken = typeInSaveDialog(ordinary); });
    chosen = ChooseSaveFile(nullptr, QStringLiteral("Save"), folder);
    EXPECT_TRUE(taken);
    EXPECT_EQ(chosen, ordinary);
    QTimer::singleShot(0, [&] { taken = typeInPrintDialog(ordinary); });
    QPrinter printer;
    QPrintDialog dialog(&printer);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(taken);
    EXPECT_EQ(printer.outputFileName(), ordinary);
    {
        QPainter painter(&printer);
        painter.drawText(100, 100, QStringLiteral("printed"));
    }
    EXPECT_GT(QFileInfo(ordinary).size(), 0);

    expectBothWritersKept(q, file, held, QStringLiteral("dialogs"));
}

// Reading a file the user chose refuses the database this process has open,
// under any of its names and with its log, index and journal, and reads any
// other file; the locks stay held throughout. A database one of two
// connections closed is still open.
TEST(ChosenFiles, TheOpenDatabaseAndItsOwnFilesAreRefusedAndOthersRead)
{
    if (onServer())
        GTEST_SKIP() << "the locks are the SQLite file's";
    TempDatabase db;
    const QString file = db.filePath();
    QSqlQuery q(db.connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("create table visits (who text)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('start')")));
    Connection second;
    second.open(db.connectionString());
    second.close();
    const int held = locksHeldOn(file);
    ASSERT_GT(held, 0);
    QTemporaryDir other;
    const QString linked = other.filePath(QStringLiteral("copy-of-crm.db"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(linked).constData()), 0);
    const QString symlink = other.filePath(QStringLiteral("log"));
    ASSERT_TRUE(QFile::link(file + QStringLiteral("-wal"), symlink));
    const QString journal = file + QStringLiteral("-journal");
    {
        QFile j(journal); // a rollback journal left beside it
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    }
    const QString plain = other.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notes");
    }

    const QStringList refusedFiles{file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"), journal, linked,
                                   symlink};
    for (const QString& refused : refusedFiles) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_TRUE(isLiveDatabaseFile(refused));
        try {
            readChosenFile(refused);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(),
                      TranslateText(QStringLiteral("msgLiveDatabaseFile"), QDir::toNativeSeparators(refused)));
        }
        EXPECT_THROW(readWholeFile(refused), Error);
        EXPECT_EQ(locksHeldOn(file), held);
    }
    QFile::remove(journal);
    EXPECT_EQ(readChosenFile(plain), QByteArray("notes"));
    EXPECT_EQ(readChosenFile(other.filePath(QStringLiteral("gone.txt"))), std::nullopt);
    expectBothWritersKept(q, file, held, QStringLiteral("chosen"));

    const QString path = db.filePath();
    db.connection().close();
    EXPECT_FALSE(isLiveDatabaseFile(path)) << "closed, it is an ordinary file";
}

} // namespace
} // namespace vcrm::test

#include "framework/addinfo/FileStore.h"
#include "framework/addinfo/TFileOpenThread.h"
#include "framework/addinfo/TfmFile.h"

#include "core/CoreDataFixture.h"
#include "core/MessageBoxRecorder.h"
#include "core/ServiceRoutines.h"
#include "platform/data/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"
#include "support/FileLocks.h"
#include "support/FileWatches.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

const QString kLinks = QStringLiteral("cm_FileInCompany");

class FileStoreTest : public test::CoreDataFixture
{
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        QSqlQuery q(db().database());
        ASSERT_TRUE(q.exec(QStringLiteral("insert into cm_Company (Name) values ('Acme')")));
        company = scalar(QStringLiteral("select max(id) from cm_Company")).toLongLong();
        ASSERT_TRUE(dir.isValid());
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    int rowsNamed(const QString& name, int archived)
    {
        return count(QStringLiteral("cm_File"),
                     QStringLiteral("Name = '%1' and IsArchive = %2 and id in (select File_id from "
                                    "cm_FileInCompany where Subj_id = %3)")
                         .arg(name)
                         .arg(archived)
                         .arg(company));
    }

    // Shows the company's files with `file` current; the description's memo.
    QPlainTextEdit* showFiles(TfmFile& frame, qint64 file)
    {
        frame.resize(500, 400);
        frame.SetLinkTable(kLinks);
        frame.SetSubjectId(company);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        EXPECT_TRUE(frame.grid()->locateKey(file));
        frame.UpdateButtons();
        return frame.findChild<QPlainTextEdit*>(QStringLiteral("edtDescription"));
    }
    // The other instance stores "Desc P1" for `file`; this one, still showing
    // the text it read, clicks into the memo and types "Desc P2".
    static void typeOverNewer(Connection& other, QPlainTextEdit* memo, qint64 file)
    {
        other.execute(QStringLiteral("update cm_File set Description = 'Desc P1' where id = %1").arg(file));
        QTest::mouseClick(memo->viewport(), Qt::LeftButton);
        QTest::keyClicks(memo->viewport(), QStringLiteral("Desc P2"));
    }

    qint64 company = 0;
    QTemporaryDir dir;
};

TEST_F(FileStoreTest, StoresFilesAndLinksWithTheirLinkRows)
{
    FileStore store(db());
    const qint64 a = store.storeFile(writeFile(QStringLiteral("a.txt"), "alpha"), false, false, kLinks, company, true, 7);
    const qint64 link = store.storeFile(QStringLiteral("/srv/share/b.doc"), true, false, kLinks, company, true, 7);
    // content given by the caller (a mail's attachment), stored under the caller's name only
    const qint64 c = store.storeFile(QString(), false, false, kLinks, company, true, 7, QByteArray("gamma"),
                                     QStringLiteral("../../etc/c.bin"));

    EXPECT_EQ(store.content(a), QByteArray("alpha"));
    EXPECT_EQ(store.file(a)->name, QStringLiteral("a.txt"));
    EXPECT_TRUE(store.file(link)->isLink);
    EXPECT_EQ(store.file(link)->name, QStringLiteral("/srv/share/b.doc"));
    EXPECT_TRUE(store.content(link).isEmpty());
    EXPECT_EQ(store.file(c)->name, QStringLiteral("c.bin"));
    EXPECT_EQ(count(kLinks, QStringLiteral("Subj_id = %1").arg(company)), 3);
    EXPECT_EQ(scalar(QStringLiteral("select Creator_id from cm_File where id = %1").arg(a)).toInt(), 7);
}

TEST_F(FileStoreTest, AnUnreadableFileLeavesNoRowBehind)
{
    FileStore store(db());
    const int before = count(QStringLiteral("cm_File"));
    EXPECT_THROW(store.storeFile(dir.filePath(QStringLiteral("missing.txt")), false, false, kLinks, company, true, 7),
                 Error);
    EXPECT_EQ(count(QStringLiteral("cm_File")), before);
    EXPECT_EQ(count(kLinks), 0);
}

TEST_F(FileStoreTest, AFailedLinkRowTakesTheFileRowBack)
{
    FileStore store(db());
    test::refuseNewRows(db(), kLinks, QStringLiteral("no_links"), QStringLiteral("links refused"));
    EXPECT_THROW(store.storeFile(writeFile(QStringLiteral("a.txt"), "x"), false, false, kLinks, company, true, 7), Error);
    test::acceptNewRows(db(), kLinks, QStringLiteral("no_links"));
    EXPECT_EQ(count(QStringLiteral("cm_File")), 0);
}

TEST_F(FileStoreTest, WritingBackWithHistoryArchivesUnderTheStoredName)
{
    FileStore store(db());
    const qint64 id = store.storeFile(writeFile(QStringLiteral("report.txt"), "v1"), false, false, kLinks, company, true, 7);
    // the temporary copy may carry another name; the stored name holds
    const QString copy = writeFile(QStringLiteral("report[1].txt"), "v2");
    const qint64 second = store.saveChangedFile(copy, id, kLinks, company, true, 9);
    writeFile(QStringLiteral("report[1].txt"), "v3");
    const qint64 third = store.saveChangedFile(copy, second, kLinks, company, true, 9);

    EXPECT_EQ(rowsNamed(QStringLiteral("report.txt"), 1), 2);
    EXPECT_EQ(rowsNamed(QStringLiteral("report.txt"), 0), 1);
    EXPECT_EQ(store.content(third), QByteArray("v3"));
    EXPECT_FALSE(store.file(third)->isArchive);
    EXPECT_EQ(store.content(id), QByteArray("v1"));
    EXPECT_EQ(count(QStringLiteral("cm_File"), QStringLiteral("Name = 'report[1].txt'")), 0);
}

TEST_F(FileStoreTest, WritingBackWithoutHistoryOverwritesTheRow)
{
    FileStore store(db());
    const qint64 id = store.storeFile(writeFile(QStringLiteral("plan.txt"), "old"), false, false, kLinks, company, true, 7);
    EXPECT_EQ(store.saveChangedFile(writeFile(QStringLiteral("copy.txt"), "new"), id, kLinks, company, false, 9), id);
    EXPECT_EQ(store.content(id), QByteArray("new"));
    EXPECT_EQ(scalar(QStringLiteral("select Modifier_id from cm_File where id = %1").arg(id)).toInt(), 9);
    EXPECT_EQ(count(QStringLiteral("cm_File")), 1);
    // a file deleted meanwhile cannot take the copy
    store.deleteFiles({id}, kLinks);
    EXPECT_THROW(store.saveChangedFile(dir.filePath(QStringLiteral("copy.txt")), id, kLinks, company, false, 9), Error);
}

// Two instances open one file: the other stores its copy first. This one's
// copy, written back without history, is not put over it unasked; meant, it
// is; with history the other's version stays among the archived ones. A
// file that left its record meanwhile (the record deleted) takes nothing.
TEST_F(FileStoreTest, ACopyWrittenBackOverAVersionStoredMeanwhileIsRefusedUnlessMeant)
{
    FileStore store(db());
    const qint64 id = store.storeFile(writeFile(QStringLiteral("plan.txt"), "v1"), false, false, kLinks, company, true, 7);
    Connection other;
    other.open(m_db.connectionString());
    FileStore elsewhere(other);
    const QString mine = store.writeTemporaryCopy(id);
    const QString theirs = elsewhere.writeTemporaryCopy(id);
    ASSERT_TRUE(test::rewriteWithLaterTime(mine, "mine"));
    ASSERT_TRUE(test::rewriteWithLaterTime(theirs, "theirs"));
    ASSERT_EQ(elsewhere.saveChangedFile(theirs, id, kLinks, company, false, 8), id);

    EXPECT_THROW(store.saveChangedFile(mine, id, kLinks, company, false, 9), FileChangedMeanwhile);
    EXPECT_EQ(store.content(id), QByteArray("theirs"));
    EXPECT_EQ(scalar(QStringLiteral("select Modifier_id from cm_File where id = %1").arg(id)).toInt(), 8);
    EXPECT_EQ(store.saveChangedFile(mine, id, kLinks, company, false, 9, true), id);
    EXPECT_EQ(store.content(id), QByteArray("mine"));
    // the copy is now what is stored: written again, it goes in unasked
    ASSERT_TRUE(test::rewriteWithLaterTime(mine, "mine again"));
    EXPECT_NO_THROW(store.saveChangedFile(mine, id, kLinks, company, false, 9));
    EXPECT_EQ(store.content(id), QByteArray("mine again"));
    // and the other's copy, made before, is refused in turn
    ASSERT_TRUE(test::rewriteWithLaterTime(theirs, "theirs again"));
    EXPECT_THROW(elsewhere.saveChangedFile(theirs, id, kLinks, company, false, 8), FileChangedMeanwhile);
    // with history both versions stay
    const qint64 current = store.saveChangedFile(theirs, id, kLinks, company, true, 8);
    EXPECT_EQ(store.content(current), QByteArray("theirs again"));
    EXPECT_EQ(store.content(id), QByteArray("mine again"));
    EXPECT_TRUE(store.file(id)->isArchive);

    // the record deleted with its links meanwhile: nothing is written
    const QString late = store.writeTemporaryCopy(current);
    ASSERT_TRUE(test::rewriteWithLaterTime(late, "late"));
    other.execute(QStringLiteral("delete from cm_FileInCompany where Subj_id = %1").arg(company));
    other.execute(QStringLiteral("delete from cm_Company where id = %1").arg(company));
    EXPECT_THROW(store.saveChangedFile(late, current, kLinks, company, false, 9), Error);
    EXPECT_EQ(store.content(current), QByteArray("theirs again"));
}

TEST_F(FileStoreTest, DeletingFilesDeletesTheirLinkRows)
{
    FileStore store(db());
    const qint64 a = store.storeFile(writeFile(QStringLiteral("a.txt"), "a"), false, false, kLinks, company, true, 7);
    const qint64 b = store.storeFile(writeFile(QStringLiteral("b.txt"), "b"), false, false, kLinks, company, true, 7);
    store.deleteFiles({a, b}, kLinks);
    EXPECT_EQ(count(QStringLiteral("cm_File")), 0);
    EXPECT_EQ(count(kLinks), 0);
}

TEST_F(FileStoreTest, AnUnknownLinkTableIsRefused)
{
    FileStore store(db());
    EXPECT_THROW(store.storeFile(QStringLiteral("x"), true, false, QStringLiteral("cm_File; drop table cm_File"),
                                 company, true, 7),
                 Error);
    EXPECT_FALSE(FileStore::isLinkTable(QStringLiteral("cm_Company")));
    EXPECT_TRUE(FileStore::isLinkTable(QStringLiteral("cm_FileInLibrary")));
}

TEST_F(FileStoreTest, CopiesGoToAPrivateFolderUnderTheirPlainName)
{
    FileStore store(db());
    const qint64 id = store.storeFile(QString(), false, false, kLinks, company, true, 7, QByteArray("#!/bin/sh\n"),
                                      QStringLiteral("C:\\evil\\..\\run.sh"));
    const QString copy = store.writeTemporaryCopy(id);
    const QFileInfo info(copy);
    EXPECT_EQ(info.fileName(), QStringLiteral("run.sh"));
    // in a folder of its own inside the store's private one
    EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), QFileInfo(store.temporaryFolder()).absoluteFilePath());
    EXPECT_FALSE(info.isExecutable());
    const QFileDevice::Permissions folder = QFileInfo(store.temporaryFolder()).permissions();
    EXPECT_FALSE(folder & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
    EXPECT_TRUE(FileStore::isExecutableType(copy));
    EXPECT_FALSE(FileStore::isExecutableType(QStringLiteral("letter.odt")));
    // the folder goes with the store
    const QString folderPath = store.temporaryFolder();
    {
        FileStore other(db());
        EXPECT_NE(other.temporaryFolder(), folderPath);
    }
}

// Content that does not compress, so the server stores it as it is.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        data[i] = char(seed >> 24);
    }
    return data;
}

TEST_F(FileStoreTest, FilesLargerThanOneChunkRoundTripWithProgress)
{
    FileStore store(db());
    const QByteArray big = noise(FileStore::kChunkSize * 2 + 12345, 1);
    std::vector<std::pair<qint64, qint64>> steps;
    store.setProgress([&](qint64 done, qint64 total) {
        steps.emplace_back(done, total);
        return true;
    });
    const qint64 id = store.storeFile(writeFile(QStringLiteral("big.bin"), big), false, false, kLinks, company, true, 7);
    ASSERT_EQ(steps.size(), 4u); // before the first chunk, then after each of three
    EXPECT_EQ(steps.front(), std::make_pair(qint64(0), qint64(big.size())));
    EXPECT_EQ(steps.back(), std::make_pair(qint64(big.size()), qint64(big.size())));
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    // the stored value is the one column every reader reads
    EXPECT_EQ(scalar(QStringLiteral("select FileImage from cm_File where id = %1").arg(id)).toByteArray(), big);

    steps.clear();
    QFile copy(store.writeTemporaryCopy(id));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), big);
    EXPECT_EQ(steps.back(), std::make_pair(qint64(big.size()), qint64(big.size())));
    copy.close();

    // written back in place, a size that is not a whole number of chunks
    const QByteArray changed = noise(FileStore::kChunkSize + 1, 2);
    EXPECT_EQ(store.saveChangedFile(writeFile(QStringLiteral("big-copy.bin"), changed), id, kLinks, company, false, 9),
              id);
    EXPECT_EQ(store.content(id), changed);
    const QString saved = dir.filePath(QStringLiteral("saved.bin"));
    store.saveContentTo(id, saved);
    QFile out(saved);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), changed);

    // empty files stay empty files
    const qint64 empty = store.storeFile(writeFile(QStringLiteral("empty.txt"), QByteArray()), false, false, kLinks,
                                         company, true, 7);
    EXPECT_TRUE(store.content(empty).isEmpty());
    EXPECT_EQ(QFileInfo(store.writeTemporaryCopy(empty)).size(), 0);
}

TEST_F(FileStoreTest, ACancelledTransferLeavesNothingHalfDone)
{
    FileStore store(db());
    const auto largeObjects = [&] {
        return db().dialect().isServer() ? scalar(QStringLiteral("select count(*) from pg_largeobject_metadata")).toInt()
                                         : 0;
    };
    const int objectsBefore = largeObjects();
    const QByteArray old = noise(FileStore::kChunkSize + 10, 3);
    const qint64 id = store.storeFile(writeFile(QStringLiteral("keep.bin"), old), false, false, kLinks, company, true, 7);
    const int rowsBefore = count(QStringLiteral("cm_File"));
    const auto cancelAfterFirstChunk = [](qint64 done, qint64) { return done == 0; };

    // a new file: no row, no link row
    store.setProgress(cancelAfterFirstChunk);
    const QString bigPath = writeFile(QStringLiteral("big.bin"), noise(FileStore::kChunkSize * 3, 4));
    EXPECT_THROW(store.storeFile(bigPath, false, false, kLinks, company, true, 7), Abort);
    EXPECT_EQ(count(QStringLiteral("cm_File")), rowsBefore);
    EXPECT_EQ(count(kLinks), 1);
    // written back: the stored content stays as it was, with and without history
    EXPECT_THROW(store.saveChangedFile(bigPath, id, kLinks, company, false, 9), Abort);
    EXPECT_THROW(store.saveChangedFile(bigPath, id, kLinks, company, true, 9), Abort);
    EXPECT_EQ(count(QStringLiteral("cm_File")), rowsBefore);
    EXPECT_FALSE(store.file(id)->isArchive);
    // a copy: neither the file nor its folder is left
    const QDir temp(store.temporaryFolder());
    const int foldersBefore = int(temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    EXPECT_THROW(store.writeTemporaryCopy(id), Abort);
    EXPECT_EQ(int(temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()), foldersBefore);
    store.setProgress({});
    EXPECT_EQ(store.content(id), old);
    EXPECT_EQ(largeObjects(), objectsBefore);
}

TEST_F(FileStoreTest, FilesOverTheLimitAreRefusedNamingTheFileAndTheLimit)
{
    test::MessageBoxRecorder boxes;
    FileStore store(db());
    store.setSizeLimit(1024 * 1024);
    const QString path = writeFile(QStringLiteral("video.mp4"), QByteArray(1024 * 1024 + 1, 'x'));
    try {
        store.storeFile(path, false, false, kLinks, company, true, 7);
        ADD_FAILURE() << "stored over the limit";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("1 MB"))) << e.message().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("cm_File")), 0);
    // a copy written back is held to the same limit
    const qint64 id = store.storeFile(writeFile(QStringLiteral("small.txt"), "s"), false, false, kLinks, company, true, 7);
    EXPECT_THROW(store.saveChangedFile(path, id, kLinks, company, false, 9), Error);
    EXPECT_EQ(store.content(id), QByteArray("s"));
    // a link has no content to limit
    EXPECT_NO_THROW(store.storeFile(path, true, false, kLinks, company, true, 7));

    // the limit comes from the settings file, in megabytes, within what the engines hold
    struct Case
    {
        const char* line;
        qint64 limit;
    };
    const Case cases[] = {
        {"", FileStore::kDefaultLimit},
        {"MaxFileSizeMB=100", 100LL * 1024 * 1024},
        {"MaxFileSizeMB=0", FileStore::kDefaultLimit},
        {"MaxFileSizeMB=-3", FileStore::kDefaultLimit},
        {"MaxFileSizeMB=many", FileStore::kDefaultLimit},
        {"MaxFileSizeMB=4000", FileStore::kLargestLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString ini = writeFile(QStringLiteral("Settings.ini"), QByteArray("[Files]\n") + c.line + '\n');
        EXPECT_EQ(FileStore::sizeLimitFrom(IniFile(ini)), c.limit);
    }
}

TEST_F(FileStoreTest, EveryOpenedFileGetsAPrivateCopyOfItsOwn)
{
    FileStore store(db());
    const qint64 old = store.storeFile(writeFile(QStringLiteral("plan.odt"), "old"), false, false, kLinks, company, true, 7);
    const qint64 current =
        store.storeFile(writeFile(QStringLiteral("plan.odt"), "current"), false, true, kLinks, company, true, 7);
    const QString currentCopy = store.writeTemporaryCopy(current);
    const QString oldCopy = store.writeTemporaryCopy(old);
    EXPECT_NE(currentCopy, oldCopy);
    for (const QString& copy : {currentCopy, oldCopy}) {
        SCOPED_TRACE(copy.toStdString());
        const QFileInfo info(copy);
        EXPECT_EQ(info.fileName(), QStringLiteral("plan.odt")); // the desktop picks the program by it
        // owner, group and others; the "user" bits repeat the owner's
        const int kWho = 0x7077;
        EXPECT_EQ(int(info.permissions()) & kWho, int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QFileInfo folder(info.absolutePath());
        EXPECT_EQ(int(folder.permissions()) & kWho,
                  int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(folder.isSymLink());
        EXPECT_TRUE(folder.absolutePath().startsWith(QFileInfo(store.temporaryFolder()).absoluteFilePath()));
    }
    // opening the old version did not touch the current one's copy
    QFile first(currentCopy);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("current"));
    // the same file opened twice: two copies, the first left as the user left it
    EXPECT_NE(store.writeTemporaryCopy(current), currentCopy);
}

TEST(FileStoreLinks, OnlyExistingLocalFilesAndWebAddressesOpen)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("here.txt"));
    QFile(existing).open(QIODevice::WriteOnly);
    struct Case
    {
        const char* name;
        QString link;
        bool opens;
    };
    const Case cases[] = {
        {"https", QStringLiteral("https://example.org/x"), true},
        {"http", QStringLiteral("http://example.org"), true},
        {"existing file", existing, true},
        {"file url", QUrl::fromLocalFile(existing).toString(), true},
        {"missing file", dir.filePath(QStringLiteral("gone.txt")), false},
        {"relative path", QStringLiteral("here.txt"), false},
        {"folder", dir.path(), false},
        {"javascript", QStringLiteral("javascript:alert(1)"), false},
        {"other scheme", QStringLiteral("smb://server/share/a.doc"), false},
        {"empty", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileStore::linkTarget(c.link).isValid(), c.opens);
    }
}

// The file's last-write time an hour back: any write from now on gives it
// another, however coarse the file system's times.
void backdate(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

bool watchTakesHold(const QString& path)
{
    return QTest::qWaitFor([&] { return test::watchedByThisProcess(path); }, 20000);
}

TEST(FileOpenThread, ReportsTheFirstWriteOnlyNotAttributeChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one");
    }
    backdate(path);
    TFileOpenThread watcher(TFileOpenThread::Target{path, QStringLiteral("doc.txt"), kLinks, 1, 2});
    QSignalSpy spy(&watcher, &TFileOpenThread::fileChanged);
    ASSERT_TRUE(watchTakesHold(path));
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_FALSE(spy.wait(700)); // nothing comes of it
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(" two");
    }
    ASSERT_TRUE(spy.count() == 1 || spy.wait(20000));
    EXPECT_EQ(spy.at(0).at(0).value<TFileOpenThread::Target>().fileId, 2);
    EXPECT_TRUE(watcher.wait(20000)); // it ends after the first report
    EXPECT_EQ(spy.count(), 1);
}

// Written at once, before the watching thread has its watch in place (an
// editor quick to save, a busy machine): the write is reported all the same.
TEST(FileOpenThread, ReportsAWriteMadeBeforeItsWatchTookHold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quick.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one");
    }
    backdate(path);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        TFileOpenThread watcher(TFileOpenThread::Target{path, QStringLiteral("quick.txt"), kLinks, 1, run});
        QSignalSpy spy(&watcher, &TFileOpenThread::fileChanged);
        ASSERT_TRUE(test::rewriteWithLaterTime(path, "saved at once"));
        ASSERT_TRUE(spy.count() == 1 || spy.wait(20000));
        EXPECT_TRUE(watcher.wait(20000));
    }
}

TEST(FileOpenThread, SeesAFileReplacedByRename)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.ods"));
    QFile(path).open(QIODevice::WriteOnly);
    backdate(path);
    TFileOpenThread watcher(TFileOpenThread::Target{path, QStringLiteral("sheet.ods"), kLinks, 1, 3});
    QSignalSpy spy(&watcher, &TFileOpenThread::fileChanged);
    ASSERT_TRUE(watchTakesHold(path));
    ASSERT_TRUE(watchTakesHold(dir.path()));
    const QString saved = dir.filePath(QStringLiteral("sheet.ods.tmp"));
    {
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("saved by an editor");
    }
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(saved, path));
    EXPECT_TRUE(spy.count() == 1 || spy.wait(20000));
}

// The page: files added, opened through the copy, changed on disk and
// written back when the changed-files panel asks.
TEST_F(FileStoreTest, ThePageOpensWatchesAndSavesBack)
{
    test::MessageBoxRecorder boxes;
    QList<QUrl> opened;
    TfmFile::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    TFileOpenThread::Target reported;
    TfmFile frame;
    TfmFile::setChangedFileHandler([&](const TFileOpenThread::Target& t) {
        reported = t;
        frame.SaveChangedFile(t.tempFileName, t.fileId, t.linkTable, t.subjId);
    });
    frame.SetLinkTable(kLinks);
    frame.SetSubjectId(company);
    EXPECT_FALSE(frame.HasFiles());
    frame.AddFiles({writeFile(QStringLiteral("memo.txt"), "first")}, false);
    frame.AddFiles({QStringLiteral("https://example.org/guide")}, true);
    ASSERT_TRUE(frame.HasFiles());
    EXPECT_EQ(frame.grid()->dataSet()->recordCount(), 2);

    const qint64 memo = scalar(QStringLiteral("select id from cm_File where Name = 'memo.txt'")).toLongLong();
    ASSERT_TRUE(frame.grid()->locateKey(memo));
    frame.OpenCurrent(true);
    ASSERT_EQ(opened.size(), 1);
    const QString copy = opened.front().toLocalFile();
    EXPECT_TRUE(QFile::exists(copy));
    QSignalSpy spy(&frame, &TfmFile::fileChanged);
    ASSERT_TRUE(test::rewriteWithLaterTime(copy, "second"));
    ASSERT_TRUE(spy.wait(20000));
    EXPECT_EQ(reported.fileId, memo);
    EXPECT_EQ(FileStore(db()).content(memo), QByteArray("second"));

    // a link opens directly and is never copied or watched
    const qint64 link = scalar(QStringLiteral("select id from cm_File where IsLink = 1")).toLongLong();
    ASSERT_TRUE(frame.grid()->locateKey(link));
    frame.OpenCurrent(true);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.back(), QUrl(QStringLiteral("https://example.org/guide")));

    frame.grid()->locateKey(memo);
    frame.DeleteSelected();
    EXPECT_EQ(frame.grid()->dataSet()->recordCount(), 1);
    EXPECT_EQ(count(kLinks), 1);
    TfmFile::setChangedFileHandler({});
    TfmFile::setOpener({});
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
}

// The name column holds 250 characters, a pair of surrogates counted as one:
// a link's path as long is stored whole; a longer path or file name is
// refused by the page, naming the column as its list does, with nothing
// stored, on either engine alike.
TEST_F(FileStoreTest, ANameLongerThanItsColumnIsRefusedAndOneAsLongIsStoredWhole)
{
    const QString emoji = QStringLiteral("\U0001F4CE");
    const QString edge = QStringLiteral("/srv/share/") + QString(229, u'д') + emoji.repeated(10);
    test::MessageBoxRecorder boxes;
    TfmFile frame;
    frame.SetLinkTable(kLinks);
    frame.SetSubjectId(company);
    frame.AddFiles({edge}, true);
    ASSERT_EQ(count(QStringLiteral("cm_File")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_File")).toString(), edge);

    struct Case
    {
        const char* name;
        QString path;
        bool link;
        int length;
    };
    const Case cases[] = {
        {"a link's path", edge + u'ё', true, 251},
        {"a file's name", writeFile(QString(247, u'f') + QStringLiteral(".txt"), "x"), false, 251},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            frame.AddFiles({c.path}, c.link);
            ADD_FAILURE() << "stored";
        } catch (const Refusal& e) {
            EXPECT_EQ(e.reason(), TranslateText(QStringLiteral("msgFieldValueTooLongReason"),
                                                TranslateText(QStringLiteral("File name")), c.length, 250));
        }
        EXPECT_EQ(count(QStringLiteral("cm_File")), 1);
        EXPECT_EQ(count(kLinks), 1);
    }
    EXPECT_EQ(frame.grid()->dataSet()->recordCount(), 1);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
}

// Two records each with a file of the same name, their pages side by side:
// each opened file is its own copy, and each change goes back to its own row.
TEST_F(FileStoreTest, SameNamedFilesOpenedSideBySideSaveBackToTheirOwnRows)
{
    test::MessageBoxRecorder boxes;
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec(QStringLiteral("insert into cm_Company (Name) values ('Globex')")));
    const qint64 globex = scalar(QStringLiteral("select max(id) from cm_Company")).toLongLong();
    QList<QUrl> opened;
    TfmFile::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    TfmFile acmeFiles;
    TfmFile globexFiles;
    QList<TFileOpenThread::Target> reported;
    TfmFile::setChangedFileHandler([&](const TFileOpenThread::Target& t) {
        reported.append(t);
        // the changed-files panel stores through a page of its own
        TfmFile saver;
        saver.SetLinkTable(t.linkTable);
        saver.SaveChangedFile(t.tempFileName, t.fileId, t.linkTable, t.subjId);
    });
    const struct Reset { ~Reset() { TfmFile::setChangedFileHandler({}); TfmFile::setOpener({}); } } reset;

    std::vector<qint64> ids;
    for (auto [frame, record, text] : {std::tuple{&acmeFiles, company, "acme v1"}, std::tuple{&globexFiles, globex, "globex v1"}}) {
        frame->SetLinkTable(kLinks);
        frame->SetSubjectId(record);
        QTemporaryDir source;
        const QString path = source.filePath(QStringLiteral("offer.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        frame->AddFiles({path}, false);
        ids.push_back(frame->currentId());
    }
    ASSERT_NE(ids[0], ids[1]);
    acmeFiles.OpenCurrent(true);
    globexFiles.OpenCurrent(true);
    ASSERT_EQ(opened.size(), 2);
    const QString acmeCopy = opened[0].toLocalFile();
    const QString globexCopy = opened[1].toLocalFile();
    EXPECT_NE(acmeCopy, globexCopy);
    EXPECT_EQ(QFileInfo(acmeCopy).fileName(), QStringLiteral("offer.txt"));
    EXPECT_EQ(QFileInfo(globexCopy).fileName(), QStringLiteral("offer.txt"));
    QSignalSpy acmeSpy(&acmeFiles, &TfmFile::fileChanged);
    QSignalSpy globexSpy(&globexFiles, &TfmFile::fileChanged);
    for (auto [copy, text] : {std::pair{acmeCopy, "acme v2"}, std::pair{globexCopy, "globex v2"}})
        ASSERT_TRUE(test::rewriteWithLaterTime(copy, text));
    ASSERT_TRUE(acmeSpy.count() == 1 || acmeSpy.wait(20000));
    ASSERT_TRUE(globexSpy.count() == 1 || globexSpy.wait(20000));
    ASSERT_EQ(reported.size(), 2);
    FileStore store(db());
    EXPECT_EQ(store.content(ids[0]), QByteArray("acme v2"));
    EXPECT_EQ(store.content(ids[1]), QByteArray("globex v2"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace vcrm

#include "controls/TWebPanel.h"
#include "framework/addinfo/TfmAddInfo.h"

#include <QAction>
#include <QMenu>

namespace vcrm {
namespace {

// "Add file..." browsing the database's own folder, then cancelled, then
// choosing the database file itself: the dialog reads no file it lists, the
// chosen database is refused unread, so SQLite keeps its locks on the database,
// and another process that opens, writes and closes the file neither takes it
// for unused nor deletes the write-ahead log this process still writes into.
TEST_F(FileStoreTest, AFileDialogOnTheDatabaseFolderLeavesTheDatabaseLocksHeld)
{
    VCRM_SKIP_ON_SERVER("the locks are the SQLite file's");
    const QString file = m_db.filePath();
    const QString folder = QFileInfo(file).absolutePath();
    QSqlQuery q(db().database());
    // a table of plain columns: the sqlite3 program knows none of the program's collations
    ASSERT_TRUE(q.exec(QStringLiteral("create table visits (who text)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('start')")));
    const int held = test::locksHeldOn(file);
    ASSERT_GT(held, 0);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder); // where the dialog starts
    struct Restore { QString folder; ~Restore() { QDir::setCurrent(folder); } } restore{previous};

    TfmFile frame;
    frame.SetLinkTable(kLinks);
    frame.SetSubjectId(company);
    frame.show();
    auto* add = frame.findChild<QPushButton*>(QStringLiteral("btnAddFile"));
    ASSERT_NE(add, nullptr);
    bool listed = false;
    QTimer::singleShot(0, [&] { listed = test::listThenCancelFileDialog(file); });
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(listed);
    EXPECT_EQ(test::locksHeldOn(file), held);

    // the database file itself chosen: refused with a message that says so,
    // never opened, so its locks stay held and nothing is stored
    {
        test::MessageBoxRecorder boxes;
        bool chosen = false;
        QTimer::singleShot(0, [&] { chosen = test::chooseInFileDialog(file); });
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_TRUE(chosen);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_TRUE(boxes.texts().front().contains(
            TranslateText(QStringLiteral("msgLiveDatabaseFile")).arg(QDir::toNativeSeparators(file))))
            << boxes.texts().front().toStdString();
        EXPECT_EQ(test::locksHeldOn(file), held);
        EXPECT_EQ(count(QStringLiteral("cm_File")), 0);
    }

    test::sqlite3Process(file, QStringLiteral("insert into visits (who) values ('Outside'); select count(*) from visits;"));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal")));
    EXPECT_EQ(test::locksHeldOn(file), held);
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('Inside')")));
    EXPECT_EQ(test::sqlite3Process(file, QStringLiteral("select who from visits order by rowid;")),
              QStringLiteral("start\nOutside\nInside"));
    EXPECT_EQ(frame.grid()->dataSet()->recordCount(), 0); // cancelled: nothing added
}

// A stored file that no program on the desktop opens is reported, not
// dropped silently; "Save to file..." proposes the stored name's last part
// only, whatever separators and ".." parts it came with.
TEST_F(FileStoreTest, NoProgramForAFileIsSaidAndSavingProposesThePlainName)
{
    test::MessageBoxRecorder boxes;
    TfmFile::setOpener([](const QUrl&) { return false; });
    const struct Reset { ~Reset() { TfmFile::setOpener({}); } } reset;
    TfmFile frame;
    frame.SetLinkTable(kLinks);
    frame.SetSubjectId(company);
    frame.Editable = true;
    frame.AddFiles({writeFile(QStringLiteral("plan.xyz"), "plan")}, false);
    const qint64 id = scalar(QStringLiteral("select id from cm_File where Name = 'plan.xyz'")).toLongLong();
    ASSERT_TRUE(frame.grid()->locateKey(id));
    frame.OpenCurrent(true);
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgNoProgramOpensFile")).arg("plan.xyz")});

    auto* save = frame.findChild<QPushButton*>(QStringLiteral("btnOpenFile"));
    ASSERT_NE(save, nullptr);
    const char* const stored[][2] = {{"../../plan.xyz", "plan.xyz"},
                                     {"..\\..\\Windows\\plan.xyz", "plan.xyz"},
                                     {"/etc/plan.xyz", "plan.xyz"},
                                     {"reports/..", ""}};
    for (const auto& [name, proposed] : stored) {
        SCOPED_TRACE(name);
        db().execute(QStringLiteral("update cm_File set Name = '%1' where id = %2").arg(QString::fromLatin1(name)).arg(id));
        QString offered = QStringLiteral("(no dialog)");
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                watch.stop();
                auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                offered = nameBox ? nameBox->text() : QStringLiteral("(no name box)");
                dialog->reject();
            }
        });
        watch.start(10);
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(offered, QString::fromLatin1(proposed));
    }
}

TEST_F(FileStoreTest, TheGridsKeysAndMenuReachTheirCommands)
{
    test::MessageBoxRecorder boxes;
    CurrentUserID = 7;
    struct Reset { ~Reset() { CurrentUserID = 0; } } reset;
    TfmFile frame;
    frame.SetLinkTable(kLinks);
    frame.SetSubjectId(company);
    frame.AddFiles({writeFile(QStringLiteral("a.txt"), "a"), writeFile(QStringLiteral("b.txt"), "b")}, false);
    const auto action = [&](const char* name) { return frame.findChild<QAction*>(QLatin1String(name)); };
    ASSERT_NE(action("actSelectAll"), nullptr);
    EXPECT_EQ(action("actSelectAll")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(action("actDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(action("actRefresh")->shortcut(), QKeySequence(Qt::Key_F5));

    // F5 reads the list again and stays on the file
    const qint64 b = scalar(QStringLiteral("select id from cm_File where Name = 'b.txt'")).toLongLong();
    ASSERT_TRUE(frame.grid()->locateKey(b));
    db().execute(QStringLiteral("update cm_File set Description = 'new', Modifier_id = null where id = %1").arg(b));
    action("actRefresh")->trigger();
    EXPECT_EQ(frame.currentId(), b);
    EXPECT_EQ(frame.grid()->dataSet()->fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("new"));

    // go to the creator; a file nobody changed has no modifier to go to
    frame.UpdateButtons();
    QSignalSpy contacts(&frame, &TfmFile::goToContactRequested);
    EXPECT_TRUE(action("miGoToCreator")->isEnabled());
    EXPECT_FALSE(action("miGoToModifier")->isEnabled());
    action("miGoToCreator")->trigger();
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts.front().front().toLongLong(), 7);

    // Ctrl+A selects every file, Delete deletes them after asking
    action("actSelectAll")->trigger();
    EXPECT_EQ(frame.grid()->selectedCount(), 2);
    boxes.answerWith({mbYes});
    action("actDelete")->trigger();
    EXPECT_FALSE(frame.HasFiles());

    // the description panel folds; the grid keeps a layout key of its own
    EXPECT_TRUE(frame.pnlDescription()->canClose());
    EXPECT_NE(TfmFile::LayoutKey(), TfmAddInfo::LayoutKey());
}

// Two instances show the same two files with empty descriptions. The other
// one stores "Desc P1" for the first; this one, still showing the empty
// panel, types "Desc P2" into it and clicks the second file: he is asked, and
// each answer does what it says.
TEST_F(FileStoreTest, AFileDescriptionChangedMeanwhileIsAskedAboutNotOverwritten)
{
    FileStore store(db());
    const qint64 first = store.storeFile(writeFile(QStringLiteral("a.txt"), "a"), false, false, kLinks, company, true, 7);
    store.storeFile(writeFile(QStringLiteral("b.txt"), "b"), false, false, kLinks, company, true, 7);
    Connection other;
    other.open(m_db.connectionString());
    struct Case
    {
        const char* name;
        TMsgDlgBtn answer;
        const char* stored; // the first file's description afterwards
        const char* shown;  // the panel's text afterwards
        bool staysOnFirst;
    };
    const Case cases[] = {
        {"keep mine", mbYes, "Desc P2", "", false},
        {"take the stored one", mbNo, "Desc P1", "", false},
        {"back to editing", mbCancel, "Desc P1", "Desc P2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other.execute(QStringLiteral("update cm_File set Description = null"));
        TfmFile frame;
        QPlainTextEdit* memo = showFiles(frame, first);
        ASSERT_NE(memo, nullptr);
        ASSERT_EQ(memo->toPlainText(), QString());
        DataGrid* grid = frame.grid();
        typeOverNewer(other, memo, first);
        test::MessageBoxRecorder boxes;
        boxes.answerWith({c.answer});
        const int row = grid->view()->currentIndex().row() == 0 ? 1 : 0;
        const QRect r = grid->view()->visualRect(grid->view()->model()->index(row, 1));
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.boxes().size() == 1; }, 10000));
        EXPECT_TRUE(boxes.boxes().front().text.contains(QStringLiteral("after you opened")))
            << boxes.boxes().front().text.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select Description from cm_File where id = %1").arg(first)).toString(),
                  QString::fromLatin1(c.stored));
        EXPECT_EQ(frame.currentId() == first, c.staysOnFirst);
        if (c.staysOnFirst)
            EXPECT_EQ(memo->toPlainText(), QString::fromLatin1(c.shown)) << "what he typed stays";
        // the other file's panel shows its own (empty) text
        else
            EXPECT_EQ(memo->toPlainText(), QString());
        EXPECT_EQ(boxes.boxes().size(), 1) << "asked once";
    }
}

// The section moves to another company while a description typed over a
// newer one is pending, and the user answers the question with Cancel: the
// record cannot stay, so his text is kept for its file. Back on the company,
// the file shows what he typed, still unsaved, and leaving it asks again.
TEST_F(FileStoreTest, ADescriptionLeftUnsavedWhenTheRecordMovesOnIsKeptForItsFile)
{
    FileStore store(db());
    const qint64 first = store.storeFile(writeFile(QStringLiteral("a.txt"), "a"), false, false, kLinks, company, true, 7);
    store.storeFile(writeFile(QStringLiteral("c.txt"), "c"), false, false, kLinks, company, true, 7);
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec(QStringLiteral("insert into cm_Company (Name) values ('Beta')")));
    const qint64 beta = scalar(QStringLiteral("select max(id) from cm_Company")).toLongLong();
    store.storeFile(writeFile(QStringLiteral("b.txt"), "b"), false, false, kLinks, beta, true, 7);
    Connection other;
    other.open(m_db.connectionString());
    const auto stored = [&] {
        return scalar(QStringLiteral("select Description from cm_File where id = %1").arg(first)).toString();
    };

    TfmFile frame;
    QPlainTextEdit* memo = showFiles(frame, first);
    ASSERT_NE(memo, nullptr);
    DataGrid* grid = frame.grid();
    typeOverNewer(other, memo, first);

    test::MessageBoxRecorder boxes;
    boxes.answerWith({mbCancel});
    frame.SetSubjectId(beta); // the section's list moved on
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(stored(), QStringLiteral("Desc P1"));
    EXPECT_EQ(memo->toPlainText(), QString()) << "Beta's file shows its own text";

    frame.SetSubjectId(company);
    ASSERT_TRUE(grid->locateKey(first));
    frame.UpdateButtons();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Desc P2")) << "what he typed is kept";
    boxes.answerWith({mbYes});
    const int row = grid->view()->currentIndex().row() == 0 ? 1 : 0;
    const QRect r = grid->view()->visualRect(grid->view()->model()->index(row, 1));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.boxes().size() == 2; }, 10000));
    EXPECT_TRUE(boxes.boxes().back().text.contains(QStringLiteral("after you opened")))
        << "compared with the text he started from: " << boxes.boxes().back().text.toStdString();
    EXPECT_EQ(stored(), QStringLiteral("Desc P2"));
}

// A description typed for a file and saved by clicking another file shows
// in the list at once, not only after the list is read again.
TEST_F(FileStoreTest, ADescriptionSavedByMovingToAnotherFileShowsInTheListAtOnce)
{
    FileStore store(db());
    const qint64 first = store.storeFile(writeFile(QStringLiteral("a.txt"), "a"), false, false, kLinks, company, true, 7);
    const qint64 second = store.storeFile(writeFile(QStringLiteral("b.txt"), "b"), false, false, kLinks, company, true, 7);
    TfmFile frame;
    QPlainTextEdit* memo = showFiles(frame, first);
    ASSERT_NE(memo, nullptr);
    DataGrid* grid = frame.grid();
    const QString text = QStringLiteral("Signed contract scan");
    const auto listed = [&] {
        const QAbstractItemModel* m = grid->view()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString() == text)
                    return true;
        return false;
    };
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTest::keyClicks(memo->viewport(), text);
    test::MessageBoxRecorder boxes;
    const int row = grid->view()->currentIndex().row() == 0 ? 1 : 0;
    const QRect r = grid->view()->visualRect(grid->view()->model()->index(row, 1));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.currentId() == second; }, 10000));
    EXPECT_EQ(scalar(QStringLiteral("select Description from cm_File where id = %1").arg(first)).toString(), text);
    EXPECT_TRUE(QTest::qWaitFor(listed, 10000));
    // the user stays on the file he clicked, whose own text the panel shows
    EXPECT_EQ(frame.currentId(), second);
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_TRUE(boxes.boxes().empty());
    // and only on it: the list read again under his click (its rows changed
    // places) leaves no other file selected for Delete... to take with it
    EXPECT_EQ(grid->selectedKeyValues(), QVariantList{second});
}

} // namespace
} // namespace vcrm

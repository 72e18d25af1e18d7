// Two users on one database: a file attached to a record, opened for editing
// from the record's page of files and changed on disk, is stored back from
// the changed-files panel after another instance of the program stored its
// own copy of the file, or deleted the record. The other's version is not
// written over unasked, each answer does what it says, and a file that no
// longer belongs to a record takes nothing.
#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/TMessageFormEx.h"
#include "framework/addinfo/FileStore.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/templates/TfmExtraFile.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "support/FileWatches.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QUrl>

#include <iostream>
#include <optional>

namespace vcrm::test {
namespace {

class FilesWrittenBackMeanwhile : public WalkedProgram
{
protected:
    // A file of every record that has a page of files, named after it.
    void addFileOfEveryRecord()
    {
        for (const QString& links : m_db.connection().database().tables()) {
            if (!links.startsWith(QLatin1String("cm_filein"), Qt::CaseInsensitive))
                continue;
            for (const auto& [column, records] : referencesFrom(links)) {
                if (column != QLatin1String("subj_id"))
                    continue;
                QSqlQuery ids(m_db.connection().database());
                ASSERT_TRUE(ids.exec(QStringLiteral("select id from ") + records));
                while (ids.next()) {
                    exec(QStringLiteral("insert into cm_File (Name, IsLink, IsArchive, FileImage) "
                                        "values ('%1', 0, 0, 'x')")
                             .arg(fileName(links, ids.value(0).toLongLong())));
                    exec(QStringLiteral("insert into %1 (Subj_id, File_id) select %2, max(id) from cm_File")
                             .arg(links)
                             .arg(ids.value(0).toLongLong()));
                }
            }
        }
    }
    static QString fileName(const QString& links, qint64 record)
    {
        return QStringLiteral("%1 %2.txt").arg(links.toLower()).arg(record);
    }

    QString storedContent(qint64 file) { return storedText(QStringLiteral("select FileImage from cm_File where id = %1"), file); }
    QString storedText(const QString& sql, qint64 file)
    {
        QSqlQuery q(m_db.connection().database());
        q.exec(sql.arg(file));
        return q.next() ? QString::fromUtf8(q.value(0).toByteArray()) : QStringLiteral("(gone)");
    }

    // The section's page of files, shown with the mouse on its last record
    // (on the one that shows `record`, when given); nullptr when the section
    // has none.
    static TfmFile* filesPage(QWidget* section, const QString& record = {})
    {
        TWebPageControl* details = sectionDetails(section);
        auto* page = details ? details->findChild<TWebTabSheet*>(QStringLiteral("tsFile")) : nullptr;
        DataGrid* list = section ? sectionList(section) : nullptr;
        if (!page || !list || list->view()->model()->rowCount() == 0)
            return nullptr;
        QTreeView* view = list->view();
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, firstShownColumn(view));
        if (record.isEmpty())
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
        else if (!QTest::qWaitFor([&] { return clickListRow(section, record); }))
            return nullptr;
        for (int tab = 0; tab < details->tabCount() && !page->isVisible(); ++tab)
            QTest::mouseClick(details, Qt::LeftButton, {}, details->tabRect(tab).center());
        auto* files = page->findChild<TfmFile*>();
        if (!files || !page->isVisible() || files->LinkTable().isEmpty() || files->SubjId() <= 0)
            return nullptr;
        return files;
    }

    // The file of the page's record clicked, then Edit...: the copy the
    // desktop was given, changed on disk as a program there saves it; empty
    // when it did not open. The changed-files panel lists it.
    QString openAndChange(TfmFile& files, QList<QUrl>& opened, const QByteArray& content)
    {
        DataGrid* grid = files.findChild<DataGrid*>();
        const QString name = fileName(files.LinkTable(), files.SubjId());
        if (!grid || !QTest::qWaitFor([&] { return clickGridRow(grid, name); })) {
            ADD_FAILURE() << "no row " << name.toStdString();
            return {};
        }
        auto* edit = files.findChild<QAbstractButton*>(QStringLiteral("btnEdit"));
        if (!edit || !edit->isEnabled()) {
            ADD_FAILURE() << "no Edit";
            return {};
        }
        const qsizetype before = opened.size();
        QTest::mouseClick(edit, Qt::LeftButton);
        if (opened.size() != before + 1) {
            ADD_FAILURE() << "nothing opened";
            return {};
        }
        const QString copy = opened.last().toLocalFile();
        EXPECT_TRUE(rewriteWithLaterTime(copy, content));
        EXPECT_TRUE(QTest::qWaitFor([] { return frmMain->ExtraFiles() && frmMain->ExtraFiles()->FileCount() == 1; },
                                    20000))
            << "the changed-files panel does not list the copy";
        return copy;
    }

    // Another instance stores its own copy of the file, `content` in it.
    void storeElsewhere(qint64 file, const QByteArray& content, const QString& links, qint64 record)
    {
        Connection other;
        other.open(m_db.connectionString());
        FileStore elsewhere(other);
        const QString copy = elsewhere.writeTemporaryCopy(file);
        ASSERT_TRUE(rewriteWithLaterTime(copy, content));
        elsewhere.saveChangedFile(copy, file, links, record, false, int(m_adminId));
    }

    // The listed copy clicked on the changed-files panel, then Save; what
    // the box that came asked, the answer `answer` (none: the default).
    void saveListed(ModalDriver& driver, std::optional<TMsgDlgBtn> answer)
    {
        TfmExtraFile* panel = frmMain->ExtraFiles();
        ASSERT_NE(panel, nullptr);
        ASSERT_GT(panel->FileCount(), 0);
        QListWidget* list = panel->LbFiles();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        driver.onMessage = [answer](TMessageFormEx& box) {
            TWebStyleButton* button = answer ? box.button(*answer) : nullptr;
            if (button)
                button->click();
            return button != nullptr;
        };
        QTest::mouseClick(panel->btnSave(), Qt::LeftButton);
        driver.onMessage = {};
    }
};

// Every page of files: the other instance stores its copy of the file while
// the user's copy waits on the changed-files panel. Save asks; Cancel keeps
// the copy listed and the other's version stored; No drops the copy; Yes, on
// the next copy, stores it over the other's.
TEST_P(FilesWrittenBackMeanwhile, ACopyStoredBackOverAnotherInstancesVersionIsAskedAbout)
{
    addEditedRecords();
    exec(QStringLiteral("insert into cm_LibraryItem (Name) values ('Pump manual')"));
    exec(QStringLiteral("insert into cm_admLibraryRight (Subj_id, Contact_id, CanRead, CanWrite) "
                        "select id, %1, 1, 1 from cm_LibraryItem")
             .arg(m_adminId));
    addFileOfEveryRecord();
    QList<QUrl> opened;
    TfmFile::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const auto noOpener = qScopeGuard([] { TfmFile::setOpener({}); });
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) {
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->resize(3200, 1000); // every page's tab in sight
    const QString question = TranslateText(QStringLiteral("msgRecordChangedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    QStringList walked;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        TfmFile* files = filesPage(frmMain->CurrentSection());
        if (!files)
            continue;
        const QString links = files->LinkTable();
        const qint64 record = files->SubjId();
        QSqlQuery id(m_db.connection().database());
        ASSERT_TRUE(id.exec(QStringLiteral("select id from cm_File where Name = '%1'").arg(fileName(links, record)))
                    && id.next());
        const qint64 file = id.value(0).toLongLong();
        id.finish(); // no read left open over what the program writes
        walked << button;

        // Cancel, then No
        ASSERT_FALSE(openAndChange(*files, opened, "mine").isEmpty());
        storeElsewhere(file, "theirs", links, record);
        qsizetype said = driver.messages.size();
        saveListed(driver, mbCancel);
        EXPECT_EQ(driver.messages.mid(said).filter(question).size(), 1) << driver.messages.mid(said).join(u'|').toStdString();
        EXPECT_EQ(storedContent(file), QStringLiteral("theirs"));
        EXPECT_EQ(frmMain->ExtraFiles()->FileCount(), 1) << "the copy stays listed";
        said = driver.messages.size();
        saveListed(driver, mbNo);
        EXPECT_EQ(driver.messages.mid(said).filter(question).size(), 1) << driver.messages.mid(said).join(u'|').toStdString();
        EXPECT_EQ(storedContent(file), QStringLiteral("theirs"));
        EXPECT_EQ(frmMain->ExtraFiles()->FileCount(), 0) << "the dropped copy is still listed";

        // Yes
        ASSERT_FALSE(openAndChange(*files, opened, "mine again").isEmpty());
        storeElsewhere(file, "theirs again", links, record);
        said = driver.messages.size();
        saveListed(driver, mbYes);
        EXPECT_EQ(driver.messages.mid(said).filter(question).size(), 1) << driver.messages.mid(said).join(u'|').toStdString();
        EXPECT_EQ(storedContent(file), QStringLiteral("mine again"));
        EXPECT_EQ(frmMain->ExtraFiles()->FileCount(), 0);

        // and a copy of the file as stored goes back unasked
        ASSERT_FALSE(openAndChange(*files, opened, "mine once more").isEmpty());
        said = driver.messages.size();
        saveListed(driver, std::nullopt);
        EXPECT_EQ(driver.messages.mid(said), QStringList());
        EXPECT_EQ(storedContent(file), QStringLiteral("mine once more"));
        EXPECT_EQ(frmMain->ExtraFiles()->FileCount(), 0);
    }
    std::cout << "pages of files walked: " << walked.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bSales", "bTask"})
        EXPECT_TRUE(walked.contains(QLatin1String(section))) << section;
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The record another user deleted (its files' links go with it) while the
// user's copy of its file waits on the changed-files panel: Save says the
// file is no longer there and stores nothing; the copy stays listed.
TEST_P(FilesWrittenBackMeanwhile, ACopyOfAFileWhoseRecordWasDeletedMeanwhileTakesNothing)
{
    exec(QStringLiteral("insert into cm_Company (Name) values ('Doomed Ltd')"));
    exec(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, CanRead, CanWrite) "
                        "select id, %1, 1, 1 from cm_Company")
             .arg(m_adminId));
    addFileOfEveryRecord();
    QList<QUrl> opened;
    TfmFile::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const auto noOpener = qScopeGuard([] { TfmFile::setOpener({}); });
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->resize(3200, 1000);
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    TfmFile* files = filesPage(frmMain->CurrentSection(), QStringLiteral("Doomed Ltd"));
    ASSERT_NE(files, nullptr);
    const qint64 record = files->SubjId();
    QSqlQuery id(m_db.connection().database());
    ASSERT_TRUE(id.exec(QStringLiteral("select id from cm_File where Name = '%1'")
                            .arg(fileName(files->LinkTable(), record)))
                && id.next());
    const qint64 file = id.value(0).toLongLong();
    id.finish(); // no read left open over what the program writes
    ASSERT_FALSE(openAndChange(*files, opened, "mine").isEmpty());

    exec(QStringLiteral("delete from cm_FileInCompany where Subj_id = %1").arg(record));
    exec(QStringLiteral("delete from cm_admCompanyRight where Subj_id = %1").arg(record));
    exec(QStringLiteral("delete from cm_Company where id = %1").arg(record));
    const qsizetype said = driver.messages.size();
    saveListed(driver, std::nullopt);
    EXPECT_FALSE(driver.messages.mid(said).filter(TranslateText(QStringLiteral("msgCantFindFileInDataBase"))).isEmpty())
        << driver.messages.mid(said).join(u'|').toStdString();
    EXPECT_EQ(storedContent(file), QStringLiteral("x"));
    EXPECT_EQ(frmMain->ExtraFiles()->FileCount(), 1) << "the copy stays listed";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, FilesWrittenBackMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test

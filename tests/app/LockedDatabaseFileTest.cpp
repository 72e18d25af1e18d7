// The program on an SQLite file that another program holds locked (a
// sqlite3 process in a write transaction), used through its own windows: the
// save, a section's opening and a refresh, and the wait window whose Cancel
// keeps what was typed and the other program's rows.
#include "app/ModalDriver.h"
#include "app/StartupRun.h"
#include "app/ProgramModules.h"
#include "core/PasswordKeyring.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TfrmProgress.h"
#include "customers/TfmCompany.h"
#include "customers/TfrmCompanyEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "shell/ProgramBody.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "support/BuildPaths.h"
#include "support/FakeKeyring.h"
#include "support/ProgramStart.h"
#include "support/HungServer.h"
#include "support/ServerWaits.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;

// Another program writing to the file: a sqlite3 process that has begun a
// write transaction and holds it until told. `exclusive` also keeps readers
// out (its locking mode EXCLUSIVE), as a tool that takes the file for itself.
class OutsideWriter
{
public:
    OutsideWriter(const QString& file, bool exclusive)
    {
        m_process.start(QStringLiteral("sqlite3"), {file});
        EXPECT_TRUE(m_process.waitForStarted(10000));
        if (exclusive)
            m_process.write("PRAGMA locking_mode=EXCLUSIVE;\n");
        m_process.write("BEGIN IMMEDIATE;\nINSERT INTO outside_rows (x) VALUES ('outside');\nSELECT 'locked';\n");
        QByteArray out;
        while (!out.contains("locked") && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        locked = out.contains("locked");
    }
    ~OutsideWriter()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // Commits its row and ends, releasing the file.
    void commit()
    {
        m_process.write("COMMIT;\n.quit\n");
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(10000));
        EXPECT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardError().toStdString();
    }

    bool locked = false;

private:
    QProcess m_process;
};

class LockedFileProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VCRM_SKIP_ON_SERVER("a file another program holds locked");
        ASSERT_GT(PrepareProgramStart(m_appDir, m_db, m_keyring), 0);
        QSqlQuery insert(m_db.connection().database());
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta')")));
        // the other program's table: plain columns, which it can write
        ASSERT_TRUE(insert.exec(QStringLiteral("CREATE TABLE outside_rows (x TEXT)")));
    }
    void TearDown() override { EndProgramStart(); }

    TfmCompany* startOnTheCompanies()
    {
        if (!RunProgramStartup(30000))
            return nullptr;
        QTest::mouseClick(sectionButton("bCompany"), Qt::LeftButton);
        return qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    }
    static QWidget* sectionButton(const char* name)
    {
        return frmMain->sectionBar()->widgetForAction(frmMain->sectionButton(QString::fromLatin1(name)));
    }

    QString stored(const QString& sql)
    {
        QSqlQuery query(m_db.connection().database());
        EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
        return query.value(0).toString();
    }

    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
};

// A company card -> Phone 1 -> OK while another program writes to the file:
// the wait window comes; Cancel leaves the card open
// with the typed phone and one plain box saying the wait was cancelled; once
// the other program has committed, OK saves the phone, and its row is there.
TEST_F(LockedFileProgram, ASaveWaitingForTheFileShowsTheWaitWindowAndCancelKeepsTheTyping)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    TfmCompany* companies = startOnTheCompanies();
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("Name"), QStringLiteral("Beta")));

    std::optional<OutsideWriter> writer;
    writer.emplace(m_db.filePath(), false);
    ASSERT_TRUE(writer->locked);

    qint64 shownAfter = -2;
    QString typed, keptAfterCancel;
    int boxesAfterCancel = -1;
    bool closedBySecondOk = false;
    int step = 0;
    QTimer cardDriver;
    QObject::connect(&cardDriver, &QTimer::timeout, [&] {
        auto* card = qobject_cast<TfrmCompanyEdit*>(QApplication::activeModalWidget());
        if (!card || step > 1)
            return;
        if (step == 0) {
            step = 2; // nothing more while the save waits and its box is up
            QTest::keyClicks(card->edtPhone[0], QStringLiteral("4951234567"));
            typed = card->edtPhone[0]->text();
            const qsizetype before = driver.messages.size();
            shownAfter = CancelTheWaitDuring([&] { QTest::mouseClick(card->btnOK(), Qt::LeftButton); });
            boxesAfterCancel = int(driver.messages.size() - before);
            keptAfterCancel = card->edtPhone[0]->text();
            step = 1;
            return;
        }
        step = 2;
        writer->commit();
        QTest::mouseClick(card->btnOK(), Qt::LeftButton);
        closedBySecondOk = !card->isVisible();
    });
    cardDriver.start(10);
    QTest::mouseClick(companies->btnEdit(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return step == 2 && !QApplication::activeModalWidget(); }, 30000));
    cardDriver.stop();

    EXPECT_GE(shownAfter, 0) << "the wait window showed";
    EXPECT_FALSE(typed.isEmpty());
    EXPECT_EQ(keptAfterCancel, typed) << "the card keeps the typing";
    ASSERT_EQ(boxesAfterCancel, 1) << driver.messages.join(u'\n').toStdString();
    EXPECT_THAT(driver.messages.last().toStdString(), HasSubstr("was cancelled"));
    EXPECT_EQ(driver.reports, 0) << "a plain box, not the error report";
    EXPECT_TRUE(closedBySecondOk);
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM outside_rows WHERE x = 'outside'")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("SELECT Phone1 FROM cm_Company WHERE Name = 'Beta'")), typed);
}

// A section opened and a list refreshed while another program holds the
// file in a write transaction: reads never wait for a writer (the file's
// write-ahead log), so both go at once, with no wait window and no box, and
// show what is committed; the other program's row comes with the next
// refresh once it has committed.
TEST_F(LockedFileProgram, OpeningASectionAndRefreshingGoOnWhileAnotherProgramWrites)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    TfmCompany* companies = startOnTheCompanies();
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    ASSERT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();

    OutsideWriter writer(m_db.filePath(), false);
    ASSERT_TRUE(writer.locked);
    const qint64 shownAfter = CancelTheWaitDuring([&] {
        QTest::mouseClick(sectionButton("bContact"), Qt::LeftButton);
        QTest::mouseClick(sectionButton("bCompany"), Qt::LeftButton);
        QTest::mouseClick(companies->btnRefresh(), Qt::LeftButton);
    });
    EXPECT_EQ(shownAfter, -1) << "no wait window";
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(frmMain->CurrentSection(), companies);
    EXPECT_EQ(dmMain->cdCompany().recordCount(), 2);

    writer.commit();
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM outside_rows WHERE x = 'outside'")), QStringLiteral("1"));
}

} // namespace
} // namespace vcrm::test

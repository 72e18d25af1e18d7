#include "RadicaleServer.h"

#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"
#include "core/SystemSettings.h"
#include "core/services/IMainWindow.h"
#include "core/registry/SyncFolderRegistry.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "support/FakeKeyring.h"
#include "support/ServerProxy.h"
#include "support/TempDir.h"
#include "sync/DavClient.h"
#include "sync/SyncModule.h"
#include "sync/TfrmOutlookSynchronize.h"
#include "sync/ICalendarMapping.h"
#include "sync/SyncRun.h"
#include "core/registry/NewRecordRegistry.h"
#include "platform/util/Error.h"
#include "support/BuildPaths.h"

#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vcrm;
using namespace vcrm::test;

namespace {

QByteArray ics(const char* component, const QString& uid, const QString& summary, const QString& id,
               const QDateTime& modified, const QByteArray& extra = {})
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:" + QByteArray(component) + "\r\nUID:"
        + uid.toUtf8() + "\r\nSUMMARY:" + summary.toUtf8() + "\r\nDTSTART:20300105T090000Z\r\n"
        + (QByteArray(component) == "VEVENT" ? "DTEND:20300105T100000Z\r\n" : "")
        + "LAST-MODIFIED:" + modified.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toUtf8() + "\r\n" + extra;
    if (!id.isEmpty())
        text += "X-VANTORELL-ID:" + id.toUtf8() + "\r\n";
    return text + "END:" + QByteArray(component) + "\r\nEND:VCALENDAR\r\n";
}

QString sqlTime(const QDateTime& dt)
{
    return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Answers the calendar password questions as a user would, in the order
// planned: true types the account's password, false cancels; with none
// planned the password is typed.
class PasswordQuestions
{
public:
    explicit PasswordQuestions(QList<bool> answers = {}) : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    QStringList asked; // the questions' texts, in order

private:
    void answer()
    {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->property("answered").toBool())
            return;
        dialog->setProperty("answered", true);
        asked << dialog->labelText();
        if (m_answers.isEmpty() || m_answers.takeFirst()) {
            auto* edit = dialog->findChild<QLineEdit*>();
            QTest::keyClicks(edit, RadicaleServer::kPassword);
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    }

    QList<bool> m_answers;
    QTimer m_timer;
};

// The rights fixture's users (15 User logged in) with a Radicale account of
// a calendar, a task list and an address book, all taking part.
class SyncRunTest : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        const QString why = m_server.start();
        if (!why.isEmpty())
            GTEST_SKIP() << "no Radicale server: " << why.toStdString();
        ASSERT_TRUE(m_server.makeCollection("cal", "Calendar", {"VEVENT"}));
        ASSERT_TRUE(m_server.makeCollection("todo", "Tasks", {"VTODO"}));
        ASSERT_TRUE(m_server.makeCollection("book", "Contacts", {}));
        exec("insert into cm_TaskType (id, Name) values (1, 'Call'), (2, 'Meeting')");
        exec("delete from cm_TaskState");
        exec("insert into cm_TaskState (id, Name, Color, isStart, isFinish) values (1, 'New', 0, 1, 0), "
             "(2, 'Active', 0, 0, 0), (3, 'Done', 0, 0, 1), (4, 'Waiting', 0, 0, 0), (5, 'Later', 0, 0, 0)");
        SchemaInstaller::moveIdentitiesPastRows(db());
        CurrentUserName = QStringLiteral("User");
        m_settings.url = m_server.url();
        m_settings.user = RadicaleServer::kUser;
        m_settings.password = RadicaleServer::kPassword;
        m_settings.timeoutMs = 10000;
        const QString base = m_server.url().toString();
        m_options.folders = {base + "anna/book/", base + "anna/cal/", base + "anna/todo/"};
        m_options.importTasks = m_options.importAppointments = m_options.importContacts = true;
        m_options.exportTasks = m_options.exportAppointments = true;
        for (int i = 0; i < 5; ++i)
            m_options.states[i] = i + 1;
        m_options.taskType = 1;
        m_options.appointmentType = 2;
        m_options.futureState = 1;
        m_options.currentState = 2;
        m_options.pastState = 3;
    }

    SyncCounters runSync(const QDateTime& since)
    {
        SyncAccount account(m_settings);
        if (m_otherClient)
            account.beforeWrite = m_otherClient;
        SyncRun run(account, m_options, m_state);
        run.run(since);
        return run.counters();
    }

    // The account in the dialog's settings file, taking part with one of its folders.
    void writeAccount(IniFile& ini, const char* folder)
    {
        ini.writeString("Main", "AccountAddress", m_server.url().toString());
        ini.writeString("Main", "AccountUser", RadicaleServer::kUser);
        ini.writeString("Main", "SyncFolders", m_server.url().resolved(QUrl(folder)).toString());
    }

    QVariant value(const QString& sql)
    {
        QSqlQuery q(db().database());
        q.exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }

    RadicaleServer m_server;
    DavAccountSettings m_settings;
    SyncOptions m_options;
    SyncState m_state; // what the two sides agreed on, from run to run
    std::function<void(const SyncItem&)> m_otherClient; // writes between the program's read and write
};

} // namespace

TEST_F(SyncRunTest, TasksAndAppointmentsGoBothWays)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime since = now.addSecs(-3600);
    ASSERT_EQ(m_server.put("/anna/todo/a.ics", ics("VTODO", "a", "From phone", {}, now,
                                                    "STATUS:NEEDS-ACTION\r\nX-VANTORELL-STATUS:WAITING\r\n"
                                                    "ATTENDEE;CN=Other:urn:x-vantorell:name:Other\r\n"),
                           "text/calendar"), 201);
    ASSERT_EQ(m_server.put("/anna/cal/b.ics", ics("VEVENT", "b", "Lunch", {}, now), "text/calendar"), 201);
    // a task of the user changed in the database, and one of another user he may not read
    exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, isTask, isAppointment, Manager_ID, EditDate, "
                        "TaskState_ID, StartDateTime, EndDateTime) values (300, 'Write offer', 1, 1, 0, 15, '%1', 3, '%1', "
                        "'%1'), (301, 'Secret', 1, 1, 0, 16, '%1', 1, '%1', '%1')")
             .arg(sqlTime(now.addSecs(-60))));
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (300, 15, null, 1, 1)");

    const SyncCounters c = runSync(since);
    EXPECT_EQ(c.tasksImported, 1);
    EXPECT_EQ(c.appointmentsImported, 1);
    // only the readable task went out; the imported ones were not sent back
    EXPECT_EQ(c.tasksConsidered, 1);
    EXPECT_EQ(c.tasksExported, 1);
    EXPECT_TRUE(c.problems.isEmpty()) << c.problems.join('\n').toStdString();

    const qint64 taskId = value("select id from cm_Task where Name = 'From phone'").toLongLong();
    ASSERT_GT(taskId, 0);
    EXPECT_EQ(value(QStringLiteral("select TaskState_ID from cm_Task where id = %1").arg(taskId)).toInt(), 4);
    EXPECT_EQ(value(QStringLiteral("select Contact_id from cm_ContactInTask where Task_id = %1").arg(taskId)).toInt(), 16);
    EXPECT_EQ(value("select isAppointment + isTask from cm_Task where Name = 'Lunch'").toInt(), 2);
    // the items now carry their task ids
    EXPECT_TRUE(m_server.get("/anna/todo/a.ics").contains(QByteArray("X-VANTORELL-ID:" + QByteArray::number(taskId))));
    // the database task became an item of the task list, its state a status
    SyncAccount account(m_settings);
    QString error;
    const auto folders = account.folders(error);
    ASSERT_TRUE(folders);
    const auto exported = account.findByDatabaseId(*folders, SyncItemKind::Task, 300);
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->subject, "Write offer");
    EXPECT_EQ(exported->status, SyncTaskStatus::Complete);
    EXPECT_FALSE(account.findByDatabaseId(*folders, SyncItemKind::Task, 301));
}

TEST_F(SyncRunTest, LinkedItemsNewerSideRightsAndForeignIds)
{
    const QDateTime now = QDateTime::currentDateTime();
    exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, TaskState_ID, isTask, isAppointment, Manager_ID, "
                        "EditDate, StartDateTime, EndDateTime) values (400, 'Newer in database', 1, 1, 1, 0, 15, '%1', "
                        "'%2', '%2'), (401, 'Older in database', 1, 1, 1, 0, 16, '%2', '%2', '%2'), "
                        "(402, 'Not mine', 1, 1, 1, 0, 16, '%2', '%2', '%2')")
             .arg(sqlTime(now.addSecs(3600)), sqlTime(now.addSecs(-7200))));
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(400, 15, null, 1, 1), (401, 15, null, 1, 1), (402, 15, null, 1, 0)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    struct Item { const char* file; const char* summary; const char* id; };
    const Item items[] = {
        {"n.ics", "server copy of 400", "400"}, {"o.ics", "server copy of 401", "401"},
        {"r.ics", "server copy of 402", "402"}, {"d.ics", "deleted task", "999"},
        {"x.ics", "foreign id", "abc; drop table cm_Task"},
    };
    for (const Item& i : items)
        ASSERT_EQ(m_server.put(QStringLiteral("/anna/todo/%1").arg(i.file),
                               ics("VTODO", i.file, i.summary, i.id, now), "text/calendar"), 201);
    m_options.exportTasks = false;
    const SyncCounters c = runSync(now.addSecs(-3600));
    EXPECT_EQ(c.tasksSeen, 5);
    EXPECT_EQ(c.tasksImported, 3); // 401, the recreated 999 and the foreign id
    EXPECT_EQ(c.refused, 1);
    EXPECT_EQ(value("select Name from cm_Task where id = 400").toString(), "Newer in database");
    EXPECT_EQ(value("select Name from cm_Task where id = 401").toString(), "server copy of 401");
    EXPECT_EQ(value("select Manager_ID from cm_Task where id = 401").toInt(), 16); // keeps its responsible
    EXPECT_EQ(value("select Name from cm_Task where id = 402").toString(), "Not mine");
    const qint64 recreated = value("select id from cm_Task where Name = 'deleted task'").toLongLong();
    EXPECT_GT(recreated, 402);
    EXPECT_TRUE(m_server.get("/anna/todo/d.ics").contains(QByteArray("X-VANTORELL-ID:" + QByteArray::number(recreated))));
    EXPECT_EQ(value("select count(*) from cm_Task where Name = 'foreign id'").toInt(), 1);
    EXPECT_EQ(value("select count(*) from cm_Task").toInt(), 5);
}

TEST_F(SyncRunTest, AContactIsImportedThenUpdated)
{
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c1\r\nFN:Berg Anna\r\nN:Berg;Anna;;;\r\n"
                            "ORG:Alpha;Sales\r\nTEL;TYPE=WORK,VOICE:+1 555 1\r\nTEL;TYPE=CELL:+1 555 2\r\n"
                            "EMAIL;TYPE=INTERNET:anna@alpha.example\r\nNOTE:met at the fair\r\nEND:VCARD\r\n";
    ASSERT_EQ(m_server.put("/anna/book/c1.vcf", card, "text/vcard"), 201);
    const QDateTime since = QDateTime::currentDateTime().addSecs(-3600);
    SyncCounters c = runSync(since);
    EXPECT_EQ(c.contactsImported, 1);
    const qint64 id = value("select id from cm_Contact where Name = 'Berg Anna'").toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("select Company_id from cm_Contact where id = %1").arg(id)).toInt(), 100);
    EXPECT_EQ(value(QStringLiteral("select Phone3 from cm_Contact where id = %1").arg(id)).toString(), "+1 555 2");
    const QByteArray linked = m_server.get("/anna/book/c1.vcf");
    ASSERT_TRUE(linked.contains(QByteArray("X-VANTORELL-ID:" + QByteArray::number(id))));

    QByteArray changed = linked;
    changed.replace("anna@alpha.example", "anna@beta.example");
    const int status = m_server.put("/anna/book/c1.vcf", changed, "text/vcard");
    ASSERT_TRUE(status == 201 || status == 204) << status;
    c = runSync(since);
    EXPECT_EQ(c.contactsImported, 1);
    EXPECT_EQ(value("select count(*) from cm_Contact where Name = 'Berg Anna'").toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select EMailAddress1 from cm_Contact where id = %1").arg(id)).toString(),
              "anna@beta.example");
}

TEST_F(SyncRunTest, WithTheCardShownANewContactWaitsForTheCardAndACancelImportsNothing)
{
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c2\r\nFN:Berg Anna\r\nN:Berg;Anna;;;\r\n"
                            "EMAIL;TYPE=INTERNET:anna@alpha.example\r\nNOTE:met at the fair\r\nEND:VCARD\r\n";
    ASSERT_EQ(m_server.put("/anna/book/c2.vcf", card, "text/vcard"), 201);
    const QDateTime since = QDateTime::currentDateTime().addSecs(-3600);
    m_options.showContactEdit = true;
    m_options.importTasks = m_options.importAppointments = false;

    // without the Contacts section to show the card the run ends
    RegisterNewRecordHandler(QStringLiteral("Contact"), {});
    EXPECT_THROW(runSync(since), Error);

    QList<QVariantMap> shown;
    RegisterNewRecordHandler(QStringLiteral("Contact"), [&](const QVariantMap& presets) {
        shown << presets;
        return false; // the user cancels the card
    });
    const auto unregister = qScopeGuard([] { RegisterNewRecordHandler(QStringLiteral("Contact"), {}); });
    const SyncCounters c = runSync(since);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().value(QStringLiteral("Name")).toString(), "Berg Anna");
    EXPECT_EQ(shown.first().value(QStringLiteral("EMailAddress1")).toString(), "anna@alpha.example");
    // the card's list has no description: it is written after a confirmed card
    EXPECT_FALSE(shown.first().contains(QStringLiteral("Description")));
    EXPECT_EQ(c.contactsSeen, 1);
    EXPECT_EQ(c.contactsImported, 0);
    EXPECT_EQ(value("select count(*) from cm_Contact where Name = 'Berg Anna'").toInt(), 0);
    EXPECT_FALSE(m_server.get("/anna/book/c2.vcf").contains("X-VANTORELL-ID"));
}

TEST_F(SyncRunTest, AWriteOverAChangedItemIsAConflictNotAnOverwrite)
{
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_EQ(m_server.put("/anna/todo/k.ics", ics("VTODO", "k", "first", "5", now), "text/calendar"), 201);
    SyncAccount account(m_settings);
    QString error;
    const auto folders = account.folders(error);
    ASSERT_TRUE(folders) << error.toStdString();
    auto item = account.findByDatabaseId(*folders, SyncItemKind::Task, 5);
    ASSERT_TRUE(item);
    // someone else writes meanwhile
    m_server.put("/anna/todo/k.ics", ics("VTODO", "k", "theirs", "5", now), "text/calendar");
    item->subject = "ours";
    EXPECT_EQ(account.save(*item, error), SyncAccount::SaveResult::Conflict);
    EXPECT_EQ(item->subject, "theirs"); // read again
    EXPECT_TRUE(m_server.get("/anna/todo/k.ics").contains("SUMMARY:theirs"));
    // over the version just read the write goes through
    item->subject = "ours";
    EXPECT_EQ(account.save(*item, error), SyncAccount::SaveResult::Saved) << error.toStdString();
}

TEST_F(SyncRunTest, SummaryLinesEndInNewlines)
{
    SyncCounters c;
    c.tasksImported = 2;
    c.tasksSeen = 3;
    c.refused = 1;
    const QString s = SyncRun::summary(c);
    EXPECT_TRUE(s.endsWith('\n'));
    EXPECT_FALSE(s.contains("\n\r"));
    EXPECT_TRUE(s.contains("Tasks: 2 of 3\n")) << s.toStdString();
}

namespace {

// A weekly meeting at 10:00 Berlin time, as another person's program keeps
// it: its zone, two attendees with their roles, its own property and an
// alarm the program does not map.
const QByteArray kWeekly =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Calendar//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "TZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:jour-fixe\r\nDTSTAMP:20240101T080000Z\r\nDTSTART;TZID=Europe/Berlin:20240108T100000\r\n"
    "DTEND;TZID=Europe/Berlin:20240108T110000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\nSUMMARY:Jour fixe\r\n"
    "ORGANIZER;CN=Anna Berg:mailto:anna@example.org\r\n"
    "ATTENDEE;CN=Maria Sidorova;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:maria@example.org\r\n"
    "ATTENDEE;ROLE=OPT-PARTICIPANT;RSVP=TRUE:mailto:ivan@example.org\r\nX-OTHER-APP-COLOUR:teal\r\n"
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// The text without the lines named so (unfolded first, as a server may fold differently).
QByteArray without(QByteArray text, std::initializer_list<const char*> names)
{
    text.replace("\r\n ", "").replace("\n ", "");
    QByteArray out;
    for (const QByteArray& line : text.split('\n')) {
        bool drop = false;
        for (const char* n : names)
            drop = drop || line.startsWith(QByteArray(QByteArray(n) + ':')) || line.startsWith(QByteArray(QByteArray(n) + ';'));
        if (!drop)
            out += line + '\n';
    }
    return out;
}

} // namespace

TEST_F(SyncRunTest, ALinkedAndExportedSeriesReadsBackAsTheServerSentIt)
{
    exec("insert into cm_TaskPriority (id, Name, OrderNumber) values (3, 'Low', 3), (1, 'Normal', 1), (2, 'High', 2)");
    exec("insert into cm_Contact (id, Name, isWorker) values (30, 'Maria Sidorova', 0)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    ASSERT_EQ(m_server.put("/anna/cal/weekly.ics", kWeekly, "text/calendar"), 201);
    const QByteArray sent = m_server.get("/anna/cal/weekly.ics");
    const QDateTime now = QDateTime::currentDateTime();

    SyncCounters c = runSync(now.addSecs(-3600));
    EXPECT_EQ(c.appointmentsImported, 1);
    EXPECT_EQ(c.seriesImported, 1);
    EXPECT_TRUE(SyncRun::summary(c).contains("Repeating items taken in as their next occurrence"));
    EXPECT_TRUE(c.problems.isEmpty()) << c.problems.join('\n').toStdString();
    const qint64 id = value("select id from cm_Task where Name = 'Jour fixe'").toLongLong();
    ASSERT_GT(id, 0);
    // the task holds the next meeting, at 10:00 in Berlin, and the default priority
    const QDateTime start = value(QStringLiteral("select StartDateTime from cm_Task where id = %1").arg(id)).toDateTime();
    EXPECT_EQ(start.toTimeZone(QTimeZone("Europe/Berlin")).time(), QTime(10, 0));
    EXPECT_GT(start.addSecs(3600), now);
    EXPECT_EQ(value(QStringLiteral("select Priority_id from cm_Task where id = %1").arg(id)).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select Contact_id from cm_ContactInTask where Task_id = %1").arg(id)).toInt(), 30);

    // the link is the only change the server sees
    const QByteArray linked = m_server.get("/anna/cal/weekly.ics");
    EXPECT_TRUE(linked.contains(QByteArray("X-VANTORELL-ID:" + QByteArray::number(id))));
    EXPECT_EQ(without(linked, {"X-VANTORELL-ID"}), without(sent, {"X-VANTORELL-ID"}));

    // the task, touched in the program without changing what the item says,
    // goes out as nothing, and the summary counts nothing sent
    m_options.importAppointments = m_options.importTasks = m_options.importContacts = false;
    exec(QStringLiteral("update cm_Task set EditDate = '%1' where id = %2").arg(sqlTime(now.addSecs(-60))).arg(id));
    c = runSync(now.addSecs(-3600));
    EXPECT_EQ(c.appointmentsConsidered, 1);
    EXPECT_EQ(c.appointmentsExported, 0);
    EXPECT_EQ(c.seriesExported, 0);
    EXPECT_TRUE(SyncRun::summary(c).contains("Appointments: 0 of 1")) << SyncRun::summary(c).toStdString();
    EXPECT_EQ(m_server.get("/anna/cal/weekly.ics"), linked);

    // renamed in the program and moved: the name goes out, the series keeps its times
    exec(QStringLiteral("update cm_Task set Name = 'Jour fixe, room 2', StartDateTime = '%1', EditDate = '%2' "
                        "where id = %3")
             .arg(sqlTime(now.addDays(3)), sqlTime(now.addSecs(-60)))
             .arg(id));
    c = runSync(now.addSecs(-3600));
    EXPECT_EQ(c.appointmentsExported, 1);
    const QByteArray renamed = m_server.get("/anna/cal/weekly.ics");
    EXPECT_TRUE(renamed.contains("SUMMARY:Jour fixe\\, room 2")) << renamed.constData();
    EXPECT_EQ(without(renamed, {"SUMMARY", "DTSTAMP", "LAST-MODIFIED"}),
              without(linked, {"SUMMARY", "DTSTAMP", "LAST-MODIFIED"}));
}

TEST_F(SyncRunTest, AnItemChangedOrDeletedWhileTheRunWorksIsReadAgainOrReported)
{
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_EQ(m_server.put("/anna/todo/p.ics", ics("VTODO", "p", "Prepare", {}, now), "text/calendar"), 201);
    ASSERT_EQ(m_server.put("/anna/todo/q.ics", ics("VTODO", "q", "Gone soon", {}, now), "text/calendar"), 201);
    SyncAccount account(m_settings);
    SyncRun run(account, m_options, m_state);
    bool meddled = false;
    run.onProgress = [&](const QString& text, int max, int) {
        // after the listing, before the first item is taken in: someone
        // else changes one item and deletes the other
        if (meddled || max != 2 || !text.contains("Tasks"))
            return;
        meddled = true;
        const int changed = m_server.put("/anna/todo/p.ics", ics("VTODO", "p", "Prepare", {}, now, "CATEGORIES:Theirs\r\n"),
                                         "text/calendar");
        EXPECT_TRUE(changed == 201 || changed == 204) << changed;
        EXPECT_EQ(m_server.remove("/anna/todo/q.ics") / 100, 2);
    };
    run.run(now.addSecs(-3600));
    ASSERT_TRUE(meddled);
    const SyncCounters& c = run.counters();
    EXPECT_EQ(c.tasksImported, 1);
    EXPECT_EQ(c.conflicts, 0);
    // the changed item was read again and linked over the other person's change (412, then a new try)
    const qint64 id = value("select id from cm_Task where Name = 'Prepare'").toLongLong();
    const QByteArray p = m_server.get("/anna/todo/p.ics");
    EXPECT_TRUE(p.contains("CATEGORIES:Theirs"));
    EXPECT_TRUE(p.contains(QByteArray("X-VANTORELL-ID:" + QByteArray::number(id)))) << p.constData();
    // the deleted one is named, not made again: neither kept in the database,
    // where nothing would link it, nor sent back to the server from there
    EXPECT_EQ(value("select count(*) from cm_Task where Name = 'Gone soon'").toInt(), 0);
    ASSERT_EQ(c.problems.size(), 1) << c.problems.join('\n').toStdString();
    EXPECT_TRUE(c.problems.first().contains("q.ics"));
    EXPECT_TRUE(c.problems.first().contains("deleted on the server")) << c.problems.first().toStdString();
    EXPECT_FALSE(m_server.get("/anna/todo/q.ics").contains("BEGIN:VCALENDAR"));
}

TEST_F(SyncRunTest, FoldersAreFoundByTheirPathAndARunWithoutFoldersDoesNothing)
{
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_EQ(m_server.put("/anna/todo/a.ics", ics("VTODO", "a", "Renamed list", {}, now), "text/calendar"), 201);
    ASSERT_TRUE(m_server.rename("todo", "Other tasks"));
    // kept under another host name of the server (as after http -> https or a new name)
    QUrl former = m_server.url();
    former.setHost("localhost");
    m_options.folders = {former.resolved(QUrl("/anna/todo/")).toString()};
    SyncCounters c = runSync(now.addSecs(-3600));
    EXPECT_FALSE(c.noFolder);
    EXPECT_EQ(c.tasksImported, 1);
    EXPECT_TRUE(c.problems.isEmpty()) << c.problems.join('\n').toStdString();

    // no chosen folder is there: nothing is read or written, and the summary says so
    exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, TaskState_ID, isTask, isAppointment, Manager_ID, EditDate, "
                        "StartDateTime, EndDateTime) values (500, 'Not sent', 1, 1, 1, 0, 15, '%1', '%1', '%1')")
             .arg(sqlTime(now.addSecs(-60))));
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (500, 15, null, 1, 1)");
    m_options.folders = {m_server.url().resolved(QUrl("/anna/gone/")).toString()};
    c = runSync(now.addSecs(-3600));
    EXPECT_TRUE(c.noFolder);
    EXPECT_EQ(c.tasksConsidered, 0);
    EXPECT_EQ(c.problems.size(), 1);
    EXPECT_TRUE(SyncRun::summary(c).startsWith("No chosen folder was found")) << SyncRun::summary(c).toStdString();
    EXPECT_FALSE(SyncAccount(m_settings).findByDatabaseId(
        {{m_server.url().resolved(QUrl("/anna/todo/")).toString(), "t", SyncItemKind::Task, false, true}},
        SyncItemKind::Task, 500));
}

// The dialog as the user meets it without a keyring: the password is asked
// once in the program's run (again only after a Cancel, when the user starts
// something), and a run that reached no folder keeps the last-run time.
TEST_F(SyncRunTest, WithoutAKeyringThePasswordIsAskedOnceAndAFolderlessRunKeepsTheTime)
{
    TempAppDir app;
    FakeKeyring keyring;
    keyring.unavailable = "no keyring on this desktop";
    SetLoginKeyring(&keyring);
    const auto restore = qScopeGuard([] { SetLoginKeyring(nullptr); });
    RegisterSyncModule();
    QString lastRun;
    {
        IniFile ini(TfrmOutlookSynchronize::settingsFile());
        writeAccount(ini, "/anna/gone/");
        for (const char* off : {"dxContactsOT", "dxTaskOT", "dxappOT"})
            ini.writeBool("Main", off, false);
        ini.writeDateTime("Main", "LastSyncTime", QDateTime::currentDateTime().addDays(-2));
        lastRun = ini.readString("Main", "LastSyncTime", QString());
    }
    // the password question, answered as a user would: Cancel first, then the password
    PasswordQuestions questions({false, true});
    MessageBoxRecorder boxes;

    TfrmOutlookSynchronize dialog;
    dialog.show();
    auto* ok = dialog.findChild<QPushButton*>("btnOK");
    auto* count = dialog.findChild<QPushButton*>("btnStart");
    ASSERT_TRUE(ok && count);
    QTest::mouseClick(ok, Qt::LeftButton); // Cancel: the run stops, silently
    EXPECT_EQ(questions.asked.size(), 1);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('\n').toStdString();
    QTest::mouseClick(count, Qt::LeftButton); // started by the user: asked again, answered
    EXPECT_EQ(questions.asked.size(), 2);
    EXPECT_EQ(dialog.findChild<QLabel*>("lblItemCount")->text(), "Outlook: 0; Vantorell CRM: 0");
    QTest::mouseClick(ok, Qt::LeftButton); // no question now; the run reaches no folder
    EXPECT_EQ(questions.asked.size(), 2);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains("No chosen folder was found")) << boxes.texts().first().toStdString();
    EXPECT_EQ(IniFile(TfrmOutlookSynchronize::settingsFile()).readString("Main", "LastSyncTime", QString()), lastRun);
    // the settings page lists the folders with the password given, asking nothing
    const auto folders = GetSyncFolderLister()(m_server.url().toString(), RadicaleServer::kUser, false);
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->size(), 3);
    EXPECT_EQ(questions.asked.size(), 2);
}

TEST(SyncSummary, EveryLanguageKeepsItsNumbers)
{
    Dictionary::instance().load(test::BuiltDictionary());
    const auto english = qScopeGuard([] { Dictionary::instance().setLanguage(Dictionary::English); });
    SyncCounters c;
    c.tasksImported = 2;
    c.tasksSeen = 3;
    c.appointmentsExported = 10;
    c.appointmentsConsidered = 12;
    struct Case { Dictionary::Language language; const char* tasks; const char* appointments; const char* error; };
    const Case cases[] = {
        {Dictionary::English, "Tasks: 2 of 3\n", "Appointments: 10 of 12\n", "The item was changed on the server meanwhile"},
        {Dictionary::Russian, "Задачи: 2 из 3\n", "Встречи: 10 из 12\n", "Элемент за это время изменён на сервере"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.language));
        Dictionary::instance().setLanguage(k.language);
        const QString s = SyncRun::summary(c);
        EXPECT_TRUE(s.contains(QString::fromUtf8(k.tasks))) << s.toStdString();
        EXPECT_TRUE(s.contains(QString::fromUtf8(k.appointments))) << s.toStdString();
        EXPECT_FALSE(s.contains("%d"));
        DavClient::Reply refused;
        refused.status = 412;
        EXPECT_TRUE(DavClient::describe(refused).startsWith(QString::fromUtf8(k.error)));
    }
}

namespace {

// A weekly planning meeting as another client keeps it: its own property, and
// LAST-MODIFIED left at the first writing whatever changes later.
QByteArray planning(const QByteArray& uid, const QByteArray& summary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Calendar//EN\r\nBEGIN:VEVENT\r\nUID:" + uid
        + "\r\nDTSTAMP:20200101T080000Z\r\nLAST-MODIFIED:20200101T080000Z\r\nDTSTART:20300107T090000Z\r\n"
          "DTEND:20300107T100000Z\r\nSUMMARY:" + summary + "\r\nX-OTHER-APP-COLOUR:teal\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

} // namespace

// Another client writes between the program's read and its write and leaves
// LAST-MODIFIED stale: the program's write is refused, the other copy stays on
// the server, comes into the database at once and is reported; from then on
// both sides agree, and the program's next edit goes out normally.
TEST_F(SyncRunTest, AWriteRefusedForAnotherClientsChangeIsTakenInAndBothSidesAgreeFromThen)
{
    ASSERT_EQ(m_server.put("/anna/cal/planning.ics", planning("planning", "Weekly planning (room 5)"), "text/calendar"), 201);
    const QDateTime since = QDateTime::currentDateTime().addSecs(-3600);
    SyncCounters c = runSync(since);
    ASSERT_EQ(c.appointmentsImported, 1);
    const qint64 id = value("select id from cm_Task where Name = 'Weekly planning (room 5)'").toLongLong();
    ASSERT_GT(id, 0);
    const QByteArray linked = m_server.get("/anna/cal/planning.ics");
    const QByteArray theirs = QByteArray(linked).replace("SUMMARY:Weekly", "SUMMARY:[other client] Weekly");
    const auto rename = [&](const char* name) {
        exec(QStringLiteral("update cm_Task set Name = '%1', EditDate = '%2' where id = %3")
                 .arg(QString::fromLatin1(name), sqlTime(QDateTime::currentDateTime().addSecs(-1)))
                 .arg(id));
    };

    rename("Weekly planning (room 6)");
    int writes = 0;
    m_otherClient = [&](const SyncItem& item) {
        if (!item.href.endsWith("planning.ics") || writes++ > 0)
            return;
        const int status = m_server.put("/anna/cal/planning.ics", theirs, "text/calendar");
        EXPECT_TRUE(status == 201 || status == 204) << status;
    };
    c = runSync(since);
    m_otherClient = {};
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(c.conflicts, 1);
    EXPECT_EQ(c.conflictsTaken, 1);
    EXPECT_EQ(c.appointmentsExported, 0);
    // counted as taken into the database, with the program's edit it replaced
    const QString summary = SyncRun::summary(c);
    EXPECT_TRUE(summary.contains("Changed on both sides, the server's newer changes taken into the database: 1\n"))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains("kept there only")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("The database's change that was replaced: Name \"Weekly planning (room 6)\".\n"))
        << summary.toStdString();
    EXPECT_EQ(m_server.get("/anna/cal/planning.ics"), theirs);
    EXPECT_EQ(value(QStringLiteral("select Name from cm_Task where id = %1").arg(id)).toString(),
              "[other client] Weekly planning (room 5)");

    // the next run, from a moment past the other client's write (the server
    // keeps its times in whole seconds), has nothing to mend
    c = runSync(QDateTime::currentDateTime().addSecs(2));
    EXPECT_EQ(c.appointmentsSeen + c.appointmentsConsidered + c.conflicts, 0);
    // and from before it: the two sides agree, nothing is taken in or sent
    c = runSync(since);
    EXPECT_EQ(c.appointmentsImported + c.appointmentsExported + c.conflicts + c.conflictsOverwritten, 0);
    EXPECT_EQ(m_server.get("/anna/cal/planning.ics"), theirs);

    // the program's next edit goes over the other client's version, keeping its own lines
    rename("Weekly planning (room 7)");
    c = runSync(since);
    EXPECT_EQ(c.appointmentsExported, 1);
    EXPECT_EQ(c.conflicts + c.conflictsOverwritten, 0);
    const QByteArray ours = m_server.get("/anna/cal/planning.ics");
    EXPECT_TRUE(ours.contains("SUMMARY:Weekly planning (room 7)")) << ours.constData();
    EXPECT_EQ(without(ours, {"SUMMARY", "DTSTAMP", "LAST-MODIFIED"}), without(theirs, {"SUMMARY", "DTSTAMP", "LAST-MODIFIED"}));
}

// Changed on both sides between two runs, LAST-MODIFIED left stale by the
// other client: the newer copy (by the server's time of the write) wins, and
// the summary says so either way.
TEST_F(SyncRunTest, ChangedOnBothSidesSinceTheLastRunIsAReportedConflictTheNewerCopyWins)
{
    ASSERT_EQ(m_server.put("/anna/cal/a.ics", planning("a", "Alpha"), "text/calendar"), 201);
    ASSERT_EQ(m_server.put("/anna/cal/b.ics", planning("b", "Beta"), "text/calendar"), 201);
    const QDateTime since = QDateTime::currentDateTime().addSecs(-3600);
    SyncCounters c = runSync(since);
    ASSERT_EQ(c.appointmentsImported, 2);
    const qint64 alpha = value("select id from cm_Task where Name = 'Alpha'").toLongLong();
    const qint64 beta = value("select id from cm_Task where Name = 'Beta'").toLongLong();
    // Beta: renamed in the program first, then by the other client
    exec(QStringLiteral("update cm_Task set Name = 'Beta (ours)', EditDate = '%1' where id = %2")
             .arg(sqlTime(QDateTime::currentDateTime().addSecs(-30)))
             .arg(beta));
    // Alpha: renamed by the other client first, then in the program
    for (const char* file : {"a.ics", "b.ics"}) {
        const QString path = QStringLiteral("/anna/cal/%1").arg(QString::fromLatin1(file));
        const int status = m_server.put(path, m_server.get(path).replace("SUMMARY:", "SUMMARY:Theirs "), "text/calendar");
        ASSERT_TRUE(status == 201 || status == 204) << status;
    }
    exec(QStringLiteral("update cm_Task set Name = 'Alpha (ours)', EditDate = '%1' where id = %2")
             .arg(sqlTime(QDateTime::currentDateTime()))
             .arg(alpha));

    // the run takes changes made before the second it starts in
    const qint64 edited = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > edited; }, 5000));
    c = runSync(since);
    EXPECT_EQ(c.conflicts, 1);            // Beta: the server's copy, newer, taken in
    EXPECT_EQ(c.conflictsOverwritten, 1); // Alpha: the database's copy, newer, written
    EXPECT_EQ(c.appointmentsExported, 1);
    EXPECT_EQ(value(QStringLiteral("select Name from cm_Task where id = %1").arg(beta)).toString(), "Theirs Beta");
    EXPECT_TRUE(m_server.get("/anna/cal/b.ics").contains("SUMMARY:Theirs Beta\r\n"));
    EXPECT_EQ(value(QStringLiteral("select Name from cm_Task where id = %1").arg(alpha)).toString(), "Alpha (ours)");
    EXPECT_TRUE(m_server.get("/anna/cal/a.ics").contains("SUMMARY:Alpha (ours)\r\n"));
    const QString summary = SyncRun::summary(c);
    EXPECT_TRUE(summary.contains("Changed on both sides, the server's newer changes taken into the database: 1"))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains("kept there only")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Changed on both sides, the newer copy from the database written: 1")) << summary.toStdString();
    // each named, with the copy kept where and the program's edit the server's copy replaced
    EXPECT_TRUE(summary.contains("Appointment \"Theirs Beta\": changed on both sides; the server's newer copy was taken "
                                 "into the database over the database's change. The database's change that was "
                                 "replaced: Name \"Beta (ours)\".\n")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Appointment \"Alpha (ours)\": changed on both sides; the database's newer copy was "
                                 "written to the server over the server's change.\n")) << summary.toStdString();
}

// A write the server fails: the next run must look from that change again.
TEST_F(SyncRunTest, AChangeThatCouldNotBeWrittenHoldsTheNextRunsStart)
{
    ASSERT_EQ(m_server.put("/anna/todo/t.ics", planning("t", "Draft").replace("VEVENT", "VTODO").replace("DTEND:20300107T100000Z\r\n", ""),
                           "text/calendar"), 201);
    const QDateTime since = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_EQ(runSync(since).tasksImported, 1);
    const qint64 id = value("select id from cm_Task where Name = 'Draft'").toLongLong();
    const QDateTime edited = QDateTime::currentDateTime().addSecs(-5);
    exec(QStringLiteral("update cm_Task set Name = 'Final', EditDate = '%1' where id = %2").arg(sqlTime(edited)).arg(id));
    // the task list is taken away between the read and the write
    m_otherClient = [&](const SyncItem&) { m_server.remove("/anna/todo/"); };
    const SyncCounters c = runSync(since);
    EXPECT_EQ(c.tasksExported, 0);
    ASSERT_EQ(c.problems.size(), 1);
    EXPECT_EQ(c.retryFrom.toString(Qt::ISODate), edited.toString(Qt::ISODate)) << c.problems.first().toStdString();
}

// Whatever kept a changed task or appointment from the server (no folder
// for it, a refused write, the item deleted there meanwhile), the run's
// next start is held before the change, so the run after the cause is gone
// brings it across without the user setting the time back.
TEST_F(SyncRunTest, AChangeNotWrittenReachesTheServerOnTheNextRun)
{
    const QString base = m_server.url().toString();
    struct Case
    {
        const char* name;
        bool appointment;
        bool exportedBefore; // linked to an item the server holds already
        std::function<void()> before; // the server before the failing run
        std::function<void(const SyncItem&)> meddle; // between the run's read and its write
        std::function<void()> mend; // the cause taken away
        const char* problem; // in the summary's line
    };
    const QString cal = base + "anna/cal/";
    const QList<Case> cases = {
        {"no calendar yet", true, false,
         [&] {
             ASSERT_EQ(m_server.remove("/anna/cal/") / 100, 2);
             m_options.folders.removeAll(cal);
         },
         {}, [&] { ASSERT_TRUE(m_server.makeCollection("cal", "Calendar", {"VEVENT"})); }, "no folder for this kind"},
        {"write refused", false, false, {}, [&](const SyncItem&) { m_server.remove("/anna/todo/"); },
         [&] { ASSERT_TRUE(m_server.makeCollection("todo", "Tasks", {"VTODO"})); }, "todo/"},
        {"deleted on the server meanwhile", false, true, {},
         [&](const SyncItem& item) { m_server.remove(QUrl(item.href).path()); }, {}, "deleted on the server"},
    };
    qint64 id = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        const QDateTime now = QDateTime::currentDateTime();
        const SyncItemKind kind = c.appointment ? SyncItemKind::Appointment : SyncItemKind::Task;
        const QString folder = c.appointment ? cal : base + "anna/todo/";
        const auto onServer = [&] {
            return SyncAccount(m_settings).findByDatabaseId({{folder, "f", kind, c.appointment, !c.appointment}}, kind, id);
        };
        const auto sync = [&](const QDateTime& since, const std::function<void(const SyncItem&)>& meddle) {
            SyncAccount account(m_settings);
            account.beforeWrite = meddle;
            SyncRun run(account, m_options, m_state);
            run.run(since);
            return std::make_pair(run.counters(), run.resumeFrom());
        };
        exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, TaskState_ID, isTask, isAppointment, Manager_ID, "
                            "EditDate, StartDateTime, EndDateTime) values (%1, 'First', %2, 1, 1, %3, 15, '%4', '%5', '%5')")
                 .arg(id)
                 .arg(c.appointment ? 2 : 1)
                 .arg(c.appointment ? 1 : 0)
                 .arg(sqlTime(now.addSecs(-120)), sqlTime(now.addDays(3))));
        exec(QStringLiteral("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                            "values (%1, 15, null, 1, 1)").arg(id));
        if (c.exportedBefore) {
            ASSERT_EQ(sync(now.addSecs(-3600), {}).first.tasksExported, 1);
            ASSERT_TRUE(onServer());
        }
        if (c.before)
            c.before();
        const QDateTime edited = now.addSecs(-60);
        exec(QStringLiteral("update cm_Task set Name = 'Changed', EditDate = '%1' where id = %2").arg(sqlTime(edited)).arg(id));

        const auto [failed, resume] = sync(now.addSecs(-3600), c.meddle);
        EXPECT_EQ(failed.tasksExported + failed.appointmentsExported, 0);
        ASSERT_EQ(failed.problems.size(), 1) << SyncRun::summary(failed).toStdString();
        EXPECT_TRUE(SyncRun::summary(failed).contains(c.problem)) << SyncRun::summary(failed).toStdString();
        EXPECT_EQ(resume.toString(Qt::ISODate).toStdString(), edited.toString(Qt::ISODate).toStdString());
        if (c.mend)
            c.mend();

        // the next run starts where the failed one left it
        const auto [next, after] = sync(resume, {});
        EXPECT_EQ(c.appointment ? next.appointmentsExported : next.tasksExported, 1) << SyncRun::summary(next).toStdString();
        EXPECT_TRUE(next.problems.isEmpty()) << next.problems.join('\n').toStdString();
        const auto arrived = onServer();
        EXPECT_EQ(arrived ? arrived->subject.toStdString() : "(none)", "Changed");
        EXPECT_GT(after, edited);
        exec(QStringLiteral("delete from cm_admTaskRight where Subj_id = %1").arg(id));
        exec(QStringLiteral("delete from cm_Task where id = %1").arg(id));
    }
}

// An item taken in from the server is tied to its record by the record's id
// written onto the item. When that write fails (here the server stops
// answering just as the program writes it), the record does not stay in the
// database unlinked: the next run would take the item in again as a second
// record, and send the record to the server as a second item. After the
// failed run and a good one, each side holds the item once, linked.
TEST_F(SyncRunTest, AnItemWhoseLinkCannotBeWrittenIsNotKeptAndComesInOnceLater)
{
    ServerProxy relay(QStringLiteral("127.0.0.1"), m_server.url().port());
    DavAccountSettings relayed = m_settings;
    relayed.url.setPort(relay.port());
    const QString base = relayed.url.toString();
    struct Case
    {
        const char* name;
        const char* folder;
        const char* file;
        QByteArray text;
        QString table;
    };
    const QDateTime now = QDateTime::currentDateTime();
    const QList<Case> cases = {
        {"task", "todo", "once.ics", ics("VTODO", "once-t", "Taken once", {}, now), "cm_Task"},
        {"appointment", "cal", "once.ics", ics("VEVENT", "once-a", "Taken once", {}, now), "cm_Task"},
        {"contact", "book", "once.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:once-c\r\nFN:Taken once\r\nN:Taken;Once;;;\r\nEND:VCARD\r\n", "cm_Contact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/anna/%1/%2").arg(QLatin1String(c.folder), QLatin1String(c.file));
        const bool contact = c.table == QLatin1String("cm_Contact");
        ASSERT_EQ(m_server.put(path, c.text, contact ? "text/vcard" : "text/calendar"), 201);
        const QString folder = base + QStringLiteral("anna/%1/").arg(QLatin1String(c.folder));
        m_options.folders = {folder};
        const auto records = [&] {
            return value(QStringLiteral("select count(*) from %1 where Name = 'Taken once'").arg(c.table)).toInt();
        };
        const auto itemsOnServer = [&] {
            QString error;
            const auto entries = SyncAccount(m_settings).client().list(
                m_server.url().resolved(QUrl(QStringLiteral("/anna/%1/").arg(QLatin1String(c.folder)))), error);
            return entries ? int(entries->size()) : -1;
        };
        const auto sync = [&](const QDateTime& since, bool failLink) {
            SyncAccount account(relayed);
            if (failLink)
                account.beforeWrite = [&](const SyncItem&) { relay.setRefusing(true); };
            SyncRun run(account, m_options, m_state);
            run.run(since);
            relay.setRefusing(false);
            return std::make_pair(run.counters(), run.resumeFrom());
        };

        const auto [failed, resume] = sync(now.addSecs(-3600), true);
        EXPECT_EQ(failed.tasksImported + failed.appointmentsImported + failed.contactsImported, 0);
        EXPECT_EQ(failed.problems.size(), 1) << SyncRun::summary(failed).toStdString();
        EXPECT_EQ(records(), 0) << "a record its item does not name stays out of the database";
        EXPECT_FALSE(m_server.get(path).contains("X-VANTORELL-ID"));

        // the next run starts where the failed one left it, and the one after
        // where that one did: the item comes in once and never goes back out
        const auto [good, next] = sync(resume, false);
        EXPECT_EQ(good.tasksImported + good.appointmentsImported + good.contactsImported, 1)
            << SyncRun::summary(good).toStdString();
        EXPECT_TRUE(good.problems.isEmpty()) << good.problems.join('\n').toStdString();
        const auto [after, last] = sync(next, false);
        EXPECT_EQ(after.tasksExported + after.appointmentsExported, 0) << SyncRun::summary(after).toStdString();
        ASSERT_EQ(records(), 1);
        EXPECT_EQ(itemsOnServer(), 1);
        const qint64 id = value(QStringLiteral("select id from %1 where Name = 'Taken once'").arg(c.table)).toLongLong();
        EXPECT_TRUE(m_server.get(path).contains(QByteArray("X-VANTORELL-ID:" + QByteArray::number(id))));
        const char* rights = contact ? "cm_admContactRight" : "cm_admTaskRight";
        exec(QStringLiteral("delete from %1 where Subj_id = %2").arg(QLatin1String(rights)).arg(id));
        exec(QStringLiteral("delete from %1 where id = %2").arg(c.table).arg(id));
    }
}

// The other way: a task sent to the server carries its id in the item it
// makes. When the answer to that write is lost (the item arrived, the server
// went silent before saying so), the next run finds the item by that id and
// writes over it, never a second item beside it.
TEST_F(SyncRunTest, ATaskWhoseUploadAnswerIsLostIsNotSentAgainAsANewItem)
{
    ServerProxy relay(QStringLiteral("127.0.0.1"), m_server.url().port());
    DavAccountSettings relayed = m_settings;
    relayed.url.setPort(relay.port());
    m_options.importTasks = m_options.importAppointments = m_options.importContacts = false;
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        const char* name;
        bool appointment;
        qint64 id;
    };
    for (const Case& c : {Case{"task", false, 951}, Case{"appointment", true, 952}}) {
        SCOPED_TRACE(c.name);
        const char* folder = c.appointment ? "cal" : "todo";
        m_options.folders = {relayed.url.toString() + QStringLiteral("anna/%1/").arg(QLatin1String(folder))};
        exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, TaskState_ID, isTask, isAppointment, Manager_ID, "
                            "EditDate, StartDateTime, EndDateTime) values (%1, 'Sent once', %2, 1, 1, %3, 15, '%4', '%5', '%5')")
                 .arg(c.id)
                 .arg(c.appointment ? 2 : 1)
                 .arg(c.appointment ? 1 : 0)
                 .arg(sqlTime(now.addSecs(-60)), sqlTime(now.addDays(3))));
        exec(QStringLiteral("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                            "values (%1, 15, null, 1, 1)").arg(c.id));
        const auto sync = [&](const QDateTime& since, bool loseAnswer) {
            SyncAccount account(relayed);
            if (loseAnswer)
                account.beforeWrite = [&](const SyncItem& item) {
                    // the write reaches the server; its answer never comes back
                    ASSERT_EQ(m_server.put(QUrl(item.href).path(), ICalendarMapping::write(item), "text/calendar"), 201);
                    relay.setRefusing(true);
                };
            SyncRun run(account, m_options, m_state);
            run.run(since);
            relay.setRefusing(false);
            return std::make_pair(run.counters(), run.resumeFrom());
        };
        const auto [lost, resume] = sync(now.addSecs(-3600), true);
        EXPECT_EQ(lost.problems.size(), 1) << SyncRun::summary(lost).toStdString();
        const auto [next, after] = sync(resume, false);
        EXPECT_TRUE(next.problems.isEmpty()) << next.problems.join('\n').toStdString();
        const QUrl onServer = m_server.url().resolved(QUrl(QStringLiteral("/anna/%1/").arg(QLatin1String(folder))));
        QString error;
        const auto entries = SyncAccount(m_settings).client().list(onServer, error);
        ASSERT_TRUE(entries) << error.toStdString();
        EXPECT_EQ(entries->size(), 1);
        const SyncItemKind kind = c.appointment ? SyncItemKind::Appointment : SyncItemKind::Task;
        const SyncFolder held{onServer.toString(), "f", kind, c.appointment, !c.appointment};
        const auto item = SyncAccount(m_settings).findByDatabaseId({held}, kind, c.id);
        EXPECT_EQ(item ? item->subject.toStdString() : "(none)", "Sent once");
        exec(QStringLiteral("delete from cm_admTaskRight where Subj_id = %1").arg(c.id));
        exec(QStringLiteral("delete from cm_Task where id = %1").arg(c.id));
    }
}

namespace {

QByteArray card(const QByteArray& uid, const QByteArray& name, const QByteArray& lines)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\n" + lines + "END:VCARD\r\n";
}

} // namespace

// Linked contacts changed in their cards and in the program since both sides
// last agreed: the card's changes come in, the program's own edits stay
// unless the card changed the same field later, and each is named in the summary.
TEST_F(SyncRunTest, AContactChangedOnBothSidesKeepsTheProgramsEditsAndIsNamed)
{
    m_options.importTasks = m_options.importAppointments = false;
    struct Card { const char* file; const char* name; const char* lines; };
    const Card cards[] = {
        {"berg", "Berg Anna", "TITLE:Buyer\r\nTEL;TYPE=WORK,VOICE:+1 555 1\r\nEMAIL;TYPE=INTERNET:anna@alpha.example\r\n"},
        {"kurz", "Kurz Boris", "EMAIL;TYPE=INTERNET:boris@alpha.example\r\n"},
        {"lenz", "Lenz Clara", "EMAIL;TYPE=INTERNET:clara@alpha.example\r\n"},
    };
    for (const Card& c : cards)
        ASSERT_EQ(m_server.put(QStringLiteral("/anna/book/%1.vcf").arg(c.file), card(c.file, c.name, c.lines), "text/vcard"), 201);
    const QDateTime since = QDateTime::currentDateTime().addSecs(-3600);
    SyncCounters c = runSync(since);
    ASSERT_EQ(c.contactsImported, 3);
    const auto idOf = [&](const char* name) {
        return value(QStringLiteral("select id from cm_Contact where Name = '%1'").arg(QString::fromLatin1(name))).toLongLong();
    };
    const auto column = [&](const char* name, const char* col) {
        return value(QStringLiteral("select %1 from cm_Contact where id = %2").arg(QString::fromLatin1(col)).arg(idOf(name)))
            .toString();
    };
    const auto edit = [&](const char* name, const char* set, const QDateTime& when) {
        exec(QStringLiteral("update cm_Contact set %1, EditDate = '%2' where id = %3")
                 .arg(QString::fromLatin1(set), sqlTime(when))
                 .arg(idOf(name)));
    };
    const auto serverEdit = [&](const char* file, const char* from, const char* to) {
        const QString path = QStringLiteral("/anna/book/%1.vcf").arg(QString::fromLatin1(file));
        const int status = m_server.put(path, m_server.get(path).replace(from, to), "text/vcard");
        ASSERT_TRUE(status == 201 || status == 204) << status;
    };
    // Berg: the title changed in the card, the phone in the program
    edit("Berg Anna", "Phone1 = '+1 555 9'", QDateTime::currentDateTime().addSecs(-30));
    serverEdit("berg", "TITLE:Buyer", "TITLE:Head buyer");
    // Kurz: the e-mail changed in the program, later in the card
    edit("Kurz Boris", "EMailAddress1 = 'boris@program.example'", QDateTime::currentDateTime().addSecs(-30));
    serverEdit("kurz", "boris@alpha.example", "boris@server.example");
    // Lenz: the e-mail changed in the card, later in the program
    serverEdit("lenz", "clara@alpha.example", "clara@server.example");
    edit("Lenz Clara", "EMailAddress1 = 'clara@program.example'", QDateTime::currentDateTime().addSecs(1));

    c = runSync(since);
    EXPECT_EQ(c.contactsSeen, 3);
    EXPECT_EQ(c.contactsImported, 2); // nothing of Lenz's card is newer than the program's edit
    EXPECT_EQ(c.conflicts, 3);
    EXPECT_EQ(c.conflictsTaken, 2); // Berg's and Kurz's server changes went in, Lenz's stay there
    EXPECT_EQ(column("Berg Anna", "FullPositionName"), "Head buyer");
    EXPECT_EQ(column("Berg Anna", "Phone1"), "+1 555 9");
    EXPECT_EQ(column("Berg Anna", "EMailAddress1"), "anna@alpha.example");
    EXPECT_EQ(column("Kurz Boris", "EMailAddress1"), "boris@server.example");
    EXPECT_EQ(column("Lenz Clara", "EMailAddress1"), "clara@program.example");
    const QString summary = SyncRun::summary(c);
    for (const char* line : {
             "Contact \"Berg Anna\": changed on both sides; the server's changes were taken into the database, the "
             "database's changes of other fields were kept.\n",
             "Contact \"Kurz Boris\": changed on both sides; the server's newer values were taken into the database "
             "over the database's change of the same fields. The database's change that was replaced: E-mail "
             "\"boris@program.example\".\n",
             "Contact \"Lenz Clara\": changed on both sides; the database's newer values of the fields changed on both "
             "sides were kept, the server keeps its own.\n",
             "Changed on both sides, the server's newer copy kept there only: 1\n",
             "Changed on both sides, the server's newer changes taken into the database: 2\n"})
        EXPECT_TRUE(summary.contains(QString::fromLatin1(line))) << summary.toStdString();

    // the cards are the versions both sides agreed on now: nothing is taken again
    c = runSync(since);
    EXPECT_EQ(c.contactsSeen + c.contactsImported + c.conflicts, 0) << SyncRun::summary(c).toStdString();
    EXPECT_EQ(column("Lenz Clara", "EMailAddress1"), "clara@program.example");
}

// The dialog's run ends with a wait for the next minute. Another client's
// write and a colleague's edit made during that wait are brought across by
// the next run, which takes nothing else again.
TEST_F(SyncRunTest, ChangesMadeDuringTheFinalWaitAreBroughtAcrossByTheNextRun)
{
    TempAppDir app;
    FakeKeyring keyring;
    keyring.entries.insert(QStringLiteral("calendar-account:%1@%2").arg(RadicaleServer::kUser, m_server.url().host()),
                           RadicaleServer::kPassword);
    SetLoginKeyring(&keyring);
    const auto restore = qScopeGuard([] { SetLoginKeyring(nullptr); });
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_EQ(m_server.put("/anna/todo/w.ics", ics("VTODO", "w", "Server task", {}, now), "text/calendar"), 201);
    exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, TaskState_ID, isTask, isAppointment, Manager_ID, EditDate, "
                        "StartDateTime, EndDateTime) values (700, 'Database task', 1, 1, 1, 0, 15, '%1', '%1', '%1')")
             .arg(sqlTime(now.addSecs(-60))));
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (700, 15, null, 1, 1)");
    {
        IniFile ini(TfrmOutlookSynchronize::settingsFile());
        writeAccount(ini, "/anna/todo/");
        for (const char* off : {"dxContactsOT", "dxappOT", "dxappTO"})
            ini.writeBool("Main", off, false);
        const char* states[] = {"edtNotStarted", "edtInProgress", "edtComplete", "edtWaiting", "edtDeffered"};
        for (int i = 0; i < 5; ++i)
            ini.writeInteger("Main", states[i], i + 1);
        ini.writeInteger("Main", "dxTaskType", 1);
        ini.writeDateTime("Main", "LastSyncTime", now.addSecs(-3600));
    }
    MessageBoxRecorder boxes;
    TfrmOutlookSynchronize dialog;
    dialog.show();
    auto* status = dialog.findChild<QLabel*>("lblStatus");
    ASSERT_NE(status, nullptr);
    // during the wait: the task on the server and the one in the database are renamed
    bool changed = false;
    QTimer other;
    other.setInterval(5);
    QObject::connect(&other, &QTimer::timeout, [&] {
        if (changed || !status->text().contains("Please wait"))
            return;
        changed = true;
        const QByteArray linked = m_server.get("/anna/todo/w.ics");
        const int put = m_server.put("/anna/todo/w.ics", QByteArray(linked).replace("SUMMARY:Server task", "SUMMARY:Server task 2"),
                                     "text/calendar");
        EXPECT_TRUE(put == 201 || put == 204) << put;
        exec(QStringLiteral("update cm_Task set Name = 'Database task 2', EditDate = '%1' where id = 700")
                 .arg(sqlTime(QDateTime::currentDateTime())));
    });
    other.start();
    // the run and its work well before the minute ends, so the wait is long enough to be seen
    ASSERT_TRUE(QTest::qWaitFor([] { return QTime::currentTime().second() < 40; }, 30000));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    ASSERT_TRUE(changed);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains("Tasks: 1 of 1")) << boxes.texts().first().toStdString();
    const qint64 imported = value("select id from cm_Task where Name = 'Server task'").toLongLong();
    ASSERT_GT(imported, 0);

    // the next run, from the time the dialog kept, with the versions it kept
    const QDateTime from = IniFile(TfrmOutlookSynchronize::settingsFile()).readDateTime("Main", "LastSyncTime", QDateTime());
    ASSERT_TRUE(from.isValid());
    const auto next = [&](const QDateTime& since) {
        SyncAccount account(m_settings);
        SyncState state(TfrmOutlookSynchronize::settingsFile());
        auto run = std::make_unique<SyncRun>(account, TfrmOutlookSynchronize::readOptions(), state);
        run->run(since);
        return std::make_pair(run->counters(), run->resumeFrom());
    };
    const auto [second, resume] = next(from);
    EXPECT_EQ(second.tasksImported, 1);
    EXPECT_EQ(second.tasksExported, 1);
    EXPECT_EQ(second.conflicts + second.conflictsOverwritten, 0);
    EXPECT_TRUE(second.problems.isEmpty()) << second.problems.join('\n').toStdString();
    EXPECT_EQ(value(QStringLiteral("select Name from cm_Task where id = %1").arg(imported)).toString(), "Server task 2");
    const auto exported = SyncAccount(m_settings).findByDatabaseId(
        {{m_server.url().resolved(QUrl("/anna/todo/")).toString(), "t", SyncItemKind::Task, false, true}},
        SyncItemKind::Task, 700);
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->subject, "Database task 2");

    // and a run after it finds nothing to take in or send
    const SyncCounters third = next(resume).first;
    EXPECT_EQ(third.tasksImported + third.tasksExported + third.conflicts + third.conflictsOverwritten, 0)
        << SyncRun::summary(third).toStdString();
}

// The dialog's closing wait for the next minute is the user's to end: its
// Cancel, clicked with the mouse, stops it there. The dialog stays and says
// what was brought across, and the time of the run is not kept, so that the
// next run starts from the same time as this one.
TEST_F(SyncRunTest, CancelEndsTheClosingWaitAndTheNextRunStartsFromTheSameTime)
{
    TempAppDir app;
    FakeKeyring keyring;
    keyring.entries.insert(QStringLiteral("calendar-account:%1@%2").arg(RadicaleServer::kUser, m_server.url().host()),
                           RadicaleServer::kPassword);
    SetLoginKeyring(&keyring);
    const auto restore = qScopeGuard([] { SetLoginKeyring(nullptr); });
    ASSERT_EQ(m_server.put("/anna/todo/c.ics", ics("VTODO", "c", "Cancelled wait task", {}, QDateTime::currentDateTime()),
                           "text/calendar"),
              201);
    QString lastRun;
    {
        IniFile ini(TfrmOutlookSynchronize::settingsFile());
        writeAccount(ini, "/anna/todo/");
        for (const char* off : {"dxContactsOT", "dxappOT", "dxappTO", "dxTaskTO"})
            ini.writeBool("Main", off, false);
        const char* states[] = {"edtNotStarted", "edtInProgress", "edtComplete", "edtWaiting", "edtDeffered"};
        for (int i = 0; i < 5; ++i)
            ini.writeInteger("Main", states[i], i + 1);
        ini.writeInteger("Main", "dxTaskType", 1);
        ini.writeDateTime("Main", "LastSyncTime", QDateTime::currentDateTime().addSecs(-3600));
        lastRun = ini.readString("Main", "LastSyncTime", QString());
    }
    MessageBoxRecorder boxes;
    TfrmOutlookSynchronize dialog;
    dialog.show();
    auto* status = dialog.findChild<QLabel*>("lblStatus");
    auto* cancel = dialog.findChild<QPushButton*>("btnCancel");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(cancel, nullptr);
    // the user's hand: Cancel, once the countdown shows
    bool clicked = false;
    bool enabled = false;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (clicked || !status->text().contains("Please wait"))
            return;
        clicked = true;
        enabled = cancel->isEnabled();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    user.start();
    // the run well before the minute ends, so that there is a wait to cancel
    ASSERT_TRUE(QTest::qWaitFor([] { return QTime::currentTime().second() < 40; }, 30000));
    const int minute = QTime::currentTime().minute();
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    user.stop();

    ASSERT_TRUE(clicked) << "the countdown was shown";
    EXPECT_TRUE(enabled) << "Cancel could be clicked during the countdown";
    EXPECT_EQ(QTime::currentTime().minute(), minute) << "the wait ended at the click, not with the minute";
    ASSERT_EQ(boxes.texts().size(), 1);
    const QString said = boxes.texts().first();
    EXPECT_TRUE(said.startsWith(TranslateText(QStringLiteral("msgSyncFinalWaitCancelled")))) << said.toStdString();
    EXPECT_TRUE(said.contains("Tasks: 1 of 1")) << said.toStdString();
    EXPECT_TRUE(said.contains("the next synchronization starts from the same time")) << said.toStdString();
    EXPECT_TRUE(dialog.isVisible()) << "Cancel ended the wait, not the dialog";
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnOK")->isEnabled());
    EXPECT_EQ(value("select count(*) from cm_Task where Name = 'Cancelled wait task'").toInt(), 1);
    EXPECT_EQ(IniFile(TfrmOutlookSynchronize::settingsFile()).readString("Main", "LastSyncTime", QString()), lastRun);

    // the next run, from the same time, takes nothing in twice
    SyncAccount account(m_settings);
    SyncState state(TfrmOutlookSynchronize::settingsFile());
    SyncRun next(account, TfrmOutlookSynchronize::readOptions(), state);
    next.run(IniFile(TfrmOutlookSynchronize::settingsFile()).readDateTime("Main", "LastSyncTime", QDateTime()));
    EXPECT_EQ(next.counters().tasksImported, 0) << SyncRun::summary(next.counters()).toStdString();
    EXPECT_EQ(value("select count(*) from cm_Task where Name = 'Cancelled wait task'").toInt(), 1);
}

// The synchronisation dialog with a password in the keyring that the server
// no longer takes: the refusal is told, the password forgotten, and the next
// click asks for it, naming the account's server with its port.
TEST_F(SyncRunTest, TheDialogForgetsARefusedPasswordAndAsksAgain)
{
    TempAppDir app;
    FakeKeyring keyring;
    const QString key = QStringLiteral("calendar-account:%1@%2").arg(RadicaleServer::kUser, m_server.url().host());
    keyring.entries.insert(key, QStringLiteral("changed since"));
    SetLoginKeyring(&keyring);
    const auto restore = qScopeGuard([] { SetLoginKeyring(nullptr); });
    {
        IniFile ini(TfrmOutlookSynchronize::settingsFile());
        writeAccount(ini, "/anna/todo/");
    }
    PasswordQuestions questions;
    MessageBoxRecorder boxes;
    TfrmOutlookSynchronize dialog;
    dialog.show();
    auto* count = dialog.findChild<QPushButton*>("btnStart");
    QTest::mouseClick(count, Qt::LeftButton);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains("refused the user name or password")) << boxes.texts().first().toStdString();
    EXPECT_TRUE(questions.asked.isEmpty());
    EXPECT_FALSE(keyring.entries.contains(key));
    QTest::mouseClick(count, Qt::LeftButton);
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_TRUE(questions.asked.first().contains(
        QStringLiteral("on %1:%2:").arg(m_server.url().host()).arg(m_server.url().port())))
        << questions.asked.first().toStdString();
    EXPECT_EQ(dialog.findChild<QLabel*>("lblItemCount")->text(), "Outlook: 0; Vantorell CRM: 0");
    EXPECT_EQ(keyring.entries.value(key), QString::fromLatin1(RadicaleServer::kPassword));
    EXPECT_EQ(boxes.texts().size(), 1);
}

namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units

// A text of `characters` characters whose last is the emoji.
QString endingInEmoji(int characters, char16_t fill)
{
    return QString(characters - 1, QChar(fill)) + kEmoji;
}

// The item as the server holds it now.
SyncItem onServer(RadicaleServer& server, const QString& path, bool card = false)
{
    QString error;
    const auto item = ParseSyncItem(server.get(path), card, error);
    EXPECT_TRUE(item) << error.toStdString();
    return item.value_or(SyncItem{});
}

// Another client changes one line of the item and nothing else.
void otherClientEdits(RadicaleServer& server, const QString& path, const QByteArray& before, const QByteArray& line)
{
    const int status = server.put(path, server.get(path).replace(before, QByteArray(line + "\r\n" + before)),
                                  path.endsWith(".vcf") ? "text/vcard" : "text/calendar");
    ASSERT_TRUE(status == 201 || status == 204) << status;
}

} // namespace

// Task names as long as their column, with a pair of surrogates where a count
// of UTF-16 units would cut, go both ways whole and stay so when either side
// changes something else; a name longer than the column is stored by its
// beginning in whole characters, said so, and never written back over the
// server's whole name.
TEST_F(SyncRunTest, TaskNamesKeepWhatTheirColumnHoldsOnBothSides)
{
    m_options.importContacts = false;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime since = now.addSecs(-3600);
    // 400 characters, the emoji the 119th (units 119 and 120)
    const QString fromServer = QString(118, u'x') + kEmoji + QString(281, QChar(0x0436));
    // 400 characters, the emoji the 120th (units 120 and 121)
    const QString fromProgram = QString(119, u'z') + kEmoji + QString(280, QChar(0x044F));
    // 406 characters, the emoji the 400th
    const QString tooLong = endingInEmoji(400, u'y') + QStringLiteral(" \u0445\u0432\u043E\u0441\u0442");
    ASSERT_EQ(m_server.put("/anna/todo/full.ics", ics("VTODO", "full", fromServer, {}, now), "text/calendar"), 201);
    ASSERT_EQ(m_server.put("/anna/todo/long.ics", ics("VTODO", "long", tooLong, {}, now), "text/calendar"), 201);
    exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, TaskState_ID, isTask, isAppointment, Manager_ID, "
                        "EditDate, StartDateTime, EndDateTime) values (500, '%1', 1, 1, 1, 0, 15, '%2', '%2', '%2')")
             .arg(fromProgram, sqlTime(now.addSecs(-60))));
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (500, 15, null, 1, 1)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    const auto name = [&](const QString& where) {
        return value(QStringLiteral("select Name from cm_Task where %1").arg(where)).toString();
    };
    const auto serverName = [&](qint64 id) {
        SyncAccount account(m_settings);
        QString error;
        const auto folders = account.folders(error);
        EXPECT_TRUE(folders) << error.toStdString();
        const auto item = folders ? account.findByDatabaseId(*folders, SyncItemKind::Task, id) : std::nullopt;
        return item ? item->subject : QString();
    };
    const QString cutLine = QStringLiteral("has 406 characters, the database holds 400");

    SyncCounters c = runSync(since);
    EXPECT_EQ(c.tasksImported, 2);
    EXPECT_EQ(c.tasksExported, 1);
    EXPECT_EQ(c.conflicts + c.conflictsOverwritten, 0);
    ASSERT_EQ(c.problems.size(), 1) << c.problems.join('\n').toStdString();
    EXPECT_TRUE(c.problems.first().contains(cutLine)) << c.problems.first().toStdString();
    const qint64 full = value("select id from cm_Task where substr(Name, 1, 3) = 'xxx'").toLongLong();
    const qint64 cut = value("select id from cm_Task where substr(Name, 1, 3) = 'yyy'").toLongLong();
    ASSERT_GT(full, 0);
    ASSERT_GT(cut, 0);
    EXPECT_EQ(name(QStringLiteral("id = %1").arg(full)), fromServer);
    EXPECT_EQ(name(QStringLiteral("id = 500")), fromProgram);
    EXPECT_EQ(serverName(500), fromProgram);
    // the stored beginning ends in the whole emoji, not in half of it
    EXPECT_EQ(name(QStringLiteral("id = %1").arg(cut)), endingInEmoji(400, u'y'));
    EXPECT_EQ(onServer(m_server, "/anna/todo/long.ics").subject, tooLong);

    // another client changes only how far the tasks are done
    for (const char* path : {"/anna/todo/full.ics", "/anna/todo/long.ics"})
        otherClientEdits(m_server, QString::fromLatin1(path), "END:VTODO", "PERCENT-COMPLETE:50");
    c = runSync(since);
    EXPECT_EQ(c.tasksImported, 2);
    EXPECT_EQ(c.conflicts + c.conflictsOverwritten, 0) << SyncRun::summary(c).toStdString();
    EXPECT_EQ(value(QStringLiteral("select DonePercent from cm_Task where id = %1").arg(full)).toInt(), 50);
    EXPECT_EQ(name(QStringLiteral("id = %1").arg(full)), fromServer);
    EXPECT_EQ(onServer(m_server, "/anna/todo/full.ics").subject, fromServer);
    EXPECT_EQ(onServer(m_server, "/anna/todo/long.ics").subject, tooLong);

    // the program changes only how far the tasks are done
    exec(QStringLiteral("update cm_Task set DonePercent = 70, EditDate = '%1'")
             .arg(sqlTime(QDateTime::currentDateTime().addSecs(-1))));
    const qint64 edited = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > edited; }, 5000));
    c = runSync(since);
    EXPECT_EQ(c.tasksExported, 3);
    EXPECT_EQ(c.conflicts + c.conflictsOverwritten, 0) << SyncRun::summary(c).toStdString();
    for (const char* path : {"/anna/todo/full.ics", "/anna/todo/long.ics"})
        EXPECT_EQ(onServer(m_server, QString::fromLatin1(path)).percentComplete, 70) << path;
    EXPECT_EQ(onServer(m_server, "/anna/todo/full.ics").subject, fromServer);
    EXPECT_EQ(onServer(m_server, "/anna/todo/long.ics").subject, tooLong);
    EXPECT_EQ(serverName(500), fromProgram);

    // with no edit anywhere nothing moves, and both sides keep their texts
    c = runSync(since);
    EXPECT_EQ(c.tasksImported + c.tasksExported + c.conflicts + c.conflictsOverwritten, 0)
        << SyncRun::summary(c).toStdString();
    EXPECT_EQ(onServer(m_server, "/anna/todo/long.ics").subject, tooLong);
    EXPECT_EQ(name(QStringLiteral("id = %1").arg(cut)), endingInEmoji(400, u'y'));
}

// Every contact field as long as its column, its last character an emoji,
// comes in whole and stays so when the card changes another field; a field
// longer than its column is stored by its beginning, said so, and the run
// goes on with the other cards.
TEST_F(SyncRunTest, ContactFieldsKeepWhatTheirColumnsHold)
{
    m_options.importTasks = m_options.importAppointments = false;
    m_options.exportTasks = false;
    struct Column { const char* column; int length; char16_t fill; };
    const Column columns[] = {
        {"Name", 152, u'n'}, {"Dear", 250, u'd'}, {"FullPositionName", 50, u't'},
        {"Phone1", 30, u'1'}, {"Phone2", 30, u'2'}, {"Phone3", 30, u'3'}, {"Phone4", 30, u'4'},
        {"EMailAddress1", 100, u'e'}, {"EMailAddress2", 100, u'f'}, {"WEBAddress", 300, u'w'},
        {"Address", 300, u'a'}, {"PostCode", 40, u'p'},
    };
    QHash<QString, QString> text;
    for (const Column& c : columns)
        text.insert(QString::fromLatin1(c.column), endingInEmoji(c.length, c.fill));
    const auto utf8 = [&](const char* column) { return text.value(QString::fromLatin1(column)).toUtf8(); };
    const QByteArray full = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:full\r\nFN:" + utf8("Name") + "\r\nN:" + utf8("Dear")
        + ";;;;\r\nTITLE:" + utf8("FullPositionName") + "\r\nTEL;TYPE=WORK,VOICE:" + utf8("Phone1")
        + "\r\nTEL;TYPE=WORK,FAX:" + utf8("Phone2") + "\r\nTEL;TYPE=CELL:" + utf8("Phone3")
        + "\r\nTEL;TYPE=HOME,VOICE:" + utf8("Phone4") + "\r\nEMAIL;TYPE=INTERNET:" + utf8("EMailAddress1")
        + "\r\nEMAIL;TYPE=INTERNET:" + utf8("EMailAddress2") + "\r\nURL:" + utf8("WEBAddress")
        + "\r\nADR;TYPE=WORK:;;" + utf8("Address") + ";;;" + utf8("PostCode") + ";\r\nNOTE:first\r\nEND:VCARD\r\n";
    // one character over its column, the last an emoji
    const QString longName = endingInEmoji(153, u'l');
    const QByteArray over = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:over\r\nFN:" + longName.toUtf8()
        + "\r\nNOTE:first\r\nEND:VCARD\r\n";
    ASSERT_EQ(m_server.put("/anna/book/full.vcf", full, "text/vcard"), 201);
    ASSERT_EQ(m_server.put("/anna/book/over.vcf", over, "text/vcard"), 201);
    const QDateTime since = QDateTime::currentDateTime().addSecs(-3600);
    const auto column = [&](const QString& name, qint64 id) {
        return value(QStringLiteral("select %1 from cm_Contact where id = %2").arg(name).arg(id)).toString();
    };
    const auto expectWhole = [&](qint64 id) {
        for (auto it = text.cbegin(); it != text.cend(); ++it)
            EXPECT_EQ(column(it.key(), id), it.value()) << it.key().toStdString();
        const SyncItem card = onServer(m_server, "/anna/book/full.vcf", true);
        EXPECT_EQ(card.fileAs, text.value("Name"));
        EXPECT_EQ(card.fullName, text.value("Dear"));
        EXPECT_EQ(card.jobTitle, text.value("FullPositionName"));
        EXPECT_EQ(card.homeTelephoneNumber, text.value("Phone4"));
        EXPECT_EQ(card.email2Address, text.value("EMailAddress2"));
        EXPECT_EQ(card.businessAddressPostalCode, text.value("PostCode"));
    };

    SyncCounters c = runSync(since);
    EXPECT_EQ(c.contactsImported, 2);
    ASSERT_EQ(c.problems.size(), 1) << c.problems.join('\n').toStdString();
    EXPECT_TRUE(c.problems.first().contains("has 153 characters, the database holds 152")) << c.problems.first().toStdString();
    const qint64 id = value("select id from cm_Contact where substr(Name, 1, 3) = 'nnn'").toLongLong();
    const qint64 cut = value("select id from cm_Contact where substr(Name, 1, 3) = 'lll'").toLongLong();
    ASSERT_GT(id, 0);
    ASSERT_GT(cut, 0);
    expectWhole(id);
    EXPECT_EQ(column("Name", cut), QString(152, u'l')) << "the emoji goes whole, not half of it";
    EXPECT_EQ(onServer(m_server, "/anna/book/over.vcf", true).fileAs, longName);

    // the cards change only their notes
    for (const char* path : {"/anna/book/full.vcf", "/anna/book/over.vcf"}) {
        const QString p = QString::fromLatin1(path);
        const int status = m_server.put(p, m_server.get(p).replace("NOTE:first", "NOTE:second"), "text/vcard");
        ASSERT_TRUE(status == 201 || status == 204) << status;
    }
    c = runSync(since);
    EXPECT_EQ(c.contactsImported, 2);
    EXPECT_EQ(c.conflicts + c.conflictsOverwritten, 0) << SyncRun::summary(c).toStdString();
    EXPECT_TRUE(c.problems.isEmpty()) << c.problems.join('\n').toStdString();
    EXPECT_EQ(column("Description", id), "second");
    EXPECT_EQ(column("Description", cut), "second");
    expectWhole(id);
    EXPECT_EQ(column("Name", cut), QString(152, u'l'));
    EXPECT_EQ(onServer(m_server, "/anna/book/over.vcf", true).fileAs, longName);
}

// A linked task or appointment changed by a client that leaves out how far
// it is done and the work counted keeps both as the database holds them; an
// item that carries them brings them in.
TEST_F(SyncRunTest, WhatALinkedItemLeavesOutStaysAsStored)
{
    const QDateTime now = QDateTime::currentDateTime();
    exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, TaskState_ID, isTask, isAppointment, Manager_ID, "
                        "EditDate, StartDateTime, EndDateTime, DonePercent, RealWork) values "
                        "(600, 'Quarterly report', 1, 1, 1, 0, 15, '%1', '%1', '%1', 40, 45), "
                        "(601, 'Board meeting', 1, 1, 1, 1, 15, '%1', '%1', '%1', 60, 30)")
             .arg(sqlTime(now.addSecs(-7200))));
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(600, 15, null, 1, 1), (601, 15, null, 1, 1)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    ASSERT_EQ(m_server.put("/anna/todo/q.ics", ics("VTODO", "q", "Quarterly report moved", "600", now), "text/calendar"),
              201);
    ASSERT_EQ(m_server.put("/anna/cal/m.ics", ics("VEVENT", "m", "Board meeting moved", "601", now), "text/calendar"),
              201);
    m_options.exportTasks = m_options.exportAppointments = false;
    const auto stored = [&](int id) {
        return value(QStringLiteral("select Name || '|' || DonePercent || '|' || RealWork from cm_Task where id = %1")
                         .arg(id))
            .toString();
    };

    SyncCounters c = runSync(now.addSecs(-3600));
    EXPECT_EQ(c.tasksImported + c.appointmentsImported, 2) << SyncRun::summary(c).toStdString();
    EXPECT_EQ(stored(600), QStringLiteral("Quarterly report moved|40|45"));
    EXPECT_EQ(stored(601), QStringLiteral("Board meeting moved|60|30"));

    otherClientEdits(m_server, QStringLiteral("/anna/todo/q.ics"), "END:VTODO",
                     "PERCENT-COMPLETE:80\r\nX-VANTORELL-ACTUAL-WORK:50");
    c = runSync(now.addSecs(-3600));
    EXPECT_EQ(c.tasksImported, 1) << SyncRun::summary(c).toStdString();
    EXPECT_EQ(stored(600), QStringLiteral("Quarterly report moved|80|50"));
    EXPECT_EQ(stored(601), QStringLiteral("Board meeting moved|60|30"));
}

namespace {

// The status bar of the program's main window, for a step taken as the run
// says what it does next.
struct StatusBarWatch : IMainWindow
{
    StatusBarWatch() { SetMainWindow(this); }
    ~StatusBarWatch() override { SetMainWindow(nullptr); }
    QWidget* Window() override { return nullptr; }
    const TSystemSettings& SystemSettings() const override { return settings; }
    bool OpenSection(const QString&, const TSectionRequest&) override { return false; }
    bool OpenContacts(int, int) override { return false; }
    void SetStatusText(const QString& text) override
    {
        if (onText)
            onText(text);
    }
    void SetStatusProgress(int, int) override {}
    TSystemSettings settings;
    std::function<void(const QString&)> onText;
};

// Clicks Cancel in the server wait window as soon as it shows, as the user
// does, and keeps the text it showed.
class CancelTheServerWait
{
public:
    CancelTheServerWait()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    int clicks = 0;
    QString shown;

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("ServerWaitWindow") || !w->isVisible() || w->property("clicked").toBool())
                continue;
            w->setProperty("clicked", true);
            shown = w->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text();
            ++clicks;
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        }
    }
    QTimer m_timer;
};

} // namespace

// A calendar server that takes the request and answers nothing: the wait
// window comes, and its Cancel ends the run there. The item taken in before
// stays whole, the one under way is not half in the database, the summary
// says how far the run came, and the next run starts from the same time and
// brings across the rest, once.
TEST_F(SyncRunTest, ASilentServerShowsTheWaitWindowAndCancelEndsTheRunWithWhatWasDoneWhole)
{
    TempAppDir app;
    ServerProxy relay(QStringLiteral("127.0.0.1"), m_server.url().port());
    QUrl relayed = m_server.url();
    relayed.setPort(relay.port());
    FakeKeyring keyring;
    keyring.entries.insert(QStringLiteral("calendar-account:%1@%2").arg(RadicaleServer::kUser, relayed.host()),
                           RadicaleServer::kPassword);
    SetLoginKeyring(&keyring);
    const auto restore = qScopeGuard([] { SetLoginKeyring(nullptr); });
    RegisterSyncModule();
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_EQ(m_server.put("/anna/todo/a.ics", ics("VTODO", "a", "First task", {}, now.addSecs(-20)), "text/calendar"), 201);
    ASSERT_EQ(m_server.put("/anna/todo/b.ics", ics("VTODO", "b", "Second task", {}, now.addSecs(-10)), "text/calendar"), 201);
    QString lastRun;
    {
        IniFile ini(TfrmOutlookSynchronize::settingsFile());
        ini.writeString("Main", "AccountAddress", relayed.toString());
        ini.writeString("Main", "AccountUser", RadicaleServer::kUser);
        ini.writeString("Main", "SyncFolders", relayed.resolved(QUrl("/anna/todo/")).toString());
        for (const char* off : {"dxContactsOT", "dxappOT", "dxappTO", "dxTaskTO"})
            ini.writeBool("Main", off, false);
        const char* states[] = {"edtNotStarted", "edtInProgress", "edtComplete", "edtWaiting", "edtDeffered"};
        for (int i = 0; i < 5; ++i)
            ini.writeInteger("Main", states[i], i + 1);
        ini.writeInteger("Main", "dxTaskType", 1);
        ini.writeDateTime("Main", "LastSyncTime", now.addSecs(-3600));
        lastRun = ini.readString("Main", "LastSyncTime", QString());
    }
    const auto tasks = [&](const char* name) {
        return value(QStringLiteral("select count(*) from cm_Task where Name = '%1'").arg(QLatin1String(name))).toInt();
    };

    // the server falls silent as the run turns to the second item
    StatusBarWatch statusBar;
    statusBar.onText = [&](const QString& text) {
        if (text.contains("item 2 of 2"))
            relay.setSilent(true);
    };
    CancelTheServerWait user;
    MessageBoxRecorder boxes;
    TfrmOutlookSynchronize dialog;
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    EXPECT_EQ(user.clicks, 1) << "the wait window showed once, and its Cancel ended the run";
    EXPECT_TRUE(user.shown.contains(relayed.host())) << user.shown.toStdString();
    ASSERT_EQ(boxes.texts().size(), 1);
    const QString said = boxes.texts().first();
    EXPECT_TRUE(said.startsWith(TranslateText(QStringLiteral("msgPeerWaitCancelled"), relayed.host()))) << said.toStdString();
    EXPECT_TRUE(said.contains("was cancelled: what is counted below was brought across")) << said.toStdString();
    EXPECT_TRUE(said.contains("Tasks: 1 of 2")) << said.toStdString();
    EXPECT_FALSE(said.contains("Synchronization complete")) << said.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    // the server lists its items in no set order: one was taken in whole,
    // the one under way not at all
    EXPECT_EQ(tasks("First task") + tasks("Second task"), 1) << "the item under way is not half taken in";
    EXPECT_EQ(IniFile(TfrmOutlookSynchronize::settingsFile()).readString("Main", "LastSyncTime", QString()), lastRun);

    // the settings page asks the same server for its folders: the same window, the same Cancel
    try {
        GetSyncFolderLister()(relayed.toString(), RadicaleServer::kUser, false);
        ADD_FAILURE() << "the folders were listed from a silent server";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), TranslateText(QStringLiteral("msgPeerWaitCancelled"), relayed.host()));
    }
    EXPECT_EQ(user.clicks, 2);

    // the next run, from the same time, brings the rest across and nothing twice
    relay.setSilent(false);
    dialog.reject();
    SyncState state(TfrmOutlookSynchronize::settingsFile());
    DavAccountSettings account = TfrmOutlookSynchronize::readAccount();
    account.password = RadicaleServer::kPassword;
    SyncAccount sync(account);
    SyncRun run(sync, TfrmOutlookSynchronize::readOptions(), state);
    run.run(IniFile(TfrmOutlookSynchronize::settingsFile()).readDateTime("Main", "LastSyncTime", QDateTime()));
    EXPECT_EQ(run.counters().tasksImported, 1) << SyncRun::summary(run.counters()).toStdString();
    EXPECT_EQ(tasks("First task"), 1);
    EXPECT_EQ(tasks("Second task"), 1);
    EXPECT_EQ(user.clicks, 2);
}

// The desktop notes against the real notes program on the test's own session
// bus: notes made, shown and deleted through the client routines, the list
// file they write, NotesChanged reaching the Notes section, and a program
// that is missing or hangs (its wait in the wait window, with its Cancel).
#include "../core/MessageBoxRecorder.h"

#include "controls/TWebStyleButton.h"
#include "core/ServiceRoutines.h"
#include "framework/templates/TMessageStrip.h"
#include "notes/NoteRoutines.h"
#include "notes/NotesList.h"
#include "notes/TfmNotes.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/widgets/ServerWaitWindow.h"
#include "support/BuildPaths.h"
#include "support/HeldInterface.h"
#include "support/HungServer.h"
#include "support/SilentBusObject.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <functional>
#include <memory>

namespace vcrm::test {
namespace {

// Counts the bus's signals connected to it.
class SignalCount : public QObject
{
    Q_OBJECT
public:
    int count = 0;
public Q_SLOTS:
    void signalled() { ++count; }
};

class NotesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool loaded = [] {
            Dictionary::instance().load(BuiltDictionary());
            Dictionary::instance().setLanguage(Dictionary::English);
            return true;
        }();
        (void)loaded;
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test runs under dbus-run-session";
        // the program started from here keeps its list in this folder, and this
        // process reads it where the program does
        qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(false);
        NoteRoutines::SetProgramPath(ProgramFile(QStringLiteral("notes")));
    }
    void TearDown() override
    {
        // the program outlives its clients by design: end the one this test started
        if (const uint pid = programPid(); pid > 0) {
            ::kill(pid_t(pid), SIGCONT);
            ::kill(pid_t(pid), SIGTERM);
            EXPECT_TRUE(QTest::qWaitFor([] { return programPid() == 0; }, 30000));
        }
        NoteRoutines::SetProgramPath(QString());
        QStandardPaths::setTestModeEnabled(true);
    }
    static uint programPid()
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const QString name = QString::fromLatin1(NotesList::Service);
        return bus->isServiceRegistered(name).value() ? bus->servicePid(name).value() : 0;
    }
    // The notes in the list file: id -> text.
    QMap<int, QString> stored() const
    {
        MemTable table;
        NotesList::Load(table, NotesList::FileName());
        QMap<int, QString> notes;
        for (table.first(); !table.eof(); table.next())
            notes.insert(int(table.fieldByName(QStringLiteral("id")).asInteger()),
                         table.fieldByName(QStringLiteral("NoteText")).asString());
        return notes;
    }

    // What Add in the Notes section, clicked with the mouse, showed while it
    // waited: the texts of its wait windows, each cancelled with a click on
    // its Cancel, and how many 20 ms ticks of the user's timer went by
    // before the first (the windows answered meanwhile).
    struct CancelledWait
    {
        QStringList texts;
        int ticksBeforeWindow = 0;
    };
    static CancelledWait addWithTheWaitCancelled(TfmNotes& section)
    {
        CancelledWait wait;
        int ticks = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            ++ticks;
            if (QDialog* window = visibleServerWaitWindow()) {
                wait.ticksBeforeWindow = wait.texts.isEmpty() ? ticks : wait.ticksBeforeWindow;
                wait.texts << window->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text();
                QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            }
        });
        user.start(20);
        QTest::mouseClick(section.btnNew(), Qt::LeftButton);
        return wait;
    }

    // Add clicked in the Notes section, shown in its window, while what it
    // waits for does not answer (`around` runs the click, stopping and
    // resuming what it must): one wait window, saying the notes program has
    // not answered yet, after the windows answered for a while; its Cancel
    // ends the command with one box that says so, and no note is made.
    void expectAddEndedByTheWaitsCancel(
        const std::function<CancelledWait(const std::function<CancelledWait()>&)>& around =
            [](const std::function<CancelledWait()>& add) { return add(); })
    {
        QWidget host;
        new QVBoxLayout(&host);
        TfmNotes section(&host);
        host.layout()->addWidget(&section);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const CancelledWait wait = around([&] { return addWithTheWaitCancelled(section); });
        ASSERT_EQ(wait.texts.size(), 1) << "one wait window, ended by its Cancel";
        EXPECT_EQ(wait.texts.first(), TranslateText(QStringLiteral("msgNotesNotAnsweredYet")));
        EXPECT_GT(wait.ticksBeforeWindow, 10) << "the windows answered while the program waited";
        EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgNotesWaitCancelled"))});
        EXPECT_EQ(section.mdNotes().recordCount(), 0);
    }

    QTemporaryDir m_data;
    MessageBoxRecorder boxes;
};

TEST_F(NotesTest, NotesAreMadeShownAndDeletedByTheProgramWhichKeepsThemPrivate)
{
    EXPECT_EQ(programPid(), 0u);
    const int first = NewNote(QStringLiteral("Call <the> bank\nabout the loan"));
    EXPECT_GT(first, 0);
    EXPECT_GT(programPid(), 0u); // started, and answering
    const int second = NewNote(QStringLiteral("Second"));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(stored(), (QMap<int, QString>{{first, "Call <the> bank\nabout the loan"}, {second, "Second"}}));
    const QString file = NotesList::FileName();
    EXPECT_TRUE(file.startsWith(m_data.path()));
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                                | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    MemTable table;
    NotesList::Load(table, file);
    ASSERT_TRUE(table.locate(QStringLiteral("id"), QVariant(qint64(first))));
    EXPECT_EQ(table.fieldByName(QStringLiteral("Caption")).asString(), QStringLiteral("Call <the> bank"));
    EXPECT_TRUE(table.fieldByName(QStringLiteral("visible")).asBoolean());

    ShowNote(first);
    ShowNote(9999); // no such note: nothing happens
    DeleteNote(first);
    EXPECT_EQ(stored(), (QMap<int, QString>{{second, "Second"}}));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    // one program per login: asking again finds the running one
    EXPECT_TRUE(NoteRoutines::EnsureNotesRunning());
}

// A note's caption is its first line as far as the caption column holds it,
// counted as a column counts (a pair of surrogates is one character): a
// character beyond the basic plane at the column's edge is kept or left out
// whole, never split into a lone half; the note keeps its whole text.
TEST_F(NotesTest, ACaptionCutAtItsColumnKeepsWholeCharacters)
{
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case
    {
        const char* name;
        QString firstLine;
        QString caption;
    };
    const Case cases[] = {
        {"a pair as the column's last character", QString(254, u'ж') + emoji + QStringLiteral("tail"),
         QString(254, u'ж') + emoji},
        {"a pair just beyond the column", QString(255, u'ж') + emoji, QString(255, u'ж')},
        {"pairs only", emoji.repeated(300), emoji.repeated(255)},
        {"as long as the column", QString(255, u'ж'), QString(255, u'ж')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = c.firstLine + QStringLiteral("\nsecond line");
        const int id = NewNote(text);
        ASSERT_GT(id, 0);
        MemTable table;
        NotesList::Load(table, NotesList::FileName());
        ASSERT_TRUE(table.locate(QStringLiteral("id"), QVariant(qint64(id))));
        EXPECT_EQ(table.fieldByName(QStringLiteral("Caption")).asString(), c.caption);
        EXPECT_EQ(table.fieldByName(QStringLiteral("NoteText")).asString(), text);
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(NotesTest, TheNotesSectionFollowsTheProgramsChangesAndKeepsItsRowsOverADamagedFile)
{
    QWidget host;
    new QVBoxLayout(&host);
    TfmNotes section(&host);
    int reloads = 0;
    TNotesChangedWatcher watcher([&] {
        ++reloads;
        section.LoadNotes();
    });
    ASSERT_TRUE(watcher.Listening());
    section.LoadNotes(); // no list file yet: nothing, no complaint
    EXPECT_EQ(section.mdNotes().recordCount(), 0);
    EXPECT_FALSE(section.btnEdit()->isEnabled());

    section.btnNew()->click();
    EXPECT_EQ(section.mdNotes().recordCount(), 1);
    // Add writes the date (and time) of now
    EXPECT_TRUE(section.mdNotes().fieldByName(QStringLiteral("NoteText")).asString().startsWith(
        QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
    // a note made outside the section reaches it through NotesChanged
    const int other = NewNote(QStringLiteral("From elsewhere"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return section.mdNotes().recordCount() == 2; }, 5000));
    EXPECT_GT(reloads, 0);
    ASSERT_TRUE(section.mdNotes().locate(QStringLiteral("id"), QVariant(qint64(other))));
    EXPECT_TRUE(section.btnDelete()->isEnabled());
    section.btnDelete()->click();
    EXPECT_EQ(section.mdNotes().recordCount(), 1);
    EXPECT_FALSE(section.mdNotes().locate(QStringLiteral("id"), QVariant(qint64(other))));

    // a damaged list: the rows stay and the section says why
    QFile damaged(NotesList::FileName());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a notes list");
    damaged.close();
    section.LoadNotes();
    EXPECT_EQ(section.mdNotes().recordCount(), 1);
    EXPECT_TRUE(section.MessageStrip().isVisibleTo(&section));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// A note the notes program deleted after the section read its list (the
// section not told of it, as when the change has not reached it yet): Edit
// says it is gone and shows the list as the program keeps it now.
TEST_F(NotesTest, EditOnANoteDeletedSinceTheListWasReadSaysItIsGone)
{
    QWidget host;
    new QVBoxLayout(&host);
    TfmNotes section(&host);
    host.show();
    const int kept = NewNote(QStringLiteral("Kept"));
    const int gone = NewNote(QStringLiteral("Gone"));
    section.LoadNotes();
    ASSERT_EQ(section.mdNotes().recordCount(), 2);
    ASSERT_TRUE(section.mdNotes().locate(QStringLiteral("id"), QVariant(qint64(gone))));
    DeleteNote(gone);
    ASSERT_EQ(stored().keys(), QList<int>{kept});

    QTest::mouseClick(section.btnEdit(), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgNoteDeletedMeanwhile"))});
    EXPECT_EQ(section.mdNotes().recordCount(), 1);
    EXPECT_FALSE(section.mdNotes().locate(QStringLiteral("id"), QVariant(qint64(gone))));

    // a note still kept opens without a word
    ASSERT_TRUE(section.mdNotes().locate(QStringLiteral("id"), QVariant(qint64(kept))));
    QTest::mouseClick(section.btnEdit(), Qt::LeftButton);
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(NotesTest, AMissingProgramIsNamedAndAHungOneTimesOut)
{
    const QString missing = m_data.filePath(QStringLiteral("no-such/notes"));
    NoteRoutines::SetProgramPath(missing);
    EXPECT_EQ(NewNote(QStringLiteral("lost")), 0);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().constFirst().contains(missing)) << boxes.texts().constFirst().toStdString();
    boxes.clear();

    NoteRoutines::SetProgramPath(ProgramFile(QStringLiteral("notes")));
    ASSERT_GT(NewNote(QStringLiteral("first")), 0);
    const uint pid = programPid();
    ASSERT_GT(pid, 0u);
    ::kill(pid_t(pid), SIGSTOP);
    QElapsedTimer waited;
    waited.start();
    ShowNote(1);
    // not given up before the program's own time-out (the box below says it
    // was that time-out that ended the call)
    EXPECT_GE(waited.elapsed(), NoteRoutines::CallTimeoutMs - 500);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().constFirst().startsWith(
        FormatPercentS(TranslateText(QStringLiteral("msgNotesNoAnswer")), {QString()}).left(10)));
    ::kill(pid_t(pid), SIGCONT);
}

// A notes program that took its name on the bus and answers nothing: Add in
// the Notes section waits with the windows answering, the wait window says
// the notes program has not answered yet, and its Cancel ends the command
// with one box that says so.
TEST_F(NotesTest, AHungProgramsWaitShowsTheWaitWindowAndCancelEndsTheCommand)
{
    QDBusConnection hung = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("hung notes"));
    SilentBusObject silent;
    ASSERT_TRUE(hung.registerService(QString::fromLatin1(NotesList::Service)));
    ASSERT_TRUE(hung.registerVirtualObject(QString::fromLatin1(NotesList::Path), &silent));
    const auto gone = qScopeGuard([&] {
        hung.unregisterObject(QString::fromLatin1(NotesList::Path));
        hung.unregisterService(QString::fromLatin1(NotesList::Service));
        QDBusConnection::disconnectFromBus(QStringLiteral("hung notes"));
    });
    // the program's own wait window, as its first database connection installs it
    ServerWaitWindow::installForProgram();
    expectAddEndedByTheWaitsCancel();
    EXPECT_GT(silent.calls, 0) << "the notes program was called";
}

// A notes program that was started but stops before it takes its name on
// the bus: Add in the Notes section waits for it with the windows answering,
// the wait window says the notes program has not answered yet, and its
// Cancel ends the command with one box that says so.
TEST_F(NotesTest, AProgramThatNeverComesUpIsAwaitedInTheWaitWindowAndCancelEndsTheCommand)
{
    const QString pidFile = m_data.filePath(QStringLiteral("stopped.pid"));
    const QString program = m_data.filePath(QStringLiteral("stopped-notes"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nkill -STOP $$\n").arg(pidFile).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    NoteRoutines::SetProgramPath(program);
    const auto ended = qScopeGuard([&] {
        QFile pid(pidFile);
        if (pid.open(QIODevice::ReadOnly))
            if (const int started = pid.readAll().trimmed().toInt(); started > 0)
                ::kill(pid_t(started), SIGKILL);
    });
    ServerWaitWindow::installForProgram();

    expectAddEndedByTheWaitsCancel();
    EXPECT_TRUE(QFileInfo::exists(pidFile)) << "the program was started";
}

// The session bus itself stopped (its daemon hung): asking it whether the
// notes program runs waits with the windows answering, the wait window says
// the notes program has not answered yet, and its Cancel ends Add.
TEST_F(NotesTest, AHungSessionBusIsAwaitedInTheWaitWindowAndCancelEndsTheCommand)
{
    const uint daemon =
        QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.DBus")).value();
    ASSERT_GT(daemon, 0u);
    ServerWaitWindow::installForProgram();
    expectAddEndedByTheWaitsCancel([daemon](const std::function<CancelledWait()>& add) {
        ::kill(pid_t(daemon), SIGSTOP);
        const auto resumed = qScopeGuard([&] { ::kill(pid_t(daemon), SIGCONT); });
        return add();
    });
}

// The watcher of the notes' changes is made (once the program has started)
// while the session bus hangs: it waits for no answer, and the windows keep
// answering. Once the bus answers again, the notes program's changes reach
// it, and the same signal sent by another program does not.
TEST_F(NotesTest, TheChangesWatcherWaitsForNothingOnAHungBusAndHearsOnlyTheNotesProgram)
{
    const auto daemon = pid_t(
        QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.DBus")).value());
    ASSERT_GT(daemon, 0);
    int reloads = 0;
    std::unique_ptr<TNotesChangedWatcher> watcher;
    {
        ::kill(daemon, SIGSTOP);
        const auto resumed = qScopeGuard([&] { ::kill(daemon, SIGCONT); });
        HeldInterface hold([daemon] { ::kill(daemon, SIGCONT); }, std::chrono::seconds(10));
        // the interface thread's own work goes on meanwhile
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        watcher = std::make_unique<TNotesChangedWatcher>([&] { ++reloads; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
        hold.stop();
        EXPECT_FALSE(hold.held()) << "making the watcher waited for the hung bus";
    }
    ASSERT_TRUE(watcher->Listening());

    // another program sends the notes' signal: heard on the bus, not taken
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    const auto leave = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("impostor")); });
    ASSERT_TRUE(impostor.isConnected());
    SignalCount heard;
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(QString(), QString::fromLatin1(NotesList::Path),
                                                      QString::fromLatin1(NotesList::Interface),
                                                      QStringLiteral("NotesChanged"), &heard, SLOT(signalled())));
    ASSERT_TRUE(impostor.send(QDBusMessage::createSignal(QString::fromLatin1(NotesList::Path),
                                                         QString::fromLatin1(NotesList::Interface),
                                                         QStringLiteral("NotesChanged"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.count > 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads, 0) << "another program's signal reloaded the notes";

    // the notes program's own change is taken
    EXPECT_GT(NewNote(QStringLiteral("After the hang")), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloads > 0; }, 10000));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// The notes program ending while its list file cannot be written (a folder
// stands where the file was): the failed saves are written to its standard
// error and it ends as a program ends, its changes tried once more on the
// way out. It runs on a bus of its own, whose end is the login's end.
TEST_F(NotesTest, TheProgramEndsNormallyWhenItsListCannotBeWrittenAndSaysSo)
{
    {
        MemTable table;
        table.createDataSet(NotesList::Fields());
        table.append();
        table.fieldByName(QStringLiteral("id")).setAsInteger(1);
        table.fieldByName(QStringLiteral("Caption")).setAsString(QStringLiteral("Hidden"));
        table.fieldByName(QStringLiteral("NoteText")).setAsString(QStringLiteral("Hidden"));
        table.fieldByName(QStringLiteral("visible")).setAsBoolean(false);
        table.post();
        NotesList::Save(table, NotesList::FileName());
    }
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemon.waitForStarted());
    const auto endDaemon = qScopeGuard([&daemon] {
        daemon.terminate();
        daemon.waitForFinished(10000);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.canReadLine(); }, 10000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("own login"));
    const auto endBus = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("own login")); });
    ASSERT_TRUE(bus.isConnected());

    QProcess notes;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    notes.setProcessEnvironment(env);
    notes.start(ProgramFile(QStringLiteral("notes")), {QStringLiteral("--background")});
    ASSERT_TRUE(notes.waitForStarted());
    const auto endNotes = qScopeGuard([&notes] {
        if (notes.state() != QProcess::NotRunning) {
            notes.kill();
            notes.waitForFinished(10000);
        }
    });
    const QString service = QString::fromLatin1(NotesList::Service);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.interface()->isServiceRegistered(service).value(); }, 30000));

    // the file becomes one that cannot be written
    const QString file = NotesList::FileName();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    // showing the hidden note is a change to save
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        service, QString::fromLatin1(NotesList::Path), QString::fromLatin1(NotesList::Interface),
        QStringLiteral("ShowNote")) << 1);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    QByteArray errors;
    const QByteArray told = "the notes were not saved";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        errors += notes.readAllStandardError();
        return errors.contains(told) || notes.state() == QProcess::NotRunning;
    }, 30000)) << errors.toStdString();
    ASSERT_EQ(notes.state(), QProcess::Running) << errors.toStdString();

    // the login ends: so does the program, which tries once more on its way out
    const qsizetype toldBefore = errors.count(told);
    daemon.terminate();
    ASSERT_TRUE(notes.waitForFinished(30000));
    errors += notes.readAllStandardError();
    EXPECT_EQ(notes.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(notes.exitCode(), 0) << errors.toStdString();
    EXPECT_GT(errors.count(told), toldBefore) << errors.toStdString();
    EXPECT_TRUE(QFileInfo(file).isDir());
}

} // namespace
} // namespace vcrm::test

#include "NotesTest.moc"

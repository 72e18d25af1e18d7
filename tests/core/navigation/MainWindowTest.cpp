/*
 * Drives the real main window, built by the fixture, and checks what a user or another process
 * would notice: the shown section, the history, the messages, the settings files and the database
 * rows. Commands are run by name, and message boxes are answered from the driver's queue of
 * answers while their texts are collected for comparison. Other modal windows go to a handler that
 * each test sets, and that handler has to close the window. Much of the state is global, such as
 * the hooks, the current user and the shared frames, so tests put back what they change. Posted or
 * modal work is awaited with a timeout.
 */
#include "core/registry/MainCommandRegistry.h"
#include "MainWindowFixture.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/addinfo/RichTextEdit.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/IDetailPage.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TfmExtraFile.h"
#include "framework/templates/TfmExtraTemplate.h"
#include "platform/i18n/TranslateText.h"
#include "../CountryDataSet.h"
#include "core/TdmConnection.h"
#include "core/TfrmChangeLogOptions.h"
#include "shell/changelog/TfmChangeLog.h"
#include "shell/changelog/TfmChangeLogData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TMessageStrip.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGridModel.h"
#include "platform/filter/FilterBox.h"
#include "core/TimeViewRoutines.h"
#include "shell/navigation/MainCommandHooks.h"
#include "shell/navigation/MainWindowBus.h"
#include "shell/options/TfrmOptions.h"
#include "platform/i18n/Dictionary.h"
#include "core/registry/SyncFolderRegistry.h"
#include "platform/store/IniFile.h"
#include "support/FileWatches.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include "mail/TfrmEmailMessageEdit.h"
#include "mail/TfrmMailReceiver.h"
#include "callcentre/TfmCallCenterDial.h"

#include <QPointer>

namespace vcrm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A section registered for the test: a frame counting its creations, activations
// and the records it was asked to locate; records above 100 are "not found".
struct TestSection
{
    explicit TestSection(const QString& name) : button(name) {}

    QString button;
    int created = 0;
    int activated = 0;
    int deactivated = 0;
    int closed = 0;
    // Holds every requested id in order, including those answered as not found, so a test can tell
    // "not asked" from "asked and not found".
    QList<int> located;

    // The callbacks keep a pointer to this object, so it must stay at the same address and be
    // unregistered before it is destroyed. The fixture's TearDown does that for its three
    // sections.
    void registerIt()
    {
        TSectionOpener o;
        o.button = button;
        o.create = [this](QWidget* parent) {
            // Counts the frames made rather than the visits; a second creation for the same
            // section would show up as 2.
            ++created;
            auto* w = new QWidget(parent);
            // The object name is the button name plus "Frame", for example "bContactFrame".
            w->setObjectName(button + QStringLiteral("Frame"));
            return w;
        };
        o.activate = [this](QWidget*) { ++activated; };
        o.deactivate = [this](QWidget*) { ++deactivated; };
        o.closing = [this](QWidget*) { ++closed; };
        o.locate = [this](QWidget*, const TSectionRequest& r) {
            located << r.id;
            // The answer decides whether the opener reports a record as not found: 7 is accepted,
            // 700 is refused, and 100 is the last id accepted.
            return r.id <= 100;
        };
        RegisterSectionOpener(o);
    }
};

class MainWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base fixture prepares the program first; the test sections are registered after it
        // and before the test body opens one.
        MainWindowFixture::SetUp();
        for (TestSection* s : {&contacts, &companies, &projects})
            s->registerIt();
    }
    void TearDown() override
    {
        // The openers go while the sections they point to still exist, since the members of the
        // test outlive TearDown.
        for (TestSection* s : {&contacts, &companies, &projects})
            UnregisterSectionOpener(s->button);
        MainWindowCommandsReset();
        MainWindowFixture::TearDown();
    }
    // Replacing the whole set of hooks drops the lambdas that tests install. Those capture local
    // variables of the test body by reference, which are gone once the body returns.
    static void MainWindowCommandsReset() { MainCommands() = MainCommandHooks(); }
    QWidget* frame(const TestSection& s) const { return frmMain->SectionFrame(s.button); }
    // Gives the name of the first checked button in the order listed here, or an empty string when
    // none is checked. It reads the state of the bar itself, so it can disagree with
    // CurrentSection if the two are not kept together.
    QString pressed() const
    {
        for (const char* name : {"bHome", "bCompany", "bContact", "bSales", "bMarketing", "bTask", "bDocuments",
                                 "bProducts", "bProcess", "bReport", "bLibrary", "E-mail", "bSite", "bChangeLog"})
            if (frmMain->sectionButton(QString::fromLatin1(name))->isChecked())
                return QString::fromLatin1(name);
        return QString();
    }

    // In the window's history these three sections appear as numbers: contacts as 1, companies as
    // 9 and projects as 2.
    TestSection contacts{QStringLiteral("bContact")};
    TestSection companies{QStringLiteral("bCompany")};
    TestSection projects{QStringLiteral("bSales")};
};

TEST_F(MainWindowTest, SectionsSwitchFromTheBarAndTheHistoryGoesBackAndForward)
{
    frmMain->sectionButton(QStringLiteral("bContact"))->trigger();
    EXPECT_EQ(frmMain->CurrentSection(), frame(contacts));
    EXPECT_EQ(frmMain->ClientArea()->currentWidget(), frame(contacts));
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    EXPECT_EQ(frmMain->CurrentSection(), frame(companies));
    // Leaving a section deactivates it once; its frame is kept for the next visit, as the creation
    // counts further down confirm.
    EXPECT_EQ(contacts.deactivated, 1);
    frmMain->sectionButton(QStringLiteral("bBack"))->trigger();
    EXPECT_EQ(frmMain->CurrentSection(), frame(contacts));
    EXPECT_EQ(pressed(), QStringLiteral("bContact"));
    // Going back moves only the index, from 1 to 0. The entry for companies stays in the list,
    // which makes going forward possible.
    EXPECT_THAT(frmMain->History(), ElementsAre(1, 9));
    EXPECT_EQ(frmMain->HistoryIndex(), 0);
    // a new section goes right after the current entry; the forward ones stay
    frmMain->OpenSales(0);
    // With the list at 1, 9 and the index at 0, the new entry 2 is inserted at position 1 and the
    // old forward entry 9 moves to position 2.
    EXPECT_THAT(frmMain->History(), ElementsAre(1, 2, 9));
    EXPECT_EQ(frmMain->HistoryIndex(), 1);
    run(QStringLiteral("mnuForward"));
    EXPECT_EQ(frmMain->CurrentSection(), frame(companies));
    EXPECT_EQ(frmMain->HistoryIndex(), 2);
    // Index 2 is the last of three entries, so there is nothing to go forward to, while going back
    // is still possible.
    EXPECT_FALSE(frmMain->sectionButton(QStringLiteral("bForward"))->isEnabled());
    EXPECT_TRUE(frmMain->Command(QStringLiteral("mnuBack"))->isEnabled());
    // each frame was made once, whatever the number of visits
    EXPECT_EQ(contacts.created, 1);
    EXPECT_EQ(companies.created, 1);
    // Companies was activated once from the bar and once by going forward.
    EXPECT_EQ(companies.activated, 2);
    // the shown section's button again records nothing
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    // The current entry is the last one, so projects is appended: 1, 2, 9, 2. The second call
    // finds projects already shown and adds no entry.
    frmMain->OpenSales(0);
    frmMain->OpenSales(0);
    EXPECT_THAT(frmMain->History(), ElementsAre(1, 2, 9, 2));
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
}

TEST_F(MainWindowTest, OpenersLocateTheRecordAsTheirSectionSays)
{
    // The result tells that the section was opened, not that the record was found: the call with
    // 700 further down also returns true, although its record is refused and a message appears.
    EXPECT_TRUE(frmMain->OpenCompanies(7));
    EXPECT_THAT(companies.located, ElementsAre(7));
    // Companies goes on while shown: the record is looked up, and a missing one is told
    EXPECT_TRUE(frmMain->OpenCompanies(700));
    EXPECT_THAT(companies.located, ElementsAre(7, 700));
    EXPECT_THAT(m_driver.messages, ElementsAre(QStringLiteral("The record was not found. It may be hidden by the current filter.")));
    EXPECT_EQ(frmMain->CurrentSection(), frame(companies));
    // Projects stops at once while shown, without moving to the project
    frmMain->OpenSales(5);
    frmMain->OpenSales(6);
    // Only the first call, which switched to projects, reached the locate callback. The request
    // for 6 came while the section was shown and was dropped.
    EXPECT_THAT(projects.located, ElementsAre(5));
    // no record asked: nothing located
    frmMain->OpenContacts(0, -1);
    EXPECT_TRUE(contacts.located.isEmpty());
}

TEST_F(MainWindowTest, ASectionWithoutItsSubsystemSaysSoAndTheShownOneStays)
{
    // A known section is opened first, so that the test can see it survive the failed switch.
    frmMain->OpenCompanies(0);
    for (const char* name : {"bHome"}) {
        SCOPED_TRACE(name);
        m_driver.messages.clear();
        frmMain->sectionButton(QString::fromLatin1(name))->trigger();
        ASSERT_EQ(m_driver.messages.size(), 1);
        EXPECT_THAT(m_driver.messages.at(0).toStdString(), HasSubstr("is not available in this version"));
        EXPECT_EQ(frmMain->CurrentSection(), frame(companies));
        // The button that was pressed must not stay checked: the bar goes on marking the section
        // that is really shown.
        EXPECT_EQ(pressed(), QStringLiteral("bCompany"));
    }
    // Only the successful opening was recorded, so going back can never lead to a section that
    // could not be shown.
    EXPECT_THAT(frmMain->History(), ElementsAre(9));
}

TEST_F(MainWindowTest, EveryCommandIsThereAndNoneIsSilent)
{
    // the call-centre commands without a call-centre connection are there
    // but disabled
    const char* disabled[] = {"ccDial", "ccOperators", "ccOperatorReady", "ccOperatorBusy", "ccOperatorPause",
                              "Incoming call"};
    for (const char* name : disabled) {
        SCOPED_TRACE(name);
        m_driver.messages.clear();
        ASSERT_NE(frmMain->Command(QString::fromLatin1(name)), nullptr);
        EXPECT_FALSE(frmMain->Command(QString::fromLatin1(name))->isEnabled());
        // Running a disabled command has no effect, so no message may appear either; this differs
        // from the unavailable commands below, which are enabled and answer with a message.
        run(QString::fromLatin1(name));
        EXPECT_TRUE(m_driver.messages.isEmpty());
    }
    // other commands whose subsystem is not part of the program: each says so
    // (the calendar synchronisation, the library types and the call-centre
    // options are served now: the start-up tests open their windows)
    const char* unavailable[] = {"mnuHome"};
    for (const char* name : unavailable) {
        SCOPED_TRACE(name);
        m_driver.messages.clear();
        run(QString::fromLatin1(name));
        ASSERT_EQ(m_driver.messages.size(), 1);
        EXPECT_THAT(m_driver.messages.at(0).toStdString(), HasSubstr("is not available in this version"));
    }
    // the call-centre options open their dialog, without a connection too
    {
        QString shown;
        m_driver.messages.clear();
        // The handler has to close the dialog, because a modal window left open would hold up the
        // program. It notes the name first, so the test can check which dialog came up.
        m_driver.onOtherModal = [&](QWidget* dialog) {
            shown = dialog->objectName();
            static_cast<QDialog*>(dialog)->reject();
        };
        run(QStringLiteral("Call centre options"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
        EXPECT_EQ(shown, QStringLiteral("frmCallCenterOptions"));
        EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
        // The handler refers to the local variable "shown", so it is removed before that variable
        // goes out of scope.
        m_driver.onOtherModal = {};
    }
    // the Part's own answers for functions of another database type
    const std::pair<const char*, const char*> fixed[] = {
        {"mnuDBSettings", "This function is only used in Windows 2000."},
    };
    // Exactly one message with exactly this text is expected, so any further message from the
    // command fails the check too.
    for (const auto& [name, text] : fixed) {
        SCOPED_TRACE(name);
        m_driver.messages.clear();
        run(QString::fromLatin1(name));
        EXPECT_THAT(m_driver.messages, ElementsAre(QString::fromLatin1(text)));
    }
    // a later subsystem takes a command over: it is enabled while served
    int created = 0;
    // Registering a handler replaces the "not available" answer and enables the command;
    // unregistering it disables the command again, even though its menu entry stays.
    RegisterMainCommand(QStringLiteral("Create Document"), [&] { ++created; });
    m_driver.messages.clear();
    run(QStringLiteral("Create Document"));
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(m_driver.messages.isEmpty());
    UnregisterMainCommand(QStringLiteral("Create Document"));
    EXPECT_FALSE(frmMain->Command(QStringLiteral("Create Document"))->isEnabled());
    // dictionaries go to the dispatcher once it is installed
    QList<std::pair<int, bool>> browsed;
    // The hook takes the place of the dictionary windows and records the code and the flag of each
    // request, so no window opens here.
    MainCommands().browseDictionary = [&](int code, bool multi) { browsed.append({code, multi}); };
    run(QStringLiteral("Countries"));
    run(QStringLiteral("Industries"));
    run(QStringLiteral("User directories"));
    // the system parameters and the plugin list are tables on either engine
    run(QStringLiteral("System information"));
    run(QStringLiteral("Plugins"));
    // The pairs stand in the order of the five commands run above: Countries asks for 3 with the
    // flag set, Industries for 2 without it, User directories for 47 with it, and so on. Swapping
    // two commands breaks the comparison.
    EXPECT_EQ(browsed, (QList<std::pair<int, bool>>{{3, true}, {2, false}, {47, true}, {33, false}, {46, false}}));
}

TEST_F(MainWindowTest, AdministratorCommandsWarnOtherUsersAndDoNothingElse)
{
    struct Case
    {
        const char* command;
        const char* warning;
    };
    const Case cases[] = {
        {"Change Log", "Only an administrator can change the change log options."},
        {"bChangeLog", "Only an administrator can browse the change log."},
        {"mnuAddInfoType", "Only an administrator can browse the user dictionaries and additional information types."},
        {"User directories", "Only an administrator can browse the user dictionaries and additional information types."},
        {"mnuOptimizePhoneNumbers", "Only an administrator can optimize the phone numbers."},
    };
    int browsed = 0;
    MainCommands().browseDictionary = [&](int, bool) { ++browsed; };
    bool dialogShown = false;
    m_driver.onOtherModal = [&](QWidget* w) {
        // Once set, the flag stays set, so another modal window appearing later cannot hide that
        // the options dialog was shown.
        dialogShown = dialogShown || w == frmChangeLogOptions;
        static_cast<QDialog*>(w)->reject();
    };
    // The commands look at this global when they run, so changing it here takes effect without a
    // new login.
    CurrentUserIsAdmin = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_driver.messages.clear();
        run(QString::fromLatin1(c.command));
        EXPECT_THAT(m_driver.messages, ElementsAre(QString::fromLatin1(c.warning)));
    }
    // Checked after the whole loop: besides warning the user, none of the commands may have
    // reached the dictionary hook, shown the dialog or switched the section.
    EXPECT_EQ(browsed, 0);
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(frmMain->CurrentSection(), nullptr);

    CurrentUserIsAdmin = true;
    m_driver.messages.clear();
    run(QStringLiteral("Change Log"));
    // The dialog is handled through the event loop, so its appearance is awaited instead of being
    // checked right after the command.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogShown; }, 30000));
    EXPECT_TRUE(dialogShown);
    run(QStringLiteral("mnuAddInfoType"));
    // The same hook that had to stay untouched for an ordinary user is now reached exactly once.
    EXPECT_EQ(browsed, 1);
    run(QStringLiteral("mnuOptimizePhoneNumbers"));
    // an administrator's run ends telling what it went through, and nothing else
    ASSERT_EQ(m_driver.messages.size(), 1) << m_driver.messages.join(u'\n').toStdString();
    // The message has numbers filled in, so only the part of its template before the first %1 is
    // compared. A template such as "a %1 b" would give "a " as the expected beginning.
    EXPECT_TRUE(m_driver.messages.constFirst().startsWith(
        TranslateText(QStringLiteral("msgPhoneNumbersOptimized")).section(QStringLiteral("%1"), 0, 0)))
        << m_driver.messages.constFirst().toStdString();
}

TEST_F(MainWindowTest, LanguageAndClearSettingsCommands)
{
    run(QStringLiteral("mnuRussian"));
    EXPECT_EQ(Dictionary::instance().language(), int(Dictionary::Russian));
    // Switching back to English also matters for the checks below, which compare the messages with
    // English texts.
    run(QStringLiteral("mnuEnglish"));
    EXPECT_EQ(Dictionary::instance().language(), int(Dictionary::English));

    int terminated = 0;
    // The hook counts the requests to end the program and lets the test go on to look at the
    // registry afterwards.
    MainCommands().terminate = [&] { ++terminated; };
    Registry& r = SharedRegistry();
    // A key written under the program's root serves as the probe: it must survive the answer No
    // and disappear with the answer Yes.
    r.openKey(TStorage::defaultRoot() + QStringLiteral("\\Probe"), true);
    r.writeInteger(QStringLiteral("x"), 1);
    r.closeKey();
    m_driver.answers = {mbNo};
    run(QStringLiteral("Clear settings"));
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(r.keyExists(TStorage::defaultRoot() + QStringLiteral("\\Probe")));
    // The question asked for the No run is removed, so that the list compared below holds the Yes
    // run alone.
    m_driver.messages.clear();
    m_driver.answers = {mbYes};
    run(QStringLiteral("Clear settings"));
    // The root itself is looked up, not just the probe key: clearing removes the whole tree of
    // settings.
    EXPECT_FALSE(r.keyExists(TStorage::defaultRoot()));
    EXPECT_THAT(m_driver.messages, ElementsAre(QStringLiteral("The program will end to clear your settings. Continue?"),
                                               QStringLiteral("Your settings were cleared. Start the program again.")));
    EXPECT_EQ(terminated, 1);
}

TEST_F(MainWindowTest, HelpOpensTheHtmlHelpBesideTheProgram)
{
    QList<QUrl> opened;
    bool browser = true;
    // The hook reports success through "browser", which it reads at each call, so changing the
    // variable later makes the same hook fail.
    MainCommands().openHelp = [&](const QUrl& url) {
        opened << url;
        return browser;
    };
    // There is no help file yet, so the command has to name the expected path in a message and
    // must not call the hook.
    run(QStringLiteral("Vantorell CRM Help"));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(m_driver.messages.size(), 1);
    EXPECT_THAT(m_driver.messages.at(0).toStdString(), HasSubstr("help/index.html"));
    const QString help = m_appDir.writeFile(QStringLiteral("help/index.html"), "<html></html>");
    run(QStringLiteral("Vantorell CRM Help"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    // The count is still the one message from the first attempt: a help that opened says nothing.
    EXPECT_EQ(m_driver.messages.size(), 1);

    // no browser: the user is told, with the file to open some other way
    browser = false;
    run(QStringLiteral("Vantorell CRM Help"));
    // The hook is called again but returns false, which brings the second message; it carries the
    // full local path, not a URL.
    ASSERT_EQ(m_driver.messages.size(), 2);
    EXPECT_EQ(m_driver.messages.at(1),
              QStringLiteral("No web browser could open the help. Open the help file yourself: ") + help);
    EXPECT_EQ(frmMain->Command(QStringLiteral("Vantorell CRM Help"))->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(MainWindowTest, WindowMessagesRunAsQueuedCalls)
{
    // Both calls only queue their work. They may be called from a handler that must finish before
    // the window changes, which is why no section is shown right after them.
    TfrmMain::PostOpenCompany(12);
    TfrmMain::PostOpenContact(3, 2);
    // nothing happens inside the caller's own handler
    EXPECT_EQ(frmMain->CurrentSection(), nullptr);
    // The requests run in the order they were posted, so once the contact has been located the
    // company has been dealt with as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contacts.located.size() == 1; }, 30000));
    EXPECT_THAT(companies.located, ElementsAre(12));
    EXPECT_THAT(contacts.located, ElementsAre(3));
    // The queued openings are recorded like direct ones: companies as 9 first, then contacts as 1.
    EXPECT_THAT(frmMain->History(), ElementsAre(9, 1));
}

// A private session bus for the test.
class PrivateBus
{
public:
    // The daemon runs in the foreground as a child process and prints its address to standard
    // output, from which the first line is read. If it does not start or prints nothing within
    // five seconds, the address stays empty, and the test takes that as a reason to skip.
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Named connections are kept by Qt for the whole process, so both are dropped by name
        // before the daemon they talk to is killed. The names must match those used by the test.
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    QString address;

private:
    QProcess m_daemon;
};

TEST_F(MainWindowTest, RequestsOverTheSessionBusAreCheckedBeforeTheyAct)
{
    // Declared before the service and the caller's connection, so the daemon outlives both when
    // the test ends.
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    // The service gets its actions as functions: whether start-up has finished, then what to do
    // for changed notes, a contact and a company. The actions only post to the window, so a bus
    // request is answered before a section opens.
    MainWindowBus service({[] { return frmMain->StartupFinished(); }, [] { TfrmMain::PostNotesChanged(); },
                           [](int c, int p) { TfrmMain::PostOpenContact(c, p); },
                           [](int c) { TfrmMain::PostOpenCompany(c); }});
    ASSERT_TRUE(service.attach(QDBusConnection::connectToBus(bus.address, QStringLiteral("program"))));
    QDBusConnection caller = QDBusConnection::connectToBus(bus.address, QStringLiteral("caller"));
    ASSERT_TRUE(caller.isConnected());

    // refused: no record, a page that is none
    auto call = [&](const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(MainWindowBus::ServiceName),
                                                        QString::fromLatin1(MainWindowBus::ObjectPath),
                                                        QStringLiteral("org.vantorell.crm.MainWindow"), method);
        m.setArguments(args);
        QDBusPendingCall pending = caller.asyncCall(m);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 30000));
        return QDBusReply<void>(pending);
    };
    // A company id of 0 names no record and a page of 5000 does not exist. Both are refused with
    // an error reply, so the calling program learns of it.
    EXPECT_EQ(call(QStringLiteral("OpenCompany"), {0}).error().type(), QDBusError::InvalidArgs);
    EXPECT_EQ(call(QStringLiteral("OpenContact"), {4, 5000}).error().type(), QDBusError::InvalidArgs);
    // Any opening posted by mistake would run here, so the empty section afterwards shows that the
    // refused requests queued nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(frmMain->CurrentSection(), nullptr);

    EXPECT_TRUE(call(QStringLiteral("OpenCompany"), {21}).isValid());
    // A valid reply only says that the request was accepted; the section opens later from the
    // queue and is therefore awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return companies.located.size() == 1; }, 30000));
    EXPECT_THAT(companies.located, ElementsAre(21));
    // Page -1 is accepted: it asks for no particular page, unlike 5000 above.
    EXPECT_TRUE(call(QStringLiteral("OpenContact"), {8, -1}).isValid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return contacts.located.size() == 1; }, 30000));
    EXPECT_THAT(contacts.located, ElementsAre(8));
}

TEST_F(MainWindowTest, ClosingAsksOnceStartUpFinishedAndWaitsForOpenEditors)
{
    // Two of the three sections are opened, so that the last checks can tell frames that exist
    // from one that was never made.
    frmMain->OpenContacts(0, -1);
    frmMain->OpenCompanies(0);
    // The language is changed from the one in the settings file, so that the file shows later
    // whether closing wrote it.
    Dictionary::instance().setLanguage(Dictionary::Russian);
    // an open mail editor holds the closing without the question
    auto* editor = new TfrmEmailMessageEdit(true);
    EXPECT_FALSE(frmMain->close());
    // The single message comes from the open editor; had the closing question been asked as well,
    // there would be two.
    EXPECT_EQ(m_driver.messages.size(), 1);
    EXPECT_TRUE(editor->isVisible());
    delete editor;
    // No keeps the program open
    m_driver.messages.clear();
    m_driver.answers = {mbNo};
    EXPECT_FALSE(frmMain->close());
    EXPECT_EQ(m_driver.messages.size(), 1);
    EXPECT_TRUE(frmMain->isVisible());
    // A refused closing must leave the sections alone, since the user goes on working with them.
    EXPECT_EQ(contacts.closed, 0);
    // a running mail transfer comes up and holds it, after the language was written
    // (the real run window with nothing to send or receive: it finishes on its own)
    // (it may delete itself once it is done)
    QPointer<TfrmMailReceiver> receiver = new TfrmMailReceiver(nullptr, false, false);
    m_driver.answers = {mbYes};
    // The user agreed to leave, yet closing is still refused because the transfer is running; the
    // language has been stored by then, as the next check of the file shows.
    EXPECT_FALSE(frmMain->close());
    ASSERT_FALSE(receiver.isNull());
    EXPECT_TRUE(receiver->isVisible());
    EXPECT_EQ(IniFile(m_appDir.filePath(QStringLiteral("Settings.ini")))
                  .readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString()),
              QStringLiteral("russian"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !receiver || receiver->finished(); }, 10000));
    // If the window is already gone this deletes a null pointer, which does nothing.
    delete receiver.data();
    Dictionary::instance().setLanguage(Dictionary::English);
    m_driver.answers = {mbYes};
    EXPECT_TRUE(frmMain->close());
    // Earlier attempts were refused, so the callback has run exactly once, in the closing that
    // succeeded.
    EXPECT_EQ(contacts.closed, 1);
    EXPECT_EQ(companies.closed, 1);
    EXPECT_EQ(projects.closed, 0); // never created
    EXPECT_EQ(IniFile(m_appDir.filePath(QStringLiteral("Settings.ini")))
                  .readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString()),
              QStringLiteral("english"));
}

// ---- the extra panel on the right

// An extra frame as the call centre's are: a tab of its own.
class TestExtraFrame : public TfmExtraTemplate
{
public:
    // The caption is set in this constructor and not left to the base: while the base is being
    // constructed, a virtual call does not reach the override below.
    explicit TestExtraFrame(TWebTabSheet* sheet)
        : TfmExtraTemplate(sheet)
    {
        UpdateTab();
    }
    // Counts the refreshes, so the test can see that showing the tab brings exactly one.
    void UpdateControls() override { ++updates; }
    void UpdateTab() override { SetTabCaption(QStringLiteral("Call")); }
    int updates = 0;
};

TEST_F(MainWindowTest, TheExtraPanelShowsWhileSomeTabIsVisibleAndFreesClosedFrames)
{
    // A known window size makes the comparisons with half the window meaningful.
    frmMain->resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frmMain->pnlExtra()->isVisible());
    EXPECT_EQ(frmMain->ExtraFiles(), nullptr) << "made on first use only";
    // the changed files: one entry per opened copy, however often it changes
    frmMain->ShowExtraFiles(true);
    TfmExtraFile* files = frmMain->ExtraFiles();
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(frmMain->pnlExtra()->isVisible());
    EXPECT_LT(frmMain->pnlExtra()->width(), frmMain->width() / 2);
    EXPECT_EQ(files->Sheet()->caption(), TranslateText(QStringLiteral("Changed files")));
    files->AddFile(QStringLiteral("/tmp/copy/a.txt"), QStringLiteral("a.txt"), 100, QStringLiteral("cm_FileInCompany"), 5);
    // The same path is added twice on purpose: the list is kept by copy, so the count stays at 1.
    files->AddFile(QStringLiteral("/tmp/copy/a.txt"), QStringLiteral("a.txt"), 100, QStringLiteral("cm_FileInCompany"), 5);
    EXPECT_EQ(files->FileCount(), 1);
    // a second frame keeps the panel while the files' tab goes
    auto* sheet = new TWebTabSheet(frmMain->pcExtra());
    QPointer<TestExtraFrame> call = new TestExtraFrame(sheet);
    call->SetTabVisible(true);
    EXPECT_EQ(frmMain->pcExtra()->activePage(), sheet);
    EXPECT_EQ(call->updates, 1);
    // Discarding all entries empties the list and hides its tab. The panel stays, because the
    // other frame's tab is still visible.
    files->btnDontSaveAll()->click();
    EXPECT_EQ(files->FileCount(), 0);
    EXPECT_FALSE(files->Sheet()->tabVisible());
    EXPECT_TRUE(frmMain->pnlExtra()->isVisible());
    // closing while busy waits for the work to end; then the frame and its tab go
    call->Lock();
    call->Close();
    EXPECT_TRUE(sheet->tabVisible());
    call->Unlock();
    EXPECT_FALSE(frmMain->pnlExtra()->isVisible()) << "no tab left";
    // Objects marked for later deletion are freed by the event loop, which is not running here, so
    // these events are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(call.isNull());
    // The page that remains belongs to the changed files: its tab is hidden, but it was not
    // deleted.
    EXPECT_EQ(frmMain->pcExtra()->pageCount(), 1);
    // the files' frame is made once, then only shown and hidden
    frmMain->ShowExtraFiles(true);
    EXPECT_EQ(frmMain->ExtraFiles(), files);
    EXPECT_TRUE(frmMain->pnlExtra()->isVisible());
    // a narrower panel is always taken; a wider one only below half the window
    const int now = frmMain->pnlExtra()->width();
    EXPECT_TRUE(frmMain->splExtraCanResize(now - 20));
    EXPECT_TRUE(frmMain->splExtraCanResize(frmMain->width() / 2 - 1));
    EXPECT_FALSE(frmMain->splExtraCanResize(std::max(now + 1, frmMain->width() / 2)));
    QSplitter* splitter = frmMain->splExtra();
    const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
    // This leaves the panel three quarters of the space, far beyond the half it may take.
    splitter->setSizes({total / 4, total - total / 4}); // as a drag far to the left
    // Setting the sizes from code does not emit this signal as a drag does, so it is emitted here
    // to let the window check the new width and put the old one back.
    Q_EMIT splitter->splitterMoved(total / 4, 1);
    EXPECT_EQ(splitter->sizes().at(1), now) << "refused: the panel keeps its width";
    EXPECT_TRUE(frmMain->pcExtraChanging(files->Sheet())) << "no dial frame holds the panel";
    // while a dial panel is open the user stays on its page
    auto* dialSheet = new TWebTabSheet(frmMain->pcExtra());
    auto* dial = new TfmCallCenterDial(dialSheet);
    dial->SetTabVisible(true);
    EXPECT_EQ(dialSheet->caption(), TranslateText(QStringLiteral("Dialing")));
    EXPECT_EQ(frmMain->pcExtra()->activePage(), dialSheet);
    // Changing the page from code is turned back too, not only a click on the tab.
    frmMain->pcExtra()->setActivePage(files->Sheet());
    EXPECT_EQ(frmMain->pcExtra()->activePage(), dialSheet);
    EXPECT_FALSE(frmMain->pcExtraChanging(files->Sheet()));
    EXPECT_TRUE(frmMain->pcExtraChanging(dialSheet));
    // and the program does not close while it is open
    EXPECT_FALSE(frmMain->close());
    dial->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the dial frame has been freed, the same page change that was turned back before goes
    // through.
    frmMain->pcExtra()->setActivePage(files->Sheet());
    EXPECT_EQ(frmMain->pcExtra()->activePage(), files->Sheet());
    EXPECT_EQ(m_driver.messages, QStringList{TranslateText(QStringLiteral("You need to close all dial windows."))});
}

TEST_F(MainWindowTest, AChangedFileGoesToTheExtraPanelAndIsStoredWhenClosingSaysYes)
{
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("insert into cm_Company (Name) values ('Acme')")));
    const int acme = count(QStringLiteral("select max(id) from cm_Company"));
    QList<QUrl> opened;
    // The opener records the address instead of starting an application and reports success. It
    // refers to the local list, so it is reset at the end of the test.
    TfmFile::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    TfmFile page;
    page.SetLinkTable(QStringLiteral("cm_FileInCompany"));
    page.SetSubjectId(acme);
    const QString original = m_appDir.filePath(QStringLiteral("memo.txt"));
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first");
    }
    page.AddFiles({original}, false);
    const int memo = count(QStringLiteral("select id from cm_File where Name = 'memo.txt'"));
    ASSERT_TRUE(page.grid()->locateKey(memo));
    // What opens is a copy of the stored file, not the original on disk; its path is taken from
    // the recorded address below.
    page.OpenCurrent(true);
    ASSERT_EQ(opened.size(), 1);
    // saved at once, as a quick editor does, with a later write time than the copy's
    ASSERT_TRUE(rewriteWithLaterTime(opened.front().toLocalFile(), "second"));
    // The change is noticed by a watcher some time later. The panel's frame does not exist until
    // then, so the pointer is tested before its count is read.
    ASSERT_TRUE(QTest::qWaitFor([] { return frmMain->ExtraFiles() && frmMain->ExtraFiles()->FileCount() == 1; }, 20000));
    EXPECT_TRUE(frmMain->pnlExtra()->isVisible());
    EXPECT_EQ(frmMain->ExtraFiles()->LbFiles()->item(0)->text(), QStringLiteral("memo.txt"));
    // the program asks before it goes, and Yes stores every listed file
    m_driver.answers = {mbYes, mbYes};
    EXPECT_TRUE(frmMain->close());
    EXPECT_THAT(m_driver.messages, ::testing::Contains(TranslateText(QStringLiteral("msgSomeFilesWereChanged"))));
    QSqlQuery stored(m_db.connection().database());
    // The newest row comes first, so the check reads the latest stored content should there be
    // several rows with this name.
    ASSERT_TRUE(stored.exec(QStringLiteral("select FileImage from cm_File where Name = 'memo.txt' order by id desc")));
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toByteArray(), QByteArray("second"));
    TfmFile::setOpener({});
}

TEST_F(MainWindowTest, APendingDescriptionIsStoredWhenItsSectionIsHidden)
{
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("insert into cm_Company (Name) values ('Acme')")));
    const int acme = count(QStringLiteral("select max(id) from cm_Company"));
    frmMain->OpenContacts(0, -1);
    ASSERT_TRUE(ShowRichText(frame(contacts), QStringLiteral("cm_Company"), acme, false));
    // Typing into the editor only marks the description as changed; nothing is written to the
    // database yet.
    QTest::keyClicks(SharedRichFrame->editor(), QStringLiteral("Key account"));
    EXPECT_TRUE(SharedRichFrame->isChanged());
    frmMain->OpenCompanies(0); // the contacts go
    EXPECT_FALSE(SharedRichFrame->isChanged());
    // Switching the section was enough to store the text, with no question asked, as the empty
    // message list below confirms.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Company where Description like '%Key account%'")), 1);
    // going back and forth with nothing typed stores nothing new
    frmMain->GoBack();
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
    // The frame is shared through a global pointer and is freed here, before the fixture takes the
    // program down.
    delete SharedRichFrame;
}

// Leaving the program with a description typed over one another user has
// stored meanwhile: the description's own question comes while the database
// is open; going back to editing keeps the program and the typing, and the
// next exit's "keep mine" stores it.
TEST_F(MainWindowTest, ADescriptionSentBackToEditingWhileLeavingKeepsTheProgram)
{
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("insert into cm_Company (Name, Description) values ('Acme', 'Stored')")));
    const int acme = count(QStringLiteral("select max(id) from cm_Company"));
    frmMain->OpenContacts(0, -1);
    ASSERT_TRUE(ShowRichText(frame(contacts), QStringLiteral("cm_Company"), acme, false));
    SharedRichFrame->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(SharedRichFrame->editor(), QStringLiteral(" and typed"));
    // The update goes straight to the database, past the editor. The stored text now differs from
    // the one the editor loaded, which is what makes it a conflict.
    ASSERT_TRUE(insert.exec(QStringLiteral("update cm_Company set Description = 'Theirs' where id = %1").arg(acme)));

    // The answers are used in order: the first for the question about leaving, the second for the
    // conflict.
    m_driver.answers = {mbYes, mbCancel}; // leave; back to editing
    EXPECT_FALSE(frmMain->close());
    EXPECT_EQ(m_driver.messages.size(), 2) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(frmMain->isVisible());
    // The connection must still be open, because the user returns to editing and has to be able to
    // store the text later.
    EXPECT_TRUE(dmConnection->ADOConnection().isOpen());
    ASSERT_NE(SharedRichFrame, nullptr);
    EXPECT_TRUE(SharedRichFrame->isChanged());
    EXPECT_TRUE(SharedRichFrame->editor()->toPlainText().contains(QStringLiteral("and typed")));
    // Until the user decides, the other user's text stays in the database untouched.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Company where Description = 'Theirs'")), 1);

    m_driver.messages.clear();
    // The conflict was not settled by the cancel, so the same two questions come again; this time
    // the second Yes overwrites the other user's text.
    m_driver.answers = {mbYes, mbYes}; // leave; keep mine
    EXPECT_TRUE(frmMain->close());
    EXPECT_EQ(m_driver.messages.size(), 2) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Company where Description like '%and typed%'")), 1);
    delete SharedRichFrame;
}

// ---- the general settings dialog

class OptionsTest : public MainWindowFixture
{
protected:
    // Changes every control away from its first-start value.
    void changeEverything(TfrmOptions& o)
    {
        // Each box is reversed, not set to a fixed state, so it differs from its default whatever
        // that default is.
        for (QCheckBox* b : o.findChildren<QCheckBox*>())
            b->setChecked(!b->isChecked());
        o.edtTempPath->setText(m_appDir.filePath(QStringLiteral("tmp/")));
        o.edtAlarmFileName->setText(QStringLiteral("/sounds/bell.wav"));
        o.findChild<QLineEdit*>(QStringLiteral("edtNewMailAlarmFileName"))->setText(QStringLiteral("/sounds/mail.wav"));
        o.seHPDateRange->setValue(30);
        o.edtSaleDateBegin->setDate(QDate(2025, 2, 3));
        o.edtSaleDateEnd->setDate(QDate(2027, 4, 5));
        o.edtAlarmCheckInterval->setValue(15);
        // the mail subsystem's page
        o.findChild<QSpinBox*>(QStringLiteral("edtCheckPeriod"))->setValue(25);
        o.findChild<QSpinBox*>(QStringLiteral("edtReadedTime"))->setValue(9);
        o.edtStartTime->setTime(QTime(8, 30));
        o.edtEndTime->setTime(QTime(17, 15));
        // Each lookup gets an id of its own, 100, 101 and so on, so two settings stored under each
        // other's name would be noticed.
        int id = 100;
        for (TOptionLookup* l : o.findChildren<TOptionLookup*>())
            l->setValue(id++);
    }
    // Every setting as text, to compare two states of the dialog.
    static QStringList snapshot(const TfrmOptions& o)
    {
        // The entries are "name=value" in the order the dialog holds its controls. Two snapshots
        // can therefore be compared position by position, even when they come from two dialog
        // objects.
        QStringList s;
        for (QCheckBox* b : o.findChildren<QCheckBox*>())
            s << b->objectName() + u'=' + QString::number(b->isChecked());
        for (QSpinBox* b : o.findChildren<QSpinBox*>())
            s << b->objectName() + u'=' + QString::number(b->value());
        // Date boxes and time boxes both derive from this class, so one loop covers them.
        for (QDateTimeEdit* b : o.findChildren<QDateTimeEdit*>())
            s << b->objectName() + u'=' + b->dateTime().toString(Qt::ISODate);
        // The text boxes are named one by one: searching for every line edit would also find the
        // inner editors of the spin and date boxes.
        for (QLineEdit* b : {o.edtTempPath, o.edtAlarmFileName,
                             o.findChild<QLineEdit*>(QStringLiteral("edtNewMailAlarmFileName"))})
            s << b->objectName() + u'=' + b->text();
        for (TOptionLookup* l : o.findChildren<TOptionLookup*>())
            s << l->objectName() + u'=' + QString::number(l->value());
        return s;
    }
};

TEST_F(OptionsTest, FirstStartShowsTheDefaultsAndOkWritesThemAll)
{
    TfrmOptions& o = *frmOptions;
    EXPECT_EQ(o.pcOptions()->pageCount(), 7);
    EXPECT_TRUE(o.cbFileEdit->isChecked());
    EXPECT_FALSE(o.cbFilter->isChecked());
    EXPECT_TRUE(o.dxExpandTree->isChecked());
    EXPECT_EQ(o.seHPDateRange->value(), 7);
    EXPECT_EQ(o.edtSaleDateBegin->date(), QDate(QDate::currentDate().year(), 1, 1));
    EXPECT_EQ(o.edtSaleDateEnd->date(), QDate(QDate::currentDate().year(), 12, 31));
    EXPECT_EQ(o.edtAlarmCheckInterval->value(), 1);
    EXPECT_EQ(o.edtAlarmFileName->text(), m_appDir.filePath(QStringLiteral("Reminder.wav")));
    EXPECT_EQ(o.edtStartTime->time(), QTime(9, 0));
    EXPECT_EQ(o.edtEndTime->time(), QTime(18, 0));
    EXPECT_THAT(o.edtTempPath->text().toStdString(), HasSubstr("QR_temp/"));
    // Days are numbered from 1 to 7; by default 1 to 5 are work days, while 6 and 7 are not.
    for (int day = 1; day <= 7; ++day)
        EXPECT_EQ(IsWorkDay(day), day <= 5) << day;
    // The temporary file name must begin with the directory shown in the dialog, so both come from
    // the same setting.
    EXPECT_EQ(GetTempFileName(QStringLiteral("a.txt")).left(o.edtTempPath->text().size()), o.edtTempPath->text());

    // OK from the main window's command writes every value
    m_driver.onOtherModal = [](QWidget* w) { static_cast<TfrmOptions*>(w)->btnOK()->click(); };
    run(QStringLiteral("General settings"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !o.isVisible(); }, 30000));
    Registry& r = SharedRegistry();
    for (const char* key : {"Global", "HomePage", "Task", "Checker", "Email"}) {
        ASSERT_TRUE(r.openKey(TfrmOptions::optionsKey(QString::fromLatin1(key)), false)) << key;
        EXPECT_FALSE(r.getValueNames().isEmpty()) << key;
        r.closeKey();
    }
    ASSERT_TRUE(r.openKey(TfrmOptions::optionsKey(QStringLiteral("Global")), false));
    // The exact number of values makes the test fail when a setting is added to or lost from this
    // key, so it has to be updated together with the dialog.
    EXPECT_EQ(r.getValueNames().size(), 16);
    // A lookup with nothing chosen is stored as -1, not left out; the same holds for the lookup in
    // the ini file below.
    EXPECT_EQ(r.readInteger(QStringLiteral("DefaultPhoneType1")), -1);
    r.closeKey();
    // The synchronisation settings live in an ini file of their own and not in the registry keys
    // checked above.
    IniFile ini(TfrmOptions::outlookIniFile());
    EXPECT_TRUE(ini.readBool(QStringLiteral("Main"), QStringLiteral("dxContactsOT"), false));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Main"), QStringLiteral("edtComplete"), 0), -1);
}

TEST_F(OptionsTest, TheTaskLookupsListTheTaskModulesStatesAndTypes)
{
    frmOptions->LoadSettings();
    // Collects the texts of a lookup in the order shown, the empty first entry included.
    const auto items = [](const TOptionLookup* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    const auto* states = frmOptions->findChild<TOptionLookup*>(QStringLiteral("edtComplete"));
    const auto* types = frmOptions->findChild<TOptionLookup*>(QStringLiteral("dxTaskType"));
    ASSERT_NE(states, nullptr);
    ASSERT_NE(types, nullptr);
    // the new database's states and (no) types, from the task module's lists opened at start-up
    EXPECT_EQ(items(states), (QStringList{QString(), QStringLiteral("Completed"), QStringLiteral("New")}));
    // The empty entry, which means no choice, is there even when the table has no rows.
    EXPECT_EQ(items(types), QStringList{QString()});
}

TEST_F(OptionsTest, SectionsReadTheCheckBoxesThroughTheOptionAccessors)
{
    TfrmOptions& o = *frmOptions;
    // Each check box is paired with the function through which other parts of the program read it.
    // Both states are tried, so an accessor returning a constant would fail.
    const std::pair<QCheckBox*, bool (*)()> options[] = {
        {o.cbFilter, &ShowDataOnlyWithFilterOption},
        {o.dxExpandTree, &ExpandGroupsTreeOption},
        {o.cbFileEdit, &EditFileOnDoubleClickOption},
    };
    for (const auto& [box, option] : options) {
        box->setChecked(true);
        EXPECT_TRUE(option()) << box->objectName().toStdString();
        box->setChecked(false);
        EXPECT_FALSE(option()) << box->objectName().toStdString();
    }
    // before the dialog exists: its defaults
    ServiceOptions = nullptr;
    EXPECT_FALSE(ShowDataOnlyWithFilterOption());
    EXPECT_TRUE(ExpandGroupsTreeOption());
    EXPECT_TRUE(EditFileOnDoubleClickOption());
    ServiceOptions = &o;
}

TEST_F(OptionsTest, EveryOptionIsSavedAndReadBack)
{
    TfrmOptions& o = *frmOptions;
    const QStringList defaults = snapshot(o);
    changeEverything(o);
    const QStringList changed = snapshot(o);
    // every setting differs from its first-start value
    for (int i = 0; i < changed.size(); ++i)
        EXPECT_NE(changed.at(i), defaults.at(i));
    o.dxEnableOutlook->setChecked(false); // the tree asks Outlook when on: tested below
    // Taken again after the box above was switched off, since this is the state that is really
    // saved.
    const QStringList saved = snapshot(o);
    o.SaveSettings();
    // the controls are set back, then read from the store
    o.LoadSettings();
    EXPECT_EQ(snapshot(o), saved);
    // and a new program reads the same
    m_objects.reset();
    m_driver.messages.clear();
    TProgramObjects again;
    // The new dialog starts with the defaults, so the match after loading can only come from the
    // store.
    EXPECT_EQ(snapshot(*frmOptions), defaults);
    frmOptions->LoadSettings();
    EXPECT_EQ(snapshot(*frmOptions), saved);
}

TEST_F(OptionsTest, CancelRestoresTheStoredValues)
{
    TfrmOptions& o = *frmOptions;
    o.edtTempPath->setText(QStringLiteral("/stored/"));
    o.SaveSettings();
    m_driver.onOtherModal = [](QWidget* w) {
        auto* dialog = static_cast<TfrmOptions*>(w);
        dialog->edtTempPath->setText(QStringLiteral("/typed/"));
        // The array starts at 0, so index 5 is day 6, the day checked at the end.
        dialog->ch[5]->setChecked(true);
        dialog->btnCancel()->click();
    };
    // Cancel makes the call return false, while the page that was asked for stays the active one.
    EXPECT_FALSE(frmMain->ShowOptions(TfrmOptions::pgTask));
    EXPECT_EQ(o.pcOptions()->activePageIndex(), int(TfrmOptions::pgTask));
    EXPECT_EQ(o.edtTempPath->text(), QStringLiteral("/stored/"));
    // The tick made in the dialog was dropped together with the typed path, so day 6 is a free day
    // again.
    EXPECT_FALSE(IsWorkDay(6));
}

TEST_F(OptionsTest, WorkDaysAndHoursReachTheCalendars)
{
    TfrmOptions& o = *frmOptions;
    // an end time stored without a start time: the day runs from 09:00
    Registry& r = SharedRegistry();
    r.openKey(TfrmOptions::optionsKey(QStringLiteral("Task")), true);
    // The date part is day zero of the date format with fractional days, so only the time counts:
    // 17:00 is 17/24 of a day.
    r.writeDateTime(QStringLiteral("edtEndTime"), QDateTime(QDate(1899, 12, 30), QTime(17, 0)));
    // The stored names count the days from 1, unlike the array in the dialog: "ch6" is day 6.
    r.writeBool(QStringLiteral("ch6"), true);
    r.writeBool(QStringLiteral("ch1"), false);
    r.closeKey();
    o.LoadSettings();
    const TimeViewWorkOptions work = TimeViewWorkOptions::current();
    // The calendars take times as parts of a day. The start was not stored, so the default of 9:00
    // gives 9/24 = 0.375.
    EXPECT_DOUBLE_EQ(work.startTime, 9.0 / 24.0);
    EXPECT_DOUBLE_EQ(work.endTime, 17.0 / 24.0);
    EXPECT_FALSE(IsWorkDay(1));
    EXPECT_TRUE(IsWorkDay(6));
    EXPECT_FALSE(work.IsWorkDay(1));
    EXPECT_TRUE(work.IsWorkDay(6));
    // Day 2 has no stored value and keeps its default, although its neighbours were set.
    EXPECT_TRUE(work.IsWorkDay(2));
}

TEST_F(OptionsTest, WithoutAnAccountAddressNoFoldersAreListedAndTheSelectedOnesAreKept)
{
    // The selected folders are stored as one text with commas between the ids; reading "A1,B2"
    // gives two entries.
    IniFile(TfrmOptions::outlookIniFile()).writeString(QStringLiteral("Main"), QStringLiteral("SyncFolders"),
                                                       QStringLiteral("A1,B2"));
    TfrmOptions& o = *frmOptions;
    o.LoadSettings();
    EXPECT_EQ(o.SelectedFolders(), (QStringList{QStringLiteral("A1"), QStringLiteral("B2")}));
    o.dxEnableOutlook->setChecked(true);
    // Switching the synchronisation on without an address must neither complain nor try to list
    // anything.
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(o.twFolders->topLevelItemCount(), 0);
    // the choices are settings of their own: they can be filled without an account
    EXPECT_TRUE(o.dxContactsOT->isEnabled());
    EXPECT_TRUE(o.edtBPhone->isEnabled());
    // with no tree to choose from, the stored choice is not lost
    o.SaveSettings();
    EXPECT_EQ(IniFile(TfrmOptions::outlookIniFile())
                  .readString(QStringLiteral("Main"), QStringLiteral("SyncFolders"), QString()),
              QStringLiteral("A1,B2"));
}

TEST_F(OptionsTest, TheTypedAccountIsListedWhenTheUserTurnsToTheFoldersAndTheChoiceSurvivesANewAddress)
{
    // chosen while the server was reached over http
    IniFile(TfrmOptions::outlookIniFile()).writeString(QStringLiteral("Main"), QStringLiteral("SyncFolders"),
                                                       QStringLiteral("http://cal.example.org/anna/todo/"));
    // the account's folders as the synchronisation subsystem lists them, wherever the server is
    const SyncFolderLister served = GetSyncFolderLister();
    // The lister is global. The guard puts the program's own one back even when a failed assertion
    // leaves the test early.
    const auto restore = qScopeGuard([served] { SetSyncFolderLister(served); });
    QStringList asked;
    SetSyncFolderLister([&](const QString& address, const QString& user, bool ask) -> std::optional<QList<SyncFolderInfo>> {
        // Each request is noted with its address, user and whether it may ask the user something,
        // so both the number and the content of the requests can be checked.
        asked << address + u' ' + user + (ask ? QStringLiteral(" asking") : QString());
        // The folder ids are built from the typed address, so they differ from the stored one in
        // the scheme only.
        return QList<SyncFolderInfo>{{address + QStringLiteral("anna/cal/"), QStringLiteral("Calendar"), 1},
                                     {address + QStringLiteral("anna/todo/"), QStringLiteral("Tasks"), 3}};
    });
    TfrmOptions& o = *frmOptions;
    o.LoadSettings(); // the stored choice, as start-up reads it
    bool opened = false;
    m_driver.onOtherModal = [&](QWidget* w) {
        // Other modal windows are ignored, and exchanging the flag makes sure that the steps below
        // run just once for the dialog.
        if (w != &o || std::exchange(opened, true))
            return;
        // A failed assertion returns from this handler at once. Without the guard the modal dialog
        // would stay open and ShowOptions would never return.
        const auto close = qScopeGuard([&] {
            if (o.isVisible())
                o.btnOK()->click();
        });
        // Keys and focus changes only work as for a user once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&o, 30000));
        QTest::keyClick(o.dxEnableOutlook, Qt::Key_Space);
        EXPECT_TRUE(asked.isEmpty()); // no address yet
        for (const auto& [edit, text] : {std::pair{o.edtAccountUser, QStringLiteral("anna")},
                                         std::pair{o.edtAccountAddress, QStringLiteral("https://cal.example.org/")}}) {
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Tab);
        }
        EXPECT_TRUE(asked.isEmpty()); // leaving the boxes lists nothing
        // Turning to the tree is what starts the listing; by then both boxes have been filled in.
        QTest::mouseClick(o.twFolders->viewport(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return o.twFolders->topLevelItemCount() == 2; }, 10000));
        EXPECT_EQ(asked, QStringList{QStringLiteral("https://cal.example.org/ anna asking")});
        EXPECT_EQ(o.twFolders->topLevelItem(0)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(o.twFolders->topLevelItem(1)->checkState(0), Qt::Checked); // the same folder under https
        // nothing typed since: not listed again
        QTest::mouseClick(o.twFolders->viewport(), Qt::LeftButton);
        // A second listing started by the click would get its chance to run here, before the
        // requests are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(asked.size(), 1);
        QTest::mouseClick(o.btnOK(), Qt::LeftButton);
    };
    EXPECT_TRUE(frmMain->ShowOptions(TfrmOptions::pgOutlook));
    // If the dialog had never come up, none of the checks in the handler would have run; this
    // keeps the test from passing in that case.
    ASSERT_TRUE(opened);
    // OK stores the id of the ticked folder as the server lists it now, so the old http form is
    // replaced.
    EXPECT_EQ(IniFile(TfrmOptions::outlookIniFile())
                  .readString(QStringLiteral("Main"), QStringLiteral("SyncFolders"), QString()),
              QStringLiteral("https://cal.example.org/anna/todo/"));
}

TEST_F(MainWindowFixture, ChangeLogOptionsWriteEachTickAndTheWriterFollowsAtOnce)
{
    TfrmChangeLogOptions& options = *frmChangeLogOptions;
    bool checked = false;
    m_driver.onOtherModal = [&](QWidget* w) {
        QTableWidget* actions = options.dxDBGrid2();
        EXPECT_GT(actions->rowCount(), 0);
        // uncheck every action
        for (int row = 0; row < actions->rowCount(); ++row)
            actions->item(row, 0)->setCheckState(Qt::Unchecked);
        checked = true;
        // The dialog is left by reject and not by OK, yet the changes are kept: each tick is
        // written at the moment it is made.
        static_cast<QDialog*>(w)->reject();
    };
    run(QStringLiteral("Change Log"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked; }, 30000));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_ChangeLogAction WHERE Enabled = 1")), 0);
    // The writer is asked directly, without a restart, so it must have taken over the new ticks at
    // once.
    EXPECT_FALSE(options.IsChangeLogged(QStringLiteral("cm_Company"), 1));
    EXPECT_FALSE(options.IsChangeLogged(QString(), 0));
}

TEST_F(MainWindowFixture, OpenersLocateRecordsInTheirLists)
{
    CountryDataSet countries(dmConnection->ADOConnection());
    countries.add(QStringLiteral("Peru"));
    countries.add(QStringLiteral("Chile"));
    // The row added last is the current one, so this is the id of Chile.
    const qint64 chile = countries.field("id").asInteger();
    // Moving away from the wanted row first makes sure that the locating really has to move the
    // cursor.
    countries.data().first();
    EXPECT_TRUE(LocateSectionRecord(&countries.data(), nullptr, chile, nullptr));
    EXPECT_EQ(countries.field("Name").asString(), QStringLiteral("Chile"));
    EXPECT_FALSE(LocateSectionRecord(&countries.data(), nullptr, chile + 1000, nullptr));
    // No data set at all, and a closed one further down, give false just like an unknown id, so
    // callers need not check for them first.
    EXPECT_FALSE(LocateSectionRecord(nullptr, nullptr, chile, nullptr));
    countries.data().close();
    EXPECT_FALSE(LocateSectionRecord(&countries.data(), nullptr, chile, nullptr));
}

// The log rows the section lists: "table|action|user|subject".
QStringList logRows(TfmChangeLog& log)
{
    QStringList rows;
    ClientDataSet& d = log.LogData().GetDataSet();
    // Walks the whole list and leaves the cursor behind the last row, so a caller that needs a
    // current row must move to one afterwards.
    for (d.first(); !d.eof(); d.next())
        rows << QStringList{d.fieldByName(QStringLiteral("TableName")).asString(),
                            d.fieldByName(QStringLiteral("ActionName")).asString(),
                            d.fieldByName(QStringLiteral("ContactName")).asString(),
                            d.fieldByName(QStringLiteral("Subj_id")).asString()}
                    .join(u'|');
    return rows;
}

TEST_F(MainWindowFixture, TheChangeLogSectionListsTheWritersRowsAsItsOptionsLetThem)
{
    CountryDataSet countries(dmConnection->ADOConnection());
    countries.add(QStringLiteral("Peru"));
    // The id is kept as text, because the rows are compared as joined text.
    const QString peru = countries.field("id").asString();
    run(QStringLiteral("bChangeLog"));
    auto* log = qobject_cast<TfmChangeLog*>(frmMain->CurrentSection());
    ASSERT_NE(log, nullptr) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(frmMain->sectionButton(QStringLiteral("bChangeLog"))->isChecked());
    EXPECT_TRUE(frmMain->History().isEmpty()); // the change log is never recorded
    // the login row has no table; both name the user and the action
    EXPECT_THAT(logRows(*log), ::testing::UnorderedElementsAre(QStringLiteral("|Login|Administrator|"),
                                                                QStringLiteral("cm_Country|Insert|Administrator|") + peru));
    // the grid shows the time of the change, not only its day
    DataGrid& grid = log->LogData().GetGrid();
    const int dateColumn = grid.columnOfField(QStringLiteral("DateDone"));
    ASSERT_GE(dateColumn, 0);
    EXPECT_THAT(grid.model()->index(0, dateColumn).data().toString().toStdString(), ::testing::ContainsRegex("[0-9]:[0-9][0-9]"));
    // the tables by their captions (a dictionary's table by the dictionary's); the login row names none
    const int tableColumn = grid.columnOfField(QStringLiteral("TableName"));
    ASSERT_GE(tableColumn, 0);
    QStringList tablesShown;
    // Reads what the grid displays, not the stored value: the table name cm_Country appears as
    // "Countries".
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        tablesShown << grid.model()->index(row, tableColumn).data().toString();
    EXPECT_THAT(tablesShown, ::testing::UnorderedElementsAre(QString(), QStringLiteral("Countries")));
    // the description page follows the current row, read-only even for the
    // administrator, who may delete rows: nothing rewrites what the log says
    ClientDataSet& rows = log->LogData().GetDataSet();
    // The earlier listing left the cursor at the end, so a row is made current before its
    // description is compared.
    rows.first();
    // The editor returns its text with plain line feeds, while the stored text may use carriage
    // returns as well, so these are converted before comparing.
    EXPECT_EQ(log->Description()->toPlainText(),
              rows.fieldByName(QStringLiteral("Description")).asString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(log->LogData().DeleteAllowed());
    EXPECT_TRUE(log->Description()->isReadOnly());

    // the filter panel offers the log's columns, and a condition on one narrows the list
    auto* filters = log->findChild<FilterBox*>(QStringLiteral("fboxFilters"));
    ASSERT_NE(filters, nullptr);
    QStringList offered;
    for (const FilterField& field : filters->model().fields())
        offered << field.name;
    EXPECT_THAT(offered, ::testing::IsSupersetOf({QStringLiteral("~COLUMN_TableName~"), QStringLiteral("~COLUMN_DateDone~"),
                                                  QStringLiteral("~COLUMN_Subj_id~")}));
    const int condition = filters->addCondition(QStringLiteral("~COLUMN_Subj_id~"));
    ASSERT_GE(condition, 0);
    filters->setOperator(condition, FilterOperator::Equal);
    // The value is passed as a number because the column holds record ids; the login row has no
    // subject and drops out of the list.
    filters->setValues(condition, {peru.toLongLong()});
    auto* apply = log->findChild<QPushButton*>(QStringLiteral("btnApply"));
    ASSERT_NE(apply, nullptr);
    // Changing the conditions alone does not reload the list; the Apply button does, and it is
    // needed again after clearing them.
    apply->click();
    QCoreApplication::processEvents();
    EXPECT_THAT(logRows(*log), ElementsAre(QStringLiteral("cm_Country|Insert|Administrator|") + peru));
    filters->clear();
    apply->click();
    QCoreApplication::processEvents();

    // inserts are no longer logged: the next insert leaves no row, an update does
    m_driver.onOtherModal = [](QWidget* w) {
        QTableWidget* actions = frmChangeLogOptions->dxDBGrid2();
        for (int row = 0; row < actions->rowCount(); ++row)
            if (actions->item(row, 0)->text() == QLatin1String("Insert"))
                actions->item(row, 0)->setCheckState(Qt::Unchecked);
        static_cast<QDialog*>(w)->reject();
    };
    run(QStringLiteral("Change Log"));
    // The country is added only after the dialog has gone, so its insert is sure to meet the new
    // options.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frmChangeLogOptions->isVisible(); }, 30000));
    countries.add(QStringLiteral("Chile"));
    countries.data().edit();
    countries.field("Name").setValue(QStringLiteral("Republic of Chile"));
    countries.data().post();
    const QString chile = countries.field("id").asString();
    // Opening the section again shows the same frame with its rows read anew, so the changes made
    // meanwhile appear.
    run(QStringLiteral("bChangeLog"));
    EXPECT_EQ(frmMain->CurrentSection(), log);
    // Chile appears with its update alone. The rows written before the option changed stay in the
    // log.
    EXPECT_THAT(logRows(*log), ::testing::UnorderedElementsAre(QStringLiteral("|Login|Administrator|"),
                                                                QStringLiteral("cm_Country|Insert|Administrator|") + peru,
                                                                QStringLiteral("cm_Country|Update|Administrator|") + chile));
}

// The large-list limit lowered for one test.
struct LargeListLimit
{
    // The old limit is read when this member is initialised, before the constructor's body
    // overwrites the global; the destructor puts it back even when a test ends early.
    int saved = LargeListRows;
    explicit LargeListLimit(int rows) { LargeListRows = rows; }
    ~LargeListLimit() { LargeListRows = saved; }
};

TEST_F(MainWindowFixture, AChangeLogOverTheLargeListLimitOpensInSimpleModeUntilTheUserAsksForEveryRow)
{
    const LargeListLimit limit(3);
    CountryDataSet countries(dmConnection->ADOConnection());
    for (const char* name : {"Peru", "Chile", "Bolivia"})
        countries.add(QString::fromLatin1(name));
    // the login row and three inserts: one row over the limit
    run(QStringLiteral("bChangeLog"));
    auto* log = qobject_cast<TfmChangeLog*>(frmMain->CurrentSection());
    ASSERT_NE(log, nullptr) << m_driver.messages.join(u'\n').toStdString();
    DataGrid& grid = log->LogData().GetGrid();
    ClientDataSet& rows = log->LogData().GetDataSet();
    auto* mode = log->LogData().findChild<QToolButton*>(QStringLiteral("iMode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(grid.isSimpleMode());
    // The list is read in pages, and one page was enough for all four rows, which is why the count
    // is already complete.
    EXPECT_EQ(rows.pageReads(), 1);
    EXPECT_EQ(rows.recordCount(), 4);
    EXPECT_EQ(mode->toolTip(), QStringLiteral("Set Advanced mode"));
    EXPECT_FALSE(log->pnlMessageMain()->isHidden());
    EXPECT_EQ(log->GetMessageText(),
              QStringLiteral("The list holds more than 3 records, too many to load at once: it is shown in simple "
                             "mode, which reads the records as you scroll. Set Advanced mode to load them all."));

    // the user asks for every row: read whole, the message gone, and so on
    // every refresh
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_FALSE(grid.isSimpleMode());
    // No page reads means that the data set was loaded as a whole.
    EXPECT_EQ(rows.pageReads(), 0);
    EXPECT_EQ(rows.recordCount(), 4);
    EXPECT_EQ(mode->toolTip(), QStringLiteral("Set Simple mode"));
    EXPECT_TRUE(log->pnlMessageMain()->isHidden());
    // A fifth row takes the list further over the limit. The refresh must still keep the mode
    // chosen by the user and not fall back to simple mode.
    countries.add(QStringLiteral("Ecuador"));
    QTest::mouseClick(log->LogData().findChild<QToolButton*>(QStringLiteral("btnRefresh")), Qt::LeftButton);
    EXPECT_FALSE(grid.isSimpleMode());
    EXPECT_EQ(rows.pageReads(), 0);
    EXPECT_EQ(rows.recordCount(), 5);
    EXPECT_TRUE(log->pnlMessageMain()->isHidden());
}

// The sections that read their lists in their own code, each list one record
// over the limit: simple mode with the message, until the user asks for every
// record; a refresh then reads them all again.
TEST_F(MainWindowFixture, AnOwnSectionListOverTheLargeListLimitOpensInSimpleModeUntilTheUserAsksForEveryRow)
{
    const LargeListLimit limit(2);
    // with the program's connection: the dates stored as the program stores them
    const auto exec = [](const char* sql, const QVariantList& values) {
        SqlQuery q(&dmConnection->ADOConnection());
        q.setSql(QString::fromLatin1(sql));
        for (int i = 0; i < values.size(); ++i)
            q.paramAt(i).setValue(values.at(i));
        q.execSql();
    };
    const qint64 admin = count(QStringLiteral("SELECT id FROM cm_Contact WHERE Name = 'Administrator'"));
    const qint64 inbox = count(QStringLiteral("SELECT id FROM cm_MailGroup WHERE SysCode = 90"));
    const QDateTime start(QDate::currentDate(), QTime(10, 0));
    // the lookups a task and a project require
    for (const char* table : {"cm_TaskType", "cm_TaskState", "cm_SaleType"})
        exec(QStringLiteral("INSERT INTO %1 (Name) VALUES (:Name)").arg(QLatin1String(table)).toLatin1().constData(),
             {QStringLiteral("Ordinary")});
    const struct
    {
        const char* button;
        const char* insert;
        QVariantList values; // after the record's name
        // This statement picks the message with the highest id, so it has to run right after each
        // insert and before the next one.
        const char* grant = nullptr; // the user's read right on the record, where a right is needed
    } cases[] = {
        {"bContact", "INSERT INTO cm_Contact (Name) VALUES (:Name)", {}},
        {"bTask",
         "INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, EndDateTime, isTask, "
         "isAppointment) SELECT :Name, MIN(cm_TaskType.id), (SELECT MIN(id) FROM cm_TaskState), :Manager, :Start, "
         ":End, 1, 0 FROM cm_TaskType",
         {admin, start, start.addSecs(3600)}},
        {"bSales",
         "INSERT INTO cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, Responsible_id) "
         "SELECT :Name, MIN(id), :Start, :CloseBy, 1, :Responsible FROM cm_SaleType",
         {start, start.addDays(1), admin}},
        {"bMarketing", "INSERT INTO cm_MarketingEvent (Name, Responsible_id) VALUES (:Name, :Responsible)", {admin}},
        {"E-mail",
         "INSERT INTO cm_MailMessage (messagesubject, group_id, owner_id, mark, messagetype, messagedate) "
         "VALUES (:Name, :Group, :Owner, 1, 462, :Date)",
         {inbox, admin, start},
         "INSERT INTO cm_admMessageRight (Subj_id, Contact_id, CanRead, CanWrite) "
         "SELECT MAX(id), :Contact, 1, 1 FROM cm_MailMessage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        for (const char* name : {"First", "Second", "Third"}) {
            // The record's name always comes first, followed by the values of the case; for
            // projects that is name, start, close date and responsible person.
            exec(c.insert, QVariantList{QString::fromLatin1(name)} + c.values);
            if (c.grant)
                exec(c.grant, {admin});
        }
        QAction* open = frmMain->sectionButton(QString::fromLatin1(c.button));
        ASSERT_NE(open, nullptr);
        open->trigger();
        auto* section = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
        ASSERT_NE(section, nullptr) << m_driver.messages.join(u'\n').toStdString();
        DataGrid& grid = *section->grdData();
        DataSet* rows = grid.dataSet();
        ASSERT_NE(rows, nullptr);
        EXPECT_TRUE(grid.isSimpleMode());
        // The number is taken from the list and not fixed at three, because a table may hold rows
        // already, as the contacts do with the administrator. What matters is that it exceeds the
        // limit of 2 and stays the same in both modes.
        const int listed = rows->recordCount();
        EXPECT_GT(listed, 2);
        EXPECT_FALSE(section->MessageStrip().isHidden());
        EXPECT_EQ(section->MessageStrip().MessageText(),
                  TranslateText(QStringLiteral("msgLargeListSimpleMode")).arg(2));

        QTest::mouseClick(section->iMode(), Qt::LeftButton);
        EXPECT_FALSE(grid.isSimpleMode());
        EXPECT_EQ(rows->recordCount(), listed);
        EXPECT_TRUE(section->MessageStrip().isHidden());
        // F5 in the grid refreshes the list, which must not bring simple mode or its message back.
        QTest::keyClick(&grid, Qt::Key_F5);
        EXPECT_FALSE(grid.isSimpleMode());
        EXPECT_EQ(rows->recordCount(), listed);
        EXPECT_TRUE(section->MessageStrip().isHidden());
    }
}

// A page another subsystem adds to the change log, and what happened to it
// (the page may outlive the test in the main window).
struct PreviewLog
{
    int made = 0;
    // Each id the page was told to show, in order; the last entry is the record it shows now.
    QList<qint64> told;
};

class ChangePreview : public QLabel, public IDetailPage
{
public:
    ChangePreview(QWidget* parent, std::shared_ptr<PreviewLog> log) : QLabel(parent), m_log(std::move(log))
    {
        // Counts constructions, which lets the test see that the page is not made before it is
        // first shown.
        ++m_log->made;
    }
    QWidget* Widget() override { return this; }
    void ShowRecord(bool, qint64 Id) override { m_log->told << Id; }

private:
    // Shared with the test and the registered factory, so the counts stay valid whichever of them
    // goes first.
    std::shared_ptr<PreviewLog> m_log;
};

TEST_F(MainWindowFixture, APageRegisteredForTheChangeLogIsMadeWhenShownAndFollowsTheRow)
{
    struct Unregister
    {
        // The registration is global, so it is cleared by a destructor, which also runs when an
        // assertion ends the test early.
        ~Unregister() { ClearDetailPages(); }
    } unregister;
    auto state = std::make_shared<PreviewLog>();
    // Registered before the section opens, so that its tab is there when the details panel is
    // looked at. The factory makes the page on the sheet it is given, which becomes the page's
    // parent.
    RegisterDetailPage({kChangeLogSection, QStringLiteral("tsPreview"), QStringLiteral("Preview"), 50,
                        [state](TWebTabSheet& sheet) { return new ChangePreview(&sheet, state); }});
    CountryDataSet countries(dmConnection->ADOConnection());
    countries.add(QStringLiteral("Peru"));
    run(QStringLiteral("bChangeLog"));
    auto* log = qobject_cast<TfmChangeLog*>(frmMain->CurrentSection());
    ASSERT_NE(log, nullptr) << m_driver.messages.join(u'\n').toStdString();
    ASSERT_NE(log->DetailsPanel(), nullptr);
    TWebTabSheet* preview = log->DetailsPanel()->Page(QStringLiteral("tsPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->pageControl(), log->pcDetails());
    EXPECT_EQ(state->made, 0); // the description is the page shown

    // Making the page active creates it and also tells it the current record, without waiting for
    // the next change of row.
    log->SetActiveDetailsPage(preview);
    EXPECT_EQ(state->made, 1);
    ASSERT_FALSE(state->told.isEmpty());
    const qint64 shown = log->Data()->GetCurrentId();
    EXPECT_GT(shown, 0);
    EXPECT_EQ(state->told.last(), shown);
    // the other row (the login and the insert are listed)
    ClientDataSet& rows = log->LogData().GetDataSet();
    qint64 other = 0;
    // Searches for any row other than the one shown. Walking the rows may itself notify the page,
    // so the checks below look at the last id told and not at their number.
    for (rows.first(); !rows.eof(); rows.next())
        if (rows.fieldByName(QStringLiteral("id")).asInteger() != shown)
            other = rows.fieldByName(QStringLiteral("id")).asInteger();
    ASSERT_GT(other, 0);
    // Ends the walk on a definite row; the page must follow there without being made a second
    // time.
    ASSERT_TRUE(log->Data()->LocateId(other));
    EXPECT_EQ(state->told.last(), other);
    EXPECT_EQ(state->made, 1);
}

} // namespace
} // namespace vcrm::test


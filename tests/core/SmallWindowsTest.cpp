/*
 * Drives the small windows and the error-reporting paths from end to end and checks what would
 * leave the program: mail launches, opened sites, message boxes and crash files. Nothing outside
 * is started, because recording callbacks take the place of the mail launcher and the site opener.
 * Those callbacks, the report owner and the callback error sink are process-wide state, so a test
 * that sets one clears it again before the locals it refers to are gone. A modal window blocks the
 * call that opens it, so the timer that will close it has to be queued first.
 */
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "core/CommandGuard.h"
#include "core/ExceptionReporter.h"
#include "core/MessageBoxRecorder.h"
#include "core/MessageDlg.h"
#include "core/ShellOpen.h"
#include "core/TfrmAbout.h"
#include "core/TfrmBugReport.h"
#include "core/TfrmProgress.h"
#include "mail/MailModule.h"
#include "mail/TMapiControl.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"
#include "platform/widgets/ServerWaitWindow.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace vcrm {
namespace {

// Holds the latest launch, while calls counts them all: a second mail replaces program and
// arguments, so a test that cares about the first must look before triggering another.
struct RecordedMail
{
    QString program;
    QStringList arguments;
    int calls = 0;
};

// Records what would be handed to the desktop's mail program.
class MailRecorder
{
public:
    MailRecorder()
    {
        // the support mails go through the mail subsystem's hand-off
        RegisterMailModule();
        // The callback writes through this, so the recorder has to stay at one address while it is
        // installed. Returning true reports a successful launch to the control.
        TMapiControl::setLauncher([this](const QString& program, const QStringList& args) {
            m_mail.program = program;
            m_mail.arguments = args;
            ++m_mail.calls;
            return true;
        });
    }
    // The launcher is static and would outlive this object; left in place, the next mail would
    // write into a destroyed m_mail.
    ~MailRecorder() { TMapiControl::setLauncher({}); }
    const RecordedMail& mail() const { return m_mail; }

private:
    RecordedMail m_mail;
};

TEST(MapiControl, HandsOnlyPlainAddressesToTheMailProgram)
{
    struct Case { const char* name; QString address; QString plain; };
    const Case cases[] = {
        {"plain", QStringLiteral("support@vantorell.example"), QStringLiteral("support@vantorell.example")},
        {"mailto prefix", QStringLiteral("mailto:help@x.example"), QStringLiteral("help@x.example")},
        {"option in disguise", QStringLiteral("--utf8@x"), QString()},
        {"two addresses", QStringLiteral("a@x.example b@y.example"), QString()},
        {"no address", QStringLiteral("support"), QString()},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plainMailAddress(c.address), c.plain);
    }

    // The recorder is in place before Send, so zero calls proves that the exception came before
    // any launch and not merely that no mail program was found.
    MailRecorder recorder;
    TMapiControl mail;
    mail.Recipients << QStringLiteral("-x@evil.example");
    EXPECT_THROW(mail.Send(), Error);
    EXPECT_EQ(recorder.mail().calls, 0);
}

TEST(ShellOpen, OnlyWebAndMailLinksLeaveTheProgram)
{
    // opened is the link's text form. A refused link comes back as an empty URL, whose toString()
    // is the empty string, so one comparison covers both outcomes.
    struct Case { const char* name; QString text; QString opened; };
    const Case cases[] = {
        {"https page", QStringLiteral("https://www.vantorell.example/x"), QStringLiteral("https://www.vantorell.example/x")},
        {"bare host reads as http", QStringLiteral("www.vantorell.example"), QStringLiteral("http://www.vantorell.example")},
        {"mail link", QStringLiteral("mailto:a@b.example"), QStringLiteral("mailto:a@b.example")},
        {"local file", QStringLiteral("file:///etc/passwd"), QString()},
        {"absolute path", QStringLiteral("/usr/bin/xterm"), QString()},
        {"script", QStringLiteral("javascript:alert(1)"), QString()},
        {"other scheme", QStringLiteral("smb://host/share"), QString()},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safeExternalLink(c.text).toString(), c.opened);
    }
}

TEST(BugReport, ShowsTheContactsAndMailsTheReport)
{
    test::TempAppDir dir;
    // Section and key are spelled [contacts] and EMAIL here but [Contacts] and email in the About
    // test; both spellings have to be found.
    dir.writeFile(QStringLiteral("Settings.ini"),
                  "[contacts]\nEMAIL=help@crm.example\nurl=https://crm.example/support\n");
    MailRecorder recorder;
    TfrmBugReport report;
    report.setErrorText(QStringLiteral("Division by zero"));
    report.show();
    EXPECT_EQ(report.lblSupport()->caption(), QStringLiteral("help@crm.example"));
    EXPECT_EQ(report.lblwww()->caption(), QStringLiteral("https://crm.example/support"));
    EXPECT_EQ(report.errorText(), QStringLiteral("Division by zero"));

    report.webStyleButton1()->click();
    // Fatal on purpose: with no launch the argument list is empty, and args.last() below may not
    // be called on an empty list.
    ASSERT_EQ(recorder.mail().calls, 1);
    EXPECT_EQ(recorder.mail().program, QStringLiteral("xdg-email"));
    // A reference into the recorder, not a copy: the second click further down changes what it
    // shows.
    const QStringList& args = recorder.mail().arguments;
    EXPECT_EQ(args.last(), QStringLiteral("help@crm.example"));
    // Checked before the lookup, because indexOf gives -1 for a missing switch and at(-1 + 1)
    // would then quietly compare the first argument.
    ASSERT_TRUE(args.contains(QStringLiteral("--subject")));
    EXPECT_TRUE(args.at(args.indexOf(QStringLiteral("--subject")) + 1).startsWith(QStringLiteral("Ошибка в Vantorell CRM ")));
    ASSERT_TRUE(args.contains(QStringLiteral("--body")));
    // The line feed comes before the carriage return, and the comparison pins exactly that order.
    EXPECT_EQ(args.at(args.indexOf(QStringLiteral("--body")) + 1), QStringLiteral("Текст ошибки:\n\rDivision by zero"));

    // Clicking the address writes a mail without the error text, so the launch count goes from 1
    // to 2 and the body switch is gone.
    report.lblSupport()->click();
    EXPECT_EQ(recorder.mail().calls, 2);
    EXPECT_FALSE(recorder.mail().arguments.contains(QStringLiteral("--body")));
}

TEST(BugReport, MissingContactsFallBackToTheDefaults)
{
    test::TempAppDir dir;
    TfrmBugReport report;
    report.show();
    EXPECT_FALSE(report.lblSupport()->caption().isEmpty());
    // The fallback page has to pass the same link filter as a configured one, otherwise its label
    // would show a link that cannot be opened.
    EXPECT_TRUE(safeExternalLink(report.lblwww()->caption()).isValid());
}

TEST(ExceptionReport, UncaughtErrorsReachOneReportWindowInTurn)
{
    QWidget owner;
    setExceptionReportOwner(&owner);
    QStringList shown;
    // Has to be called before each ShowException: the zero timer waits in the queue and fires
    // inside the report window's own event loop. Without it nothing would accept the window and
    // the test would hang.
    auto closeWhenUp = [&shown] {
        QTimer::singleShot(0, [&shown] {
            TfrmBugReport* window = exceptionReportWindow();
            // A fatal assertion in a lambda leaves only the lambda, so it protects the next two
            // lines but does not end the test.
            ASSERT_NE(window, nullptr);
            shown << window->errorText();
            window->accept();
        });
    };
    auto* app = static_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);

    closeWhenUp();
    ShowException(describeException(std::make_exception_ptr(Error(QStringLiteral("First failure")))));
    TfrmBugReport* first = exceptionReportWindow();
    closeWhenUp();
    ShowException(describeException(std::make_exception_ptr(std::runtime_error("Second failure"))));
    // The second error reuses the same window object with a new text, which is why shown holds
    // both messages in order.
    EXPECT_EQ(exceptionReportWindow(), first);
    EXPECT_EQ(first->parentWidget(), &owner);
    EXPECT_EQ(shown, QStringList({QStringLiteral("First failure"), QStringLiteral("Second failure")}));
    // An int is not derived from std::exception, and still the user must get some text.
    EXPECT_FALSE(describeException(std::make_exception_ptr(42)).isEmpty());
    // owner is a local, so it is withdrawn before it is destroyed; the report window, being its
    // child, goes with it.
    setExceptionReportOwner(nullptr);
}

TEST(ExceptionReport, EventHandlersThatThrowReachTheReportWindow)
{
    installExceptionReportSink();
    QString shown;
    QTimer::singleShot(0, [&shown] {
        shown = exceptionReportWindow()->errorText();
        exceptionReportWindow()->accept();
    });
    // The return type is spelled out because a lambda that only throws would deduce void. The
    // false result says the handler did not finish.
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw Error(QStringLiteral("Handler failed")); }));
    EXPECT_EQ(shown, QStringLiteral("Handler failed"));
    // The silent abort shows nothing.
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw Abort(); }));
    EXPECT_TRUE(deliverGuarded([] { return true; }));
    setCallbackErrorSink({}); // later tests log instead of opening the window
}

// A refusal (the user chose a file that may not be used) that reaches the
// application's handler or a command's guard is a plain warning: the error
// report window, which asks to tell the support about a fault, never comes up.
TEST(ExceptionReport, ARefusalIsAPlainWarningAndNoReport)
{
    installExceptionReportSink();
    test::MessageBoxRecorder boxes;
    int reports = 0;
    QTimer closeReports;
    // A safety net rather than a step of the test: should a report window come up, the poll counts
    // and accepts it, so the test fails on reports instead of blocking for good.
    QObject::connect(&closeReports, &QTimer::timeout, [&reports] {
        if (auto* window = qobject_cast<TfrmBugReport*>(QApplication::activeModalWidget())) {
            ++reports;
            window->accept();
        }
    });
    closeReports.start(1);
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw Refusal(QStringLiteral("The file is the database")); }));
    runCommand(nullptr, [] { throw Refusal(QStringLiteral("The file is the database, again")); });
    ASSERT_EQ(boxes.boxes().size(), 2);
    // Two different texts show that both routes, the event guard and the command guard, produced
    // their own box, in that order.
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("The file is the database"),
                                          QStringLiteral("The file is the database, again")}));
    for (const auto& box : boxes.boxes())
        EXPECT_EQ(box.caption, TranslateText(msgDlgTypeCaption(mtWarning)));
    EXPECT_EQ(reports, 0);
    setCallbackErrorSink({});
}

// A wait for a network peer the user cancelled, ending what an event handler
// (a timer's refresh, a listener's message) was doing, is said in a plain
// error box with the wait window's words: no fault of the program to report.
TEST(ExceptionReport, ACancelledPeerWaitIsAPlainErrorAndNoReport)
{
    installExceptionReportSink();
    test::MessageBoxRecorder boxes;
    int reports = 0;
    QTimer closeReports;
    QObject::connect(&closeReports, &QTimer::timeout, [&reports] {
        if (auto* window = qobject_cast<TfrmBugReport*>(QApplication::activeModalWidget())) {
            ++reports;
            window->accept();
        }
    });
    closeReports.start(1);
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw PeerWaitCancelled(QStringLiteral("callserver")); }));
    // Fatal, because first() below needs at least one recorded box.
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgPeerWaitCancelled"), QStringLiteral("callserver"))});
    EXPECT_EQ(boxes.boxes().first().caption, TranslateText(msgDlgTypeCaption(mtError)));
    EXPECT_EQ(reports, 0);
    setCallbackErrorSink({});
}

// One notice per user action: the commands one click runs say an error once;
// a modal window opened by the click runs its own event loop, and each click
// in it is an action of its own, refused as often as it is made.
TEST(CommandGuard, AnErrorIsSaidOncePerClickAlsoInsideAModalWindow)
{
    test::MessageBoxRecorder boxes;
    // The same text every time, so whether it is said again depends on where it is thrown and not
    // on what it says.
    const auto fail = [] { throw Error(QStringLiteral("Sender name is empty")); };
    int clicksInWindow = 0;
    runCommand(nullptr, [&] {
        runCommand(nullptr, fail); // a refresh telling the details of the row...
        runCommand(nullptr, fail); // ...each failing alike: said once
        // the window the click opened: two clicks on its OK, each refused
        QEventLoop window;
        QTimer clicks;
        QObject::connect(&clicks, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget())
                return; // a box of the last click is still up
            // Ticks 1 and 2 each fail once; tick 3 raises the count to 3 and quits the loop
            // without failing, hence the 3 expected below.
            if (++clicksInWindow > 2) {
                window.quit();
                return;
            }
            runCommand(nullptr, fail);
        });
        clicks.start(5);
        window.exec();
        fail(); // the click's own command ends as it began: said already
    });
    EXPECT_EQ(clicksInWindow, 3);
    // One box for the two refreshes together, one for each of the two clicks in the window and
    // none for the closing failure: 1 + 2 + 0 = 3.
    EXPECT_EQ(boxes.texts(), QStringList(3, QStringLiteral("Sender name is empty")));
}

TEST(ExceptionReportDeathTest, FatalSignalLeavesAReportInLogs)
{
    test::TempAppDir dir;
    // The statement runs in a child process, so neither the handlers nor the signal touch the test
    // run. The child must still die of SIGSEGV after writing its report; a normal exit would fail
    // the predicate. The empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            installCrashHandlers();
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // The parent reads what the child wrote: the file is what carries the result from one process
    // to the other.
    QFile file(dir.filePath(QStringLiteral("Logs/CrashReport.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QLatin1String("SIGSEGV")));
}

TEST(ExceptionReport, CrashReportGoesToLogs)
{
    test::TempAppDir dir;
    writeCrashReport(QStringLiteral("Something broke"));
    QFile file(dir.filePath(QStringLiteral("Logs/CrashReport.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QLatin1String("Something broke")));
}

TEST(SmallWindows, EnglishInterfaceShowsTheEnglishLogo)
{
    TfrmProgress progress;
    progress.show();
    EXPECT_EQ(progress.logoName(), QStringLiteral("LOGO_EN"));
    EXPECT_EQ(progress.size(), QSize(351, 127));
    EXPECT_TRUE(progress.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(progress.image3()->pixmap().isNull());

    test::TempAppDir dir;
    TfrmAbout about;
    EXPECT_EQ(about.logoName(), QStringLiteral("LOGO_EN"));
}

TEST(SmallWindows, AboutMailsWithTheVersionLineAndOpensTheSite)
{
    test::TempAppDir dir;
    dir.writeFile(QStringLiteral("Settings.ini"), "[Contacts]\nemail=help@crm.example\nurl=https://crm.example\n");
    MailRecorder recorder;
    QString site;
    TfrmAbout::setOpenSiteHandler([&](const QString& url) { site = url; });
    TfrmAbout about;
    about.show();
    // Only the first line may reach the subject: "second line" is there to show that it is cut
    // off, leaving "1.0.0 ENG for MS Access".
    about.edtVersion()->setPlainText(QStringLiteral("1.0.0 ENG for MS Access\nsecond line"));
    about.lblSupport()->click();
    ASSERT_EQ(recorder.mail().calls, 1);
    const QStringList& args = recorder.mail().arguments;
    EXPECT_EQ(args.at(args.indexOf(QStringLiteral("--subject")) + 1),
              QStringLiteral("Вопрос по Vantorell CRM 1.0.0 ENG for MS Access"));
    about.lblwww()->click();
    EXPECT_EQ(site, QStringLiteral("https://crm.example"));
    TfrmAbout::setOpenSiteHandler({});
}

TEST(SmallWindows, AboutSiteLinkFromSettingsIsNeverAFileOrProgram)
{
    test::TempAppDir dir;
    dir.writeFile(QStringLiteral("Settings.ini"), "[Contacts]\nurl=file:///etc/passwd\n");
    // A non-empty start value tells a handler that was not called from one called with an empty
    // address.
    QString site = QStringLiteral("untouched");
    TfrmAbout::setOpenSiteHandler([&](const QString& url) { site = url; });
    TfrmAbout about;
    about.show();
    about.lblwww()->click();
    EXPECT_EQ(site, QStringLiteral("untouched"));
    TfrmAbout::setOpenSiteHandler({});
}

} // namespace
} // namespace vcrm

/*
 * Runs the Site frame with its embedded browser against LoopbackSite and checks navigation,
 * refused addresses, downloads, permission requests and status reports. The fixture joins the
 * frame to a main window and a message box recorder that keep what they are told; tests act on the
 * frame or the page, then read those records. Browser work completes later through the event loop,
 * so steps wait for a signal, title, address or request, or for a fixed time. Records pile up
 * within a test and are cleared before a part that counts them.
 */
#include "../core/MessageBoxRecorder.h"
#include "LoopbackSite.h"

#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "core/SectionOpeners.h"
#include "core/SystemSettings.h"
#include "core/services/IMainWindow.h"
#include "platform/i18n/Dictionary.h"
#include "site/TfmSite.h"
#include "support/BuildPaths.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gmock/gmock.h>

#include <algorithm>

using namespace vcrm;
using namespace vcrm::test;
using testing::HasSubstr;

namespace {

// The main window as the Site sees it: which section is shown, and what went
// to the status bar.
class StatusBarWindow : public IMainWindow
{
public:
    QWidget* Window() override { return nullptr; }
    const TSystemSettings& SystemSettings() const override { return m_settings; }
    bool OpenSection(const QString&, const TSectionRequest&) override { return false; }
    bool OpenContacts(int, int) override { return false; }
    void SetStatusText(const QString& text) override { texts << text; }
    void SetStatusProgress(int max, int position) override { progress << qMakePair(max, position); }
    QString CurrentSectionButton() const override { return current; }

    // Tests change this to play a switch of section: "bSite" means the Site is shown, "bCompany"
    // that another section is.
    QString current = QStringLiteral("bSite");
    QStringList texts;
    QList<QPair<int, int>> progress;

private:
    TSystemSettings m_settings;
};

class SiteFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dictionary::instance().load(test::BuiltDictionary());
        Dictionary::instance().setLanguage(Dictionary::English);
        SetMainWindow(&window);
        frame.resize(800, 600);
        frame.show();
    }
    // Runs before the fixture's members are destroyed, so the main window is unset while window
    // still exists.
    void TearDown() override { SetMainWindow(nullptr); }

    // Opens Address and waits until the browser finished with it.
    bool load(const QString& Address)
    {
        // The spy has to exist before Navigate starts the load, or an early loadFinished could be
        // missed.
        QSignalSpy finished(frame.EmbeddedWB()->page(), &QWebEnginePage::loadFinished);
        if (!frame.Navigate(Address))
            return false;
        // True says that loadFinished came within 20 seconds, not that the page loaded well; its
        // argument is not looked at, so callers check title or address themselves.
        return finished.wait(20000);
    }
    QString shown() const { return frame.EmbeddedWB()->url().toString(); }
    // The browser and the address box are at Url.
    bool arrived(const QString& Url)
    {
        // Browser and box need not change at the same moment, so both are polled together until
        // they agree; 20 seconds is only the upper limit.
        return QTest::qWaitFor([&] { return shown() == Url && frame.edtLocation()->text() == Url; }, 20000);
    }
    bool waitForTitle(const QString& Title)
    {
        return QTest::qWaitFor([&] { return frame.EmbeddedWB()->title() == Title; }, 20000);
    }

    // Members are destroyed in reverse order, so the frame goes first, while the server, the
    // window and the recorder it may still use are alive.
    LoopbackSite site;
    StatusBarWindow window;
    MessageBoxRecorder boxes;
    TfmSite frame{nullptr};
};

TEST_F(SiteFrame, APageLoadsARedirectAndALinkMoveTheAddressAndBackAndForwardWalkTheHistory)
{
    // Back and Forward before there is any page do nothing
    frame.lblBack()->click();
    frame.lblForward()->click();

    ASSERT_TRUE(load(site.url("/")));
    EXPECT_EQ(frame.EmbeddedWB()->title(), QStringLiteral("Home"));
    EXPECT_EQ(frame.edtLocation()->text(), site.url("/"));

    // the server moves the page: the box shows where the browser ended up
    ASSERT_TRUE(load(site.url("/moved")));
    EXPECT_EQ(frame.EmbeddedWB()->title(), QStringLiteral("Second"));
    EXPECT_EQ(frame.edtLocation()->text(), site.url("/second"));

    // The redirect left one history entry, "/second", and none for "/moved", so one step back
    // reaches "/" and one forward "/second".
    frame.lblBack()->click();
    ASSERT_TRUE(arrived(site.url("/")));
    frame.lblForward()->click();
    ASSERT_TRUE(arrived(site.url("/second")));

    // a link clicked in the page
    ASSERT_TRUE(load(site.url("/")));
    // runJavaScript returns before the click has happened, so the new address must be waited for.
    frame.EmbeddedWB()->page()->runJavaScript(QStringLiteral("document.getElementById('next').click()"));
    ASSERT_TRUE(arrived(site.url("/second")));

    // Enter in the address box and the "..." button go to what it holds
    frame.edtLocation()->setText(site.url("/"));
    QTest::keyClick(frame.edtLocation(), Qt::Key_Return);
    // The page shown before was titled "Second", so this wait cannot be met by the old page.
    ASSERT_TRUE(waitForTitle(QStringLiteral("Home")));
    frame.edtLocation()->setText(QStringLiteral("127.0.0.1:%1/second").arg(QUrl(site.url("/")).port()));
    frame.WebStyleButton1()->click();
    ASSERT_TRUE(waitForTitle(QStringLiteral("Second"))) << "a bare host and port read as http";
    // Covers the whole walk, including Back and Forward on an empty history: none of it brought up
    // a message.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(SiteFrame, OnlyHttpAndHttpsAddressesAreOpenedWhateverHandsThemIn)
{
    ASSERT_TRUE(load(site.url("/")));
    const char* refused[] = {"file:///etc/hostname", "/etc/hostname", "javascript:alert(1)",
                             "data:text/html,<b>x</b>", "ftp://127.0.0.1/", "exa mple.com", "   "};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        boxes.clear();
        EXPECT_FALSE(TfmSite::SiteAddress(QString::fromLatin1(address)).isValid());
        EXPECT_FALSE(frame.Navigate(QString::fromLatin1(address)));
        ASSERT_EQ(boxes.texts().size(), 1);
        // The message quotes the address without outer spaces. For the blank entry that leaves an
        // empty string, which any text contains, so there only the count of one box tells
        // something.
        EXPECT_THAT(boxes.texts().first().toStdString(), HasSubstr(QString::fromLatin1(address).trimmed().toStdString()));
        EXPECT_EQ(shown(), site.url("/")) << "the page shown stays";
        EXPECT_EQ(frame.edtLocation()->text(), site.url("/")) << "the box shows that page again";
    }
    // typed and confirmed with Enter, as a user does
    boxes.clear();
    // With the old address selected, the typed keys replace it instead of being added to it.
    frame.edtLocation()->selectAll();
    QTest::keyClicks(frame.edtLocation(), QStringLiteral("file:///etc/hostname"));
    QTest::keyClick(frame.edtLocation(), Qt::Key_Return);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(frame.edtLocation()->text(), site.url("/"));
    // what the user types without a scheme is a web address
    EXPECT_EQ(TfmSite::SiteAddress(QStringLiteral(" www.example.com ")), QUrl(QStringLiteral("http://www.example.com")));
    // The scheme is matched whatever its case, and a space in the path is accepted, while one in
    // the host, as in "exa mple.com", is refused.
    EXPECT_EQ(TfmSite::SiteAddress(QStringLiteral("HTTPS://example.com/a b")).scheme(), QStringLiteral("https"));

    // a page that moves the browser to a local file gets nowhere
    boxes.clear();
    QSignalSpy finished(frame.EmbeddedWB()->page(), &QWebEnginePage::loadFinished);
    // Navigate sees only the http address and returns true; the file: address first turns up in
    // the server's 302 reply, so the refusal has to come during the load.
    ASSERT_TRUE(frame.Navigate(site.url("/tofile")));
    ASSERT_TRUE(finished.wait(20000));
    QTest::qWait(200);
    EXPECT_FALSE(shown().startsWith(QLatin1String("file:"))) << shown().toStdString();
    EXPECT_FALSE(frame.edtLocation()->text().startsWith(QLatin1String("file:")));
    QString text;
    frame.EmbeddedWB()->page()->toPlainText([&](const QString& t) { text = t; });
    // The page text is delivered later through the callback; until then the string stays null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isNull(); }, 5000));
    QFile hostname(QStringLiteral("/etc/hostname"));
    if (hostname.open(QIODevice::ReadOnly)) {
        const QString local = QString::fromUtf8(hostname.readAll()).trimmed();
        // Every string contains the empty one, so a blank file would fail the check below for no
        // reason.
        if (!local.isEmpty()) {
            EXPECT_FALSE(text.contains(local)) << "the file's content is never shown";
        }
    }

    // a script's move to a local file leaves the page where it is
    ASSERT_TRUE(load(site.url("/")));
    frame.EmbeddedWB()->page()->runJavaScript(QStringLiteral("window.location.href = 'file:///etc/hostname'"));
    // A refused move gives no signal to wait for here, so some time passes before the address is
    // checked as unchanged.
    QTest::qWait(500);
    EXPECT_EQ(shown(), site.url("/"));
    EXPECT_EQ(frame.edtLocation()->text(), site.url("/"));
}

TEST_F(SiteFrame, DownloadsAreRefusedAndPermissionRequestsDenied)
{
    ASSERT_TRUE(load(site.url("/")));
    frame.Navigate(site.url("/download"));
    // The refusal shows itself as a message box, so that is awaited rather than the end of a page
    // load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 20000));
    EXPECT_THAT(boxes.texts().first().toStdString(), HasSubstr("/download"));

    boxes.clear();
    ASSERT_TRUE(load(site.url("/asks")));
    // Waits for any other title, so a wrong answer such as "granted" fails at once in the next
    // line instead of running into the timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.EmbeddedWB()->title() != QLatin1String("asking"); }, 20000));
    EXPECT_EQ(frame.EmbeddedWB()->title(), QStringLiteral("notifications:denied"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(SiteFrame, StatusAndProgressReachTheMainWindowOnlyWhileTheSiteIsShownAndCompletionAlwaysHidesTheBar)
{
    // percent of Progress / ProgressMax, halves to even
    const struct
    {
        // 1 of 8 is 12.5 and goes down to 12, 3 of 8 is 37.5 and goes up to 38; rounding halves
        // upwards would give 13 for the first.
        int progress, max;
        const char* text;
    } percents[] = {{1, 3, "33%"}, {2, 3, "67%"}, {1, 8, "12%"}, {3, 8, "38%"}, {0, 5, "0%"}, {100, 100, "100%"}};
    for (const auto& p : percents) {
        SCOPED_TRACE(p.text);
        window.texts.clear();
        window.progress.clear();
        frame.ProgressChange(p.progress, p.max);
        EXPECT_EQ(window.texts, QStringList{QString::fromLatin1(p.text)});
        // The window gets the maximum first: ProgressChange(1, 3) is recorded as (3, 1).
        EXPECT_EQ(window.progress, (QList<QPair<int, int>>{{p.max, p.progress}}));
    }
    window.texts.clear();
    window.progress.clear();
    frame.ProgressChange(5, 0);
    EXPECT_TRUE(window.texts.isEmpty() && window.progress.isEmpty()) << "no maximum: nothing";

    // another section shown: a page loading in the Site says nothing, but its end hides the bar
    window.current = QStringLiteral("bCompany");
    ASSERT_TRUE(load(site.url("/")));
    frame.StatusTextChange(QStringLiteral("http://elsewhere/"));
    EXPECT_TRUE(window.texts.isEmpty()) << window.texts.join(u' ').toStdString();
    ASSERT_FALSE(window.progress.isEmpty());
    // The pair (0, 0) is what hides the bar; any other pair here would be progress shown over
    // another section.
    for (const auto& call : window.progress)
        EXPECT_EQ(call, qMakePair(0, 0));

    // the Site shown: the loading is followed, then the bar hidden
    window.current = QStringLiteral("bSite");
    window.texts.clear();
    window.progress.clear();
    ASSERT_TRUE(load(site.url("/second")));
    ASSERT_FALSE(window.texts.isEmpty());
    EXPECT_TRUE(window.texts.last().endsWith(u'%'));
    EXPECT_EQ(window.progress.last(), qMakePair(0, 0));
    // The browser's own progress arrives with a maximum of 100, so this proves that real steps
    // came before the closing (0, 0).
    EXPECT_TRUE(std::any_of(window.progress.cbegin(), window.progress.cend(),
                            [](const QPair<int, int>& p) { return p.first == 100; }));
    frame.StatusTextChange(QStringLiteral("http://elsewhere/"));
    EXPECT_EQ(window.texts.last(), QStringLiteral("http://elsewhere/"));

    // a page that never answers keeps loading; another address is still opened
    frame.Navigate(site.url("/never"));
    // load() would wait for an end that does not come, so the request reaching the server is the
    // sign that the page is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return site.requested.contains(QStringLiteral("/never")); }, 20000));
    ASSERT_TRUE(load(site.url("/")));
    EXPECT_EQ(frame.EmbeddedWB()->title(), QStringLiteral("Home"));
    EXPECT_EQ(window.progress.last(), qMakePair(0, 0));
}

} // namespace

/*
 * Builds the section's panels and embedded browser, and lets through only addresses that pass one
 * http/https test. Typed text and addresses from other sections go through Navigate and
 * SiteAddress; clicks and redirects inside a page meet the same test in SitePage. Both ways end in
 * refuse, which resets the address box, emits the signal and shows the message. Page signals come
 * back as the handlers for status text, progress and address, which look up the main window on
 * each call and do without it when there is none. The engine must be prepared before the profile
 * is made, and the view must be deleted before the profile.
 */
#include "site/TfmSite.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebTabSheet.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/services/IMainWindow.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/i18n/TranslateText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>

#include <unistd.h>

namespace vcrm {

namespace {

bool isWebAddress(const QUrl& Url)
{
    const QString scheme = Url.scheme().toLower();
    return Url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !Url.host().isEmpty();
}

// The browser page of the section: it opens web addresses only, picks no
// files for a page, and opens a link meant for a new window in itself.
class SitePage : public QWebEnginePage
{
public:
    // Refused is called later from a timer bound to this page, so whatever it captures must live
    // at least as long as the page.
    SitePage(QWebEngineProfile* Profile, std::function<void(const QString&)> Refused, QObject* Parent)
        : QWebEnginePage(Profile, Parent)
        , m_refused(std::move(Refused))
    {
    }

protected:
    // A true answer lets the engine go on, false drops the request. Only a refused main frame is
    // reported to the user; a refused inner frame stays blank without a message, as one page may
    // hold many.
    bool acceptNavigationRequest(const QUrl& Url, NavigationType, bool IsMainFrame) override
    {
        if (isWebAddress(Url))
            return true;
        if (IsMainFrame) {
            // told once the browser's call has returned
            QTimer::singleShot(0, this, [this, text = Url.toString()] { m_refused(text); });
            // The answer is given at once and the message follows from the event loop. If the page
            // is deleted in between, the timer goes with it and nothing is shown.
            return false;
        }
        // frames inside a page may hold the page's own content, never a file
        const QString scheme = Url.scheme().toLower();
        // Pages often build frames from about:blank, data: or blob: content, and refusing those
        // would break them. Other schemes, file: among them, are refused here.
        return scheme == QLatin1String("about") || scheme == QLatin1String("data") || scheme == QLatin1String("blob");
    }
    // An empty list is what the engine gets when a user cancels the file dialog, so an upload
    // field stays empty.
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
    // Returning this page loads the link in the same view; returning null would make such links do
    // nothing.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    std::function<void(const QString&)> m_refused;
};

// Use this from inside an engine callback: the message waits until the callback has returned, so
// no dialog runs its own event loop within the engine's call. If Context is destroyed first, the
// message is dropped.
void showLater(QObject* Context, const QString& Message)
{
    QTimer::singleShot(0, Context, [Message] { ShowMessageDlg(Message, mtWarning, MsgButtons::OK, 0); });
}

} // namespace

// Must run before the first profile or page exists, because the engine reads its environment when
// it starts. Later calls return at once, so each new TfmSite may call it.
void PrepareWebEngine()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    // The engine's sandbox cannot start for root; anyone else keeps it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        // A variable that is already set, whatever its value, is left alone, and then the log line
        // is not written either.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qInfo("The program runs as root: the web pages of the Site section are shown without the browser's sandbox.");
    }
}

QUrl TfmSite::SiteAddress(const QString& Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return {};
    const QUrl url = QUrl::fromUserInput(text);
    return isWebAddress(url) ? url : QUrl();
}

TfmSite::TfmSite(QWidget* Owner)
    : TfmBaseTemplate(Owner, QStringLiteral("fmSite"))
{
    PrepareWebEngine();
    SetCaption(TranslateText(QStringLiteral("fcSite")));
    imgIcon()->setPixmap(drawnIcon(DrawnIcon::Site).pixmap(32, 32)); // the Site button's picture

    // Back and Forward, each with its picture
    pnlActions()->setOpenHeight(78);
    // the caption stays at the top of the column above the short panels
    static_cast<QVBoxLayout*>(pnlActionsArea()->layout())->addStretch(1);
    pnlActions()->setRegistryPath(TStorage::defaultRoot() + QStringLiteral("\\Site\\Actions"));
    pnlActions()->setStoreToRegistry(true);
    // Makes one row of picture and link label and returns the label, so that the caller can keep
    // it and connect its click. The name is the object name and stays untranslated; only the
    // caption is translated.
    const auto link = [this](const char* name, const char* caption, QStyle::StandardPixmap picture) {
        auto* row = new QWidget(pnlActionsMain());
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 2, 4, 2);
        auto* image = new QLabel(row);
        image->setPixmap(style()->standardIcon(picture).pixmap(16, 16));
        TWebStyleLabel* label = NewLinkLabel();
        label->setParent(row);
        label->setObjectName(QString::fromLatin1(name));
        label->setCaption(u' ' + TranslateText(QString::fromLatin1(caption)));
        label->setCursor(Qt::PointingHandCursor);
        layout->addWidget(image);
        layout->addWidget(label, 1);
        pnlActionsMain()->layout()->addWidget(row);
        label->loaded();
        return label;
    };
    m_lblBack = link("lblBack", "Back", QStyle::SP_ArrowBack);
    m_lblForward = link("lblForward", "Forward", QStyle::SP_ArrowForward);
    static_cast<QVBoxLayout*>(pnlActionsMain()->layout())->addStretch(1);
    pnlActions()->loaded();
    connect(m_lblBack, &QAbstractButton::clicked, this, &TfmSite::lblBackClick);
    connect(m_lblForward, &QAbstractButton::clicked, this, &TfmSite::lblForwardClick);

    // the address box above the browser; the page control shows no tabs
    pcMain()->setHideButtons(true);
    auto* panel = new QWidget(pnlGridAndButtons());
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    m_edtLocation = new QLineEdit(panel);
    m_edtLocation->setObjectName(QStringLiteral("edtLocation"));
    m_btnGo = new TWebStyleButton(panel);
    m_btnGo->setObjectName(QStringLiteral("WebStyleButton1"));
    m_btnGo->setCaption(QStringLiteral("..."));
    m_btnGo->setFixedWidth(28);
    row->addWidget(m_edtLocation, 1);
    row->addWidget(m_btnGo);
    pnlGridAndButtons()->layout()->addWidget(panel);
    // Enter and the go button take the same path, so both get the address check and the refusal
    // message.
    connect(m_edtLocation, &QLineEdit::returnPressed, this, [this] { Navigate(m_edtLocation->text()); });
    connect(m_btnGo, &QAbstractButton::clicked, this, [this] { Navigate(m_edtLocation->text()); });

    // the browser: its own profile, which keeps the site's cookies between runs
    m_profile = new QWebEngineProfile(QStringLiteral("Site"), this);
    // The download is cancelled inside the signal. The message text is built here too, while the
    // download object is at hand, and only the finished string is kept for later.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
        download->cancel();
        showLater(this, FormatPercentS(TranslateText(QStringLiteral("msgSiteDownloadRefused")),
                                       {download->url().toString()}));
    });
    m_view = new QWebEngineView(pnlGridAndButtons());
    m_view->setObjectName(QStringLiteral("EmbeddedWB"));
    auto* page = new SitePage(m_profile, [this](const QString& address) { refuse(address); }, m_view);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Stops scripts from opening windows by themselves. A link the user clicks that asks for a new
    // window still reaches createWindow.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // camera, microphone, location, notifications and the like: never
    connect(page, &QWebEnginePage::featurePermissionRequested, page,
            [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                // Each request is answered with a denial, so the page gets a definite answer
                // instead of waiting for a prompt that is not shown.
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    // Qt marks the quota request as deprecated; the warning is silenced for this one connection
    // only.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    connect(page, &QWebEnginePage::quotaRequested, page, [](QWebEngineQuotaRequest request) { request.reject(); });
    QT_WARNING_POP
    m_view->setPage(page);
    pnlGridAndButtons()->layout()->addWidget(m_view);
    static_cast<QVBoxLayout*>(pnlGridAndButtons()->layout())->setStretchFactor(m_view, 1);

    connect(page, &QWebEnginePage::linkHovered, this, &TfmSite::StatusTextChange);
    connect(page, &QWebEnginePage::loadProgress, this, [this](int percent) { ProgressChange(percent, 100); });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { DocumentComplete(); });
    // Follows links, redirects, Back and Forward as well as Navigate, so the box keeps up with the
    // page however it was reached.
    connect(page, &QWebEnginePage::urlChanged, this, &TfmSite::NavigateComplete);
}

// The view owns the page, so deleting it here removes both while the profile, a child of this
// object, still exists. Left to the base class, the order would depend on the child lists.
TfmSite::~TfmSite()
{
    // the page goes before the profile it was made with
    delete m_view;
}

// The typed text goes into the box first; on refusal, refuse puts the shown page's address back.
// True means that loading has started, not that the page was reached.
bool TfmSite::Navigate(const QString& URL)
{
    m_edtLocation->setText(URL);
    const QUrl url = SiteAddress(URL);
    if (!url.isValid()) {
        refuse(URL);
        return false;
    }
    m_view->load(url);
    return true;
}

bool TfmSite::IsCurrentSection() const
{
    const IMainWindow* window = MainWindow();
    return window && window->CurrentSectionButton() == QLatin1String("bSite");
}

// The browser sends an empty text when the pointer leaves a link, which clears the status text
// again.
void TfmSite::StatusTextChange(const QString& Text)
{
    if (IMainWindow* window = MainWindow(); window && IsCurrentSection())
        window->SetStatusText(Text);
}

// The browser calls this with a maximum of 100, but other ranges work too: 1 of 8 is 12.5 and
// shows "12%", 3 of 8 is 37.5 and shows "38%". A maximum of 0 returns before the division.
void TfmSite::ProgressChange(int Progress, int ProgressMax)
{
    IMainWindow* window = MainWindow();
    if (ProgressMax == 0 || !window || !IsCurrentSection())
        return;
    // halves to even, as the platform rounds
    const double percent = std::nearbyint(double(Progress) / double(ProgressMax) * 100.0);
    window->SetStatusText(QString::number(qint64(percent)) + u'%');
    window->SetStatusProgress(ProgressMax, Progress);
}

// A load may start while the Site is shown and end after the user has moved to another section.
// With a check for the current section, its last progress would then stay in the main window.
// Failed loads end here too.
void TfmSite::DocumentComplete()
{
    // whether or not the Site is shown
    if (IMainWindow* window = MainWindow())
        window->SetStatusProgress(0, 0);
}

// An empty address, as before any page is loaded, must not wipe what the user has typed.
void TfmSite::NavigateComplete(const QUrl& Url)
{
    if (!Url.isEmpty())
        m_edtLocation->setText(Url.toString());
}

void TfmSite::lblBackClick()
{
    m_view->back(); // nothing without a page to go back to
}

void TfmSite::lblForwardClick()
{
    m_view->forward();
}

// Called directly by Navigate, and from a timer for links inside a page. The box is reset and the
// signal sent before the message, so listeners need not wait for the user to close it.
void TfmSite::refuse(const QString& Address)
{
    // the box shows the page that is shown, not the address that was not opened
    const QUrl shown = m_view->url();
    m_edtLocation->setText(shown.isEmpty() ? QString() : shown.toString());
    Q_EMIT addressRefused(Address);
    ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgSiteAddressRefused")), {Address}), mtWarning,
                   MsgButtons::OK, 0);
}

} // namespace vcrm

#include "moc_TfmSite.cpp"

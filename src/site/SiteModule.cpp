#include "site/SiteModule.h"

#include "core/SectionOpeners.h"
#include "core/ShellOpen.h"
#include "core/TfrmAbout.h"
#include "core/services/IMainWindow.h"
#include "framework/addinfo/TfrmRich.h"
#include "site/TfmSite.h"

#include <QUrl>
#include <QWebEngineView>

#include <utility>

namespace vcrm {

namespace {

// Opens a web address in the Site section; false without a main window to show it.
bool openInSite(const QString& Address)
{
    IMainWindow* window = MainWindow();
    TSectionRequest request;
    request.address = Address;
    return window && window->OpenSection(QStringLiteral("bSite"), request);
}

// Web links open in the Site section, mail links (and web links without a
// main window) with the desktop's program.
void openLink(const QUrl& Url)
{
    const QString scheme = Url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!web || !openInSite(Url.toString()))
        openExternalLink(Url.toString());
}

void registerSiteSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bSite");
    opener.create = [](QWidget* parent) { return new TfmSite(parent); };
    opener.navigate = [](QWidget* frame, const QString& address) { static_cast<TfmSite*>(frame)->Navigate(address); };
    RegisterSectionOpener(opener);
}

} // namespace

void RegisterSiteModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    registerSiteSection();
    TfrmRich::setLinkHandler([](const QUrl& url) { openLink(url); });
    TfrmAbout::setOpenSiteHandler([](const QString& url) { openLink(QUrl(url)); });
}

} // namespace vcrm

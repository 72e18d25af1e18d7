#include "home/HomeModule.h"

#include "core/SectionOpeners.h"
#include "core/registry/MainWindowMoments.h"
#include "core/services/IMainWindow.h"
#include "home/TfmHome.h"

#include <QWidget>

#include <utility>

namespace vcrm {

namespace {

void registerSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bHome");
    opener.create = [](QWidget* parent) { return new TfmHome(parent); };
    // switching to the page reads every panel again; the main window does not
    // call this while the page is shown already
    opener.activate = [](QWidget* frame) { static_cast<TfmHome*>(frame)->RefreshData(); };
    opener.optionsChanged = [](QWidget* frame) { static_cast<TfmHome*>(frame)->RefreshData(); };
    RegisterSectionOpener(opener);
}

} // namespace

void RegisterHomeModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    registerSection();
    // the user's day starts on the home page
    RegisterMainWindowMoment(TMainWindowMoment::StartupFinished, [] {
        // a program put together without the page's opener starts on no section
        if (IMainWindow* main = MainWindow(); main && FindSectionOpener(QStringLiteral("bHome")))
            main->OpenSection(QStringLiteral("bHome"), {});
    });
}

} // namespace vcrm

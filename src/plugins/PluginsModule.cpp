#include "plugins/PluginsModule.h"

#include "core/registry/BusObjectRegistry.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/registry/StartupStepRegistry.h"
#include "core/services/IMainWindow.h"
#include "core/SystemSettings.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/templates/DetailPageRegistry.h"
#include "platform/util/Error.h"
#include "plugins/ConnectorBus.h"
#include "plugins/PluginHosting.h"
#include "plugins/SessionConnector.h"
#include "plugins/TdictPlugin.h"
#include "plugins/TdmPlugin.h"

#include <utility>

namespace vcrm {

namespace {

void registerDataModule()
{
    TDataModuleEntry entry;
    entry.name = QStringLiteral("TdmPlugin");
    entry.order = StartupOrder::Plugin;
    entry.create = [] {
        dmPlugin = new TdmPlugin;
        // the session's connector lives as long as the module: plugins keep it
        sessionConnector = new SessionConnector(dmPlugin);
        dmPlugin->SetConnector(sessionConnector);
    };
    entry.destroy = [] {
        delete std::exchange(dmPlugin, nullptr);
        sessionConnector = nullptr;
    };
    RegisterDataModule(std::move(entry));
}

void registerStartupSteps()
{
    RegisterStartupStep(QStringLiteral("msgPluginOpens"), [] {
        if (!dmPlugin)
            return;
        try {
            TdmPlugin::EnsurePluginColumns();
        } catch (const Error&) {
            // a user who may not change the tables works on; the next start
            // by one who may adds the column (until then nothing registered
            // has a hash to match)
        }
        IMainWindow* main = MainWindow();
        const bool check = main && main->SystemSettings().CheckPluginRight;
        dmPlugin->LoadPluginList(check, [main](const QString& text) {
            if (main)
                main->SetStatusText(text);
        });
        if (main)
            main->SetStatusText(QString());
    });
    RegisterStartupStep(QStringLiteral("msgFramePluginOpens"), [] { CreatePluginButtons(); });
}

void registerDictionary()
{
    TDictionaryEntry plugins = DictionaryEntry("TdictPlugin", "Plugin");
    plugins.AdminOnlyWriting = true;
    plugins.CreateWindow = [](QWidget* owner) { return new TdictPlugin(owner); };
    plugins.CreateEditForm = [](QWidget* owner) { return new TfrmPluginEdit(owner); };
    plugins.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmPlugin, "dmPlugin");
        OpenDictionaryData(w, *dmPlugin->Plugin().cd);
    };
    RegisterDictionary(46, std::move(plugins));
}

} // namespace

void RegisterPluginsModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    registerDataModule();
    registerStartupSteps();
    registerDictionary();
    // the sections ask every provider for their pages; detail pages are
    // offered whether plugins are enabled or not
    TDetailPageProvider pages;
    pages.add = [](int bit, TWebPageControl& control) { AddPluginPages(bit, control); };
    pages.refresh = [](int bit, qint64 id, const QString& ids, TWebPageControl& control) {
        return RefreshPluginDetail(bit, id, ids, control);
    };
    RegisterDetailPageProvider(std::move(pages));
    RegisterBusObject({QString::fromLatin1(ConnectorBus::ObjectPath), [](QObject* parent) -> QObject* {
                           return sessionConnector ? new ConnectorBus(*sessionConnector, parent) : nullptr;
                       }});
}

} // namespace vcrm

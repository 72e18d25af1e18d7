#pragma once

#include "core/DataChain.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <vector>

namespace vcrm {

namespace plugin {
class IPlugin;
class ISessionConnector;
} // namespace plugin

// One plugin admitted in this run (the discovered-plugin list).
struct TPluginRow
{
    int id = 0;       // the discovery ordinal, from 1
    int Type = 0;     // 1 home panel, 2 section, 3 detail page
    int SubType = 0;  // the section bits of a detail page
    QString Caption;
    QString FileName; // without the folder
    // The library handle the program hands out for the plugin (its id),
    // 0 until the library is loaded.
    qint64 LibraryHandle = 0;
    bool Disabled = false; // failed this run: offered no more
    QString Sha256;        // of the file admitted at discovery
};

// The plugin data module: the registration table cm_Plugin (the files an
// administrator admitted, by name and SHA-256), the plugins discovered in
// this run and the loader's log. Discovery and loading check a library
// before any of its code runs (PluginFile); a library that fails to load,
// is built against another interface version or throws is reported and
// turned off for the run, and the program goes on.
class TdmPlugin : public QObject
{
    Q_OBJECT
public:
    explicit TdmPlugin(QObject* parent = nullptr);
    ~TdmPlugin() override;

    // The registration table (dictionary 46); written through the record writer.
    const DataChain& Plugin() const { return m_plugin; }

    // Discovery of the plugin folder, once per run: with CheckPluginRight
    // a library must be registered under its file name with its SHA-256.
    // Status gets "Found plugin: " + caption for every admitted plugin.
    void LoadPluginList(bool CheckPluginRight, const std::function<void(const QString&)>& Status = {});
    bool ListOpen() const { return m_listOpen; }
    const std::vector<TPluginRow>& dxPluginData() const { return m_rows; }
    // The admitted plugins of a type, in list order, without the disabled.
    std::vector<TPluginRow> PluginsOfType(int Type) const;
    const TPluginRow* FindPlugin(int Id) const;
    const TPluginRow* FindByHandle(qint64 LibraryHandle) const;

    // Appends Msg to the log and writes the whole log to
    // Logs/<LogName>Log.txt ("PluginLoader").
    void PluginLog(const QString& Msg, const QString& LogName = QStringLiteral("PluginLoader"));
    const QStringList& LogLines() const { return m_log; }

    // Loads the plugin's library the first time (checking the file again:
    // it must be the file admitted at discovery) and hands it the session's
    // connector; later calls return the loaded plugin. nullptr after a
    // message when it cannot be loaded; the plugin is disabled then.
    plugin::IPlugin* LoadPlugin(int PluginId);
    // Runs a call into a loaded plugin; an exception it throws is shown and
    // disables the plugin. False when the plugin is not loaded, disabled or
    // threw.
    bool CallPlugin(int PluginId, const std::function<void(plugin::IPlugin&)>& Call);
    // The id of a loaded plugin object, 0 for one the program did not load.
    int PluginIdOf(const plugin::IPlugin* Plugin) const;

    // The connector handed to every plugin on load (not owned).
    void SetConnector(plugin::ISessionConnector* Connector) { m_connector = Connector; }

    // Adds the hash column to a registration table of an older database.
    static void EnsurePluginColumns();

private:
    void discover(const QString& path, const QString& name, bool check,
                  const std::function<void(const QString&)>& status);
    void disable(int PluginId, const QString& Message);
    const QVariantMap* registration(const QString& FileName) const;

    DataChain m_plugin;
    std::vector<TPluginRow> m_rows;
    QStringList m_log;
    bool m_listOpen = false;
    std::vector<QVariantMap> m_registered;  // cm_Plugin rows read at discovery
    struct Loaded
    {
        void* handle = nullptr; // dlopen's, kept for the run
        plugin::IPlugin* plugin = nullptr;
    };
    std::map<int, Loaded> m_loaded;
    plugin::ISessionConnector* m_connector = nullptr; // not owned
};

extern TdmPlugin* dmPlugin;

} // namespace vcrm

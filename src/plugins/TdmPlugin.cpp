/*
 * Finds the plugin libraries in the plugin folder, admits them and loads them on demand.
 * LoadPluginList runs discover on the files found, which loads a library briefly, asks for its
 * info, adds a row to m_rows and closes it again. LoadPlugin later opens an admitted file anew,
 * compares its hash with the row's and keeps the library in m_loaded. Calls into a loaded plugin
 * go through CallPlugin, which disables a plugin that throws. The plugin id links m_rows, m_loaded
 * and the handle given to plugins, so the list must be built before plugins are loaded.
 */
#include "plugins/TdmPlugin.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "framework/FormatText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "plugins/PluginFile.h"
#include "plugins/VantorellPlugin.h"

#include <QDir>
#include <QSaveFile>

#include <cstring>
#include <exception>

#include <dlfcn.h>

namespace vcrm {

TdmPlugin* dmPlugin = nullptr;

namespace {

constexpr char kLoaderLog[] = "PluginLoader";

// Callers append the file name directly, so a PluginFolder that is set must end with a slash.
QString pluginFolder()
{
    return PluginFolder.isEmpty() ? applicationDir() + QStringLiteral("Plugins/") : PluginFolder;
}

// The plugin object of a loaded library, or why there is none.
const plugin::PluginEntry* entryOf(void* handle, QString& problem)
{
    auto entry = reinterpret_cast<VantorellPluginEntryFunction>(::dlsym(handle, VCRM_PLUGIN_ENTRY_NAME));
    if (!entry) {
        problem = QStringLiteral("ERROR: Function %1 not found").arg(QLatin1String(VCRM_PLUGIN_ENTRY_NAME));
        return nullptr;
    }
    const plugin::PluginEntry* e = nullptr;
    // The entry function is the library's own code and may throw; the exception must not leave
    // here, as callers only look at the returned pointer.
    try {
        e = entry();
    } catch (...) {
        problem = QStringLiteral("ERROR: %1 failed").arg(QLatin1String(VCRM_PLUGIN_ENTRY_NAME));
        return nullptr;
    }
    // The version must match exactly, neither older nor newer, since the plugin object is called
    // through this program's interface. The message shows version 0 when there is no entry at all.
    if (!e || e->InterfaceVersion != plugin::kPluginInterfaceVersion || !e->Plugin) {
        problem = QStringLiteral("ERROR: Plugin interface version %1, the program's is %2")
                      .arg(e ? e->InterfaceVersion : 0)
                      .arg(plugin::kPluginInterfaceVersion);
        return nullptr;
    }
    return e;
}

// Rethrows the exception to learn its type; anything not derived from std::exception has no text
// to show and gives "unknown error".
QString exceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

TdmPlugin::TdmPlugin(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmPlugin"));
    m_plugin = MakeDataChain(this, QStringLiteral("Plugin"), QStringLiteral("SELECT * FROM cm_Plugin"));
    WriterHooks hooks;
    hooks.DeleteText = [](DataSet&) {
        return TranslateText(QStringLiteral("msgCantDeletePlugin"));
    };
    WireRecordWriter(*m_plugin.cd, QStringLiteral("cm_plugin"),
                     {QStringLiteral("CRC!"), QStringLiteral("FileName!100"), QStringLiteral("Hash")},
                     QStringLiteral("msgCantDeletePlugin"), hooks);
}

TdmPlugin::~TdmPlugin()
{
    // the libraries stay loaded: their widgets may still be alive
    if (dmPlugin == this)
        dmPlugin = nullptr;
}

// QSaveFile replaces the old log only on commit, so a failed write leaves the previous file whole.
// When the file cannot be opened the lines stay in m_log and go out with the next successful
// write.
void TdmPlugin::PluginLog(const QString& Msg, const QString& LogName)
{
    m_log << Msg;
    // the whole log each time: what was written stays even if the program ends now
    QSaveFile file(logsDir() + LogName + QStringLiteral("Log.txt"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(m_log.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    file.commit();
}

void TdmPlugin::LoadPluginList(bool CheckPluginRight, const std::function<void(const QString&)>& Status)
{
    // Cleared even with the check off, so registrations of an earlier run do not linger.
    m_registered.clear();
    if (CheckPluginRight) {
        ClientDataSet& table = *m_plugin.cd;
        // Closing and opening again reads the table afresh.
        table.close();
        table.open();
        for (table.first(); !table.eof(); table.next()) {
            QVariantMap row;
            row.insert(QStringLiteral("FileName"), table.fieldByName(QStringLiteral("FileName")).asString());
            // Brought to the form PluginFile::Sha256() has, lower-case hex without blanks, because
            // discover compares the two as plain strings.
            row.insert(QStringLiteral("Hash"), table.fieldByName(QStringLiteral("Hash")).asString().trimmed().toLower());
            m_registered.push_back(row);
        }
    }
    m_rows.clear();
    m_log.clear();
    // Set before the early returns below, so a missing or refused folder still counts as a list,
    // an empty one.
    m_listOpen = true;
    const QString folder = pluginFolder();
    PluginLog(QStringLiteral("-Search for plugin files."), QLatin1String(kLoaderLog));
    PluginLog(QStringLiteral("-PluginPath: ") + folder, QLatin1String(kLoaderLog));
    PluginLog(QString(), QLatin1String(kLoaderLog));
    const QDir dir(folder);
    // A missing folder simply means no plugins and is not logged as an error.
    if (!dir.exists())
        return;
    // One bad folder refuses all its files: whoever can write to it could exchange any of them.
    if (const QString problem = PluginFolderProblem(folder); !problem.isEmpty()) {
        PluginLog(QStringLiteral("ERROR: ") + problem, QLatin1String(kLoaderLog));
        return;
    }
    // in the order the file system gives them; links are listed to be refused
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.so")},
                                                  QDir::Files | QDir::System | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& info : files)
        discover(folder + info.fileName(), info.fileName(), CheckPluginRight, Status);
}

// The name must match exactly, case included, and with duplicate names the first registration
// wins. The pointer goes into m_registered and holds until the next LoadPluginList.
const QVariantMap* TdmPlugin::registration(const QString& FileName) const
{
    for (const QVariantMap& row : m_registered)
        if (row.value(QStringLiteral("FileName")).toString() == FileName)
            return &row;
    return nullptr;
}

// Takes one file through the checks, a trial load and GetInfo; only a file that passes them all
// gets a row. A failure is logged and ends this file only, so the search goes on with the next.
void TdmPlugin::discover(const QString& path, const QString& name, bool check,
                         const std::function<void(const QString&)>& status)
{
    const QString log = QLatin1String(kLoaderLog);
    PluginLog(QStringLiteral("-Atempt to load ") + path + QStringLiteral("...   "), log);
    // The empty line closes this file's block in the log, whichever way the function ends.
    const auto done = [&] { PluginLog(QString(), log); };
    PluginFile file(path);
    if (!file.Accepted()) {
        PluginLog(QStringLiteral("ERROR: Plugin file refused: ") + file.Problem(), log);
        return done();
    }
    // nothing of a library runs before it is known to be the registered file
    if (check) {
        const QVariantMap* row = registration(name);
        if (!row) {
            PluginLog(QStringLiteral("ERROR: Plugin access restricted"), log);
            return done();
        }
        // An accepted file has a hash of 64 digits, so a registration with an empty hash matches
        // nothing.
        if (row->value(QStringLiteral("Hash")).toString() != file.Sha256()) {
            PluginLog(QStringLiteral("Can't calc CRC or CRC not accepted."), log);
            return done();
        }
    }
    void* handle = file.Load();
    if (!handle) {
        PluginLog(QStringLiteral("ERROR LOADING DLL: ") + file.Error(), log);
        return done();
    }
    PluginLog(QStringLiteral("-Load OK"), log);
    QString problem;
    plugin::PluginInfo info;
    // Stays false until GetInfo has returned, so a missing entry, a wrong version and an exception
    // end in the same error branch.
    bool ok = false;
    if (const plugin::PluginEntry* entry = entryOf(handle, problem)) {
        try {
            entry->Plugin->GetInfo(info);
            ok = true;
        } catch (...) {
            problem = QStringLiteral("ERROR: GetInfo failed: ") + exceptionText(std::current_exception());
        }
    }
    // 1 is the home page, 2 a section and 3 a detail page; with another type nothing would ever
    // show the plugin.
    if (ok && (info.Type < 1 || info.Type > 3)) {
        ok = false;
        problem = QStringLiteral("ERROR: Unknown plugin type %1").arg(info.Type);
    }
    if (!ok) {
        PluginLog(problem, log);
    } else {
        // The length is limited to 251 bytes in case the plugin left out the terminating zero. The
        // text is copied into a QString, so it outlasts the library, which is closed below.
        const QString caption = QString::fromUtf8(info.Caption, qsizetype(::strnlen(info.Caption, 251)));
        if (status)
            status(TranslateText(QStringLiteral("Found plugin:")) + u' ' + caption);
        TPluginRow row;
        // Refused files use up no number: if the second of three files fails, the others get 1 and
        // 2. As the files come unsorted, an id holds for this run only and must not be stored.
        row.id = int(m_rows.size()) + 1;
        row.Type = info.Type;
        row.SubType = info.SubType;
        row.Caption = caption;
        row.FileName = name;
        // LoadPlugin compares against this hash, also when the registration check is off.
        row.Sha256 = file.Sha256();
        m_rows.push_back(row);
        PluginLog(QStringLiteral("-Plugin Caption:") + caption, log);
        PluginLog(QStringLiteral("-Plugin Type   :") + QString::number(info.Type), log);
        PluginLog(QStringLiteral("-Plugin SubType:") + QString::number(info.SubType), log);
        PluginLog(QStringLiteral("-Plugin registration OK"), log);
    }
    ::dlclose(handle);
    done();
}

// Returns copies, so a caller can load plugins while looping over the result even though loading
// changes m_rows.
std::vector<TPluginRow> TdmPlugin::PluginsOfType(int Type) const
{
    std::vector<TPluginRow> rows;
    for (const TPluginRow& row : m_rows)
        if (row.Type == Type && !row.Disabled)
            rows.push_back(row);
    return rows;
}

// Finds disabled rows as well; callers check Disabled themselves. The pointer goes into m_rows and
// holds until the list is built again.
const TPluginRow* TdmPlugin::FindPlugin(int Id) const
{
    for (const TPluginRow& row : m_rows)
        if (row.id == Id)
            return &row;
    return nullptr;
}

const TPluginRow* TdmPlugin::FindByHandle(qint64 LibraryHandle) const
{
    // Plugins that are not loaded have handle 0, so a search for 0 must not match them.
    for (const TPluginRow& row : m_rows)
        if (LibraryHandle > 0 && row.LibraryHandle == LibraryHandle)
            return &row;
    return nullptr;
}

// The library stays loaded, since its widgets may still be on screen; only further calls are
// stopped.
void TdmPlugin::disable(int PluginId, const QString& Message)
{
    for (TPluginRow& row : m_rows)
        if (row.id == PluginId)
            row.Disabled = true;
    // Logged before the dialog, so the reason is on disk even if the program ends while the
    // message is open.
    PluginLog(Message, QLatin1String(kLoaderLog));
    ShowMessageDlg(Message, mtError, MsgButtons::OK, 0);
}

// Loads a plugin once: later calls return the same object from m_loaded. A failure disables the
// plugin, so the user sees one message and further calls quietly return nullptr.
plugin::IPlugin* TdmPlugin::LoadPlugin(int PluginId)
{
    const TPluginRow* row = FindPlugin(PluginId);
    if (!row) {
        ShowMessageDlg(QStringLiteral("Plugin (id=%1) not found in registered plugin list.\n").arg(PluginId)
                           + TranslateText(QStringLiteral("Please reffer to plugin registration log file (PluginLoaderLog.txt).")),
                       mtError, MsgButtons::OK, 0);
        return nullptr;
    }
    if (row->Disabled)
        return nullptr;
    if (auto it = m_loaded.find(PluginId); it != m_loaded.end())
        return it->second.plugin;
    const QString fileName = row->FileName;
    const auto fail = [&](const QString& reason) -> plugin::IPlugin* {
        disable(PluginId, FormatPercentS(TranslateText(QStringLiteral("msgCantLoadPlugin")), {fileName, reason, fileName}));
        return nullptr;
    };
    // the file may have changed since discovery: only the admitted one is loaded
    PluginFile file(pluginFolder() + fileName);
    if (!file.Accepted())
        return fail(file.Problem());
    if (file.Sha256() != row->Sha256)
        return fail(QStringLiteral("the file changed after it was admitted"));
    void* handle = file.Load();
    if (!handle)
        return fail(file.Error());
    QString problem;
    const plugin::PluginEntry* entry = entryOf(handle, problem);
    if (!entry) {
        ::dlclose(handle);
        return fail(problem);
    }
    // Entered before SetSessionInfo, because CallPlugin needs the entry and the plugin may ask the
    // connector for its own handle during that very call.
    m_loaded[PluginId] = {handle, entry->Plugin};
    // The handle is the plugin id, not the pointer from dlopen: plugin 3 has LibraryHandle 0 until
    // it is loaded and 3 afterwards.
    for (TPluginRow& r : m_rows)
        if (r.id == PluginId)
            r.LibraryHandle = PluginId;
    // If the plugin throws here, CallPlugin has already disabled it and told the user.
    if (!CallPlugin(PluginId, [this](plugin::IPlugin& p) { p.SetSessionInfo(m_connector); }))
        return nullptr;
    return entry->Plugin;
}

// False means that nothing ran or that the call threw; after a throw the plugin is disabled and
// later calls are skipped.
bool TdmPlugin::CallPlugin(int PluginId, const std::function<void(plugin::IPlugin&)>& Call)
{
    const TPluginRow* row = FindPlugin(PluginId);
    const auto it = m_loaded.find(PluginId);
    if (!row || row->Disabled || it == m_loaded.end())
        return false;
    try {
        Call(*it->second.plugin);
        return true;
    } catch (...) {
        // The text has to be taken inside the catch block, where std::current_exception() still
        // refers to the plugin's exception.
        disable(PluginId, FormatPercentS(TranslateText(QStringLiteral("msgPluginFailed")),
                                         {row->Caption, exceptionText(std::current_exception())}));
        return false;
    }
}

// Ids start at 1, so 0 is free to mean a null or unknown plugin.
int TdmPlugin::PluginIdOf(const plugin::IPlugin* Plugin) const
{
    for (const auto& [id, loaded] : m_loaded)
        if (Plugin && loaded.plugin == Plugin)
            return id;
    return 0;
}

// Adds the Hash column where it is missing; calling it again changes nothing. An error from ALTER
// TABLE goes to the caller.
void TdmPlugin::EnsurePluginColumns()
{
    if (!dmConnection)
        return;
    Connection& db = dmConnection->ADOConnection();
    try {
        SqlQuery probe(&db);
        // The condition is never true, so no rows are read, yet the statement still fails when the
        // column does not exist.
        probe.setSql(QStringLiteral("SELECT Hash FROM cm_Plugin WHERE 1 = 0"));
        probe.open();
        return;
    } catch (const Error&) {
    }
    // registrations of an older database have no hash: with the check on
    // they admit nothing until an administrator picks the files again
    db.execute(QStringLiteral("ALTER TABLE cm_Plugin ADD COLUMN Hash TEXT"));
}

} // namespace vcrm

#include "moc_TdmPlugin.cpp"

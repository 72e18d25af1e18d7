#include "shell/ProgramBody.h"

#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/ServiceRoutines.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "shell/TfrmMain.h"
#include "shell/changelog/TfmChangeLogData.h"
#include "core/TfrmPageControlProperties.h"
#include "core/TfrmProgress.h"
#include "shell/options/TfrmOptions.h"
#include "core/TdmAddInfo.h"
#include "framework/ScriptObjects.h"
#include "framework/dictionaries/TdictTreeTemplate.h"
#include "platform/data/DataErrorReporter.h"
#include "platform/store/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace vcrm {

// ---- The update check

qint64 FileStampOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return -1;
    const QDateTime t = info.lastModified();
    const QDate d = t.date();
    const QTime time = t.time();
    if (d.year() < 1980)
        return 0;
    // date in the high word, time in the low word, seconds halved
    return (qint64(d.year() - 1980) << 25) | (qint64(d.month()) << 21) | (qint64(d.day()) << 16)
           | (qint64(time.hour()) << 11) | (qint64(time.minute()) << 5) | qint64(time.second() / 2);
}

namespace {

// A regular file (not a link, device or folder) that nobody but its owner may write.
bool safeToHandOver(const QString& fileName)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

bool UpdateCheckWanted(int argc, char** argv)
{
    return !(argc > 1 && QString::fromLocal8Bit(argv[1]).compare(QLatin1String("noupdate"), Qt::CaseInsensitive) == 0);
}

bool CheckForUpdate(const QString& ExecutablePath, const ProgramLauncher& launch)
{
    const QFileInfo executable(ExecutablePath);
    const QString folder = executable.absolutePath() + u'/';
    const IniFile settings(folder + QStringLiteral("Settings.ini"));
    if (!settings.readBool(QStringLiteral("AutoUpdate"), QStringLiteral("Enabled"), false))
        return false;
    const QString filePath = settings.readString(QStringLiteral("AutoUpdate"), QStringLiteral("FilePath"), QString());
    if (filePath.isEmpty())
        return false;
    // plain concatenation: the folder must end with a separator
    const QString candidate = filePath + executable.fileName();
    if (!(FileStampOf(executable.absoluteFilePath()) < FileStampOf(candidate)))
        return false;
    const QString updater = folder + QStringLiteral("download.exe");
    if (!safeToHandOver(candidate) || !safeToHandOver(updater) || !QFileInfo(updater).isExecutable())
        return false;
    return launch(updater, {candidate, executable.absoluteFilePath(), QStringLiteral("noupdate")});
}

// ---- The long-lived objects

namespace {

// Creates an object, sets its global instance, and frees it again.
template <typename T>
TDataModuleEntry entry(const char* name, int order, T*& global)
{
    TDataModuleEntry e;
    e.name = QString::fromLatin1(name);
    e.order = order;
    e.create = [&global] { global = new T(); };
    e.destroy = [&global] {
        T* object = global;
        global = nullptr;
        delete object;
    };
    return e;
}

} // namespace

void RegisterShellModules()
{
    // the shell's own section
    RegisterChangeLogSection();
    // what every user script may call and read
    RegisterScriptObjects();
    // the tree dictionaries open their first levels as the general settings say
    TdictTreeTemplate::SetExpandTreeOption(&ExpandGroupsTreeOption);
    // the main window's create step touches no data module
    RegisterDataModule(entry<TfrmMain>("TfrmMain", StartupOrder::MainWindow, frmMain));
    RegisterDataModule(entry<TfrmProgress>("TfrmProgress", StartupOrder::Progress, frmProgress));
    RegisterDataModule(entry<TdmMain>("TdmMain", StartupOrder::Main, vcrm::dmMain));
    RegisterDataModule(entry<TdmConnection>("TdmConnection", StartupOrder::Connection, vcrm::dmConnection));
    RegisterDataModule(entry<TdmAddInfo>("TdmAddInfo", StartupOrder::AddInfo, vcrm::dmAddInfo));
    RegisterDataModule(entry<TdmAdmin>("TdmAdmin", StartupOrder::Admin, vcrm::dmAdmin));
    RegisterDataModule(entry<TdmModify>("TdmModify", StartupOrder::Modify, vcrm::dmModify));
    RegisterDataModule(entry<TfrmOptions>("TfrmOptions", StartupOrder::Options, frmOptions));
    RegisterDataModule(entry<TfrmPageControlProperties>("TfrmPageControlProperties",
                                                        StartupOrder::PageControlProperties, frmPageControlProperties));
    RegisterDataModule(entry<TfrmChangeLogOptions>("TfrmChangeLogOptions", StartupOrder::ChangeLogOptions,
                                                   frmChangeLogOptions));
}

struct TProgramObjects::Objects
{
    std::unique_ptr<TDatasetsChangeTimes> changeTimes;
    std::vector<TDataModuleEntry> created; // in creation order
};

TProgramObjects::TProgramObjects()
    : m_objects(std::make_unique<Objects>())
{
    Objects& o = *m_objects;
    o.changeTimes = std::make_unique<TDatasetsChangeTimes>();
    DatasetsChangeTimes = o.changeTimes.get();
    RegisterShellModules();
    for (TDataModuleEntry& module : DataModuleEntries()) {
        module.create();
        o.created.push_back(std::move(module));
    }
    // the lookups follow their sources once both modules exist
    vcrm::dmMain->RegisterLookups();
    vcrm::dmAdmin->RegisterLookups();
}

TProgramObjects::~TProgramObjects()
{
    Objects& o = *m_objects;
    // the main window goes first: it holds the settings store and the sources reading its settings
    const auto main = std::find_if(o.created.begin(), o.created.end(),
                                   [](const TDataModuleEntry& e) { return e.name == QLatin1String("TfrmMain"); });
    if (main != o.created.end()) {
        main->destroy();
        o.created.erase(main);
    }
    for (auto it = o.created.rbegin(); it != o.created.rend(); ++it)
        it->destroy();
    DatasetsChangeTimes = nullptr;
    o.changeTimes.reset();
}

void InstallProgramHandlers()
{
    // a failure a command's own error box has told (a detail list its master
    // reopens, on a server that has gone) is not told again
    setDataErrorHandler([](const QString& message) { ShowActionError(message); });
}

} // namespace vcrm

/*
 * Decides at start whether a newer copy of the program should be fetched, and builds, publishes
 * and tears down the long-lived windows and data modules. UpdateCheckWanted reads the command
 * line; CheckForUpdate compares file stamps and passes both file names to an updater through the
 * launcher it was given. TProgramObjects owns the objects, while global pointers such as
 * dmConnection merely refer to them and are cleared again by its destructor. A separate table of
 * names tells which modules count as built and which as skipped. InstallProgramHandlers sends data
 * errors to a message box.
 */
#include "core/ProgramBody.h"

#include "callcentre/TdmCallCenter.h"
#include "core/MessageDlg.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/TfrmMain.h"
#include "core/TfrmPageControlProperties.h"
#include "core/TfrmProgress.h"
#include "core/options/TfrmOptions.h"
#include "extensions/TdmReport.h"
#include "framework/TdmAddInfo.h"
#include "sales/TdmCalculations.h"
#include "sales/TdmDocuments.h"
#include "sales/TdmSales.h"
#include "platform/data/DataErrorReporter.h"
#include "platform/store/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <vector>

namespace vcrm {

// ---- The update check

qint64 FileStampOf(const QString& fileName)
{
    // Larger units sit in higher bits, so comparing two stamps as numbers compares the times.
    // 2024-03-05 14:30:10 gives 44, 3, 5, 14, 30 and 5 in their fields, together 1483043781;
    // 14:30:11 gives the same stamp, as seconds are halved.
    const QFileInfo info(fileName);
    // A missing file gets -1, below the stamp of any file that exists, so a missing candidate can
    // never look newer.
    if (!info.exists())
        return -1;
    const QDateTime t = info.lastModified();
    const QDate d = t.date();
    const QTime time = t.time();
    // The year field counts from 1980; an earlier year would make it negative, so such files share
    // the stamp 0.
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
    // lstat describes a link itself instead of following it, which is why a link fails the S_ISREG
    // test. Mode 0644 passes, 0664 fails on the group's write bit, and a file that cannot be
    // examined counts as refused.
    struct stat st {};
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

// Looks at the first argument only, in any letter case. With no arguments argc is 1, and the test
// stops before argv[1] is read.
bool UpdateCheckWanted(int argc, char** argv)
{
    return !(argc > 1 && QString::fromLocal8Bit(argv[1]).compare(QLatin1String("noupdate"), Qt::CaseInsensitive) == 0);
}

// Returns true only when the updater was launched; every other outcome is false, whether updates
// are off, nothing newer exists or a file was refused.
bool CheckForUpdate(const QString& ExecutablePath, const ProgramLauncher& launch)
{
    const QFileInfo executable(ExecutablePath);
    // Settings and updater are looked up beside the executable, not in the working directory, so
    // the way the program was started does not matter.
    const QString folder = executable.absolutePath() + u'/';
    const IniFile settings(folder + QStringLiteral("Settings.ini"));
    if (!settings.readBool(QStringLiteral("AutoUpdate"), QStringLiteral("Enabled"), false))
        return false;
    const QString filePath = settings.readString(QStringLiteral("AutoUpdate"), QStringLiteral("FilePath"), QString());
    if (filePath.isEmpty())
        return false;
    // plain concatenation: the folder must end with a separator
    const QString candidate = filePath + executable.fileName();
    // The candidate must be strictly newer: equal stamps, which includes times within the same
    // two-second step, start nothing.
    if (!(FileStampOf(executable.absoluteFilePath()) < FileStampOf(candidate)))
        return false;
    const QString updater = folder + QStringLiteral("download.exe");
    // Both files are checked, since the updater is run and the candidate is what it is told to
    // install. The updater must also carry execute permission.
    if (!safeToHandOver(candidate) || !safeToHandOver(updater) || !QFileInfo(updater).isExecutable())
        return false;
    // The last argument is the word UpdateCheckWanted looks for.
    return launch(updater, {candidate, executable.absoluteFilePath(), QStringLiteral("noupdate")});
}

// ---- The long-lived objects

namespace {

struct ModuleEntry
{
    const char* name;
    // False keeps the name in StartupModuleOrder but also lists it in SkippedStartupModules. The
    // flag creates nothing by itself; the constructor of TProgramObjects does that, so the two
    // must be changed together.
    bool built;
};

// The order of creation. Later issues flip an entry to built as its module
// arrives (and create it in TProgramObjects).
constexpr ModuleEntry kModules[] = {
    {"TfrmMain", true},         {"TfrmProgress", true},      {"TdmMain", true},
    {"TdmConnection", true},    {"TdmAddInfo", true},        {"TdmSales", true},
    {"TdmAdmin", true},         {"TdmModify", true},         {"TdmReport", true},
    {"TdmTask", false},         {"TdmEmail", false},         {"TdmChecker", false},
    {"TdmDuplicate", false},    {"TdmPlugin", false},        {"TdmMarketing", false},
    {"TdmCallCenter", true},    {"TdmSection", false},       {"TdmProducts", false},
    {"TdmDocuments", true},    {"TdmLibrary", false},       {"TdmCalculations", true},
    {"TfrmOptions", true},     {"TfrmPageControlProperties", true},
    {"TfrmChangeLogOptions", true},
};

QStringList namesWhere(bool built)
{
    QStringList names;
    for (const ModuleEntry& m : kModules)
        if (m.built == built)
            names.append(QString::fromLatin1(m.name));
    return names;
}

} // namespace

const QStringList& StartupModuleOrder()
{
    // Filled once on the first call, so the returned reference stays valid and its contents never
    // change.
    static const QStringList all = [] {
        QStringList names;
        for (const ModuleEntry& m : kModules)
            names.append(QString::fromLatin1(m.name));
        return names;
    }();
    return all;
}

const QStringList& SkippedStartupModules()
{
    static const QStringList skipped = namesWhere(false);
    return skipped;
}

// A name missing from the table is not built either, hence both tests: "TdmSales" gives true,
// "TdmTask" false because it is skipped, and an unknown name false because it is not in the order.
bool StartupModuleBuilt(const QString& name)
{
    return StartupModuleOrder().contains(name) && !SkippedStartupModules().contains(name);
}

// Sole owner of the long-lived objects. A new member needs its creation and global pointer in the
// constructor and the matching pair in the destructor.
struct TProgramObjects::Objects
{
    std::unique_ptr<TDatasetsChangeTimes> changeTimes;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmProgress> progress;
    std::unique_ptr<TdmMain> dmMain;
    std::unique_ptr<TdmConnection> dmConnection;
    std::unique_ptr<TdmAddInfo> dmAddInfo;
    std::unique_ptr<TdmSales> dmSales;
    std::unique_ptr<TdmAdmin> dmAdmin;
    std::unique_ptr<TdmModify> dmModify;
    std::unique_ptr<TdmReport> dmReport;
    std::unique_ptr<TdmCallCenter> dmCallCenter;
    std::unique_ptr<TfrmOptions> options;
    std::unique_ptr<TdmDocuments> dmDocuments;
    std::unique_ptr<TdmCalculations> dmCalculations;
    std::unique_ptr<TfrmPageControlProperties> pageControlProperties;
    std::unique_ptr<TfrmChangeLogOptions> changeLogOptions;
};

TProgramObjects::TProgramObjects()
    : m_objects(std::make_unique<Objects>())
{
    // Each object is published through its global pointer before the next one is built, so a later
    // constructor can already reach the earlier ones.
    Objects& o = *m_objects;
    o.changeTimes = std::make_unique<TDatasetsChangeTimes>();
    DatasetsChangeTimes = o.changeTimes.get();
    // the main window's create step touches no data module
    o.main = std::make_unique<TfrmMain>();
    frmMain = o.main.get();
    o.progress = std::make_unique<TfrmProgress>();
    frmProgress = o.progress.get();
    o.dmMain = std::make_unique<TdmMain>();
    vcrm::dmMain = o.dmMain.get();
    o.dmConnection = std::make_unique<TdmConnection>();
    vcrm::dmConnection = o.dmConnection.get();
    o.dmAddInfo = std::make_unique<TdmAddInfo>();
    vcrm::dmAddInfo = o.dmAddInfo.get();
    o.dmSales = std::make_unique<TdmSales>();
    vcrm::dmSales = o.dmSales.get();
    o.dmAdmin = std::make_unique<TdmAdmin>();
    vcrm::dmAdmin = o.dmAdmin.get();
    o.dmModify = std::make_unique<TdmModify>();
    vcrm::dmModify = o.dmModify.get();
    // The report and call centre modules take the connection from dmConnection, so it must exist
    // by now; the report module also takes the main window.
    o.dmReport = std::make_unique<TdmReport>(vcrm::dmConnection->ADOConnection(), frmMain);
    vcrm::dmReport = o.dmReport.get();
    o.dmCallCenter = std::make_unique<TdmCallCenter>(nullptr, &vcrm::dmConnection->ADOConnection());
    vcrm::dmCallCenter = o.dmCallCenter.get();
    o.options = std::make_unique<TfrmOptions>();
    frmOptions = o.options.get();
    o.dmDocuments = std::make_unique<TdmDocuments>();
    vcrm::dmDocuments = o.dmDocuments.get();
    o.dmCalculations = std::make_unique<TdmCalculations>();
    vcrm::dmCalculations = o.dmCalculations.get();
    o.pageControlProperties = std::make_unique<TfrmPageControlProperties>();
    frmPageControlProperties = o.pageControlProperties.get();
    o.changeLogOptions = std::make_unique<TfrmChangeLogOptions>();
    frmChangeLogOptions = o.changeLogOptions.get();
    // the lookups follow their sources once both modules exist
    vcrm::dmMain->RegisterLookups();
    vcrm::dmAdmin->RegisterLookups();
}

TProgramObjects::~TProgramObjects()
{
    // Each global pointer is cleared before its object is destroyed, so code that runs during the
    // destruction finds null instead of an object half gone.
    Objects& o = *m_objects;
    // the main window goes first: it holds the settings store and the sources reading its settings
    frmMain = nullptr;
    o.main.reset();
    frmChangeLogOptions = nullptr;
    o.changeLogOptions.reset();
    frmPageControlProperties = nullptr;
    o.pageControlProperties.reset();
    frmOptions = nullptr;
    o.options.reset();
    vcrm::dmCalculations = nullptr;
    o.dmCalculations.reset();
    vcrm::dmDocuments = nullptr;
    o.dmDocuments.reset();
    vcrm::dmCallCenter = nullptr;
    o.dmCallCenter.reset();
    vcrm::dmReport = nullptr;
    o.dmReport.reset();
    vcrm::dmModify = nullptr;
    o.dmModify.reset();
    vcrm::dmAdmin = nullptr;
    o.dmAdmin.reset();
    vcrm::dmSales = nullptr;
    o.dmSales.reset();
    vcrm::dmAddInfo = nullptr;
    o.dmAddInfo.reset();
    vcrm::dmMain = nullptr;
    o.dmMain.reset();
    // The connection outlives the other data modules, among them the report and call centre
    // modules that were given its ADOConnection. For this dmMain goes before it, although it was
    // also created before it.
    vcrm::dmConnection = nullptr;
    o.dmConnection.reset();
    frmProgress = nullptr;
    o.progress.reset();
    DatasetsChangeTimes = nullptr;
    o.changeTimes.reset();
}

void InstallProgramHandlers()
{
    // The lambda captures nothing, so it can stay installed after this function returns. The
    // dialog offers OK alone, and its answer is ignored.
    setDataErrorHandler([](const QString& message) { ShowMessageDlg(message, mtError, MsgButtons::OK, 0, mbOK); });
}

} // namespace vcrm

// The program's memory with a large database: the resident size of the
// program started as a user starts it (logged in as the administrator, the
// lists read at start-up finished), then in Companies, in Contacts and back
// on the home page, once over a database with 1,000,000 companies and once
// over an empty one, and once over a database with 1,000,000 contacts. Each
// runs in a process of its own (this program again), so that none inherits
// another's heap; the goal is on the difference. A run over each large
// database reads the lookups whole, as the program did before long lookups
// were read as needed, for comparison.
#include "app/ProgramModules.h"
#include "BenchProgram.h"

#include "core/TdmMain.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "shell/ProgramBody.h"
#include "support/BuildPaths.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>

using namespace vcrm;

namespace {

constexpr int kCompanies = 1000000;
constexpr int kContacts = 1000000;
constexpr double kGoalMb = 50;
const char* const kStages[] = {"login", "bCompany", "bContact", "bHome"};

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Lets what the window started (a section's reads, lists read in the
// background) finish before the size is read.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
}

// The schema, the administrator, `companies` companies and `contacts`
// contacts (one in a thousand a worker).
void fillDatabase(const QString& file, int companies, int contacts)
{
    sqlite3* db = bench::beginProgramDatabase(file);
    if (contacts > 0)
        bench::insertNumbered(db, contacts,
                              "INSERT INTO cm_Contact (Name, isWorker, IsAdmin, EMailAddress1, Phone1) "
                              "SELECT 'Contact ' || i, CASE WHEN i % 1000 = 0 THEN 1 ELSE 0 END, 0, "
                              "'c' || i || '@example.org', '555-' || i");
    if (companies > 0)
        bench::insertNumbered(db, companies,
                              "INSERT INTO cm_Company (Name, FullName, Phone1, Address, City_id, Country_id) "
                              "SELECT 'Company ' || i, 'Company ' || i || ' Limited', '555-' || i, "
                              "'Street ' || i, NULL, NULL");
    bench::execRaw(db, "COMMIT");
    bench::execRaw(db, "ANALYZE");
    sqlite3_close(db);
}

// The child: the program in `folder`, its size after each stage; with
// `lookupsWhole` the lookups are read whole however long they are (as the
// program did before it read long lookups as needed), for comparison.
int runChild(const QString& folder, bool lookupsWhole)
{
    if (lookupsWhole)
        LargeLookupRows = 0;
    QFile settings(folder + QStringLiteral("/Settings.ini"));
    settings.open(QIODevice::WriteOnly);
    settings.write("[Connection]\nConnectionString=Provider=SQLite;Data Source=VantorellCRM.db\n"
                   "[Localization]\nLanguage=english\n");
    settings.close();
    setApplicationDirOverride(folder);
    bench::NoKeyring keyring;
    SetLoginKeyring(&keyring);
    RegisterProgramModules();
    {
        TProgramObjects objects;
        bench::runProgramStartup();
        // the shared lookups in use, as for a user a moment later (those read
        // in the background are in; a long one has read what it shows)
        for (ClientDataSet* lookup : {&dmMain->cdCompanyLookup(), &dmMain->cdContactLookup()})
            if (!lookup->isActive())
                lookup->open();
        settle();
        std::printf("RSS login %.1f\n", residentMb());
        for (const ClientDataSet* lookup : {&dmMain->cdCompanyLookup(), &dmMain->cdContactLookup()})
            std::fprintf(stderr, "  login: %s holds %d rows, %d pages read\n", qPrintable(lookup->objectName()),
                         lookup->recordCount(), lookup->pageReads());
        std::fflush(stdout);
        for (const char* stage : kStages) {
            if (QLatin1String(stage) == QLatin1String("login"))
                continue;
            QAction* button = frmMain->sectionButton(QString::fromLatin1(stage));
            if (!button) {
                std::fprintf(stderr, "no section button %s\n", stage);
                return 1;
            }
            button->trigger();
            settle();
            std::printf("RSS %s %.1f\n", stage, residentMb());
            const ClientDataSet& companies = dmMain->cdCompany();
            std::fprintf(stderr, "  %s: the company list holds %d rows, %d pages read\n", stage,
                         companies.isActive() ? companies.recordCount() : -1, companies.pageReads());
            std::fflush(stdout);
        }
    }
    SetLoginKeyring(nullptr);
    return 0;
}

// The program's folder with a database of `companies` companies and
// `contacts` contacts.
void prepareFolder(const QTemporaryDir& dir, int companies, int contacts = 0)
{
    std::printf("filling a database with %d companies and %d contacts ...\n", companies, contacts);
    std::fflush(stdout);
    fillDatabase(dir.filePath(QStringLiteral("VantorellCRM.db")), companies, contacts);
    QFile::copy(test::BuiltDictionary(), dir.filePath(QStringLiteral("VantorellCRM.mld")));
}

// Runs the child in the folder; the sizes by stage.
QHash<QString, double> measure(const QString& program, const QTemporaryDir& dir, bool lookupsWhole = false)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--child"), dir.path()};
    if (lookupsWhole)
        arguments << QStringLiteral("--lookups-whole");
    child.start(program, arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "the program over %s failed\n", qPrintable(dir.path()));
        std::exit(1);
    }
    QHash<QString, double> sizes;
    static const QRegularExpression line(QStringLiteral("^RSS (\\S+) ([0-9.]+)$"));
    for (const QByteArray& text : child.readAllStandardOutput().split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(text));
        if (m.hasMatch())
            sizes.insert(m.captured(1), m.captured(2).toDouble());
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (argc >= 3 && QLatin1String(argv[1]) == QLatin1String("--child"))
        return runChild(QString::fromLocal8Bit(argv[2]),
                        argc > 3 && QLatin1String(argv[3]) == QLatin1String("--lookups-whole"));

    const QString program = QCoreApplication::applicationFilePath();
    QTemporaryDir emptyDir, largeDir, contactsDir;
    prepareFolder(emptyDir, 0);
    prepareFolder(largeDir, kCompanies);
    prepareFolder(contactsDir, 0, kContacts);
    const QHash<QString, double> empty = measure(program, emptyDir);
    const QHash<QString, double> large = measure(program, largeDir);
    const QHash<QString, double> contacts = measure(program, contactsDir);
    // for comparison, not the goal: the lookups read whole
    const QHash<QString, double> whole = measure(program, largeDir, true);
    const QHash<QString, double> contactsWhole = measure(program, contactsDir, true);
    double worst = 0;
    double worstContacts = 0;
    for (const char* stage : kStages) {
        const QString name = QString::fromLatin1(stage);
        if (!empty.contains(name) || !large.contains(name) || !contacts.contains(name)) {
            std::fprintf(stderr, "no size for %s\n", stage);
            return 1;
        }
        const double extra = large.value(name) - empty.value(name);
        const double extraContacts = contacts.value(name) - empty.value(name);
        worst = std::max(worst, extra);
        worstContacts = std::max(worstContacts, extraContacts);
        std::printf("resident size %-8s: %8.1f MB with %d companies, %8.1f MB empty (lookups read whole: %.1f MB)\n",
                    stage, large.value(name), kCompanies, empty.value(name), whole.value(name));
        std::printf("resident size %-8s: %8.1f MB with %d contacts (lookups read whole: %.1f MB)\n", stage,
                    contacts.value(name), kContacts, contactsWhole.value(name));
        std::printf("MEMORY_EXTRA_MB_%s: %.1f (goal <= %.0f)\n", stage, extra, kGoalMb);
        std::printf("MEMORY_EXTRA_MB_CONTACTS_%s: %.1f (goal <= %.0f)\n", stage, extraContacts, kGoalMb);
    }
    std::printf("MEMORY_EXTRA_MB: %.1f (goal <= %.0f; the most in any stage, %d companies against none)\n", worst,
                kGoalMb, kCompanies);
    std::printf("MEMORY_EXTRA_MB_CONTACTS: %.1f (goal <= %.0f; the most in any stage, %d contacts against none)\n",
                worstContacts, kGoalMb, kContacts);
    return worst <= kGoalMb && worstContacts <= kGoalMb ? 0 : 1;
}

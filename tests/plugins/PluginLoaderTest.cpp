// Discovery and loading of plugin libraries over a real database: which
// files are admitted and what the loader's log says of each, the second check
// before the first use, the registration dictionary's file pick, the hash
// column of an older database, and the connection handed to plugins.
#include "core/CoreDataFixture.h"
#include "core/MessageBoxRecorder.h"
#include "core/ServiceRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/AppPaths.h"
#include "plugins/PluginFile.h"
#include "plugins/SessionConnector.h"
#include "plugins/TdictPlugin.h"
#include "plugins/TdmPlugin.h"
#include "plugins/VantorellPlugin.h"
#include "support/BuildPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;

// The %1 passes through BuildPath untouched and arg fills it afterwards, so the kind home leads to
// sample_home.so.
QString sampleLibrary(const char* kind)
{
    return BuildPath(QStringLiteral("tests/sample-plugins/sample_%1.so")).arg(QLatin1String(kind));
}

// Gives lowercase hex, the form the Hash column holds. The open is checked with EXPECT because
// ASSERT returns without a value and cannot be used in a function that returns one.
QString sha256Of(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

// Gives each test the base fixture's database, a plugin folder and a fresh TdmPlugin. The loader
// is reached through the globals PluginFolder and dmPlugin, which SetUp points at this test's own
// folder and module.
class PluginLoaderTest : public CoreDataFixture
{
public: // the table cases prepare their files through the fixture
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        m_folder = applicationDir() + QStringLiteral("Plugins/");
        // mkpath also succeeds when the folder is already there. The mode is then set outright,
        // because the umask might leave group write on and the loader refuses such a folder.
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
        PluginFolder = m_folder;
        m_module = std::make_unique<TdmPlugin>();
        dmPlugin = m_module.get();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the module goes first, while the base fixture is still up.
        m_module.reset();
        PluginFolder.clear();
        CoreDataFixture::TearDown();
    }

    // Copies a sample library into the plugin folder as Name (0755).
    QString install(const char* kind, const QString& name)
    {
        const QString target = m_folder + name;
        // QFile::copy does not overwrite, so an earlier file of that name has to go first.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(sampleLibrary(kind), target)) << kind;
        ::chmod(QFile::encodeName(target).constData(), 0755);
        return target;
    }
    // CRC is a fixed 0 that does not match the file, so admission in these tests rests on FileName
    // and Hash.
    void registerFile(const QString& name, const QString& hash)
    {
        QSqlQuery q(db().database());
        q.prepare(QStringLiteral("INSERT INTO cm_Plugin (CRC, FileName, Hash) VALUES ('0', :f, :h)"));
        q.bindValue(QStringLiteral(":f"), name);
        q.bindValue(QStringLiteral(":h"), hash);
        // ASSERT leaves this helper only; the calling test goes on with the failure recorded.
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QStringList captions() const
    {
        QStringList all;
        for (const TPluginRow& row : dmPlugin->dxPluginData())
            all << row.Caption;
        return all;
    }

    QString m_folder;
    std::unique_ptr<TdmPlugin> m_module;
};

TEST_F(PluginLoaderTest, DiscoveryAdmitsOnlyCheckedLibrariesAndLogsEachFile)
{
    struct Case
    {
        const char* name;
        bool check; // CheckPluginRight
        // Gets the fixture as an argument, so the table's lambdas need not capture it.
        std::function<void(PluginLoaderTest&)> prepare;
        // An empty list means that the file must be turned away.
        QStringList admitted;
        const char* logLine; // a line the log holds
    };
    // Builds the common prepare step. The returned lambda copies its captures because it runs
    // after this call has ended; the copied pointers stay valid since they point to string
    // literals.
    const auto installed = [](const char* kind, const char* name, bool registered) {
        return [=](PluginLoaderTest& t) {
            const QString path = t.install(kind, QString::fromLatin1(name));
            if (registered)
                t.registerFile(QString::fromLatin1(name), sha256Of(path));
        };
    };
    // Each refused row breaks one rule and keeps the rest in order, so the log line shows which
    // check turned the file away. Section.so against section.so shows that names are compared with
    // letter case.
    const Case cases[] = {
        {"check off: every library with the entry", false,
         [](PluginLoaderTest& t) {
             t.install("home", QStringLiteral("home.so"));
             t.install("notplugin", QStringLiteral("other.so"));
         },
         {"Sample home panel"}, "ERROR: Function VantorellPluginEntry not found"},
        {"check on: registered by name and hash", true, installed("section", "section.so", true), {"Sample section"},
         "-Plugin registration OK"},
        {"check on: not registered", true, installed("section", "section.so", false), {},
         "ERROR: Plugin access restricted"},
        {"check on: registered under another name", true,
         [](PluginLoaderTest& t) {
             const QString path = t.install("section", QStringLiteral("section.so"));
             t.registerFile(QStringLiteral("Section.so"), sha256Of(path));
         },
         {}, "ERROR: Plugin access restricted"},
        {"check on: one byte changed after registration", true,
         [](PluginLoaderTest& t) {
             const QString path = t.install("section", QStringLiteral("section.so"));
             t.registerFile(QStringLiteral("section.so"), sha256Of(path));
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Flipping the lowest bit of the last byte always changes the content but keeps name
             // and size, so only a checksum of the whole file can notice it.
             f.seek(f.size() - 1);
             char last = 0;
             f.getChar(&last);
             // Reading the byte moved the position past the end, so without this second seek the
             // write would lengthen the file.
             f.seek(f.size() - 1);
             f.putChar(char(last ^ 1));
         },
         {}, "Can't calc CRC or CRC not accepted."},
        {"check off: writable by others", false,
         [](PluginLoaderTest& t) {
             const QString path = t.install("home", QStringLiteral("home.so"));
             ::chmod(QFile::encodeName(path).constData(), 0757);
         },
         {}, "ERROR: Plugin file refused: writable by group or others"},
        {"check off: the folder is writable by others", false,
         [](PluginLoaderTest& t) {
             t.install("home", QStringLiteral("home.so"));
             ::chmod(QFile::encodeName(t.m_folder).constData(), 0777);
         },
         {}, "ERROR: the folder is writable by group or others"},
        {"check off: a symbolic link", false,
         [](PluginLoaderTest& t) {
             // The link points to a library that is admitted when copied in, so the link itself is
             // the cause of the refusal.
             QFile::link(sampleLibrary("home"), t.m_folder + QStringLiteral("home.so"));
         },
         {}, "ERROR: Plugin file refused: a symbolic link"},
        {"check off: another interface version", false, installed("otherversion", "old.so", false), {},
         "ERROR: Plugin interface version 99, the program's is 1"},
        {"check off: no library at all", false,
         [](PluginLoaderTest& t) {
             QFile f(t.m_folder + QStringLiteral("text.so"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("not a library");
         },
         {}, "ERROR LOADING DLL: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
        // Files of the row before would be found again and spoil the list of captions. Removing a
        // link deletes the link alone and leaves the sample library it points to.
        for (const QString& f : QDir(m_folder).entryList(QDir::Files | QDir::System))
            QFile::remove(m_folder + f);
        // A registration left from the row before could admit a file that this row expects to be
        // refused.
        QSqlQuery(db().database()).exec(QStringLiteral("DELETE FROM cm_Plugin"));
        c.prepare(*this);
        QStringList status;
        // One module serves all rows, so LoadPluginList has to replace the list of the previous
        // call, not add to it.
        dmPlugin->LoadPluginList(c.check, [&](const QString& text) { status << text; });
        EXPECT_EQ(captions(), c.admitted);
        const QStringList log = dmPlugin->LogLines();
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        EXPECT_EQ(log.mid(0, 3), (QStringList{"-Search for plugin files.", "-PluginPath: " + m_folder, ""}));
        EXPECT_THAT(log.join(u'\n').toStdString(), HasSubstr(c.logLine));
        // No row admits more than one library, so the status callback must have been called
        // exactly once, with that caption.
        if (!c.admitted.isEmpty()) {
            EXPECT_EQ(status, QStringList{"Found plugin: " + c.admitted.first()});
        }
        // the log file holds every line written
        QFile file(logsDir() + QStringLiteral("PluginLoaderLog.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The last line ends in CR LF too, and the file is compared as a whole, so a line missing
        // from either side fails.
        EXPECT_EQ(QString::fromUtf8(file.readAll()), log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
}

TEST_F(PluginLoaderTest, AnAdmittedPluginLogsItsInfoAndLoadsOnceWithTheSession)
{
    install("detail", QStringLiteral("detail.so"));
    dmPlugin->LoadPluginList(false);
    ASSERT_EQ(dmPlugin->dxPluginData().size(), 1u);
    // This is a copy made before loading, so it keeps handle 0; the later check of the handle asks
    // FindPlugin again.
    const TPluginRow row = dmPlugin->dxPluginData().front();
    EXPECT_EQ(row.id, 1);
    EXPECT_EQ(row.Type, 3);
    EXPECT_EQ(row.SubType, 3);
    EXPECT_EQ(row.FileName, QStringLiteral("detail.so"));
    // Discovery reads the caption and types but leaves the handle at 0; it becomes 1 only through
    // LoadPlugin.
    EXPECT_EQ(row.LibraryHandle, 0);
    EXPECT_THAT(dmPlugin->LogLines().join(u'\n').toStdString(),
                HasSubstr("-Load OK\n-Plugin Caption:Sample page\n-Plugin Type   :3\n-Plugin SubType:3\n"
                          "-Plugin registration OK"));

    SessionConnector connector;
    dmPlugin->SetConnector(&connector);
    plugin::IPlugin* loaded = dmPlugin->LoadPlugin(1);
    ASSERT_NE(loaded, nullptr);
    // A second request returns the same object, so callers share one instance of a plugin.
    EXPECT_EQ(dmPlugin->LoadPlugin(1), loaded);
    EXPECT_EQ(dmPlugin->FindPlugin(1)->LibraryHandle, 1);
    EXPECT_EQ(connector.PluginHandle(loaded), 1);
    // A pointer that belongs to no loaded plugin gets 0, which is no valid handle.
    EXPECT_EQ(connector.PluginHandle(nullptr), 0);
}

TEST_F(PluginLoaderTest, EachPluginLoadsItsOwnLibraryWhateverWasLoadedBefore)
{
    // loaded one after the other, each through a descriptor of its own: a
    // library must never be taken for one loaded before it
    for (const char* kind : {"home", "section", "detail"})
        install(kind, QString::fromLatin1(kind) + QStringLiteral(".so"));
    dmPlugin->LoadPluginList(false);
    ASSERT_EQ(dmPlugin->dxPluginData().size(), 3u);
    for (const TPluginRow& row : dmPlugin->dxPluginData()) {
        SCOPED_TRACE(row.FileName.toStdString());
        plugin::IPlugin* loaded = dmPlugin->LoadPlugin(row.id);
        ASSERT_NE(loaded, nullptr);
        // The row was filled during discovery and this info comes from the loaded object. If a
        // library had been mistaken for another, caption or type would differ between the two.
        plugin::PluginInfo info;
        loaded->GetInfo(info);
        EXPECT_EQ(QString::fromUtf8(info.Caption), row.Caption);
        EXPECT_EQ(info.Type, row.Type);
    }
}

TEST_F(PluginLoaderTest, ALibraryChangedOrRemovedBeforeItsFirstUseIsNotLoadedAndTheProgramGoesOn)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString& path)> change;
        const char* reason;
    };
    // The first row puts the section library under the detail name: a well-formed plugin with
    // proper permissions, so only comparing it with what was admitted can reveal the swap.
    const Case cases[] = {
        {"replaced by another library", [this](const QString&) { install("section", QStringLiteral("detail.so")); },
         "the file changed after it was admitted"},
        {"removed", [](const QString& path) { QFile::remove(path); }, "the file cannot be opened"},
        {"made writable by others", [](const QString& path) { ::chmod(QFile::encodeName(path).constData(), 0777); },
         "writable by group or others"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = install("detail", QStringLiteral("detail.so"));
        // Listing again also clears the Disabled mark of the round before and starts the ids at 1,
        // otherwise the next row would get no message.
        dmPlugin->LoadPluginList(false);
        ASSERT_EQ(dmPlugin->dxPluginData().size(), 1u);
        // The change falls between discovery and first use, the gap that the check inside
        // LoadPlugin has to cover.
        c.change(path);
        // Created anew for each row, so the count of messages starts at zero.
        MessageBoxRecorder boxes;
        EXPECT_EQ(dmPlugin->LoadPlugin(1), nullptr);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_THAT(boxes.texts().first().toStdString(), HasSubstr("detail.so"));
        EXPECT_THAT(boxes.texts().first().toStdString(), HasSubstr(c.reason));
        // turned off for the run: asked again, it says nothing more
        EXPECT_TRUE(dmPlugin->FindPlugin(1)->Disabled);
        EXPECT_EQ(dmPlugin->LoadPlugin(1), nullptr);
        EXPECT_EQ(boxes.texts().size(), 1);
        // 3 is the type of the detail sample; a disabled row is left out of the list by type
        // although FindPlugin still returns it.
        EXPECT_TRUE(dmPlugin->PluginsOfType(3).empty());
    }
    // an id the list does not hold
    MessageBoxRecorder boxes;
    // An unknown id is answered with a null pointer and one message, not an exception.
    EXPECT_EQ(dmPlugin->LoadPlugin(42), nullptr);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_THAT(boxes.texts().first().toStdString(), HasSubstr("Plugin (id=42) not found"));
}

TEST_F(PluginLoaderTest, TheEditDialogRegistersAPickedFileThatTheCheckThenAdmits)
{
    const QString path = install("home", QStringLiteral("home.so"));
    ClientDataSet& table = *dmPlugin->Plugin().cd;
    table.open();
    TfrmPluginEdit dialog;
    // The dialog writes into the current row of this data set, so it has to be connected before
    // SetPluginFile is called.
    dialog.dsMainEdit()->setDataSet(&table);

    // a link is no file to admit: refused, the row stays as it was
    QFile::link(path, m_folder + QStringLiteral("link.so"));
    // The new row stays unposted through both picks: the refused link must leave it blank, and the
    // real file then fills the same row.
    table.append();
    {
        MessageBoxRecorder boxes;
        dialog.SetPluginFile(m_folder + QStringLiteral("link.so"));
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_THAT(boxes.texts().first().toStdString(), HasSubstr("a symbolic link"));
    }
    EXPECT_TRUE(table.fieldByName(QStringLiteral("FileName")).isNull());

    dialog.SetPluginFile(path);
    EXPECT_EQ(dialog.eFilename->text(), QStringLiteral("home.so"));
    EXPECT_EQ(table.fieldByName(QStringLiteral("Hash")).asString(), sha256Of(path));
    // An unsigned type keeps the text positive: with all bits set it reads 4294967295 and not -1.
    quint32 crc = 0;
    qint64 size = 0;
    int error = 0;
    GetFileCrc(path, crc, size, error);
    EXPECT_EQ(table.fieldByName(QStringLiteral("CRC")).asString(), QString::number(crc)); // unsigned decimal
    table.post();
    // The row is counted in the table right after post, so posting alone has to store it.
    EXPECT_EQ(count(QStringLiteral("cm_Plugin"), QStringLiteral("FileName = 'home.so'")), 1);

    // The link is still in the folder, yet only home.so is listed: its name and hash match what
    // the dialog stored, and a link is refused whatever is registered.
    dmPlugin->LoadPluginList(true);
    EXPECT_EQ(captions(), QStringList{"Sample home panel"});
}

TEST_F(PluginLoaderTest, AnOlderRegistrationTableGetsTheHashColumnOnce)
{
    // Dropping the column brings the table to the shape it had before hashes were kept.
    db().execute(QStringLiteral("ALTER TABLE cm_Plugin DROP COLUMN Hash"));
    dmPlugin->EnsurePluginColumns();
    dmPlugin->EnsurePluginColumns(); // a second start finds it there
    // The condition names Hash, so the query itself needs the column to be back.
    EXPECT_EQ(count(QStringLiteral("cm_Plugin"), QStringLiteral("Hash IS NULL")), 0);
    // an old row without a hash admits nothing with the check on
    install("home", QStringLiteral("home.so"));
    // The name matches and only the hash is absent, which shows that a name alone is not enough.
    registerFile(QStringLiteral("home.so"), QString());
    dmPlugin->LoadPluginList(true);
    EXPECT_TRUE(captions().isEmpty());
}

TEST(ConnectionString, ThePasswordIsTakenOutAndTheRestStays)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Keys match in any letter case, with blanks around the equals sign, and Pwd counts as
    // Password. A semicolon inside quotes does not end a value and a doubled quote stays part of
    // it, so 'a;b''c' goes as a whole. The quoted Data Source has to come through unchanged,
    // semicolon included.
    const Case cases[] = {
        {"Provider=PostgreSQL;Host=db;Database=crm;User ID=u;Password=s3cret",
         "Provider=PostgreSQL;Host=db;Database=crm;User ID=u"},
        {"Provider=PostgreSQL;password = 'a;b''c' ;Host=db", "Provider=PostgreSQL;Host=db"},
        {"Pwd=x;Provider=SQLite;Data Source=\"C:\\a;b.db\"", "Provider=SQLite;Data Source=\"C:\\a;b.db\""},
        {"Provider=SQLite;Data Source=crm.db", "Provider=SQLite;Data Source=crm.db"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ConnectionStringWithoutPassword(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
    }
}

TEST_F(PluginLoaderTest, PluginsGetAConnectionHandleThatHoldsNoPassword)
{
    // the test server takes any password: the handle must not keep it
    TdmConnection* saved = dmConnection;
    // Stands in for the program's connection module during this test, so the global must be put
    // back before this local object is destroyed.
    TdmConnection module;
    module.ADOConnection().open(m_db.connectionString() + QStringLiteral(";Password=s3cret"));
    dmConnection = &module;
    SessionConnector connector;
    const QSqlDatabase handle = connector.ConnectionObject();
    EXPECT_TRUE(handle.isOpen());
    EXPECT_TRUE(handle.password().isEmpty());
    EXPECT_FALSE(connector.ConnectionString().contains(QLatin1String("s3cret")));
    // The handle has to work without the password, because plugins run their queries through it.
    EXPECT_TRUE(QSqlQuery(handle).exec(QStringLiteral("SELECT count(*) FROM cm_Plugin")));
    // The checks since the swap are all EXPECT, which do not leave the test, so a failed one still
    // reaches this line.
    dmConnection = saved;
}

} // namespace
} // namespace vcrm::test

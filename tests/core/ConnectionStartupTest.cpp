/*
 * Checks the start-up path from Settings.ini to an open, verified database, and the tools that
 * prepare its files. TdmConnection::Connect reads the connection string, takes it from the
 * encrypted file when the settings say so, opens the database and compares the type and version in
 * cm_Version with its own. Problems reach the user as message boxes, which a recorder collects so
 * that their number, order and text can be checked. The tests write their files into a temporary
 * application directory, where the program looks for them. The later tests run the admin tool and
 * the settings script as separate processes and read their output with the program's own
 * functions.
 */
#include "CoreDataFixture.h"
#include "MessageBoxRecorder.h"

#include "core/RsaBlockCipher.h"
#include "core/SecuredConnection.h"
#include "core/ServiceRoutines.h"
#include "core/TfrmAbout.h"
#include "platform/util/Version.h"
#include "support/FifoUnblocker.h"
#include "support/ToolRun.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionDefaults.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Version.h"
#include "support/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Used as a mask: a file private to its owner has none of these bits set.
constexpr QFile::Permissions kEveryoneElse = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                             | QFile::WriteOther | QFile::ExeOther;

// These seeds match the ones encryptedConnection uses, so a Settings.ini with this section can
// decrypt that file. A different pair here would make the secured cases fail.
const QByteArray kSeedSection = "[SecuredConnection]\nKeyNumber=314159265358979323\nKeyText=Vantorell key seed 1\n";

// --- the cipher

TEST(RsaBlockCipher, RoundTripsAnyText)
{
    const RsaBlockCipher cipher("314159265358979323", "Vantorell key seed 1");
    EXPECT_GT(cipher.modulusBits(), 200);
    // The third text carries its length of 21, since a plain C string would end at its first zero
    // byte. Leading zeros are the delicate case for RSA, as they vanish when bytes are turned into
    // a number. The run of 0xff bytes gives the largest numbers, and a block that reached the
    // modulus would not come back unchanged.
    const QByteArray texts[] = {
        QByteArray(),
        QByteArray("A"),
        QByteArray("\0\0\x01leading zero bytes", 21),
        QByteArray("Provider=SQLite;Data Source=/srv/crm/Vantorell CRM.db"),
        QStringLiteral("Источник данных: база.db").toUtf8(),
        QByteArray(900, '\xff'),
    };
    for (const QByteArray& plain : texts) {
        SCOPED_TRACE(plain.left(20).toStdString());
        const QByteArray encrypted = cipher.encrypt(plain);
        // This holds for the empty text too, so encrypting nothing still gives some bytes.
        EXPECT_NE(encrypted, plain);
        EXPECT_EQ(cipher.decrypt(encrypted), plain);
    }
}

TEST(RsaBlockCipher, KeysFromOtherSeedsDoNotDecrypt)
{
    const RsaBlockCipher ours("314159265358979323", "Vantorell key seed 1");
    const RsaBlockCipher theirs("271828182845904523", "Vantorell key seed 2");
    const QByteArray plain("Provider=SQLite;Data Source=crm.db");
    // Decrypting with the wrong key is not reported by an exception; the result is just different
    // bytes. Callers have to notice the failure from the text they get.
    EXPECT_NE(theirs.decrypt(ours.encrypt(plain)), plain);
    EXPECT_NE(ours.encrypt(plain), theirs.encrypt(plain));
    // garbage decrypts to something, never throws
    EXPECT_NO_THROW(ours.decrypt(QByteArray(300, '\x5a')));
    // Blocks of zeros decrypt to an empty text, not to a run of zero bytes.
    EXPECT_EQ(ours.decrypt(QByteArray(8, '\0')), QByteArray());
    // The key number must be made of digits; anything else is refused when the cipher is built.
    EXPECT_THROW(RsaBlockCipher("12ab", "x"), Error);
}

// --- the connecting step

struct ConnectCase
{
    // The rsa function separates two cases that look alike: an empty function writes no file,
    // while one that returns an empty array writes an empty file. An empty versionSql leaves the
    // database as it was created, and an empty boxes list demands that no box appears.
    const char* name;
    QByteArray settings;            // Settings.ini; "<none>" for no file
    std::function<QByteArray()> rsa; // SecuredConnection.rsa; empty function: no file
    const char* versionSql;         // run on the database before connecting
    TdmConnection::ConnectResult result;
    std::vector<std::string> boxes; // a part of each box's text, in order
};

const QByteArray kPlain = "[Connection]\nConnectionString=Provider=SQLite;Data Source=crm.db\n";
// Built from kSeedSection, which therefore has to be defined above it in this file. The lower-case
// word is intended, to show that the keyword is matched without regard to case.
const QByteArray kSecured = "[Connection]\nConnectionString=secured\n" + kSeedSection;
const std::string kAborted = "Operation aborted";

QByteArray encryptedConnection()
{
    return RsaBlockCipher("314159265358979323", "Vantorell key seed 1").encrypt("Provider=SQLite;Data Source=crm.db");
}

// The seeds every early installation shared; they must open nothing.
const QByteArray kPublishedSeedSection = "[SecuredConnection]\nKeyNumber=482913775061238847\nKeyText=VantorellQRSecureKey\n";

// Encrypted with the very seeds that the settings name, so decryption would succeed. The failure
// expected in the case table thus comes from the refusal of the seeds, not from a mismatch.
QByteArray connectionEncryptedWithPublishedSeeds()
{
    return RsaBlockCipher("482913775061238847", "VantorellQRSecureKey").encrypt("Provider=SQLite;Data Source=crm.db");
}

const std::string kProgramVersionText = QString::number(kProgramVersion).toStdString();

// The boxes list follows the order of the checks: type, then version, then the closing failure.
// Versions are compared to two decimals, so adding 0.004 still connects while 0.01 is refused. A
// missing or empty cm_Version is no obstacle and raises no box. The word error in lower case is an
// ordinary, though useless, connection string, so the complaint is about its provider. Cutting
// three bytes off the encrypted file shifts its blocks, and the result no longer opens a database.
const ConnectCase kConnectCases[] = {
    {"plain connection string", kPlain, {}, "", TdmConnection::ConnectResult::Connected, {}},
    {"no Settings.ini", "<none>", {}, "", TdmConnection::ConnectResult::Failed,
     {"Cannot connect to the database:\nCannot read the connection string ([Connection] ConnectionString) from"}},
    {"lower-case error is a connection string", "[Connection]\nConnectionString=error\n", {}, "",
     TdmConnection::ConnectResult::Failed, {"names no provider"}},
    {"secured in lower case reads the file", kSecured, encryptedConnection, "", TdmConnection::ConnectResult::Connected, {}},
    {"secured without the file", kSecured, {}, "", TdmConnection::ConnectResult::Failed, {"names no provider"}},
    {"secured with an empty file", kSecured, [] { return QByteArray(); }, "", TdmConnection::ConnectResult::Failed,
     {"names no provider"}},
    {"secured with an oversized file", kSecured, [] { return QByteArray(1025, 'x'); }, "",
     TdmConnection::ConnectResult::Failed, {"is larger than 1024 bytes"}},
    {"secured with a damaged file", kSecured, [] { return encryptedConnection().mid(3); }, "",
     TdmConnection::ConnectResult::Failed, {"Cannot connect to the database"}},
    {"secured without key seeds", "[Connection]\nConnectionString=SECURED\n", encryptedConnection, "",
     TdmConnection::ConnectResult::Failed, {"KeyNumber is missing or malformed"}},
    {"published key seeds", "[Connection]\nConnectionString=SECURED\n" + kPublishedSeedSection,
     connectionEncryptedWithPublishedSeeds, "", TdmConnection::ConnectResult::Failed, {"published with the program"}},
    {"published key number with a key text of its own",
     "[Connection]\nConnectionString=SECURED\n[SecuredConnection]\nKeyNumber=482913775061238847\nKeyText=Vantorell key seed 1\n",
     [] { return RsaBlockCipher("482913775061238847", "Vantorell key seed 1").encrypt("Provider=SQLite;Data Source=crm.db"); },
     "", TdmConnection::ConnectResult::Failed, {"published with the program"}},
    {"not a database file", "[Connection]\nConnectionString=Provider=SQLite;Data Source=Settings.ini\n", {}, "",
     TdmConnection::ConnectResult::Failed, {"is not a SQLite database"}},
    {"empty cm_Version", kPlain, {}, "DELETE FROM cm_Version", TdmConnection::ConnectResult::Connected, {}},
    {"no cm_Version table", kPlain, {}, "DROP TABLE cm_Version", TdmConnection::ConnectResult::Connected, {}},
    {"version equal after rounding", kPlain, {}, "UPDATE cm_Version SET version = version + 0.004",
     TdmConnection::ConnectResult::Connected, {}},
    {"version differs in the hundredths", kPlain, {}, "UPDATE cm_Version SET version = version + 0.01",
     TdmConnection::ConnectResult::Failed, {"the program version is " + kProgramVersionText, kAborted}},
    {"wrong type", kPlain, {}, "UPDATE cm_Version SET type = 0", TdmConnection::ConnectResult::Failed,
     {"the program works with the type \"MS Access\", the database is of the type \"MS SQL\"", kAborted}},
    {"type and version wrong: type first", kPlain, {}, "UPDATE cm_Version SET type = 7, version = 9.5",
     TdmConnection::ConnectResult::Failed, {"\"unknown (7)\"", "the database version is 9.5", kAborted}},
};

TEST(ConnectingStep, ReadsTheConnectionStringAndChecksTheDatabase)
{
    VCRM_SKIP_ON_SERVER("the cases name a copied SQLite file; the server is AServerDatabaseConnectsThroughTheSecuredString");
    loadProgramDictionary();
    for (const ConnectCase& c : kConnectCases) {
        SCOPED_TRACE(c.name);
        TempAppDir dir;
        {
            TempDatabase db;
            // Looks at the first character: an empty string means that there is nothing to run.
            if (*c.versionSql)
                db.connection().execute(QString::fromLatin1(c.versionSql));
            // The connection is closed before the file is copied, so that the copy holds the
            // change made above. The program then works on the copy under the name crm.db.
            db.connection().close();
            ASSERT_TRUE(QFile::copy(db.filePath(), dir.filePath(QStringLiteral("crm.db"))));
        }
        if (c.settings != "<none>")
            dir.writeFile(QStringLiteral("Settings.ini"), c.settings);
        if (c.rsa)
            dir.writeFile(QString::fromLatin1(kSecuredConnectionFile), c.rsa());

        TdmConnection connection;
        MessageBoxRecorder boxes;
        EXPECT_EQ(connection.Connect(), c.result);
        // A refused database must not stay open: whether the connection is open has to agree with
        // the result, also when the check failed after opening.
        EXPECT_EQ(connection.ADOConnection().isOpen(), c.result == TdmConnection::ConnectResult::Connected);
        // An assertion rather than an expectation, because the loop below indexes the boxes by the
        // expected count.
        ASSERT_EQ(size_t(boxes.boxes().size()), c.boxes.size())
            << boxes.texts().join(QStringLiteral(" | ")).toStdString();
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_THAT(boxes.boxes().at(qsizetype(i)).text.toStdString(), HasSubstr(c.boxes[i]));
        // Whatever was shown before, a failure ends with this warning, so the user always sees
        // that the connection was not made.
        if (c.result == TdmConnection::ConnectResult::Failed) {
            EXPECT_THAT(boxes.boxes().last().text.toStdString(), HasSubstr("Cannot connect to the database:\n"));
            EXPECT_EQ(boxes.boxes().last().caption, QStringLiteral("Warning"));
        }
    }
}

// The time-outs of [Connection]: each read when set, the default where it is
// missing; a value that is no number of seconds the connection can take is
// named in one warning at start-up, and its default used.
TEST(ConnectingStep, TakesTheTimeoutsFromTheSettingsAndReportsBadOnes)
{
    VCRM_SKIP_ON_SERVER("checks a copied SQLite file");
    loadProgramDictionary();
    struct Case
    {
        const char* lines;
        int command, connect, network;
        std::vector<std::string> refused; // the lines of the warning, in order
    };
    // An empty value counts as missing and gives the default without a warning, and blanks around
    // a number are ignored. The top of the range is tested from both sides: 2147483 is taken,
    // 2147484 is refused. In the case with three bad lines the warnings come in a fixed order,
    // command, connect, network, although the settings name ConnectTimeout first.
    const Case cases[] = {
        {"", 1200, 5, 30, {}},
        {"CommandTimeout=90\nConnectTimeout= 3 \nNetworkTimeout=12\n", 90, 3, 12, {}},
        {"CommandTimeout=\nNetworkTimeout=2147483\n", 1200, 5, 2147483, {}},
        {"ConnectTimeout=0\nCommandTimeout=abc\nNetworkTimeout=-1\n", 1200, 5, 30,
         {"[Connection] CommandTimeout=abc is not a number of seconds from 1 to 2147483; the default, 1200, is used.",
          "[Connection] ConnectTimeout=0 is not a number of seconds from 1 to 2147483; the default, 5, is used.",
          "[Connection] NetworkTimeout=-1 is not a number of seconds from 1 to 2147483; the default, 30, is used."}},
        {"CommandTimeout=2147484\nNetworkTimeout=99999999999\n", 1200, 5, 30,
         {"CommandTimeout=2147484 is not", "NetworkTimeout=99999999999 is not"}},
    };
    TempAppDir dir;
    {
        TempDatabase db;
        db.connection().close();
        ASSERT_TRUE(QFile::copy(db.filePath(), dir.filePath(QStringLiteral("crm.db"))));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The same directory serves all cases, with Settings.ini written anew for each, since none
        // of them changes the database copy.
        dir.writeFile(QStringLiteral("Settings.ini"), kPlain + c.lines);
        TdmConnection connection;
        MessageBoxRecorder boxes;
        // A bad time-out is no reason to stop: the connection is made even in the cases that warn.
        ASSERT_EQ(connection.Connect(), TdmConnection::ConnectResult::Connected);
        EXPECT_EQ(connection.ADOConnection().commandTimeout(), c.command);
        EXPECT_EQ(connection.ADOConnection().connectTimeout(), c.connect);
        EXPECT_EQ(connection.ADOConnection().networkTimeout(), c.network);
        if (c.refused.empty()) {
            EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
        } else {
            // All refused values share one box. Its first line names the settings file and each
            // further line one value, hence one line more than there are refused values.
            ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(boxes.boxes().first().caption, QStringLiteral("Warning"));
            const QStringList lines = boxes.boxes().first().text.split(u'\n');
            ASSERT_EQ(size_t(lines.size()), c.refused.size() + 1);
            EXPECT_TRUE(lines.first().endsWith(QStringLiteral("/Settings.ini:"))) << lines.first().toStdString();
            for (size_t i = 0; i < c.refused.size(); ++i)
                EXPECT_THAT(lines.at(qsizetype(i) + 1).toStdString(), HasSubstr(c.refused[i]));
        }
        // a connection background work opens from the connection string
        // (a report, a search, a read in a thread) keeps them too
        const Connection background;
        EXPECT_EQ(background.commandTimeout(), c.command);
        EXPECT_EQ(background.connectTimeout(), c.connect);
        EXPECT_EQ(background.networkTimeout(), c.network);
    }
    // Those defaults outlive the connection, so they are put back here; otherwise later tests in
    // the same process would start with the values of the last case.
    setDefaultConnectionTimeouts({});
}

TEST(ConnectingStep, VersionBoxesAreErrorsAndComeBeforeTheFailure)
{
    VCRM_SKIP_ON_SERVER("checks a copied SQLite file");
    loadProgramDictionary();
    TempAppDir dir;
    {
        TempDatabase db;
        // Both values are wrong on purpose: the type and the version are each reported in a box of
        // their own, and the first mismatch does not hide the second. With the closing warning
        // that makes three.
        db.connection().execute(QStringLiteral("UPDATE cm_Version SET type = 2, version = 0.5"));
        db.connection().close();
        ASSERT_TRUE(QFile::copy(db.filePath(), dir.filePath(QStringLiteral("crm.db"))));
    }
    dir.writeFile(QStringLiteral("Settings.ini"), kPlain);
    TdmConnection connection;
    MessageBoxRecorder boxes;
    EXPECT_EQ(connection.Connect(), TdmConnection::ConnectResult::Failed);
    ASSERT_EQ(boxes.boxes().size(), 3);
    EXPECT_EQ(boxes.boxes().at(0).caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.boxes().at(1).caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.boxes().at(2).text, QStringLiteral("Cannot connect to the database:\nOperation aborted"));
}

// Opening a FIFO for reading normally blocks until some process opens it for writing, so a
// careless read would hang the program at start-up. Either file can be one. No database is
// prepared, because both cases have to fail before one is needed, and so the test can run against
// a server as well.
TEST(ConnectingStep, RefusesAFifoForEitherFileWithoutWaitingOnIt)
{
    loadProgramDictionary();
    struct Case { const char* name; QString fifo; QByteArray settings; };
    const Case cases[] = {
        {"Settings.ini", QStringLiteral("Settings.ini"), "<fifo>"},
        {"SecuredConnection.rsa", QString::fromLatin1(kSecuredConnectionFile), kSecured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempAppDir dir;
        // In the first case Settings.ini is itself the FIFO, so no ordinary file may be written
        // under that name. In the second the settings are regular and lead on to the encrypted
        // file.
        if (c.settings != "<fifo>")
            dir.writeFile(QStringLiteral("Settings.ini"), c.settings);
        ASSERT_TRUE(makeFifo(dir.filePath(c.fifo)));
        FifoUnblocker unblocker(dir.filePath(c.fifo));
        TdmConnection connection;
        MessageBoxRecorder boxes;
        EXPECT_EQ(connection.Connect(), TdmConnection::ConnectResult::Failed);
        // A true result means that the program had been waiting on the FIFO, which fails the test
        // even if Connect ended with the right result.
        EXPECT_FALSE(unblocker.finish()) << "the program waited on the FIFO";
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_THAT(boxes.boxes().at(0).text.toStdString(), HasSubstr("is not a regular file"));
        EXPECT_THAT(boxes.boxes().at(0).text.toStdString(), HasSubstr(dir.filePath(c.fifo).toStdString()));
    }
}

TEST(ConnectingStep, MessagesKeepAPathWithPercentSignsWhole)
{
    loadProgramDictionary();
    TempAppDir outer;
    // "%1" and "%2" in a folder name are placeholders to a chain of arg() calls
    const QString folder = outer.filePath(QStringLiteral("50%2 off %1/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Points the program to the oddly named folder inside the temporary one, which has to live
    // until the end of the test.
    setApplicationDirOverride(folder);
    QFile rsa(folder + QString::fromLatin1(kSecuredConnectionFile));
    ASSERT_TRUE(rsa.open(QIODevice::WriteOnly));
    // One byte over the limit of 1024, the smallest size that is refused.
    rsa.write(QByteArray(1025, 'x'));
    rsa.close();
    try {
        ReadSecuredConnectionString();
        ADD_FAILURE() << "an oversized file was read";
    } catch (const Error& e) {
        // The expected text is built with a single arg() call, which does not look for
        // placeholders in the text it inserts, so the percent signs of the path stay as they are.
        EXPECT_EQ(e.message(), QStringLiteral("The file %1 is larger than 1024 bytes; it is not a secured connection file.")
                                   .arg(rsa.fileName()));
    }
}

TEST(ConnectingStep, AnOpenConnectionEndsStartUpWithoutClosing)
{
    TempAppDir dir;
    TempDatabase db;
    TdmConnection connection;
    // Opened by hand before Connect is called, while no Settings.ini is written. The one box
    // expected below is about the open connection, and a complaint about missing settings would be
    // a second one or carry a different text.
    connection.ADOConnection().open(db.connectionString());
    MessageBoxRecorder boxes;
    EXPECT_EQ(connection.Connect(), TdmConnection::ConnectResult::AlreadyConnected);
    EXPECT_TRUE(connection.ADOConnection().isOpen());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_THAT(boxes.boxes().at(0).text.toStdString(), HasSubstr("dmConnection.ADOConnection.Connected = true"));
}

// --- the admin tool writes what the program reads

ToolRun runAdmin(const QStringList& args, const QByteArray& input)
{
    return runTool(ProgramFile(QStringLiteral("vantorell-admin")), args, input);
}

using AboutWindow = CoreDataFixture;

TEST_F(AboutWindow, NamesTheEngineOfTheOpenConnection)
{
    // The caption is built while the fixture's connection is open, so it can name the engine, and
    // before the window that shows it is created.
    BuildVersionCaption();
    TfrmAbout about;
    about.show();
    const QString line = about.edtVersion()->toPlainText().section(QLatin1Char('\n'), 0, 0);
    const QString engine = test::onServer() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    EXPECT_EQ(line, QString::fromLatin1(kVersionText) + QStringLiteral(" ENG for ") + engine);

    // The caption takes the engine from this global, so without it just the version and language
    // remain.
    dmConnection = nullptr; // before the connection opens no engine is named
    EXPECT_EQ(GetVersionCaption(), QString::fromLatin1(kVersionText) + QStringLiteral(" ENG"));
}

TEST(SecureConnectionTool, WritesAFileTheProgramConnectsWith)
{
    VCRM_SKIP_ON_SERVER("writes a file connection string; the server is AServerDatabaseConnectsThroughTheSecuredString");
    loadProgramDictionary();
    TempAppDir dir;
    {
        TempDatabase db;
        db.connection().close();
        ASSERT_TRUE(QFile::copy(db.filePath(), dir.filePath(QStringLiteral("crm.db"))));
    }
    const QString settings = dir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=SECURED\n" + kSeedSection);
    const QString rsa = dir.filePath(QString::fromLatin1(kSecuredConnectionFile));
    // The tool takes the seeds from the same Settings.ini that the program reads afterwards, so
    // both derive the same key. The input ends in a line break that is not part of the connection
    // string.
    const ToolRun run = runAdmin({QStringLiteral("secure-connection"), QStringLiteral("--settings"), settings,
                                  QStringLiteral("--output"), rsa},
                                 "Provider=SQLite;Data Source=crm.db\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // No bit of the mask may be set, which leaves no access for the group or for others.
    EXPECT_EQ(QFileInfo(rsa).permissions() & kEveryoneElse, QFile::Permissions()) << "the file is private to its owner";
    EXPECT_FALSE(run.out.contains(QStringLiteral("crm.db;"))) << "the connection string is never echoed";
    QFile file(rsa);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Provider")) << "the file holds no clear text";

    // An exact match: the trailing line break was dropped and nothing was padded on the way
    // through the file.
    EXPECT_EQ(ReadSecuredConnectionString(), QStringLiteral("Provider=SQLite;Data Source=crm.db"));
    TdmConnection connection;
    MessageBoxRecorder boxes;
    EXPECT_EQ(connection.Connect(), TdmConnection::ConnectResult::Connected) << boxes.texts().join(u'|').toStdString();
}

// The team's server database: its connection string (password included)
// goes through the secured file, and the server states type 0; a server
// database stating the file type is refused.
TEST(ConnectingStep, AServerDatabaseConnectsThroughTheSecuredStringAndChecksItsType)
{
    // Runs only where the file-based tests are skipped, so the two kinds of database cover the
    // secured string between them.
    if (!onServer())
        GTEST_SKIP() << "needs the database server; runs in the pg. run";
    loadProgramDictionary();
    TempAppDir dir;
    TempDatabase db;
    const QByteArray seeds = "[SecuredConnection]\nKeyNumber=271828182845904523\nKeyText=TestSeedText42abcdef\n";
    const QString settings = dir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=SECURED\n" + seeds);
    // The password is joined to the connection string before encryption, so Settings.ini holds
    // nothing but the keyword and the seeds.
    const QString connectionString = db.connectionString() + QStringLiteral(";Password=test-secret");
    const ToolRun run = runAdmin({QStringLiteral("secure-connection"), QStringLiteral("--settings"), settings,
                                  QStringLiteral("--output"), dir.filePath(QString::fromLatin1(kSecuredConnectionFile))},
                                 connectionString.toUtf8() + '\n');
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    {
        // The block ends this connection before the type is changed below, and the second attempt
        // starts with a new object and an empty list of boxes.
        TdmConnection connection;
        MessageBoxRecorder boxes;
        EXPECT_EQ(connection.Connect(), TdmConnection::ConnectResult::Connected) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(connection.ADOConnection().dialect().isServer());
    }
    // The right type depends on the engine: 1 belongs to a file database and 0 to a server. The
    // same number that passes for a SQLite file is therefore refused here.
    db.connection().execute(QStringLiteral("UPDATE cm_Version SET type = 1"));
    TdmConnection connection;
    MessageBoxRecorder boxes;
    EXPECT_EQ(connection.Connect(), TdmConnection::ConnectResult::Failed);
    ASSERT_FALSE(boxes.boxes().isEmpty());
    EXPECT_THAT(boxes.boxes().first().text.toStdString(), HasSubstr("the database is of the type \"MS Access\""));
}

TEST(SecureConnectionTool, RefusesWithoutSeedsOrForAnOversizedResult)
{
    TempAppDir dir;
    const QString noSeeds = dir.writeFile(QStringLiteral("plain.ini"), "[Connection]\nConnectionString=SECURED\n");
    const QString seeds = dir.writeFile(QStringLiteral("seeds.ini"), kSeedSection);
    const QString rsa = dir.filePath(QStringLiteral("out.rsa"));
    ToolRun run = runAdmin({QStringLiteral("secure-connection"), QStringLiteral("--settings"), noSeeds,
                            QStringLiteral("--output"), rsa},
                           "Provider=SQLite;Data Source=crm.db\n");
    // Exit code 1 stands for a request that could not be carried out, 2 for a command line that
    // was not understood, as with the unknown option at the end.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("KeyNumber"));
    // The tool applies the limit of 1024 bytes that the program enforces on reading, so it cannot
    // produce a file that the program would later turn down. With 2000 bytes of input the limit is
    // clearly passed.
    run = runAdmin({QStringLiteral("secure-connection"), QStringLiteral("--settings"), seeds, QStringLiteral("--output"), rsa},
                   QByteArray(2000, 'x') + '\n');
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("1024"));
    // names the string that is too long, not the file that was never written
    EXPECT_THAT(run.err.toStdString(), HasSubstr("connection string is too long"));
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr(rsa.toStdString())));
    // A refusal leaves no file behind, neither a partial nor an empty one, that the program might
    // pick up later.
    EXPECT_FALSE(QFile::exists(rsa));
    const QString published = dir.writeFile(QStringLiteral("published.ini"), kPublishedSeedSection);
    // The tool turns down the published seeds with the same words as the program, so the problem
    // shows when the file is made and not at the next start.
    run = runAdmin({QStringLiteral("secure-connection"), QStringLiteral("--settings"), published, QStringLiteral("--output"), rsa},
                   "Provider=SQLite;Data Source=crm.db\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("published with the program"));
    EXPECT_FALSE(QFile::exists(rsa));
    run = runAdmin({QStringLiteral("secure-connection"), QStringLiteral("--bogus")}, "");
    EXPECT_EQ(run.exitCode, 2);
}

// --- the set-up script's Settings.ini

TEST(SettingsScript, GivesEveryInstallationPrivateSeedsOfItsOwn)
{
    loadProgramDictionary();
    TempAppDir dir;
    QList<SecuredConnectionSeeds> seeds;
    // The script runs twice with different target files. The seeds of both runs are kept, to be
    // compared after the loop.
    for (const QString& name : {QStringLiteral("one.ini"), QStringLiteral("two.ini")}) {
        const QString file = dir.filePath(name);
        const ToolRun run = runTool(SourcePath(QStringLiteral("tools/new-settings.sh")), {file});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(QFileInfo(file).permissions() & kEveryoneElse, QFile::Permissions()) << "private to its owner";
        const IniFile settings(file);
        EXPECT_EQ(settings.readString(QStringLiteral("Connection"), QStringLiteral("ConnectionString"), QString()),
                  QStringLiteral("Provider=SQLite;Data Source=VantorellCRM.db"));
        seeds.append(ReadSecuredConnectionSeeds(settings)); // well formed and not the published pair
        const QByteArray text = seeds.last().text;
        // The key text must consist of printable ASCII without blanks or quotes. The two bounds
        // also rule out bytes above 127, whether char is signed or not: as negative values they
        // fail the first test, as large ones the second.
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127 && c != '"' && c != '\''; }))
            << text.toStdString();
        // a second run never replaces the file
        EXPECT_EQ(runTool(SourcePath(QStringLiteral("tools/new-settings.sh")), {file}).exitCode, 1);
        EXPECT_EQ(ReadSecuredConnectionSeeds(IniFile(file)).text, text);
    }
    ASSERT_EQ(seeds.size(), 2);
    // Number and text are compared separately, since a script that varied just one of them would
    // still produce two different pairs.
    EXPECT_NE(seeds[0].number, seeds[1].number);
    EXPECT_NE(seeds[0].text, seeds[1].text);
}

} // namespace
} // namespace vcrm::test

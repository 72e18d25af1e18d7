/*
 * Runs the built vantorell-admin program as a separate process and checks what create-db leaves on
 * disk: the administrator, the starter rows, the file's permissions and the refusals. Most tests
 * go through runAdmin, which hands back the exit code and both output streams; the one that kills
 * the tool drives a QProcess itself. A database that was made is then opened through Connection
 * and read with plain SQL, so the checks rest on the stored rows and not on the tool's own report.
 * Each test works in its own temporary folder and shares no state with the others.
 */
#include "platform/db/DataVersion.h"
#include "platform/db/Connection.h"
#include "platform/util/PasswordHash.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "support/BuildPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <QSqlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

using namespace vcrm;

namespace {

// Runs the built vantorell-admin with the given arguments and standard input.
test::ToolRun runAdmin(const QStringList& args, const QByteArray& input = {})
{
    return test::runTool(test::ProgramFile(QStringLiteral("vantorell-admin")), args, input);
}

} // namespace

TEST(AdminTool, CreatesADatabaseTheAdministratorCanLogInTo)
{
    // Declared first so that it is destroyed last: the connection and queries below are gone
    // before the folder is.
    test::TempAppDir dir;
    const QString file = dir.filePath(QStringLiteral("crm.db"));
    // The password has a capital, a space and non-Latin letters, so it also covers the decoding of
    // standard input. The closing newline ends the line and is not part of the password, as the
    // check without it below shows.
    const test::ToolRun run = runAdmin({QStringLiteral("create-db"), file, QStringLiteral("--password-stdin")}, "Тайна 1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), ::testing::HasSubstr("Administrator"));

    Connection connection;
    // The queries are declared after the connection and so end before it, which Qt expects of a
    // QSqlQuery and its database.
    connection.open(Connection::sqliteConnectionString(file));
    // the login lists workers and compares the password with cm_Contact.Passwd
    QSqlQuery users(connection.database());
    ASSERT_TRUE(users.exec(QStringLiteral("SELECT Name, isAdmin, Passwd FROM cm_Contact WHERE IsWorker = 1 ORDER BY Name")));
    ASSERT_TRUE(users.next());
    EXPECT_EQ(users.value(0).toString(), QStringLiteral("Administrator"));
    EXPECT_GT(users.value(1).toInt(), 0);
    // The three checks belong together: the exact password matches, the same text with a small
    // first letter does not, and the stored value does not contain the password's first word in
    // clear.
    EXPECT_TRUE(verifyPassword(QStringLiteral("Тайна 1"), users.value(2).toString()));
    EXPECT_FALSE(verifyPassword(QStringLiteral("тайна 1"), users.value(2).toString()));
    EXPECT_FALSE(users.value(2).toString().contains(QStringLiteral("Тайна")));
    EXPECT_FALSE(users.next()) << "one worker";

    QSqlQuery version(connection.database());
    ASSERT_TRUE(version.exec(QStringLiteral("SELECT version, type FROM cm_Version")) && version.next());
    EXPECT_DOUBLE_EQ(version.value(0).toDouble(), 1.0);
    EXPECT_EQ(version.value(1).toInt(), 1);
}

// The starter rows every section needs, named in the language asked for by
// its code or its name, in any letter case; the same rows (by code) in
// either language.
TEST(AdminTool, TheStarterRowsAreInTheLanguageAskedFor)
{
    test::TempAppDir dir;
    struct Case { const char* language; QString rootGroup; QString taskType; QString emailAction; QString cityFilter; };
    // Each language appears once by code and once by name, the names in differing letter case, and
    // both spellings must give the same texts.
    const Case cases[] = {
        {"en", QStringLiteral("All companies"), QStringLiteral("Call"), QStringLiteral("Send and receive"), QStringLiteral("City")},
        {"ru", QStringLiteral("Все компании"), QStringLiteral("Звонок"), QStringLiteral("Отправить и получить"), QStringLiteral("Город")},
        {"English", QStringLiteral("All companies"), QStringLiteral("Call"), QStringLiteral("Send and receive"), QStringLiteral("City")},
        {"RUSSIAN", QStringLiteral("Все компании"), QStringLiteral("Звонок"), QStringLiteral("Отправить и получить"), QStringLiteral("Город")},
    };
    // One list of section and code pairs per case, filled at index n, and compared only after
    // every case has run.
    QStringList codes[std::size(cases)];
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Every case needs a file of its own, because create-db refuses a name that already
        // exists. The names are en.db, ru.db, English.db and RUSSIAN.db, which stay distinct even
        // where letter case is ignored.
        const QString file = dir.filePath(QString::fromLatin1(c.language) + QStringLiteral(".db"));
        const test::ToolRun run = runAdmin({QStringLiteral("create-db"), file, QStringLiteral("--language"),
                                            QString::fromLatin1(c.language), QStringLiteral("--password-stdin")},
                                           "pw\n");
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        Connection connection;
        connection.open(Connection::sqliteConnectionString(file));
        // Returns the first column of the first row. It uses EXPECT_TRUE because the ASSERT macros
        // return without a value, which a lambda returning QString cannot do. After a failed query
        // the value is an empty string, or 0 through toInt, so the comparison with the expected
        // text or count fails as well.
        const auto text = [&](const QString& sql) {
            QSqlQuery q(connection.database());
            EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
            return q.value(0).toString();
        };
        EXPECT_EQ(text(QStringLiteral("SELECT Name FROM cm_CompanyGroup WHERE IsRoot = 1")), c.rootGroup);
        // Several task types may exist; only the one with the lowest id is compared.
        EXPECT_EQ(text(QStringLiteral("SELECT Name FROM cm_TaskType ORDER BY id")), c.taskType);
        EXPECT_EQ(text(QStringLiteral("SELECT Name FROM cm_SectionAction WHERE Section_id = 9 AND Code = 'SENDRECEIVE'")),
                  c.emailAction);
        EXPECT_EQ(text(QStringLiteral("SELECT DisplayName FROM cm_SectionFilter WHERE Section_id = 2 AND Code = 'CITY'")),
                  c.cityFilter);
        EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM cm_TaskPriority")).toInt(), 3);
        EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM cm_Report WHERE Code = 'RPT_SALE_BILL'")).toInt(), 1);
        EXPECT_EQ(text(QStringLiteral("SELECT DataVersion FROM cm_DataVersion")).toInt(), kDataVersion);
        // the action's routine is in the section's script
        const QString script = text(QStringLiteral("SELECT ScriptBody FROM cm_EditFormScript WHERE Code = 'fmEmail'"));
        // The match is on the exact text, line feeds and indentation included, so a script stored
        // with CRLF line ends would fail here.
        EXPECT_TRUE(script.contains(QStringLiteral("procedure OnSENDRECEIVEExecute;\nbegin\n  SendReceiveMail;\nend;")))
            << script.toStdString();
        QSqlQuery all(connection.database());
        // Gives rows such as "9:SENDRECEIVE" and "2:CITY". Sorting by the joined text makes the
        // lists comparable whatever the insertion order, and UNION ALL keeps duplicates, so a row
        // inserted twice in one language shows up as a difference.
        ASSERT_TRUE(all.exec(QStringLiteral("SELECT Section_id || ':' || Code FROM cm_SectionAction UNION ALL "
                                            "SELECT Section_id || ':' || Code FROM cm_SectionFilter ORDER BY 1")));
        while (all.next())
            codes[n] << all.value(0).toString();
        ++n;
    }
    // The first case is the reference; its comparison with itself is trivially true.
    for (const QStringList& other : codes)
        EXPECT_EQ(codes[0], other);
}

TEST(AdminTool, PasswordFromAFile)
{
    test::TempAppDir dir;
    // Only the first line counts, and its CRLF end must go entirely: a carriage return left on the
    // password would make the check against "from file" fail.
    const QString passwordFile = dir.writeFile(QStringLiteral("pw.txt"), "from file\r\nsecond line\n");
    const QString file = dir.filePath(QStringLiteral("crm.db"));
    const test::ToolRun run = runAdmin({QStringLiteral("create-db"), file, QStringLiteral("--password-file"), passwordFile});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    Connection connection;
    connection.open(Connection::sqliteConnectionString(file));
    QSqlQuery admin(connection.database());
    ASSERT_TRUE(admin.exec(QStringLiteral("SELECT Passwd FROM cm_Contact")) && admin.next());
    EXPECT_TRUE(verifyPassword(QStringLiteral("from file"), admin.value(0).toString()));
}

TEST(AdminTool, RefusesClearlyAndLeavesNoFileBehind)
{
    test::TempAppDir dir;
    // The content is not a database, so any write by the tool would show when the bytes are
    // compared at the end.
    const QString existing = dir.writeFile(QStringLiteral("existing.db"), "precious");
    const QString fresh = dir.filePath(QStringLiteral("fresh.db"));
    struct Case { const char* name; QStringList args; QByteArray input; int exitCode; QString message; QString file; };
    // Exit code 2 goes with an unknown command or a bad or missing --language value, 1 with the
    // other refusals. The 51 letters are one more than the 50 allowed, and "rus" lies between the
    // accepted "ru" and "russian", so a prefix match would be caught.
    const Case cases[] = {
        {"existing file is never overwritten", {QStringLiteral("create-db"), existing, QStringLiteral("--password-stdin")},
         "pw\n", 1, QStringLiteral("already exists"), existing},
        {"empty password", {QStringLiteral("create-db"), fresh, QStringLiteral("--password-stdin")}, "\n", 1,
         QStringLiteral("must not be empty"), fresh},
        {"blank password", {QStringLiteral("create-db"), fresh, QStringLiteral("--password-stdin")}, " \t \n", 1,
         QStringLiteral("must not be empty or blank"), fresh},
        {"password longer than the login takes", {QStringLiteral("create-db"), fresh, QStringLiteral("--password-stdin")},
         QByteArray(51, 'p') + "\n", 1, QStringLiteral("longer than 50"), fresh},
        {"no terminal and no option", {QStringLiteral("create-db"), fresh}, "pw\n", 1, QStringLiteral("--password-stdin"), fresh},
        {"missing password file", {QStringLiteral("create-db"), fresh, QStringLiteral("--password-file"), dir.filePath(QStringLiteral("none"))},
         {}, 1, QStringLiteral("password file"), fresh},
        {"missing folder", {QStringLiteral("create-db"), dir.filePath(QStringLiteral("no/such.db")), QStringLiteral("--password-stdin")},
         "pw\n", 1, QStringLiteral("does not exist"), dir.filePath(QStringLiteral("no/such.db"))},
        {"unknown command", {QStringLiteral("drop-db"), fresh}, {}, 2, QStringLiteral("Usage"), fresh},
        {"unknown language", {QStringLiteral("create-db"), fresh, QStringLiteral("--language"), QStringLiteral("de"),
                              QStringLiteral("--password-stdin")},
         "pw\n", 2, QStringLiteral("Unknown language \"de\"; --language takes one of: ru, russian, en, english"), fresh},
        {"a language's name cut short", {QStringLiteral("create-db"), fresh, QStringLiteral("--language"), QStringLiteral("rus"),
                                  QStringLiteral("--password-stdin")},
         "pw\n", 2, QStringLiteral("ru, russian, en, english"), fresh},
        {"language without a value", {QStringLiteral("create-db"), fresh, QStringLiteral("--password-stdin"),
                                      QStringLiteral("--language")},
         "pw\n", 2, QStringLiteral("Usage"), fresh},
    };
    // The checks in the loop are EXPECTs, so one failing case does not hide the rest. Most cases
    // share the name fresh.db: a file left by one of them would still be there for the check after
    // the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ToolRun run = runAdmin(c.args, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_THAT(run.err.toStdString(), ::testing::HasSubstr(c.message.toStdString()));
    }
    QFile precious(existing);
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    // Hidden entries are listed too, so a temporary file with a leading dot counts as a leftover.
    // The missing folder "no" must not have been created either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("existing.db")})
        << "no temporary file is left behind either";
}

TEST(AdminTool, TheDatabaseIsPrivateToItsOwner)
{
    test::TempAppDir dir;
    const QString file = dir.filePath(QStringLiteral("crm.db"));
    const test::ToolRun run = runAdmin({QStringLiteral("create-db"), file, QStringLiteral("--password-stdin")}, "pw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Masks out the owner's bits, which are left unchecked. A file with mode 0600 leaves nothing
    // after the AND and passes; 0640 leaves ReadGroup and fails.
    constexpr QFile::Permissions kEveryoneElse = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                 | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(file).permissions() & kEveryoneElse, QFile::Permissions());
    // The permission check covers crm.db alone, so no second file, such as a journal, may remain
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("crm.db")});
}

// A creation killed part-way must not leave a file under the name: the set-up
// script would skip creating it again and the program would connect to it.
TEST(AdminTool, ACreationKilledPartWayLeavesNoDatabaseUnderTheName)
{
    test::TempAppDir dir;
    const QString file = dir.filePath(QStringLiteral("crm.db"));
    // Started directly because runAdmin returns a finished run with its exit code, while this test
    // has to act during the run.
    QProcess tool;
    tool.start(test::ProgramFile(QStringLiteral("vantorell-admin")), {QStringLiteral("create-db"), file, QStringLiteral("--password-stdin")});
    ASSERT_TRUE(tool.waitForStarted(10000));
    tool.write("pw\n");
    tool.closeWriteChannel();
    // kill it the moment the name appears, or once the work is well under way
    QElapsedTimer clock;
    // The 300 milliseconds bound the wait. Where the kill lands depends on the machine's speed, so
    // both outcomes are accepted below: no file at all, or a complete one.
    clock.start();
    while (!QFileInfo::exists(file) && tool.state() == QProcess::Running && clock.elapsed() < 300)
        QThread::usleep(200);
    ::kill(pid_t(tool.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the tool gets no chance to tidy up. Waiting for its end makes
    // sure the file is looked for only when the process can no longer create it.
    tool.waitForFinished(10000);
    if (!QFileInfo::exists(file))
        return; // killed before it finished: nothing under the name, as it should be
    Connection connection;
    connection.open(Connection::sqliteConnectionString(file));
    QSqlQuery admin(connection.database());
    // A half-made file would lack the table and fail the query, or lack the administrator and
    // count 0 instead of 1.
    ASSERT_TRUE(admin.exec(QStringLiteral("SELECT count(*) FROM cm_Contact WHERE IsWorker = 1")) && admin.next())
        << "a file under the name is a complete database";
    EXPECT_EQ(admin.value(0).toInt(), 1);
}

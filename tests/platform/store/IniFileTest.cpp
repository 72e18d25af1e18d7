/*
 * Checks IniFile against real files: each test makes its own temporary folder, and most compare
 * either the values read or the exact bytes a write leaves behind. A read that finds nothing
 * usable returns the caller's default, while checkReadable and the write methods report trouble by
 * throwing Error. The later tests cover files that are missing, unreadable or not regular, writes
 * that must change nothing, and several IniFile objects sharing one file.
 */
#include "platform/store/IniFile.h"
#include "platform/util/Error.h"

#include "support/FifoUnblocker.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// Gives a marker for a file that cannot be opened, so a comparison can tell it from a file that
// exists but is empty.
QByteArray fileContent(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Shared by the reading and the writing test, so each odd line is there for a case below. The
// writing test edits a copy by exact byte search: "Language = English \n", with its trailing
// blank, and "crm.db\n" must each occur once, or the expected content changes in more places than
// the file does.
const QByteArray kSettings =
    "; Vantorell CRM settings\n"
    "[Connection]\n"
    "ConnectionString=Provider=SQLite;Data Source=crm.db\n"
    "\n"
    "; the interface language\n"
    "[Localization]\n"
    "Language = English \n"
    "Charset=204\n"
    "Quoted=\"  padded  \"\n"
    "Single='x'\n"
    "Empty=\n"
    "Language=second wins never\n"
    ";Commented=1\n"
    "no equals sign here\n"
    "\n"
    "[Contacts]\n"
    "email=support@example.org\n";

} // namespace

TEST(IniFile, ReadsWithWindowsRules)
{
    test::TempAppDir dir;
    const IniFile ini(dir.writeFile(QStringLiteral("Settings.ini"), kSettings));
    struct Case { const char* name; const char* section; const char* key; const char* expected; };
    // A line splits at its first '=' only: the first case has key ConnectionString and keeps the
    // second '=' and the ';' in its value.
    const Case cases[] = {
        {"value with '=' and ';' inside", "Connection", "ConnectionString", "Provider=SQLite;Data Source=crm.db"},
        {"section and key ignore case", "LOCALIZATION", "language", "English"},
        {"blanks around key and value trimmed", "Localization", " Language ", "English"},
        {"first of two equal keys wins", "Localization", "Language", "English"},
        {"double quotes dropped, blanks inside kept", "Localization", "Quoted", "  padded  "},
        {"single quotes dropped", "Localization", "Single", "x"},
        {"empty value is not the default", "Localization", "Empty", ""},
        {"comment line is no key", "Localization", ";Commented", "<default>"},
        {"line without '=' is no key", "Localization", "no equals sign here", "<default>"},
        {"missing key", "Contacts", "url", "<default>"},
        {"missing section", "AutoUpdate", "Enabled", "<default>"},
        {"keys of one section only", "Contacts", "Charset", "<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default is a text that is no value in the file, so a present but empty value, which
        // reads as "", is told from a key that was not found.
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
                  QString::fromUtf8(c.expected));
    }
    // Keys come in file order and each once: Language is listed a single time though two lines
    // carry it, Empty counts although it has no value, and the comment and the line without '='
    // are left out.
    EXPECT_EQ(ini.readSection(QStringLiteral("localization")),
              (QStringList{QStringLiteral("Language"), QStringLiteral("Charset"), QStringLiteral("Quoted"),
                           QStringLiteral("Single"), QStringLiteral("Empty")}));
    EXPECT_EQ(ini.readSections(),
              (QStringList{QStringLiteral("Connection"), QStringLiteral("Localization"), QStringLiteral("Contacts")}));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("CONTACTS")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("AutoUpdate")));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("contacts"), QStringLiteral("EMAIL")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Contacts"), QStringLiteral("url")));
    EXPECT_TRUE(ini.loadError().isEmpty());
}

TEST(IniFile, TypedReadsFallBackToTheDefault)
{
    test::TempAppDir dir;
    const IniFile ini(dir.writeFile(QStringLiteral("Settings.ini"),
                                    "[T]\nzero=0\none=1\ntwo=2\nminus=-7\nhex=0x1F\ndollar=$10\nword=true\n"
                                    "big=99999999999\npoint=1.25\ncomma=2,5\nwhen=2024-02-29 13:45:10\nday=2024-03-01\n"
                                    "junk=soon\n"));
    // Every default below differs from what a wrong parse would likely give, so a fallback can be
    // told from a result.
    const QString t = QStringLiteral("T");
    struct IntCase { const char* key; int expected; };
    // Hexadecimal is taken in both spellings: 0x1F is 16 + 15 = 31 and $10 is 16. 99999999999 does
    // not fit a 32-bit int, and 1.25 is no integer, so both give 42 rather than a truncated
    // number.
    const IntCase ints[] = {{"zero", 0}, {"minus", -7}, {"hex", 31}, {"dollar", 16},
                            {"word", 42}, {"big", 42}, {"point", 42}, {"missing", 42}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.readInteger(t, QString::fromUtf8(c.key), 42), c.expected);
    }
    struct BoolCase { const char* key; bool defaultValue; bool expected; };
    // A Boolean is read as an integer and is true for anything but 0, so 2 and -7 are true. The
    // text "true" is no integer and gives the default, which is why that key is tried with both
    // defaults.
    const BoolCase bools[] = {
        {"zero", true, false}, {"one", false, true}, {"two", false, true}, {"minus", false, true},
        {"word", false, false}, {"word", true, true}, {"missing", true, true}, {"missing", false, false},
    };
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.readBool(t, QString::fromUtf8(c.key), c.defaultValue), c.expected);
    }
    EXPECT_DOUBLE_EQ(ini.readFloat(t, QStringLiteral("point"), 0), 1.25);
    // A comma is accepted as the decimal separator too, so 2,5 reads as 2.5.
    EXPECT_DOUBLE_EQ(ini.readFloat(t, QStringLiteral("comma"), 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.readFloat(t, QStringLiteral("junk"), -1), -1);
    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
    EXPECT_EQ(ini.readDateTime(t, QStringLiteral("when"), fallback), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
    // A date without a time means midnight of that day.
    EXPECT_EQ(ini.readDateTime(t, QStringLiteral("day"), fallback), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(ini.readDateTime(t, QStringLiteral("junk"), fallback), fallback);
}

TEST(IniFile, WritingKeepsEveryOtherLine)
{
    test::TempAppDir dir;
    const QString file = dir.writeFile(QStringLiteral("Settings.ini"), kSettings);
    IniFile ini(file);
    // The key is found whatever its case, and the first of the two Language lines is the one
    // rewritten, matching the one that reads return. The blanks around '=' go, while the later
    // duplicate stays as it was.
    ini.writeString(QStringLiteral("LOCALIZATION"), QStringLiteral("LANGUAGE"), QStringLiteral("russian"));
    ini.writeInteger(QStringLiteral("Connection"), QStringLiteral("Timeout"), 30);
    // The section does not exist yet, so it is added at the end of the file behind a blank line,
    // and true is stored as 1.
    ini.writeBool(QStringLiteral("AutoUpdate"), QStringLiteral("Enabled"), true);
    QByteArray expected = kSettings;
    expected.replace("Language = English \n", "Language=russian\n"); // the file's spelling of the key stays
    expected.replace("crm.db\n", "crm.db\nTimeout=30\n");           // after the section's last key
    expected += "\n[AutoUpdate]\nEnabled=1\n";
    EXPECT_EQ(fileContent(file), expected);

    ini.deleteKey(QStringLiteral("connection"), QStringLiteral("timeout"));
    // The blank line that was put before the section goes with it, so adding and erasing a section
    // leaves no trace in the file.
    ini.eraseSection(QStringLiteral("autoupdate"));
    expected.replace("Timeout=30\n", "");
    expected.replace("\n[AutoUpdate]\nEnabled=1\n", "");
    EXPECT_EQ(fileContent(file), expected);

    // A section runs from its header to the next header, so the blank line before [Contacts] goes
    // as well. The comment "; the interface language" stands above the [Localization] header,
    // belongs to the section before it and therefore stays.
    ini.eraseSection(QStringLiteral("Localization")); // with its comments and stray lines
    EXPECT_EQ(fileContent(file), QByteArray("; Vantorell CRM settings\n[Connection]\n"
                                            "ConnectionString=Provider=SQLite;Data Source=crm.db\n\n"
                                            "; the interface language\n"
                                            "[Contacts]\nemail=support@example.org\n"));
}

TEST(IniFile, ByteOrderMarkAndCrLfAreKept)
{
    test::TempAppDir dir;
    // The mark stands directly before the first header, so a reader that did not skip it would
    // miss the section. The two bytes of Note are the UTF-8 form of one Cyrillic letter.
    const QString file = dir.writeFile(QStringLiteral("Settings.ini"),
                                       "\xEF\xBB\xBF[Localization]\r\nLanguage=english\r\nNote=\xD0\xAF\r\n");
    IniFile ini(file);
    EXPECT_EQ(ini.readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString()), QStringLiteral("english"));
    EXPECT_EQ(ini.readString(QStringLiteral("Localization"), QStringLiteral("Note"), QString()), QStringLiteral("Я"));
    // The added line must end in CR LF like the others, and the mark must still be there once
    // only.
    ini.writeInteger(QStringLiteral("Localization"), QStringLiteral("Charset"), 204);
    EXPECT_EQ(fileContent(file),
              QByteArray("\xEF\xBB\xBF[Localization]\r\nLanguage=english\r\nNote=\xD0\xAF\r\nCharset=204\r\n"));
}

TEST(IniFile, ValuesRoundTripThroughTheFile)
{
    test::TempAppDir dir;
    const QString file = dir.filePath(QStringLiteral("sub/folder/Sync.ini")); // folders made on demand
    {
        // This writer is gone before the values are read, so the second object can only get them
        // from the file.
        IniFile ini(file);
        // Reading trims blanks and drops a pair of quotes, so this value and the next would come
        // back changed if they were written bare.
        ini.writeString(QStringLiteral("Main"), QStringLiteral("Padded"), QStringLiteral("  two blanks  "));
        ini.writeString(QStringLiteral("Main"), QStringLiteral("Quoted"), QStringLiteral("\"as is\""));
        ini.writeString(QStringLiteral("Main"), QStringLiteral("Cyrillic"), QStringLiteral("Реквизиты"));
        ini.writeFloat(QStringLiteral("Main"), QStringLiteral("Rate"), 0.1);
        ini.writeDateTime(QStringLiteral("Main"), QStringLiteral("LastSyncTime"),
                          QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)));
    }
    const IniFile ini(file);
    EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Padded"), QString()), QStringLiteral("  two blanks  "));
    EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Quoted"), QString()), QStringLiteral("\"as is\""));
    EXPECT_EQ(ini.readString(QStringLiteral("Main"), QStringLiteral("Cyrillic"), QString()), QStringLiteral("Реквизиты"));
    // Compared exactly, not within a tolerance: the written text must carry enough digits to give
    // the same double back.
    EXPECT_EQ(ini.readFloat(QStringLiteral("Main"), QStringLiteral("Rate"), 0), 0.1);
    EXPECT_EQ(ini.readDateTime(QStringLiteral("Main"), QStringLiteral("LastSyncTime"), QDateTime()),
              QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)));
}

TEST(IniFile, MissingFileGivesDefaultsAndIsCreatedOnWrite)
{
    test::TempAppDir dir;
    const QString file = dir.filePath(QStringLiteral("Settings.ini"));
    IniFile ini(file);
    // A file that does not exist is a normal start, not a load error, so checkReadable accepts it
    // too.
    EXPECT_TRUE(ini.loadError().isEmpty());
    EXPECT_NO_THROW(ini.checkReadable());
    EXPECT_EQ(ini.readString(QStringLiteral("Connection"), QStringLiteral("ConnectionString"), QStringLiteral("ERROR")),
              QStringLiteral("ERROR"));
    EXPECT_TRUE(ini.readSections().isEmpty());
    // Reading alone must not create the file; the write below does.
    EXPECT_FALSE(QFile::exists(file));
    ini.writeString(QStringLiteral("Localization"), QStringLiteral("Language"), QStringLiteral("english"));
    // The first section of a new file gets no blank line before it, unlike one added after other
    // content.
    EXPECT_EQ(fileContent(file), QByteArray("[Localization]\nLanguage=english\n"));
}

TEST(IniFile, UnreadableFileGivesDefaultsOrAClearErrorAndIsNeverOverwritten)
{
    test::TempAppDir dir;
    const QString file = dir.filePath(QStringLiteral("Settings.ini"));
    ASSERT_TRUE(QDir().mkpath(file)); // a folder where the file should be cannot be read
    // Construction does not throw on an unreadable file. The problem is kept in loadError, and
    // checkReadable raises it for callers that cannot go on with defaults.
    IniFile ini(file);
    EXPECT_EQ(ini.readInteger(QStringLiteral("AutoUpdate"), QStringLiteral("Enabled"), 0), 0);
    EXPECT_TRUE(ini.loadError().contains(file));
    try {
        ini.checkReadable();
        ADD_FAILURE() << "checkReadable accepted an unreadable file";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
    }
    // Nothing was loaded, so writing now would replace unknown content with a single key; the
    // write is refused instead.
    EXPECT_THROW(ini.writeString(QStringLiteral("Localization"), QStringLiteral("Language"), QStringLiteral("english")), Error);
    EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST(IniFile, NonRegularFileIsRefusedWithoutWaitingOnIt)
{
    test::TempAppDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo/Settings.ini"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("fifo"))));
    // Opening a FIFO for reading normally blocks until some process opens it for writing, so the
    // file type has to be known before such an open.
    ASSERT_TRUE(test::makeFifo(fifo));
    const QString device = dir.filePath(QStringLiteral("device/Settings.ini"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("device"))));
    // Reached through a link, so the type that counts is that of the link's target.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device)); // would never end
    for (const QString& file : {fifo, device}) {
        SCOPED_TRACE(file.toStdString());
        // Must exist before the IniFile, because loading happens in its constructor and that is
        // the call that could hang. A true result from finish means that the reader had waited.
        test::FifoUnblocker unblocker(file);
        IniFile ini(file);
        EXPECT_FALSE(unblocker.finish()) << "the reader waited on the file";
        EXPECT_EQ(ini.readInteger(QStringLiteral("AutoUpdate"), QStringLiteral("Enabled"), 7), 7);
        EXPECT_TRUE(ini.loadError().contains(QStringLiteral("not a regular file"))) << ini.loadError().toStdString();
        EXPECT_THROW(ini.checkReadable(), Error);
    }
}

TEST(IniFile, FailedWriteChangesNothing)
{
    test::TempAppDir dir;
    const QString blocker = dir.writeFile(QStringLiteral("not-a-folder"), "x");
    // The path runs through a regular file, so the folder cannot be made whatever rights the test
    // runs with; file permissions would not stop a root user.
    IniFile ini(blocker + QStringLiteral("/Settings.ini")); // its folder cannot be made
    EXPECT_THROW(ini.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 1), Error);
    // The failed write must not stay in memory either, or the object would report a value that the
    // file never got.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("S"), QStringLiteral("K")));

    const QString file = dir.writeFile(QStringLiteral("Settings.ini"), "[S]\nK=1\n");
    IniFile good(file);
    struct Case { const char* name; const char* section; const char* key; const char* value; };
    // Each of these would read back as something else: key "a=b" with value 1 gives the line
    // "a=b=1", which is key a with value "b=1". The key of two blanks is empty once trimmed.
    const Case refused[] = {
        {"line break in a value would add a line", "S", "K", "1\n[Connection]\nConnectionString=x"},
        {"'=' in a key", "S", "a=b", "1"},
        {"']' in a section", "S]x", "K", "1"},
        {"empty key", "S", "  ", "1"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(good.writeString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value)), Error);
    }
    // All four refusals came before the file was touched.
    EXPECT_EQ(fileContent(file), QByteArray("[S]\nK=1\n"));
}

TEST(IniFile, WriteThroughSeesOtherWritersAndInMemoryWaitsForUpdateFile)
{
    test::TempAppDir dir;
    const QString file = dir.writeFile(QStringLiteral("Settings.ini"), "[Localization]\nLanguage=russian\n");
    // Both objects are made before either writes, so the value that first reads below cannot come
    // from what it loaded here.
    IniFile first(file);
    IniFile second(file);
    second.writeInteger(QStringLiteral("CallCenterClient"), QStringLiteral("ServerType"), 1);
    EXPECT_EQ(first.readInteger(QStringLiteral("CallCenterClient"), QStringLiteral("ServerType"), 0), 1);
    // The write has to start from the file's present content; starting from what first loaded at
    // construction would drop [CallCenterClient].
    first.writeString(QStringLiteral("Localization"), QStringLiteral("Language"), QStringLiteral("english"));
    // the second writer's section survives the first one's later write
    EXPECT_EQ(fileContent(file), QByteArray("[Localization]\nLanguage=english\n\n[CallCenterClient]\nServerType=1\n"));

    IniFile memory(file, IniFile::Mode::InMemory);
    // Erasing a section that does not exist is no error, so callers can clear and refill one
    // without asking first.
    memory.eraseSection(QStringLiteral("SectionFilter"));
    memory.writeString(QStringLiteral("SectionFilter"), QStringLiteral("Code"), QStringLiteral("F1"));
    EXPECT_EQ(memory.readString(QStringLiteral("SectionFilter"), QStringLiteral("Code"), QString()), QStringLiteral("F1"));
    // The change is visible through the object that made it but not through the file, until
    // updateFile writes it out.
    EXPECT_FALSE(first.sectionExists(QStringLiteral("SectionFilter")));
    memory.updateFile();
    EXPECT_EQ(first.readString(QStringLiteral("SectionFilter"), QStringLiteral("Code"), QString()), QStringLiteral("F1"));
    // updateFile must also write the content that was loaded, not only the new section.
    EXPECT_EQ(first.readString(QStringLiteral("Localization"), QStringLiteral("Language"), QString()), QStringLiteral("english"));
}

/*
 * Checks free functions for interval texts, string replacement, masks, dates, file checksums,
 * temporary file names, rights filters, the version caption and registry integers. Several of them
 * read process-wide state: the ServiceOptions pointer, the current user and the default registry
 * file. Small scope objects set the first two for a test and reset them on the way out, and the
 * registry tests reset their file name themselves. Files are written below a temporary application
 * folder.
 */
#include "core/ServiceRoutines.h"
#include "core/sql/TSQLRightsCondition.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "platform/util/Version.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// Holds the options in plain fields so that a test can set them and see what the code under test
// writes back.
struct FakeOptions : IServiceOptions
{
    QString path;
    // Indexed by day number, 1 for Monday to 7 for Sunday; entry 0 is filler. The index is not
    // checked here, so callers must bring the day into range first.
    bool days[8] = {false, true, false, true, false, true, false, true};
    QString TempPath() const override { return path; }
    void SetTempPath(const QString& p) override { path = p; }
    bool IsWorkDayChecked(int day) const override { return days[day]; }
};

// Installs the options for one test and removes them afterwards.
struct OptionsScope
{
    FakeOptions options;
    // The global points into this object, so it is cleared in the destructor, whose body runs
    // before the member is destroyed.
    OptionsScope() { ServiceOptions = &options; }
    ~OptionsScope() { ServiceOptions = nullptr; }
};

// Leaving the scope sets user 0 without administrator rights, not the previous user, so scopes
// must follow one another and not be nested.
struct UserScope
{
    UserScope(int id, bool admin) { CurrentUserID = id; CurrentUserIsAdmin = admin; }
    ~UserScope() { CurrentUserID = 0; CurrentUserIsAdmin = false; }
};

} // namespace

// The largest unit that divides the minutes without a remainder is used. 90 is no whole number of
// hours and stays in minutes; 20160 is 14 days but also 2 weeks, and weeks win. A month is 43800
// minutes, which is 730 hours and no whole number of days. The sign is kept.
TEST(ServiceRoutines, IntervalToTextPicksTheLargestExactUnit)
{
    struct Case { const char* name; int minutes; const char* text; };
    const Case cases[] = {
        {"zero", 0, "0 minute(s)"},        {"hour", 60, "1 hour(s)"},
        {"two hours", 120, "2 hour(s)"},   {"odd minutes", 61, "61 minute(s)"},
        {"ninety", 90, "90 minute(s)"},    {"day", 1440, "1 day(s)"},
        {"week", 10080, "1 week(s)"},      {"month", 43800, "1 month(s)"},
        {"two weeks", 20160, "2 week(s)"}, {"negative day", -1440, "-1 day(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntervalToText(c.minutes), QString::fromLatin1(c.text));
    }
}

TEST(ServiceRoutines, MinutesToHoursText)
{
    struct Case { const char* name; int minutes; int hours; int mins; const char* text; };
    // Division truncates toward zero: -90 gives -1 hour and -30 minutes. The text shows the sign
    // on the hours alone. The hour part is dropped when the hours are 0, but zero minutes are
    // still written.
    const Case cases[] = {
        {"hour and a half", 90, 1, 30, "1 ч. 30 мин."},
        {"minutes only", 45, 0, 45, "45 мин."},
        {"zero", 0, 0, 0, "0 мин."},
        {"whole hours", 120, 2, 0, "2 ч. 0 мин."},
        {"negative keeps its hours", -90, -1, -30, "-1 ч. 30 мин."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 99 shows that both results are written even when they are 0.
        int h = 99, m = 99;
        QString text;
        MinutesToHoursText(c.minutes, h, m, text);
        EXPECT_EQ(h, c.hours);
        EXPECT_EQ(m, c.mins);
        // The expected texts hold Cyrillic letters, so they are read as UTF-8 and not as Latin-1
        // like the other tables.
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
}

TEST(ServiceRoutines, TextHelpers)
{
    struct Case { const char* name; const char* text; const char* pattern; const char* repl; const char* out; };
    // After a replacement the search starts again at the beginning: "aaaa" shrinks to "aaa", "aa"
    // and then "a", and "xaab" becomes "xab" and then "xb". A replacement that contains the
    // pattern would never end that way, so ":" to "::" is replaced just once. An empty pattern
    // leaves the text alone.
    const Case cases[] = {
        {"plain", "a,b,c", ",", ".", "a.b.c"},
        {"rescans from the start", "aaaa", "aa", "a", "a"},
        {"seam creates a new match", "xaab", "ab", "b", "xb"},
        {"case-sensitive", "Aa", "a", "b", "Ab"},
        {"replacement contains the pattern ends", "a:b", ":", "::", "a::b"},
        {"empty pattern changes nothing", "abc", "", "x", "abc"},
        {"user id into a condition", "Contact_id=:Contact_id", ":Contact_id", "15", "Contact_id=15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QString::fromLatin1(c.text);
        ReplaceAll(text, QString::fromLatin1(c.pattern), QString::fromLatin1(c.repl));
        EXPECT_EQ(text, QString::fromLatin1(c.out));
    }

    // An underscore where the mask wants a digit means the place is still empty, and a text
    // shorter than its mask is not filled either. In "(12) _" the underscore stands at a place
    // that is no digit in the mask, so it does not count.
    EXPECT_FALSE(IsMaskFilled(QStringLiteral("12_"), QStringLiteral("999")));
    EXPECT_TRUE(IsMaskFilled(QStringLiteral("123"), QStringLiteral("999")));
    EXPECT_FALSE(IsMaskFilled(QStringLiteral("12"), QStringLiteral("999")));
    EXPECT_TRUE(IsMaskFilled(QStringLiteral("(12) _"), QStringLiteral("(99) -")));
    EXPECT_TRUE(IsMaskFilled(QString(), QString()));
}

TEST(ServiceRoutines, DatesAndWorkDays)
{
    const QDateTime when(QDate(2024, 5, 17), QTime(13, 45, 27, 512));
    EXPECT_EQ(DateOnly(when), QDateTime(QDate(2024, 5, 17), QTime(0, 0)));
    EXPECT_EQ(TruncTimeToSeconds(when), QTime(13, 45, 27));
    EXPECT_EQ(TruncTimeToMinutes(when), QTime(13, 45));

    // without the settings dialog: its defaults, Monday to Friday
    EXPECT_TRUE(IsWorkDay(1));
    EXPECT_TRUE(IsWorkDay(5));
    EXPECT_FALSE(IsWorkDay(6));
    EXPECT_FALSE(IsWorkDay(7));
    OptionsScope scope; // Monday, Wednesday, Friday and Sunday
    EXPECT_TRUE(IsWorkDay(1));
    EXPECT_FALSE(IsWorkDay(2));
    EXPECT_TRUE(IsWorkDay(7));
    // Entry 0 of the fake is false, so a true result shows that day 0 was turned into Monday
    // before the options were asked.
    EXPECT_TRUE(IsWorkDay(0)); // out of range reads Monday
    EXPECT_TRUE(IsWorkDay(8));
}

// The result must not depend on how the file is cut into blocks while reading, and an empty file
// is a valid input with checksum 0.
TEST(ServiceRoutines, FileCrcIsTheStandardCrc32)
{
    test::TempAppDir dir;
    struct Case { const char* name; QByteArray content; quint32 crc; };
    const Case cases[] = {
        {"check value", QByteArray("123456789"), 0xCBF43926u},
        {"empty file", QByteArray(), 0u},
        {"one zero byte", QByteArray(1, '\0'), 0xD202EF8Du},
        {"larger than one block", QByteArray(200000, 'a'), 0u /* computed below */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.writeFile(QString::fromLatin1(c.name), c.content);
        // These starting values differ from what an empty file gives (0, 0 and 0), so a result
        // that was never written cannot pass unnoticed.
        quint32 crc = 1;
        qint64 size = -1;
        int readError = -1;
        GetFileCrc(path, crc, size, readError);
        EXPECT_EQ(readError, 0);
        EXPECT_EQ(size, c.content.size());
        quint32 expected = c.crc;
        if (c.content.size() > 100000) {
            // CRC-32 starts with all bits set and is inverted at the end. UpdateCrc32 does just
            // the middle part, so the caller has to do both.
            quint32 running = 0xFFFFFFFFu; // the same bytes fed in one go
            UpdateCrc32(c.content.constData(), running, c.content.size());
            expected = ~running;
            // The table holds 0 for this case, so a computed 0 could not be told from the
            // placeholder.
            EXPECT_NE(expected, 0u);
        }
        EXPECT_EQ(crc, expected);
    }
    quint32 crc;
    qint64 size;
    int readError;
    // A file that cannot be opened is reported by an exception, not through readError.
    EXPECT_THROW(GetFileCrc(dir.filePath(QStringLiteral("missing")), crc, size, readError), Error);
}

TEST(ServiceRoutines, TempFileNameStaysInTheTempFolder)
{
    test::TempAppDir dir;
    // Without options there is no folder to use, and the answer is an empty name instead of an
    // exception.
    EXPECT_EQ(GetTempFileName(QStringLiteral("a.txt")), QString()); // no settings dialog yet

    OptionsScope scope;
    scope.options.path = dir.path() + QStringLiteral("QR_temp"); // no trailing separator
    const QString folder = dir.path() + QStringLiteral("QR_temp/");

    // The call does more than build a name: it adds the missing separator, stores the path back in
    // the options and creates the folder.
    EXPECT_EQ(GetTempFileName(QStringLiteral("a.txt")), folder + QStringLiteral("a.txt"));
    EXPECT_EQ(scope.options.path, folder); // the option itself gets the separator
    EXPECT_TRUE(QDir(folder).exists());

    // an existing file is deleted and its name reused
    dir.writeFile(QStringLiteral("QR_temp/b.doc"), "old");
    EXPECT_EQ(GetTempFileName(QStringLiteral("b.doc")), folder + QStringLiteral("b.doc"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("b.doc")));

    // one that cannot be deleted (here a folder with content) gives name[n].ext
    dir.writeFile(QStringLiteral("QR_temp/c.txt/inside"), "x");
    dir.writeFile(QStringLiteral("QR_temp/c[1].txt/inside"), "x");
    EXPECT_EQ(GetTempFileName(QStringLiteral("c.txt")), folder + QStringLiteral("c[2].txt"));

    // stored names with folders keep only the file name; nothing outside is touched
    const QString outside = dir.writeFile(QStringLiteral("victim.txt"), "keep");
    // Everything up to the last slash or backslash is cut, so a relative path, a Windows path and
    // an absolute path all end up inside the temporary folder.
    EXPECT_EQ(GetTempFileName(QStringLiteral("../victim.txt")), folder + QStringLiteral("victim.txt"));
    EXPECT_EQ(GetTempFileName(QStringLiteral("C:\\docs\\d.pdf")), folder + QStringLiteral("d.pdf"));
    EXPECT_EQ(GetTempFileName(outside), folder + QStringLiteral("victim.txt"));
    EXPECT_TRUE(QFile::exists(outside));

    // After the folders are cut, these leave nothing, "." or "..": "dir/.." becomes ".." and
    // "dir\\" becomes empty. None of them names a file, and the dots would point at the folder
    // itself or its parent.
    for (const char* bad : {"", ".", "..", "dir/..", "dir\\"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(GetTempFileName(QString::fromLatin1(bad)), Error);
    }
    EXPECT_TRUE(QDir(dir.path()).exists());
}

TEST(ServiceRoutines, AddInfoTypeRightsFilter)
{
    {
        // The inner block ends the administrator's scope before the ordinary user's begins; an
        // administrator gets an empty filter.
        UserScope admin(1, true);
        EXPECT_TRUE(GetAddInfoTypeRightsFilter(QStringLiteral("and"), QStringLiteral("CanRead")).IsEmpty());
    }
    UserScope user(15, false);
    const TSQLBoundText filter = GetAddInfoTypeRightsFilter(QStringLiteral("and"), QStringLiteral("CanRead"));
    EXPECT_TRUE(filter.Text.startsWith(QStringLiteral("and ( cm_AddInfoType.id in ( SELECT Subj_id")))
        << filter.Text.toStdString();
    // the user is a bound value, for his own rows and his groups' alike
    EXPECT_FALSE(filter.Text.contains(QStringLiteral("15")));
    // The placeholder occurs twice in the text but has one entry in the parameter list, so a
    // single value serves both places.
    EXPECT_EQ(filter.Text.count(u':' + kRightsContactParam), 2);
    EXPECT_EQ(filter.Params, (TSQLParamList{{kRightsContactParam, QVariant(qlonglong(15))}}));
    EXPECT_TRUE(filter.Text.contains(QStringLiteral("(cm_admAddInfoTypeRight.CanRead = 1)")));
    const TSQLBoundText write = GetAddInfoTypeRightsFilter(QString(), QStringLiteral("CanWrite"));
    EXPECT_TRUE(write.Text.contains(QStringLiteral("CanWrite = 1")));
    EXPECT_FALSE(write.Text.contains(QStringLiteral("CanRead")));
    // The name of the right becomes part of the statement and cannot be bound as a value, so
    // anything that is not a plain column name is refused.
    EXPECT_THROW(GetAddInfoTypeRightsFilter(QString(), QStringLiteral("1=1) or (1")), Error);
}

TEST(ServiceRoutines, VersionCaption)
{
    // Has to run first, as it fills ProgramVersion and the caption read below. By the formula,
    // version 2.3.4 gives 2 + 0.3 + 0.04 = 2.34.
    BuildVersionCaption();
    // cm_Version.version is compared with this formula's result
    EXPECT_DOUBLE_EQ(ProgramVersion, kVersionMajor + kVersionMinor / 10.0 + kVersionRelease / 100.0);
    // no connection: the engine is not named (AboutWindow checks it is)
    EXPECT_EQ(GetVersionCaption(), QString::fromLatin1(kVersionText) + QStringLiteral(" ENG"));
}

TEST(ServiceRoutines, RegistryIntegersBelowTheProgramKey)
{
    test::TempAppDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.ini"));
    Registry::setDefaultFileName(file); // before the shared registry's first use
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("HomePageFrame"), QStringLiteral("WorkAreaWidth"), 7), 7);
    WriteRegistryInteger(QStringLiteral("HomePageFrame"), QStringLiteral("WorkAreaWidth"), 2);
    // A leading backslash makes no difference, nor does the letter case of a value name: this is
    // read back below without the backslash and as group_id.
    WriteRegistryInteger(QStringLiteral("\\Marketing\\LastGroup"), QStringLiteral("Group_id"), 12);
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("HomePageFrame"), QStringLiteral("WorkAreaWidth"), 7), 2);
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("Marketing\\LastGroup"), QStringLiteral("group_id"), 0), 12);
    EXPECT_FALSE(SharedRegistry().hasCurrentKey()); // the key is closed after each call

    // A second registry object on the same file shows that the values really reached the file and
    // lie below the program's own key.
    Registry other(file); // what another program instance reads
    ASSERT_TRUE(other.openKey(QStringLiteral("\\Software\\Vantorell\\Q&R\\Marketing\\LastGroup"), false));
    EXPECT_EQ(other.readInteger(QStringLiteral("Group_id")), 12);
    // The file lies in this test's temporary folder, so the default name is reset before later
    // tests use it.
    Registry::setDefaultFileName(QString());
}

// A value missing when read counts as read with its default: written back
// unchanged it leaves the one another instance stored meanwhile; changed, it is written.
TEST(ServiceRoutines, ARegistryIntegerLeftAtItsDefaultKeepsTheOneStoredMeanwhile)
{
    test::TempAppDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.ini"));
    Registry::setDefaultFileName(file);
    // Writes through its own registry object, so the shared one does not learn of the change. A
    // failed assertion inside leaves just this lambda, not the test.
    const auto storeElsewhere = [&](int value) {
        Registry other(file);
        ASSERT_TRUE(other.openKey(QStringLiteral("\\Software\\Vantorell\\Q&R\\HomePageFrame"), true));
        other.writeInteger(QStringLiteral("WorkAreaHeight"), value);
        other.closeKey();
    };
    // The order matters: this read finds nothing and remembers the default 0, and the later write
    // is compared with that.
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("HomePageFrame"), QStringLiteral("WorkAreaHeight"), 0), 0);
    storeElsewhere(2);
    // 0 equals what was last read, so nothing is written and the 2 stored in between survives.
    WriteRegistryInteger(QStringLiteral("HomePageFrame"), QStringLiteral("WorkAreaHeight"), 0);
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("HomePageFrame"), QStringLiteral("WorkAreaHeight"), 0), 2);
    // The last read gave 2, so 1 is a change and replaces it.
    WriteRegistryInteger(QStringLiteral("HomePageFrame"), QStringLiteral("WorkAreaHeight"), 1);
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("HomePageFrame"), QStringLiteral("WorkAreaHeight"), 0), 1);
    Registry::setDefaultFileName(QString());
}

#include "platform/store/Registry.h"
#include "platform/util/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

using namespace vcrm;

namespace {

const QString kRoot = QStringLiteral("\\Software\\Vantorell\\Q&R");

class RegistryTest : public ::testing::Test
{
protected:
    QString file() const { return m_dir.filePath(QStringLiteral("Vantorell/registry.ini")); }

    static QByteArray content(const QString& fileName)
    {
        QFile f(fileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeRaw(const QByteArray& text) const
    {
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(RegistryTest, PathsAreNormalisedAndNamesIgnoreCase)
{
    Registry reg(file());
    EXPECT_FALSE(reg.hasCurrentKey());
    EXPECT_FALSE(reg.openKey(kRoot + QStringLiteral("\\LoginForm"), false));
    EXPECT_FALSE(reg.hasCurrentKey());

    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\\\Vantorell\\Q&R\\Options\\Global\\"), true));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Vantorell\\Q&R\\Options\\Global"));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\SOFTWARE\\vantorell\\q&r\\OPTIONS\\global"), false));
    // the spelling of the first creation is what shows
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Vantorell\\Q&R\\Options\\Global"));

    struct Case { const char* name; const char* path; bool exists; };
    const Case cases[] = {
        {"absolute", "\\Software\\Vantorell\\Q&R\\Options", true},
        {"doubled separators", "\\\\Software\\\\Vantorell\\Q&R\\\\Options\\\\", true},
        {"other case", "\\software\\VANTORELL\\q&r", true},
        {"relative to the open key", "Task", false},
        {"a value is no key", "\\Software\\Vantorell\\Q&R\\Options\\Global\\Filter", false},
    };
    reg.writeBool(QStringLiteral("Filter"), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reg.keyExists(QString::fromUtf8(c.path)), c.exists);
    }
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Vantorell\\Q&R\\Options"), false));
    ASSERT_TRUE(reg.openKey(QStringLiteral("Task"), true)); // relative
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Vantorell\\Q&R\\Options\\Task"));
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Vantorell\\Q&R\\Options"), false));
    EXPECT_EQ(reg.getKeyNames(), (QStringList{QStringLiteral("Global"), QStringLiteral("Task")}));
    EXPECT_TRUE(reg.hasSubKeys());
    reg.closeKey();
    EXPECT_TRUE(reg.currentPath().isEmpty());
    // with no key open a relative path starts at the top
    EXPECT_TRUE(reg.keyExists(QStringLiteral("Software\\Vantorell")));
}

TEST_F(RegistryTest, TypedValuesRoundTripThroughTheFile)
{
    const QDateTime when(QDate(2024, 2, 29), QTime(17, 30, 15));
    const QByteArray bytes("\x00\x01\xFE\xFF", 4);
    const QString oddText = QStringLiteral("Реквизиты = 100%; [x]\nline two\tend ");
    {
        Registry reg(file());
        ASSERT_TRUE(reg.openKey(kRoot + QStringLiteral("\\Types"), true));
        reg.writeString(QStringLiteral("Text"), oddText);
        reg.writeString(QStringLiteral("Empty"), QString());
        reg.writeInteger(QStringLiteral("Min"), std::numeric_limits<int>::min());
        reg.writeInteger(QStringLiteral("Max"), std::numeric_limits<int>::max());
        reg.writeBool(QStringLiteral("Opened"), true);
        reg.writeFloat(QStringLiteral("Rate"), 0.1);
        reg.writeDateTime(QStringLiteral("SaleDateBegin"), when);
        reg.writeBinaryData(QStringLiteral("Layout"), bytes);
        reg.writeBinaryData(QStringLiteral("Nothing"), QByteArray());
        reg.writeString(QStringLiteral("odd=name[];%\\"), QStringLiteral("v"));
        ASSERT_TRUE(reg.openKey(kRoot + QStringLiteral("\\Odd ] key %41"), true));
    } // the destructor writes
    // the user's settings are the user's alone
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(file()) & (others | QFile::ReadOwner | QFile::WriteOwner),
              QFile::ReadOwner | QFile::WriteOwner);
    Registry reg(file());
    EXPECT_TRUE(reg.loadError().isEmpty()) << reg.loadError().toStdString();
    EXPECT_TRUE(reg.keyExists(kRoot + QStringLiteral("\\odd ] KEY %41")));
    ASSERT_TRUE(reg.openKey(kRoot + QStringLiteral("\\Types"), false));
    EXPECT_EQ(reg.readString(QStringLiteral("Text")), oddText);
    EXPECT_EQ(reg.readString(QStringLiteral("Empty")), QString());
    EXPECT_EQ(reg.readInteger(QStringLiteral("min")), std::numeric_limits<int>::min());
    EXPECT_EQ(reg.readInteger(QStringLiteral("MAX")), std::numeric_limits<int>::max());
    EXPECT_TRUE(reg.readBool(QStringLiteral("Opened")));
    EXPECT_EQ(reg.readFloat(QStringLiteral("Rate")), 0.1);
    EXPECT_EQ(reg.readDateTime(QStringLiteral("SaleDateBegin")), when);
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("Layout")), bytes);
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("Nothing")), QByteArray());
    EXPECT_EQ(reg.readString(QStringLiteral("ODD=NAME[];%\\")), QStringLiteral("v"));
    EXPECT_EQ(reg.getValueNames(),
              (QStringList{QStringLiteral("Text"), QStringLiteral("Empty"), QStringLiteral("Min"), QStringLiteral("Max"),
                           QStringLiteral("Opened"), QStringLiteral("Rate"), QStringLiteral("SaleDateBegin"),
                           QStringLiteral("Layout"), QStringLiteral("Nothing"), QStringLiteral("odd=name[];%\\")}));
}

TEST_F(RegistryTest, ReadsCheckTypeAndPresenceAsThePlatformDoes)
{
    Registry reg(file());
    EXPECT_THROW(reg.readString(QStringLiteral("Any")), Error); // no key open
    EXPECT_THROW(reg.writeInteger(QStringLiteral("Any"), 1), Error);
    EXPECT_FALSE(reg.valueExists(QStringLiteral("Any")));

    ASSERT_TRUE(reg.openKey(kRoot + QStringLiteral("\\Options\\Global"), true));
    reg.writeString(QStringLiteral("Text"), QStringLiteral("yes"));
    reg.writeInteger(QStringLiteral("Two"), 2);
    reg.writeFloat(QStringLiteral("Float"), 1.5);
    reg.writeBinaryData(QStringLiteral("Eight"), QByteArray::fromHex("000000000000f83f")); // 1.5 as 8 bytes
    reg.writeBinaryData(QStringLiteral("Three"), QByteArray("abc"));

    EXPECT_EQ(reg.readString(QStringLiteral("Missing")), QString()); // a missing text reads empty
    EXPECT_TRUE(reg.readBool(QStringLiteral("Two")));                  // nonzero is true
    EXPECT_EQ(reg.readFloat(QStringLiteral("Eight")), 1.5);            // floats are 8 binary bytes
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("Float")), QByteArray::fromHex("000000000000f83f"));

    struct Case { const char* name; std::function<void()> read; };
    const Case throwing[] = {
        {"integer missing", [&] { reg.readInteger(QStringLiteral("Missing")); }},
        {"Boolean missing", [&] { reg.readBool(QStringLiteral("Missing")); }},
        {"date-time missing", [&] { reg.readDateTime(QStringLiteral("Missing")); }},
        {"binary missing", [&] { reg.readBinaryData(QStringLiteral("Missing")); }},
        {"Boolean stored as text", [&] { reg.readBool(QStringLiteral("Text")); }},
        {"text stored as integer", [&] { reg.readString(QStringLiteral("Two")); }},
        {"float of other size", [&] { reg.readFloat(QStringLiteral("Three")); }},
        {"binary stored as integer", [&] { reg.readBinaryData(QStringLiteral("Two")); }},
    };
    for (const Case& c : throwing) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.read(), Error);
    }
    try {
        reg.readInteger(QStringLiteral("Missing"));
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Missing")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("Options\\Global")));
    }
}

TEST_F(RegistryTest, DeletesKeysWithSubkeysAndValues)
{
    Registry reg(file());
    ASSERT_TRUE(reg.openKey(kRoot + QStringLiteral("\\fmContact\\Pages"), true));
    reg.writeString(QStringLiteral("A"), QStringLiteral("General"));
    reg.writeString(QStringLiteral("B-Unvisible"), QStringLiteral("Notes"));
    EXPECT_TRUE(reg.deleteValue(QStringLiteral("b-unvisible")));
    EXPECT_FALSE(reg.deleteValue(QStringLiteral("B-Unvisible")));
    EXPECT_EQ(reg.getValueNames(), QStringList{QStringLiteral("A")});
    ASSERT_TRUE(reg.openKey(kRoot + QStringLiteral("\\Marketing\\LastGroup"), true));
    reg.writeInteger(QStringLiteral("Group_id"), 5);

    EXPECT_FALSE(reg.deleteKey(kRoot + QStringLiteral("\\NoSuchKey")));
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("\\"))); // the top cannot go
    // deleting a key above the open one leaves no key open
    EXPECT_TRUE(reg.deleteKey(QStringLiteral("\\software\\vantorell\\q&r")));
    EXPECT_FALSE(reg.hasCurrentKey());
    EXPECT_FALSE(reg.keyExists(kRoot + QStringLiteral("\\fmContact\\Pages")));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("\\Software\\Vantorell")));

    Registry other(file()); // the deletion is in the file at once
    EXPECT_FALSE(other.keyExists(kRoot));
    EXPECT_FALSE(content(file()).contains("Group_id"));
}

// A key open for a scope is closed on every way out of it, an exception's
// too, with what was written under it in the file; a scope that found no key
// to open closes nothing: the key open before stays open.
TEST_F(RegistryTest, AKeyScopeClosesItsKeyOnEveryWayOutAndOnlyAKeyItOpened)
{
    Registry registry(file());
    try {
        RegistryKeyScope key(registry, kRoot + QStringLiteral("\\Layout"), true);
        ASSERT_TRUE(key.open());
        registry.writeInteger(QStringLiteral("Width"), 240);
        registry.readInteger(QStringLiteral("Missing")); // fails the read
        ADD_FAILURE() << "a missing value was read";
    } catch (const Error&) {
    }
    EXPECT_FALSE(registry.hasCurrentKey());
    Registry other(file());
    ASSERT_TRUE(other.openKey(kRoot + QStringLiteral("\\Layout"), false));
    EXPECT_EQ(other.readInteger(QStringLiteral("Width")), 240);

    ASSERT_TRUE(registry.openKey(kRoot + QStringLiteral("\\Options"), true));
    {
        RegistryKeyScope missing(registry, kRoot + QStringLiteral("\\Nowhere"), false);
        EXPECT_FALSE(missing.open());
    }
    EXPECT_EQ(registry.currentPath(), QStringLiteral("Software\\Vantorell\\Q&R\\Options"));
}

TEST_F(RegistryTest, TwoObjectsOnOneFileSeeEachOther)
{
    Registry first(file());
    Registry second(file());
    ASSERT_TRUE(first.openKey(kRoot + QStringLiteral("\\LoginForm"), true));
    first.writeInteger(QStringLiteral("UserID"), 7);
    ASSERT_TRUE(second.openKey(kRoot + QStringLiteral("\\Contacts"), true));
    second.writeInteger(QStringLiteral("StartGroupID"), 3);
    first.closeKey();  // writes UserID
    second.closeKey(); // reads the file again and writes StartGroupID on top

    Registry third(file());
    ASSERT_TRUE(third.openKey(kRoot + QStringLiteral("\\LoginForm"), false));
    EXPECT_EQ(third.readInteger(QStringLiteral("UserID")), 7);
    ASSERT_TRUE(first.openKey(kRoot + QStringLiteral("\\Contacts"), false));
    EXPECT_EQ(first.readInteger(QStringLiteral("StartGroupID")), 3);

    // a later change by one is seen by the other's next read
    second.openKey(kRoot + QStringLiteral("\\Contacts"), false);
    second.writeInteger(QStringLiteral("StartGroupID"), 4);
    second.flush();
    EXPECT_EQ(first.readInteger(QStringLiteral("StartGroupID")), 4);
}

TEST_F(RegistryTest, AnOpenKeyFollowsItsKeyInAnyCaseAcrossOtherWriters)
{
    Registry writer(file());
    ASSERT_TRUE(writer.openKey(kRoot + QStringLiteral("\\Contacts\\Grid"), true));
    writer.writeInteger(QStringLiteral("Width"), 120);
    writer.closeKey();

    Registry reader(file());
    ASSERT_TRUE(reader.openKey(QStringLiteral("\\SOFTWARE\\vantorell\\q&r\\CONTACTS\\grid"), false));
    EXPECT_EQ(reader.readInteger(QStringLiteral("width")), 120);

    // the key deleted by another object: the open key reads nothing...
    writer.deleteKey(kRoot + QStringLiteral("\\Contacts"));
    EXPECT_FALSE(reader.valueExists(QStringLiteral("Width")));
    EXPECT_THROW(reader.readInteger(QStringLiteral("Width")), Error);
    // ...until it is made again, in another spelling, with another value
    ASSERT_TRUE(writer.openKey(kRoot + QStringLiteral("\\contacts\\GRID"), true));
    writer.writeInteger(QStringLiteral("Width"), 80);
    writer.closeKey();
    EXPECT_EQ(reader.readInteger(QStringLiteral("Width")), 80);
    EXPECT_EQ(reader.getValueNames(), QStringList{QStringLiteral("Width")});
}

TEST_F(RegistryTest, HeldWritesReachTheFileOnceWhenTheLastHoldEnds)
{
    {
        Registry seed(file());
        ASSERT_TRUE(seed.openKey(kRoot + QStringLiteral("\\Grid\\Columns\\Old"), true));
        seed.writeInteger(QStringLiteral("Width"), 10);
    }
    Registry reg(file());
    Registry other(file());
    {
        RegistryWriteHold outer(reg);
        {
            RegistryWriteHold inner(reg);
            EXPECT_TRUE(reg.deleteKey(kRoot + QStringLiteral("\\Grid\\Columns")));
            for (const char* column : {"Name", "Phone"}) {
                ASSERT_TRUE(reg.openKey(kRoot + QStringLiteral("\\Grid\\Columns\\") + QLatin1String(column), true));
                reg.writeInteger(QStringLiteral("Width"), 80);
            }
            reg.closeKey();
            inner.release(); // an inner hold's end writes nothing
        }
        // the holder reads its own changes; nobody else sees them yet
        EXPECT_FALSE(reg.keyExists(kRoot + QStringLiteral("\\Grid\\Columns\\Old")));
        EXPECT_TRUE(reg.keyExists(kRoot + QStringLiteral("\\Grid\\Columns\\Phone")));
        EXPECT_TRUE(other.keyExists(kRoot + QStringLiteral("\\Grid\\Columns\\Old")));
        EXPECT_FALSE(content(file()).contains("Phone"));
        outer.release();
    }
    EXPECT_FALSE(other.keyExists(kRoot + QStringLiteral("\\Grid\\Columns\\Old")));
    ASSERT_TRUE(other.openKey(kRoot + QStringLiteral("\\Grid\\Columns\\Name"), false));
    EXPECT_EQ(other.readInteger(QStringLiteral("Width")), 80);

    // a hold left by an exception writes nothing, and the registry writes as
    // before afterwards: its changes are not lost
    try {
        RegistryWriteHold hold(reg);
        ASSERT_TRUE(reg.openKey(kRoot + QStringLiteral("\\Grid"), true));
        reg.writeBool(QStringLiteral("Footer"), true);
        throw Error(QStringLiteral("storing stopped"));
    } catch (const Error&) {
    }
    EXPECT_FALSE(reg.writesHeld());
    EXPECT_FALSE(content(file()).contains("Footer"));
    reg.closeKey();
    EXPECT_TRUE(content(file()).contains("Footer"));
}

TEST_F(RegistryTest, HeldReadsSeeOneStateOfTheFileAndLoseNoOtherWrite)
{
    const QString grid = kRoot + QStringLiteral("\\Grid");
    {
        Registry seed(file());
        ASSERT_TRUE(seed.openKey(grid, true));
        seed.writeInteger(QStringLiteral("Width"), 80);
    }
    Registry reg(file());
    Registry other(file());
    {
        RegistryReadHold hold(reg);
        ASSERT_TRUE(reg.openKey(grid, false));
        EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 80);
        ASSERT_TRUE(other.openKey(grid, false));
        other.writeInteger(QStringLiteral("Width"), 90);
        other.writeInteger(QStringLiteral("Other"), 1);
        other.flush();
        // read from the state the hold first looked at
        EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 80);
        EXPECT_FALSE(reg.valueExists(QStringLiteral("Other")));
        // a write in the hold still reads the changed file first
        reg.writeInteger(QStringLiteral("Footer"), 1);
        reg.flush();
    }
    Registry fresh(file());
    ASSERT_TRUE(fresh.openKey(grid, false));
    EXPECT_EQ(fresh.readInteger(QStringLiteral("Width")), 90);
    EXPECT_EQ(fresh.readInteger(QStringLiteral("Other")), 1);
    EXPECT_EQ(fresh.readInteger(QStringLiteral("Footer")), 1);
    EXPECT_EQ(reg.readInteger(QStringLiteral("Other")), 1);

    // a registry made over the unchanged file has a tree of its own: changes
    // another object holds back are not in it
    {
        RegistryWriteHold writes(fresh);
        fresh.writeInteger(QStringLiteral("Width"), 100);
        Registry same(file());
        ASSERT_TRUE(same.openKey(grid, false));
        EXPECT_EQ(same.readInteger(QStringLiteral("Width")), 90);
        writes.release();
    }
    Registry after(file());
    ASSERT_TRUE(after.openKey(grid, false));
    EXPECT_EQ(after.readInteger(QStringLiteral("Width")), 100);
}

TEST_F(RegistryTest, AChangeThatLeavesTheFileAsItIsReplacesNothing)
{
    const auto inode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(file()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const QString grid = kRoot + QStringLiteral("\\Grid");
    Registry reg(file());
    ASSERT_TRUE(reg.openKey(grid + QStringLiteral("\\Columns\\Name"), true));
    reg.writeInteger(QStringLiteral("Width"), 80);
    reg.closeKey();
    const ino_t written = inode();
    ASSERT_NE(written, ino_t(0));

    // the same value again, and a key deleted and made again as it was
    ASSERT_TRUE(reg.openKey(grid + QStringLiteral("\\Columns\\Name"), false));
    reg.writeInteger(QStringLiteral("Width"), 80);
    reg.closeKey();
    {
        RegistryWriteHold hold(reg);
        ASSERT_TRUE(reg.deleteKey(grid + QStringLiteral("\\Columns")));
        ASSERT_TRUE(reg.openKey(grid + QStringLiteral("\\Columns\\Name"), true));
        reg.writeInteger(QStringLiteral("Width"), 80);
        hold.release();
    }
    EXPECT_EQ(inode(), written);

    ASSERT_TRUE(reg.openKey(grid + QStringLiteral("\\Columns\\Name"), false));
    reg.writeInteger(QStringLiteral("Width"), 90);
    reg.closeKey();
    EXPECT_NE(inode(), written);
    Registry other(file());
    ASSERT_TRUE(other.openKey(grid + QStringLiteral("\\Columns\\Name"), false));
    EXPECT_EQ(other.readInteger(QStringLiteral("Width")), 90);
}

TEST_F(RegistryTest, DamagedFileIsKeptAsideAndTheTreeStartsEmpty)
{
    struct Case { const char* name; QByteArray text; };
    const Case cases[] = {
        {"stray line", "[\\Software]\nthis is not a value\n"},
        {"unknown type", "[\\Software]\nX=date:2024\n"},
        {"bad integer", "[\\Software]\nX=int:12a\n"},
        {"odd hex", "[\\Software]\nX=bin:abc\n"},
        {"value before any key", "X=int:1\n"},
        {"key without backslash", "[Software]\n"},
        {"bad escape", "[\\Software]\nX=str:100%\n"},
        {"not UTF-8", "[\\Software]\nX=str:\xC3\x28\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.text);
        const QString bad = file() + QStringLiteral(".bad");
        {
            Registry reg(file());
            EXPECT_TRUE(reg.loadError().contains(QDir::toNativeSeparators(file()))) << reg.loadError().toStdString();
            EXPECT_FALSE(reg.keyExists(QStringLiteral("\\Software")));
            EXPECT_EQ(content(bad), c.text);
            EXPECT_FALSE(QFile::exists(file()));
            // the program goes on with an empty tree and writes a sound file
            ASSERT_TRUE(reg.openKey(kRoot, true));
            reg.writeInteger(QStringLiteral("X"), 1);
        }
        Registry again(file());
        EXPECT_TRUE(again.loadError().isEmpty());
        EXPECT_TRUE(again.keyExists(kRoot));
    }
}

TEST_F(RegistryTest, UnreadableFileIsNeverReplaced)
{
    ASSERT_TRUE(QDir().mkpath(file())); // a folder where the file should be
    Registry reg(file());
    EXPECT_FALSE(reg.loadError().isEmpty());
    EXPECT_FALSE(reg.openKey(kRoot, false));
    EXPECT_THROW(reg.openKey(kRoot, true), Error);
    EXPECT_TRUE(QFileInfo(file()).isDir());
}

TEST_F(RegistryTest, DefaultFileCanBeRedirected)
{
    Registry::setDefaultFileName(file());
    {
        Registry reg;
        EXPECT_EQ(reg.fileName(), file());
        ASSERT_TRUE(reg.openKey(kRoot, true));
    }
    Registry::setDefaultFileName(QString());
    EXPECT_TRUE(Registry::defaultFileName().endsWith(QStringLiteral("/Vantorell/registry.ini")));
    EXPECT_TRUE(QFile::exists(file()));
}

// A day count that is no date (NaN, infinity, out of range) is refused like
// any other value of the wrong type, never turned into a date.
TEST_F(RegistryTest, ADayCountThatIsNoDateReadsAsUndefinedBehaviour)
{
    Registry reg(file());
    ASSERT_TRUE(reg.openKey(kRoot + QStringLiteral("\\Dates"), true));
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300};
    for (double days : cases) {
        SCOPED_TRACE(days);
        reg.writeFloat(QStringLiteral("When"), days);
        EXPECT_THROW(reg.readDateTime(QStringLiteral("When")), Error);
    }
    reg.writeFloat(QStringLiteral("When"), 2.5);
    EXPECT_EQ(reg.readDateTime(QStringLiteral("When")), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
}

/*
 * Checks the store that keeps typed values and the layout of windows and controls in registry
 * sections. A caller opens a section, reads or writes, and closes it; closing, also by the
 * destructor, brings the values to the file, which the tests then read through a separate Registry
 * object. The load and save operations open their own section and must put back the one open
 * before. Two stores on the same root play two running instances of the program, and there the
 * order of first read, foreign write and own write decides the result.
 */
#include "core/TStorage.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"
#include "support/MouseDrag.h"
#include "support/SettingsFileHeld.h"
#include "support/TempDir.h"

#include <QSplitter>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace vcrm {
namespace {

// Has no trailing backslash, so the tests add one wherever they build a full key from it.
const QString kRoot = QStringLiteral("\\Software\\Vantorell\\Q&R");

// Each test gets its own registry file.
class StorageTest : public ::testing::Test
{
protected:
    // The file name is set before a test makes any store or registry object, so all of them work
    // on the temporary file.
    void SetUp() override
    {
        Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
    }
    // The default name is reset while the temporary directory still exists, as the member is
    // destroyed only after this call.
    void TearDown() override { Registry::setDefaultFileName(QString()); }

    // A value as another registry object sees it once the store has written it.
    static QVariant stored(const QString& key, const QString& name)
    {
        // An invalid QVariant stands for a missing key or value and so differs from a stored 0.
        // The value is read as an integer, so this helper suits numbers and flags but not text.
        Registry registry;
        if (!registry.openKey(key, false) || !registry.valueExists(name))
            return QVariant();
        return registry.readInteger(name);
    }

    test::TempAppDir dir;
};

TEST_F(StorageTest, RootGetsATrailingBackslashAndSectionsLieBelowIt)
{
    // Both spellings give the same root: a missing backslash is added, and one already there is
    // not doubled.
    EXPECT_EQ(TStorage(kRoot).root(), kRoot + QLatin1Char('\\'));
    EXPECT_EQ(TStorage(kRoot + QLatin1Char('\\')).root(), kRoot + QLatin1Char('\\'));
    EXPECT_EQ(TStorage::defaultRoot(), kRoot);
    {
        TStorage storage(kRoot);
        // A backslash in the name leads to a nested key, while section() returns the name as it
        // was given, without the root.
        storage.openSection(QStringLiteral("Contacts\\Left"));
        EXPECT_EQ(storage.section(), QStringLiteral("Contacts\\Left"));
        storage.writeInteger(QStringLiteral("Width"), 240);
    } // the destructor closes the section and writes it
    EXPECT_EQ(stored(kRoot + QStringLiteral("\\Contacts\\Left"), QStringLiteral("Width")), QVariant(240));
}

TEST_F(StorageTest, TypedValuesRoundTripAndMissingOnesGiveTheDefault)
{
    // A leap day with seconds but no milliseconds; the moment has to come back equal to this.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 30));
    {
        TStorage storage(kRoot);
        storage.openSection(QStringLiteral("Documents"));
        storage.writeInteger(QStringLiteral("Count"), -17);
        storage.writeFloat(QStringLiteral("Ratio"), 2.75);
        storage.writeString(QStringLiteral("Name"), QStringLiteral("Реквизиты & co"));
        storage.writeBool(QStringLiteral("PeriodEnabled"), true);
        storage.writeDateTime(QStringLiteral("PeriodFrom"), when);
    }
    // A second store does the reading, so the values come from what the first one wrote when it
    // was destroyed, not from its memory.
    TStorage storage(kRoot);
    storage.openSection(QStringLiteral("Documents"));
    EXPECT_EQ(storage.readInteger(QStringLiteral("Count"), 0), -17);
    EXPECT_DOUBLE_EQ(storage.readFloat(QStringLiteral("Ratio"), 0), 2.75);
    EXPECT_EQ(storage.readString(QStringLiteral("Name"), QString()), QStringLiteral("Реквизиты & co"));
    EXPECT_TRUE(storage.readBool(QStringLiteral("PeriodEnabled"), false));
    EXPECT_EQ(storage.readDateTime(QStringLiteral("PeriodFrom"), QDateTime()), when);

    EXPECT_EQ(storage.readInteger(QStringLiteral("Missing"), 5), 5);
    EXPECT_DOUBLE_EQ(storage.readFloat(QStringLiteral("Missing"), 1.5), 1.5);
    EXPECT_EQ(storage.readString(QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(storage.readBool(QStringLiteral("Missing"), true));
    EXPECT_EQ(storage.readDateTime(QStringLiteral("Missing"), when), when);
}

TEST_F(StorageTest, WithoutASectionReadsGiveDefaultsAndWritesFail)
{
    TStorage storage(kRoot);
    storage.openSection(QStringLiteral("A"));
    storage.writeInteger(QStringLiteral("X"), 1);
    // X is stored as 1 by now, yet the read below gives its default of 9, as no section is open to
    // look in. Writes throw instead of losing the value silently.
    storage.closeSection();
    EXPECT_TRUE(storage.section().isEmpty());
    EXPECT_EQ(storage.readInteger(QStringLiteral("X"), 9), 9);
    EXPECT_EQ(storage.readString(QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_THROW(storage.writeInteger(QStringLiteral("X"), 2), Error);
    EXPECT_THROW(storage.writeString(QStringLiteral("X"), QStringLiteral("v")), Error);
}

// The open height is set before the panel is opened or folded, so it is already known when the
// state changes.
void makePanel(TWebPanel& panel, bool opened, int openHeight, TAlign align)
{
    panel.setAlign(align);
    panel.setOpenHeight(openHeight);
    panel.setOpened(opened);
}

// One store operation, run twice by SectionRestore: with a section open before it and with none.
struct SectionCase
{
    const char* name;
    std::function<void(TStorage&)> operation;
};

// GoogleTest finds this overload through the namespace of the type and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const SectionCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each lambda makes its own widget, so the cases share nothing. As every test begins with a new
// registry file, the load cases also cover a section that was never saved.
const SectionCase kSectionCases[] = {
    {"saveForm", [](TStorage& s) { QWidget w; s.saveForm(QStringLiteral("Form"), w); }},
    {"loadForm", [](TStorage& s) { QWidget w; s.loadForm(QStringLiteral("Form"), w); }},
    {"saveControl", [](TStorage& s) { QWidget w; s.saveControl(QStringLiteral("Left"), w); }},
    {"loadControl", [](TStorage& s) { QWidget w; s.loadControl(QStringLiteral("Left"), w); }},
    {"saveWebPanel",
     [](TStorage& s) {
         TWebPanel w;
         makePanel(w, true, 100, ControlTypes::alNone);
         s.saveWebPanel(QStringLiteral("Actions"), w);
     }},
    {"loadWebPanel",
     [](TStorage& s) {
         TWebPanel w;
         makePanel(w, true, 100, ControlTypes::alNone);
         s.loadWebPanel(QStringLiteral("Actions"), w);
     }},
    {"savePageControl", [](TStorage& s) { TWebPageControl pc; s.savePageControl(QStringLiteral("Details"), pc); }},
    {"loadPageControl", [](TStorage& s) { TWebPageControl pc; s.loadPageControl(QStringLiteral("Details"), pc); }},
};

class SectionRestore : public StorageTest, public ::testing::WithParamInterface<SectionCase>
{
};

TEST_P(SectionRestore, TheSectionOpenBeforeIsOpenAgain)
{
    TStorage storage(kRoot);
    storage.openSection(QStringLiteral("Previous"));
    GetParam().operation(storage);
    EXPECT_EQ(storage.section(), QStringLiteral("Previous"));
    storage.writeInteger(QStringLiteral("After"), 1); // goes to the reopened section
    storage.closeSection();
    // Reading the value back under Previous proves that writes really go there again, not just
    // that section() returns the old name.
    EXPECT_EQ(stored(kRoot + QStringLiteral("\\Previous"), QStringLiteral("After")), QVariant(1));
}

TEST_P(SectionRestore, NoSectionOpenBeforeLeavesNoneOpen)
{
    TStorage storage(kRoot);
    GetParam().operation(storage);
    EXPECT_TRUE(storage.section().isEmpty());
}

// The case name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Operations, SectionRestore, ::testing::ValuesIn(kSectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StorageTest, AFailingLoadStillReopensThePreviousSection)
{
    TStorage storage(kRoot);
    storage.openSection(QStringLiteral("Form"));
    // loadForm expects a number here, so this text makes it fail after it has opened its own
    // section.
    storage.writeString(QStringLiteral("WindowState"), QStringLiteral("not a number"));
    // Form is left without closeSection; its value must still be kept, or the load below would
    // have nothing to fail on.
    storage.openSection(QStringLiteral("Previous"));
    QWidget form;
    EXPECT_THROW(storage.loadForm(QStringLiteral("Form"), form), Error);
    EXPECT_EQ(storage.section(), QStringLiteral("Previous"));
}

// The values reach the file as the store closes their section. The user's
// other instance of the program holds the settings file meanwhile: the save
// is refused, the file keeps what it held, and once the file is free the
// next save writes the value refused, not taking it for one already stored.
TEST_F(StorageTest, AValueRefusedAsItsSectionClosesIsWrittenByTheNextSave)
{
    // The save function turns its number into the one value that is checked: a form of that width,
    // a panel opened for 1 and folded for 0, or the number itself.
    struct Case
    {
        const char* name;
        QString key;
        QString value;
        std::function<void(TStorage&, int)> save; // the value saved as the number given
    };
    const Case cases[] = {
        {"form", QStringLiteral("Form"), QStringLiteral("Width"),
         [](TStorage& s, int width) {
             QWidget form;
             form.setGeometry(10, 10, width, 200);
             s.saveForm(QStringLiteral("Form"), form);
         }},
        {"panel", QStringLiteral("Actions"), QStringLiteral("Opened"),
         [](TStorage& s, int opened) {
             TWebPanel panel;
             makePanel(panel, opened != 0, 100, ControlTypes::alNone);
             s.saveWebPanel(QStringLiteral("Actions"), panel);
         }},
        {"section", QStringLiteral("Documents"), QStringLiteral("Period"),
         [](TStorage& s, int period) {
             s.inSection(QStringLiteral("Documents"), [&] { s.writeInteger(QStringLiteral("Period"), period); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = kRoot + u'\\' + c.key;
        // One store makes all three saves: 1, then 0 while the file is held, then 0 again. A new
        // store for the last save would have no memory of the refused value and would prove
        // nothing.
        TStorage storage(kRoot);
        c.save(storage, 1);
        ASSERT_EQ(stored(key, c.value), QVariant(1));
        {
            // The file is held only for this block, so the final save finds it free. The assertion
            // on held comes first, because without the hold the save would simply succeed.
            test::OtherInstanceWritingSettings other(Registry::defaultFileName());
            ASSERT_TRUE(other.held);
            EXPECT_THROW(c.save(storage, 0), Refusal);
        }
        EXPECT_EQ(stored(key, c.value), QVariant(1)) << "the refused value is not in the file";
        // The exception must not leave the section of the failed save open.
        EXPECT_TRUE(storage.section().isEmpty());
        c.save(storage, 0);
        EXPECT_EQ(stored(key, c.value), QVariant(0)) << "the next save wrote the refused value";
    }
}

TEST_F(StorageTest, FormPlaceAndSizeRoundTrip)
{
    TStorage storage(kRoot);
    QWidget saved;
    saved.setGeometry(120, 80, 640, 480);
    storage.saveForm(QStringLiteral("EmailMessageEditForm"), saved);
    QWidget loaded;
    // The second form starts with another place and size, so a load that did nothing would be
    // noticed.
    loaded.setGeometry(0, 0, 100, 100);
    storage.loadForm(QStringLiteral("EmailMessageEditForm"), loaded);
    EXPECT_EQ(loaded.pos(), saved.pos());
    EXPECT_EQ(loaded.size(), QSize(640, 480));
    EXPECT_FALSE(loaded.isMaximized());
}

TEST_F(StorageTest, MaximizedFormGetsItsStateButKeepsItsPlaceAndSize)
{
    TStorage storage(kRoot);
    storage.openSection(QStringLiteral("MainForm"));
    // 2 is the value of Qt::WindowMaximized. The 333 stored for each of the other four values must
    // not reach the form, which keeps its 300 x 200.
    storage.writeInteger(QStringLiteral("WindowState"), 2);
    for (const char* name : {"Left", "Top", "Width", "Height"})
        storage.writeInteger(QString::fromLatin1(name), 333);
    storage.closeSection();
    QWidget form;
    form.setGeometry(10, 20, 300, 200);
    storage.loadForm(QStringLiteral("MainForm"), form);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form.size(), QSize(300, 200));
}

// The align is a plain number because the test hands it to an ordinary QWidget as a property.
struct AlignCase
{
    const char* name;
    int align;
    QSize want; // stored 150 x 90 over a control of 40 x 30
};

void PrintTo(const AlignCase& c, std::ostream* os)
{
    *os << c.name;
}

// alNone, alTop, alBottom, alLeft, alRight, alClient
const AlignCase kAlignCases[] = {
    {"none_reads_both", 0, {150, 90}}, {"top_keeps_width", 1, {40, 90}},  {"bottom_keeps_width", 2, {40, 90}},
    {"left_keeps_height", 3, {150, 30}}, {"right_keeps_height", 4, {150, 30}}, {"client_reads_neither", 5, {40, 30}},
};

// The alignment decides which sizes may be loaded. At the top or bottom only the height is taken,
// at the left or right only the width, and a client-aligned control takes neither. With alTop, the
// stored 150 x 90 over 40 x 30 gives 40 x 90.
class ControlAlign : public StorageTest, public ::testing::WithParamInterface<AlignCase>
{
};

TEST_P(ControlAlign, LoadControlFollowsTheAlignment)
{
    const AlignCase& c = GetParam();
    TStorage storage(kRoot);
    storage.openSection(QStringLiteral("ContactsLeft"));
    storage.writeInteger(QStringLiteral("Width"), 150);
    storage.writeInteger(QStringLiteral("Height"), 90);
    storage.closeSection();
    QWidget control;
    control.resize(40, 30);
    // An ordinary QWidget has no alignment of its own, so a dynamic property supplies it.
    control.setProperty("Align", c.align);
    storage.loadControl(QStringLiteral("ContactsLeft"), control);
    EXPECT_EQ(control.size(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Alignments, ControlAlign, ::testing::ValuesIn(kAlignCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StorageTest, WebPanelStoresItsOpenHeightAsHeightOnceTheUserSizedIt)
{
    TStorage storage(kRoot);
    // In a vertical splitter the panel's height may come from the layout alone, which is what the
    // first save must tell apart from a height chosen by the user.
    QSplitter splitter(Qt::Vertical);
    splitter.resize(180, 400);
    splitter.addWidget(new QWidget);
    // Created with new because the splitter becomes its parent and deletes it.
    auto* saved = new TWebPanel;
    makePanel(*saved, true, 120, ControlTypes::alNone);
    saved->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    splitter.addWidget(saved);
    splitter.show();
    // The drag further down needs a window that is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));

    // the height the splitter alone gave it is not stored
    storage.saveWebPanel(QStringLiteral("ContactsFilter"), *saved);
    // An invalid QVariant means that no value was written. Before the drag only the opened state
    // is stored.
    EXPECT_EQ(stored(kRoot + QStringLiteral("\\ContactsFilter"), QStringLiteral("Height")), QVariant());
    EXPECT_EQ(stored(kRoot + QStringLiteral("\\ContactsFilter"), QStringLiteral("Width")), QVariant());
    EXPECT_EQ(stored(kRoot + QStringLiteral("\\ContactsFilter"), QStringLiteral("Opened")), QVariant(1));

    // the one the user dragged is
    ASSERT_TRUE(test::dragSplitterHandle(&splitter, 1, -40));
    // Taken before folding, because height() then returns the folded height, while the store has
    // to keep the open one.
    const int dragged = saved->height();
    saved->setOpened(false); // folded: the current height is not the one stored
    ASSERT_EQ(saved->height(), saved->foldedHeight());
    storage.saveWebPanel(QStringLiteral("ContactsFilter"), *saved);
    EXPECT_EQ(stored(kRoot + QStringLiteral("\\ContactsFilter"), QStringLiteral("Height")), QVariant(dragged));
    // The width is that of the splitter, set to 180 above.
    EXPECT_EQ(stored(kRoot + QStringLiteral("\\ContactsFilter"), QStringLiteral("Width")), QVariant(180));
    EXPECT_EQ(stored(kRoot + QStringLiteral("\\ContactsFilter"), QStringLiteral("Opened")), QVariant(0));

    // Starts open, 60 wide and with an open height of 50, so that the folded state, the width of
    // 180 and the dragged height can come only from the store.
    TWebPanel loaded;
    loaded.resize(60, 50);
    makePanel(loaded, true, 50, ControlTypes::alNone);
    storage.loadWebPanel(QStringLiteral("ContactsFilter"), loaded);
    EXPECT_FALSE(loaded.opened());
    EXPECT_EQ(loaded.width(), 180);
    // The stored height shows only once the panel unfolds, since it was loaded folded.
    loaded.setOpened(true);
    EXPECT_EQ(loaded.height(), dragged) << "unfolds to the stored open height";
}

TEST_F(StorageTest, ClientAlignedWebPanelTakesOnlyOpened)
{
    TStorage storage(kRoot);
    storage.openSection(QStringLiteral("Details"));
    storage.writeBool(QStringLiteral("Opened"), false);
    storage.writeInteger(QStringLiteral("Height"), 210);
    storage.writeInteger(QStringLiteral("Width"), 180);
    storage.closeSection();
    TWebPanel loaded;
    loaded.resize(60, 50);
    // With client alignment the stored 210 and 180 are passed over: the width stays 60, and
    // unfolding returns to the panel's own 50. Only the folded state is taken.
    makePanel(loaded, true, 50, ControlTypes::alClient);
    storage.loadWebPanel(QStringLiteral("Details"), loaded);
    EXPECT_FALSE(loaded.opened());
    EXPECT_EQ(loaded.width(), 60);
    loaded.setOpened(true);
    EXPECT_EQ(loaded.height(), 50);
}

TEST_F(StorageTest, LoadControlReadsTheAlignOfAnOwnControl)
{
    TStorage storage(kRoot);
    storage.openSection(QStringLiteral("Left"));
    storage.writeInteger(QStringLiteral("Height"), 210);
    storage.writeInteger(QStringLiteral("Width"), 180);
    storage.closeSection();
    TWebPanel panel;
    panel.resize(60, 50);
    // Here the alignment is set through the panel's own setter and not as a property by the test.
    // Left alignment takes the stored width of 180 and keeps the height of 50.
    panel.setAlign(ControlTypes::alLeft);
    storage.loadControl(QStringLiteral("Left"), panel);
    EXPECT_EQ(panel.width(), 180);
    EXPECT_EQ(panel.height(), 50);
}

TEST_F(StorageTest, PageControlActivePageRoundTrips)
{
    TStorage storage(kRoot);
    TWebPageControl saved;
    // Each sheet joins the page control given to its constructor, so no pointer to it is kept.
    for (int i = 0; i < 3; ++i)
        new TWebTabSheet(&saved, QStringLiteral("P%1").arg(i));
    saved.setActivePageIndex(2);
    storage.savePageControl(QStringLiteral("ContactsDetails"), saved);

    // The pages are made before loading, because a stored index of 2 needs a third page to go to.
    TWebPageControl loaded;
    for (int i = 0; i < 3; ++i)
        new TWebTabSheet(&loaded, QStringLiteral("P%1").arg(i));
    storage.loadPageControl(QStringLiteral("ContactsDetails"), loaded);
    EXPECT_EQ(loaded.activePageIndex(), 2);

    TWebPageControl fresh;
    for (int i = 0; i < 3; ++i)
        new TWebTabSheet(&fresh, QStringLiteral("P%1").arg(i));
    storage.loadPageControl(QStringLiteral("NeverSaved"), fresh);
    EXPECT_EQ(fresh.activePageIndex(), 0) << "no stored index keeps the current page";
}

TEST_F(StorageTest, WebPanelOwnStateRoundTripsUnderItsRegistryPath)
{
    const QString path = kRoot + QStringLiteral("\\Contacts\\Filters");
    // Empty optionals tell a state that was never stored from a stored false or 0.
    TStorage::WebPanelState none = TStorage::readWebPanelState(path);
    EXPECT_FALSE(none.opened.has_value());
    EXPECT_FALSE(none.openHeight.has_value());
    // The path is a complete key with the root in it, not a section name, and no TStorage object
    // is needed.
    TStorage::writeWebPanelState(path, false, 144);
    const TStorage::WebPanelState state = TStorage::readWebPanelState(path);
    EXPECT_EQ(state.opened, std::optional<bool>(false));
    EXPECT_EQ(state.openHeight, std::optional<int>(144));
    // The panel's own state uses the value name OpenHeight, whereas saveWebPanel stores its height
    // as Height.
    EXPECT_EQ(stored(path, QStringLiteral("OpenHeight")), QVariant(144));
    EXPECT_EQ(stored(path, QStringLiteral("Opened")), QVariant(0));
}

// A value the store lacked when this instance read it, left as its default,
// is not written over the one another instance stored meanwhile; one changed
// here is.
struct MeanwhileCase
{
    const char* name;
    std::function<QVariant(TStorage&)> read;           // with the default
    std::function<void(TStorage&, bool changed)> write; // the default, or another value
    QVariant other;                                     // what the other instance stores
    // The default passed here differs from every result a case expects, so a missing value cannot
    // pass for a correct one.
    std::function<QVariant(TStorage&)> readBack;
    QVariant changedTo; // written when changed
};

void PrintTo(const MeanwhileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Serves both as the default of the read and as the value written back unchanged; the two must be
// equal for the store to see no change.
const QDateTime kSomeMoment(QDate(2025, 3, 9), QTime(8, 30));

// In the integer case the default is 3 and the other instance stores 7: writing 3 leaves the 7,
// writing 4 replaces it. A bool has only two values, so there the other's value and the changed
// one are both false, and only the unchanged round tells the two instances apart.
const MeanwhileCase kMeanwhileCases[] = {
    {"integer", [](TStorage& s) { return QVariant(s.readInteger(QStringLiteral("V"), 3)); },
     [](TStorage& s, bool changed) { s.writeInteger(QStringLiteral("V"), changed ? 4 : 3); }, QVariant(7),
     [](TStorage& s) { return QVariant(s.readInteger(QStringLiteral("V"), 0)); }, QVariant(4)},
    {"float", [](TStorage& s) { return QVariant(s.readFloat(QStringLiteral("V"), 1.5)); },
     [](TStorage& s, bool changed) { s.writeFloat(QStringLiteral("V"), changed ? 2.5 : 1.5); }, QVariant(7.25),
     [](TStorage& s) { return QVariant(s.readFloat(QStringLiteral("V"), 0)); }, QVariant(2.5)},
    {"text", [](TStorage& s) { return QVariant(s.readString(QStringLiteral("V"), QStringLiteral("d"))); },
     [](TStorage& s, bool changed) { s.writeString(QStringLiteral("V"), changed ? QStringLiteral("e") : QStringLiteral("d")); },
     QVariant(QStringLiteral("o")), [](TStorage& s) { return QVariant(s.readString(QStringLiteral("V"), QString())); },
     QVariant(QStringLiteral("e"))},
    {"bool", [](TStorage& s) { return QVariant(s.readBool(QStringLiteral("V"), true)); },
     [](TStorage& s, bool changed) { s.writeBool(QStringLiteral("V"), !changed); }, QVariant(false),
     [](TStorage& s) { return QVariant(s.readBool(QStringLiteral("V"), true)); }, QVariant(false)},
    {"moment", [](TStorage& s) { return QVariant(s.readDateTime(QStringLiteral("V"), kSomeMoment)); },
     [](TStorage& s, bool changed) { s.writeDateTime(QStringLiteral("V"), changed ? kSomeMoment.addDays(1) : kSomeMoment); },
     QVariant(kSomeMoment.addDays(-5)), [](TStorage& s) { return QVariant(s.readDateTime(QStringLiteral("V"), QDateTime())); },
     QVariant(kSomeMoment.addDays(1))},
};

class ValueMeanwhile : public StorageTest, public ::testing::WithParamInterface<MeanwhileCase>
{
protected:
    // What the store holds after this instance read the missing value, the
    // other stored its own, and this one wrote it left or changed.
    QVariant afterWrite(bool changed)
    {
        const MeanwhileCase& c = GetParam();
        TStorage mine(kRoot);
        mine.openSection(QStringLiteral("Meanwhile"));
        // The result is dropped, but the read is needed: through it the store learns that the
        // value was missing and which default was used. That knowledge has to outlast the closing
        // of the section.
        c.read(mine);
        mine.closeSection();
        {
            // The other store is destroyed at the end of this block, so its value is in the file
            // before the first store opens the section again.
            TStorage other(kRoot);
            other.openSection(QStringLiteral("Meanwhile"));
            // The type of the QVariant picks the matching write; the last branch serves the date
            // and time case.
            switch (c.other.typeId()) {
            case QMetaType::Int: other.writeInteger(QStringLiteral("V"), c.other.toInt()); break;
            case QMetaType::Double: other.writeFloat(QStringLiteral("V"), c.other.toDouble()); break;
            case QMetaType::QString: other.writeString(QStringLiteral("V"), c.other.toString()); break;
            case QMetaType::Bool: other.writeBool(QStringLiteral("V"), c.other.toBool()); break;
            default: other.writeDateTime(QStringLiteral("V"), c.other.toDateTime()); break;
            }
        }
        mine.openSection(QStringLiteral("Meanwhile"));
        c.write(mine, changed);
        mine.closeSection();
        TStorage reader(kRoot);
        reader.openSection(QStringLiteral("Meanwhile"));
        const QVariant value = c.readBack(reader);
        // The test calls this function twice on one file. Without the deletion the second round
        // would read the value left by the first instead of a missing one.
        Registry().deleteKey(kRoot + QStringLiteral("\\Meanwhile"));
        return value;
    }
};

TEST_P(ValueMeanwhile, ADefaultLeftAsItWasKeepsTheOtherInstancesValueAndAChangeIsWritten)
{
    EXPECT_EQ(afterWrite(false), GetParam().other);
    EXPECT_EQ(afterWrite(true), GetParam().changedTo);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ValueMeanwhile, ::testing::ValuesIn(kMeanwhileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A window restored through loadForm and shown: what its user did not change
// of its place stays as another instance stored it meanwhile (nothing was
// stored when it came up); what he changed through the window system (the
// drag of its frame, the maximize button) is his.
struct PlaceCase
{
    const char* name;
    std::function<void(QWidget&)> act;
    QList<int> want; // WindowState, Left, Top, Width, Height; -1: the other instance's
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// The window starts at 100, 80 with 300 x 200, so the wanted figures are sums: 331 = 300 + 31, 217
// = 200 + 17, 140 = 100 + 40 and 105 = 80 + 25. Calls to move and resize on the widget itself do
// not count as the user's doing; changes that arrive through its window handle do.
const PlaceCase kPlaceCases[] = {
    {"untouched", [](QWidget&) {}, {-1, -1, -1, -1, -1}},
    {"moved_by_the_program", [](QWidget& w) { w.move(w.pos() + QPoint(30, 20)); }, {-1, -1, -1, -1, -1}},
    {"sized_by_the_program", [](QWidget& w) { w.resize(w.size() + QSize(30, 20)); }, {-1, -1, -1, -1, -1}},
    {"sized_by_the_window_system",
     [](QWidget& w) {
         w.windowHandle()->resize(w.size() + QSize(31, 17));
         // The widget follows its window only once events are processed, hence the wait. A failed
         // assertion leaves just this lambda; the test itself goes on to save and compare.
         ASSERT_TRUE(QTest::qWaitFor([&] { return w.width() == 331; }));
     },
     {-1, -1, -1, 331, 217}},
    {"moved_by_the_window_system",
     [](QWidget& w) {
         const QPoint to = w.windowHandle()->position() + QPoint(40, 25);
         w.windowHandle()->setPosition(to);
         ASSERT_TRUE(QTest::qWaitFor([&] { return w.windowHandle()->position() == to && w.x() == 140; }));
     },
     {-1, 140, 105, -1, -1}},
    {"maximized_by_the_window_system",
     [](QWidget& w) {
         // Maximizing changes the size on screen as well, yet only WindowState may be stored; the
         // place and size stay those of the other instance.
         w.windowHandle()->setWindowState(Qt::WindowMaximized);
         ASSERT_TRUE(QTest::qWaitFor([&] { return w.isMaximized(); }));
     },
     {2, -1, -1, -1, -1}},
};

class FormPlaceMeanwhile : public StorageTest, public ::testing::WithParamInterface<PlaceCase>
{
};

TEST_P(FormPlaceMeanwhile, OnlyWhatTheUserChangedIsStored)
{
    const QString section = QStringLiteral("EmailMessageEditForm");
    // Place and size all differ from the form's 100, 80, 300 x 200, so a value written without
    // need would show.
    const QList<int> other = {0, 500, 400, 640, 480};
    TStorage storage(kRoot);
    QWidget form;
    form.move(100, 80);
    form.resize(300, 200);
    // Nothing is stored yet, so the form keeps its place, and the store learns that these values
    // were missing.
    storage.loadForm(section, form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.repaint(); // drawn: placed
    {
        TStorage otherInstance(kRoot);
        otherInstance.openSection(section);
        // The index picks the name from the comma-separated list, so the names, these numbers and
        // the wanted list must keep the same order.
        for (int i = 0; i < other.size(); ++i)
            otherInstance.writeInteger(QStringLiteral("WindowState,Left,Top,Width,Height").section(u',', i, i),
                                       other.at(i));
    }
    GetParam().act(form);
    storage.saveForm(section, form);
    QList<int> got, want;
    for (int i = 0; i < other.size(); ++i) {
        got << stored(kRoot + u'\\' + section, QStringLiteral("WindowState,Left,Top,Width,Height").section(u',', i, i)).toInt();
        // For the window moved by the window system, -1, 140, 105, -1, -1 becomes 0, 140, 105,
        // 640, 480. Since any negative number means the other's value, a case cannot ask for a
        // negative coordinate.
        want << (GetParam().want.at(i) < 0 ? other.at(i) : GetParam().want.at(i));
    }
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Changes, FormPlaceMeanwhile, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vcrm

/*
 * Drives real Qt editors bound to in-memory tables and checks both directions of the link: a
 * change of row, value or source state must reach the editor, and input must reach the field in
 * the field's own type. Each case builds a table, a data source over it, an editor and a binding,
 * then sends keys, clicks or signals and compares what the editor shows with what the field holds.
 * The later cases depend on focus, on the default locale and on the data error handler. The last
 * two are process-wide, so the tests that change them put them back.
 */
#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/data/bindings/ComboBoxBinding.h"
#include "platform/data/bindings/DateTimeEditBinding.h"
#include "platform/data/bindings/DoubleSpinBoxBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/data/bindings/SpinBoxBinding.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/util/Error.h"
#include "support/TypedDates.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace vcrm;

namespace {

// Two contacts with every kind of field, and a lookup list of companies.
struct Fixture
{
    // Declared before the data source, which takes its address on construction. Members are
    // destroyed in reverse order, so the source goes before the table it points to.
    MemTable contacts;
    MemTable companies;
    DataSource source{&contacts};

    // Leaves two posted contacts, (C1, 21, company 10) and (C2, 22, company 20). Notes, IsWorker,
    // Born, Rate and Sex are not written, so tests can start from Null in those columns.
    Fixture()
    {
        // Only Name gets a size, 10; the tests about typing limits rely on that number.
        contacts.setObjectName("contacts");
        contacts.createDataSet({{"Name", FieldType::String, 10}, {"Notes", FieldType::Memo},
                                {"IsWorker", FieldType::Integer}, {"Born", FieldType::Date},
                                {"Age", FieldType::Integer}, {"Rate", FieldType::Float},
                                {"Company_id", FieldType::Integer}, {"Sex", FieldType::String}});
        companies.createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}});
        for (int i = 1; i <= 2; ++i) {
            companies.append();
            // Keys are 10 and 20 while list positions are 0 and 1, so a binding that stored the
            // position instead of the key would be caught.
            companies.fieldByName("id").setAsInteger(i * 10);
            companies.fieldByName("Name").setAsString(QStringLiteral("Company %1").arg(i));
            companies.post();
            contacts.append();
            contacts.fieldByName("Name").setAsString(QStringLiteral("C%1").arg(i));
            contacts.fieldByName("Age").setAsInteger(20 + i);
            contacts.fieldByName("Company_id").setAsInteger(i * 10);
            contacts.post();
        }
        // After the loop the cursor stands on the second contact. The tests expect C1 as the
        // starting row.
        contacts.first();
    }
};

} // namespace

// One binding per editor is enough to follow the table; the test calls no refresh between moving
// the cursor and reading the editors.
TEST(Bindings, EditorsShowTheCurrentRowAndFollowTheCursor)
{
    Fixture fx;
    QLineEdit name;
    // The test keeps no pointer to the binding. Further down it is found again from the editor
    // itself, through FieldBinding::of.
    new LineEditBinding(&name, &fx.source, "Name");
    QSpinBox age;
    new SpinBoxBinding(&age, &fx.source, "Age");
    QComboBox company;
    // Shows Name from the companies table but is tied to Company_id of the contact: key 10 is
    // looked up in the id column and gives "Company 1".
    new LookupComboBoxBinding(&company, &fx.source, "Company_id", &fx.companies, "id", "Name");
    EXPECT_EQ(name.text(), "C1");
    EXPECT_EQ(BoxMaxCharacters(&name), 10); // as the column counts characters
    EXPECT_EQ(age.value(), 21);
    EXPECT_EQ(company.currentText(), "Company 1");
    EXPECT_EQ(name.property("dataField").toString(), "Name");
    EXPECT_NE(FieldBinding::of(&name), nullptr);

    fx.contacts.next();
    EXPECT_EQ(name.text(), "C2");
    EXPECT_EQ(age.value(), 22);
    EXPECT_EQ(company.currentText(), "Company 2");

    // a value set by code shows at once
    fx.contacts.edit();
    fx.contacts.fieldByName("Name").setAsString("Code");
    EXPECT_EQ(name.text(), "Code");
    // Nothing was posted, so cancelling must bring back C2 in the editor as well as in the row.
    fx.contacts.cancel();
    EXPECT_EQ(name.text(), "C2");

    // a disabled source or a closed dataset shows nothing
    fx.source.setEnabled(false);
    // The table is still open on the second row here; only the link is cut. That is why enabling
    // the source again gives C2 without any cursor move.
    EXPECT_EQ(name.text(), "");
    fx.source.setEnabled(true);
    EXPECT_EQ(name.text(), "C2");
    fx.contacts.close();
    EXPECT_EQ(name.text(), "");
    // An index of -1 is how a QComboBox says that nothing is selected, the counterpart of the
    // empty line box.
    EXPECT_EQ(company.currentIndex(), -1);
}

// Text and numbers go to the field with each key, while a date is held back, because a half-typed
// date has no value to store.
TEST(Bindings, TypingWritesTheFieldNow)
{
    Fixture fx;
    QLineEdit name, age, born;
    new LineEditBinding(&name, &fx.source, "Name");
    new LineEditBinding(&age, &fx.source, "Age");
    // This pointer is kept because the signal spy needs the binding, not the editor, as its
    // sender.
    auto* bornBinding = new LineEditBinding(&born, &fx.source, "Born");
    QSignalSpy written(bornBinding, &FieldBinding::valueWritten);

    // Selecting the old text makes the first key replace "C1" instead of adding to it. The first
    // key also has to open the edit, since the test never calls edit().
    name.selectAll();
    QTest::keyClicks(&name, "Zed");
    EXPECT_EQ(fx.contacts.state(), DataSet::State::Edit);
    EXPECT_EQ(fx.contacts.fieldByName("Name").asString(), "Zed");
    EXPECT_EQ(name.text(), "Zed");

    age.selectAll();
    QTest::keyClicks(&age, "-4x2"); // the letter never reaches the field
    EXPECT_EQ(fx.contacts.fieldByName("Age").asInteger(), -42);
    age.selectAll();
    // An emptied number box has to mean Null; a stored 0 would be a different answer.
    QTest::keyClick(&age, Qt::Key_Delete);
    EXPECT_TRUE(fx.contacts.fieldByName("Age").isNull());

    QTest::keyClicks(&born, "2024-02-29");
    EXPECT_TRUE(fx.contacts.fieldByName("Born").isNull()); // dates wait for the end of editing
    // The editor is never shown and never loses focus here, so the signal that ends editing is
    // raised by hand.
    QMetaObject::invokeMethod(&born, "editingFinished");
    EXPECT_EQ(fx.contacts.fieldByName("Born").value(), QVariant(QDate(2024, 2, 29)));
    // Ten keys were typed into this box and only the end of editing wrote, so the count is one,
    // not ten.
    EXPECT_EQ(written.count(), 1);

    fx.contacts.post();
    // Searching for the new name after the post shows that the typed values are in the stored row,
    // not just in the edit buffer.
    EXPECT_EQ(fx.contacts.lookup("Name", "Zed", "Born"), QVariant(QDate(2024, 2, 29)));
}

// A text longer than its field's size (stored by an older version, an
// import or a script) is shown whole: a key the user types in it writes all
// of the rest, not the beginning the box could hold; typing still stops at
// the field's size.
TEST(Bindings, AStoredTextLongerThanItsFieldIsShownWholeAndKeptWholeByAnEdit)
{
    Fixture fx;
    fx.contacts.first();
    // Writing through the field does not apply the size limit: 15 characters go into a column of
    // size 10. This is how the test gets a text that could not be typed.
    fx.contacts.edit();
    fx.contacts.fieldByName("Name").setAsString("Longer than ten");
    fx.contacts.post();
    QLineEdit name;
    new LineEditBinding(&name, &fx.source, "Name");
    EXPECT_EQ(name.text(), "Longer than ten");
    name.setFocus();
    // End puts the cursor behind the last of the 15 characters, so Backspace removes exactly that
    // one and 14 remain. A box that had cut the text to 10 would write back far less.
    QTest::keyClick(&name, Qt::Key_End);
    QTest::keyClick(&name, Qt::Key_Backspace);
    EXPECT_EQ(fx.contacts.fieldByName("Name").asString(), "Longer than te");
    fx.contacts.post();

    fx.contacts.next();
    EXPECT_EQ(name.text(), "C2");
    name.selectAll();
    // The selected "C2" is replaced, and of these 12 characters the first 10 are kept: "Twelve
    // cha". Showing an over-long text on the previous row must not have lifted the limit for this
    // one.
    QTest::keyClicks(&name, "Twelve chars");
    EXPECT_EQ(fx.contacts.fieldByName("Name").asString(), "Twelve cha");
}

// The limit of 10 counts whole characters, while QString counts UTF-16 units, in which a character
// outside the basic plane takes two. Each case checks that such a pair counts as one and is never
// split.
TEST(Bindings, ABoxAtItsLimitTakesWholeCharactersCountedAsTheColumnCountsThem)
{
    const QString e = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two units
    // A case uses either a key or a paste: when the typed text is empty, the pasted one is used.
    // The held text is expected in the box and in the field alike.
    struct Case
    {
        const char* what;
        QString stored;
        int cursor; // -1: at the end
        QString typed; // one key
        QString pasted;
        QString held;
    };
    // Eight stored characters leave room for two, so of three pasted pairs two are taken, giving
    // 10 characters in 12 units. With the cursor at 4, the pair and "a" fit and "b" is dropped,
    // while the tail "5678" stays. Nine pairs are 18 units but only 9 characters, so "z" still
    // fits. Twelve pairs are already over the limit: the key adds nothing and nothing is cut away.
    const Case cases[] = {
        {"a key with one character left", "123456789", -1, e, {}, "123456789" + e},
        {"a key past the limit", "123456789" + e, -1, e, {}, "123456789" + e},
        {"a key at the start of a full box", "123456789" + e, 0, e, {}, "123456789" + e},
        {"a paste cut before the pair it would split", "12345678", -1, {}, e + e + e, "12345678" + e + e},
        {"a paste cut where the cursor stands", "12345678", 4, {}, e + "ab", "1234" + e + "a5678"},
        {"a key into nine pairs", QString(e).repeated(9), -1, "z", {}, QString(e).repeated(9) + "z"},
        {"a key into a longer stored text", QString(e).repeated(12), -1, e, {}, QString(e).repeated(12)},
    };
    for (const Case& c : cases) {
        // A new table for each case, because each one leaves its row in an unposted edit.
        Fixture fx;
        fx.contacts.edit();
        // Stored through the field before the box is bound, so even the twelve pairs get in whole.
        fx.contacts.fieldByName("Name").setAsString(c.stored);
        QLineEdit name;
        new LineEditBinding(&name, &fx.source, "Name");
        ASSERT_EQ(name.text(), c.stored) << c.what;
        name.setFocus();
        // Cursor positions are counted in UTF-16 units, as is size(), so this stands behind the
        // last pair and not inside it.
        name.setCursorPosition(c.cursor < 0 ? int(c.stored.size()) : c.cursor);
        if (!c.typed.isEmpty()) {
            // One key event carries both halves of the pair as its text, as an input method would
            // send it. A plain key click takes a single char and could not.
            QTest::sendKeyEvent(QTest::Click, &name, Qt::Key_unknown, c.typed, Qt::NoModifier);
        } else {
            // The paste runs through the application's clipboard and replaces whatever it held.
            QApplication::clipboard()->setText(c.pasted);
            QTest::keySequence(&name, QKeySequence::Paste);
        }
        EXPECT_EQ(name.text(), c.held) << c.what;
        EXPECT_EQ(fx.contacts.fieldByName("Name").asString(), c.held) << c.what;
    }
}

// Covers each kind of editor on one row: first what Null looks like, then one write each, then a
// single cancel for all of them.
TEST(Bindings, EveryEditorKindWritesItsType)
{
    Fixture fx;
    QPlainTextEdit notes;
    new PlainTextEditBinding(&notes, &fx.source, "Notes");
    QCheckBox worker;
    new CheckBoxBinding(&worker, &fx.source, "IsWorker");
    QDateEdit born;
    new DateTimeEditBinding(&born, &fx.source, "Born");
    QDoubleSpinBox rate;
    new DoubleSpinBoxBinding(&rate, &fx.source, "Rate");
    QSpinBox age;
    new SpinBoxBinding(&age, &fx.source, "Age");
    QComboBox sex;
    // The visible text and the item data differ on purpose: the field must receive "F", not
    // "female".
    sex.addItem("male", "M");
    sex.addItem("female", "F");
    new ComboBoxBinding(&sex, &fx.source, "Sex");
    QComboBox company;
    new LookupComboBoxBinding(&company, &fx.source, "Company_id", &fx.companies, "id", "Name");

    EXPECT_FALSE(worker.isChecked());
    // A date edit has no empty value of its own, so its minimum stands for Null.
    EXPECT_EQ(born.dateTime(), born.minimumDateTime()); // Null
    EXPECT_EQ(sex.currentIndex(), -1);

    QTest::keyClicks(&notes, "line");
    EXPECT_EQ(fx.contacts.fieldByName("Notes").asString(), "line");
    worker.click();
    EXPECT_EQ(fx.contacts.fieldByName("IsWorker").value(), QVariant(qlonglong(1))); // an integer 0/1 column
    born.setDate(QDate(2001, 2, 3));
    EXPECT_EQ(fx.contacts.fieldByName("Born").value(), QVariant(QDate(2001, 2, 3)));
    // Setting the value from code emits the same change signal as a user's step, which is enough
    // for a spin box to write its field.
    rate.setValue(2.5);
    EXPECT_DOUBLE_EQ(fx.contacts.fieldByName("Rate").asFloat(), 2.5);
    age.setValue(33);
    EXPECT_EQ(fx.contacts.fieldByName("Age").asInteger(), 33);
    // The signal is emitted directly, because choosing an index from code does not emit it.
    // Emitting does not move the box's own index, so "F" has to come from the index the signal
    // carries.
    sex.activated(1);
    EXPECT_EQ(fx.contacts.fieldByName("Sex").asString(), "F");
    // List position 1 is the second company, and what must be stored is its key, 20.
    company.activated(1);
    EXPECT_EQ(fx.contacts.fieldByName("Company_id").asInteger(), 20);

    // All the writes above went into one open edit of the first contact, so one cancel takes all
    // of them back.
    fx.contacts.cancel(); // every editor shows the row as it was
    EXPECT_EQ(notes.toPlainText(), "");
    EXPECT_FALSE(worker.isChecked());
    EXPECT_EQ(company.currentText(), "Company 1");
    EXPECT_EQ(age.value(), 21);
    EXPECT_EQ(sex.currentIndex(), -1);

    // the lookup list follows its dataset
    fx.companies.append();
    fx.companies.fieldByName("id").setAsInteger(30);
    fx.companies.fieldByName("Name").setAsString("Company 3");
    fx.companies.post();
    // The company box was filled with two items when it was bound. The third arrives through the
    // companies table alone, with no call on the box or its binding.
    EXPECT_EQ(company.count(), 3);
}

// A write to one field recalculates another, and the second editor has to follow while the first
// one still has unposted text.
TEST(Bindings, ACalculatedFieldShowsWhileTheUserTypes)
{
    MemTable t;
    t.addField({"Name", FieldType::String});
    // The kind given last marks the field as calculated: its value comes from the handler below
    // and is not entered by the user.
    t.addField({"Caption", FieldType::String, 0, false, FieldKind::Calculated});
    t.setOnCalcFields([](DataSet& d) { d.fieldByName("Caption").setAsString("<" + d.fieldByName("Name").asString() + ">"); });
    t.open();
    // Typing needs a current row. Posting the blank one means that the first key also has to start
    // the edit.
    t.append();
    t.post();
    DataSource source(&t);
    QLineEdit name, caption;
    new LineEditBinding(&name, &source, "Name");
    new LineEditBinding(&caption, &source, "Caption");
    QTest::keyClicks(&name, "ab");
    // The handler runs on the field writes, before any post: after "a" the caption is "<a>", after
    // "b" it is "<ab>".
    EXPECT_EQ(caption.text(), "<ab>");
    EXPECT_EQ(name.text(), "ab"); // the editor being typed in is left alone
}

// Two ways to refuse a key are compared: a read-only field, which is reported, and a hook throwing
// Abort, which is not. In both the box must drop the key and show "C1" again.
TEST(Bindings, ARefusedWriteIsReportedAndTheEditorShowsTheFieldAgain)
{
    Fixture fx;
    QString reported;
    // The handler writes to a local variable by reference, so it has to be removed before the test
    // returns.
    setDataErrorHandler([&](const QString& message) { reported = message; });
    QLineEdit name;
    new LineEditBinding(&name, &fx.source, "Name");

    fx.contacts.fieldByName("Name").setReadOnly(true);
    QTest::keyClicks(&name, "x");
    EXPECT_TRUE(reported.contains("Name")) << reported.toStdString();
    EXPECT_EQ(name.text(), "C1");

    EXPECT_EQ(fx.contacts.state(), DataSet::State::Edit); // the edit it started stays, as on the platform
    // Ends the edit left open above. Without this the next key would find the row already in edit
    // and BeforeEdit would never run.
    fx.contacts.cancel();
    fx.contacts.fieldByName("Name").setReadOnly(false);
    fx.contacts.setBeforeEdit([](DataSet&) { throw Abort(); });
    // Cleared so that the check below cannot see the message from the first refusal.
    reported.clear();
    QTest::keyClicks(&name, "y");
    EXPECT_TRUE(reported.isEmpty()); // Abort is silent
    EXPECT_EQ(name.text(), "C1");
    // Here the veto comes before the edit begins, so the table stays in browse, unlike the
    // read-only case, where only the write failed.
    EXPECT_EQ(fx.contacts.state(), DataSet::State::Browse);
    setDataErrorHandler(nullptr);
}

// An empty date box is typed into as the user means it, in Russian and in
// English under the C locale: digits typed are read as a date when Enter is
// pressed, the arrows start from today, the calendar opens at today's month,
// and Delete over the whole text empties it again (Null).
TEST(Bindings, AnEmptyDateBoxTakesATypedDateAndEmptiesToNull)
{
    // A failed ASSERT returns from the test at once, so the default locale is put back by a
    // destructor instead of by a last statement.
    struct Restore
    {
        ~Restore() { QLocale::setDefault(QLocale::system()); }
    } restore;
    const struct
    {
        const char* name;
        int language;
        QString shown; // 18 December 2026 as the box shows it
    } cases[] = {
        {"Russian", Dictionary::Russian, QStringLiteral("18.12.2026")},
        {"English", Dictionary::English, QStringLiteral("18/12/2026")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The C locale goes in first and the interface language on top of it, both before the box
        // is created, so the result does not depend on the locale of the machine running the test.
        QLocale::setDefault(QLocale::c()); // the machine's
        applyInterfaceLocale(c.language);  // the program's
        Fixture fx;
        fx.contacts.first(); // Born is Null
        QDateEdit born;
        born.setCalendarPopup(true);
        new DateTimeEditBinding(&born, &fx.source, "Born");
        born.resize(160, born.sizeHint().height());
        born.show();
        // Focus, key handling and the calendar popup need a window that is really on screen, hence
        // the wait before any input.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&born));
        born.setFocus();
        ASSERT_EQ(born.dateTime(), born.minimumDateTime()) << "Null shows blank";

        // No separators are typed: the eight digits are split as 18, 12 and 2026, day first in
        // both languages. Only the separators shown afterwards differ.
        QTest::keyClicks(&born, "18122026");
        QTest::keyClick(&born, Qt::Key_Return);
        EXPECT_EQ(fx.contacts.fieldByName("Born").value(), QVariant(QDate(2026, 12, 18)));
        EXPECT_EQ(born.text(), c.shown);

        // Selecting everything and deleting leaves an empty text, and Return then commits it as
        // Null. The field is not checked before Return.
        QTest::keyClick(&born, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&born, Qt::Key_Delete);
        QTest::keyClick(&born, Qt::Key_Return);
        EXPECT_TRUE(fx.contacts.fieldByName("Born").isNull()) << "emptied";
        EXPECT_EQ(born.dateTime(), born.minimumDateTime());

        // Up must not step from the minimum date that stands for Null, or the user would begin at
        // the far end of the calendar. The first step gives today itself.
        QTest::keyClick(&born, Qt::Key_Up);
        EXPECT_EQ(fx.contacts.fieldByName("Born").value(), QVariant(QDate::currentDate())) << "Up starts at today";
        QTest::keyClick(&born, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&born, Qt::Key_Backspace);
        QTest::keyClick(&born, Qt::Key_Return);
        EXPECT_TRUE(fx.contacts.fieldByName("Born").isNull());

        // the drop-down arrow: the calendar shows this month, nothing chosen yet
        QTest::mouseClick(&born, Qt::LeftButton, {}, QPoint(born.width() - 6, born.height() / 2));
        // The click lands 6 pixels from the right edge, on the drop-down arrow. The popup may take
        // a moment to appear, so its visibility is polled for up to 5000 ms before the month is
        // read.
        QCalendarWidget* calendar = born.calendarWidget();
        ASSERT_NE(calendar, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 5000));
        EXPECT_EQ(calendar->yearShown(), QDate::currentDate().year());
        EXPECT_EQ(calendar->monthShown(), QDate::currentDate().month());
        // Opening the calendar only looks at a month. Until a day is picked the field has to stay
        // Null.
        EXPECT_TRUE(fx.contacts.fieldByName("Born").isNull());
        // Closes the popup's own window before the box goes out of scope and the next language
        // starts.
        calendar->window()->close();
    }
}

// Every date box takes the language's full form typed straight through,
// digits alone and the short forms, whether empty or filled, date or date and
// time: once left, the box shows exactly what the field holds. (A separator
// typed after the box had moved on by itself used to skip a section: 10.05.2026
// became 10.12.2026.)
TEST(Bindings, ADateTypedIntoAnyBoxIsStoredAsTheBoxShowsIt)
{
    struct Restore
    {
        ~Restore() { QLocale::setDefault(QLocale::system()); }
    } restore;
    // The old value of the filled cases. Its day, month, year, hour and minute all differ from
    // those typed over it, so any part left behind would show up in the comparison.
    const QDateTime before(QDate(2025, 3, 15), QTime(10, 20));
    // The typed text is parsed day first in both languages. "100520260905" splits into 10, 05,
    // 2026, 09 and 05; "3.2.27" becomes 3 February 2027; "4.5.2026" is shown with its zeros as
    // 04.05.2026.
    const struct
    {
        const char* name;
        int language;
        bool withTime;
        bool filled;
        const char* typed;
        // Date-only cases give an empty time, and only the date part is compared for them.
        QDateTime stored;
        const char* shown;
    } cases[] = {
        {"ru date empty, full form", Dictionary::Russian, false, false, "10.05.2026", {QDate(2026, 5, 10), {}}, "10.05.2026"},
        {"ru date filled, full form", Dictionary::Russian, false, true, "25.01.2027", {QDate(2027, 1, 25), {}}, "25.01.2027"},
        {"ru date empty, digits", Dictionary::Russian, false, false, "20052026", {QDate(2026, 5, 20), {}}, "20.05.2026"},
        {"ru date filled, no zeros", Dictionary::Russian, false, true, "4.5.2026", {QDate(2026, 5, 4), {}}, "04.05.2026"},
        {"ru date empty, two-digit year", Dictionary::Russian, false, false, "3.2.27", {QDate(2027, 2, 3), {}}, "03.02.2027"},
        {"ru date-time empty, full form", Dictionary::Russian, true, false, "10.05.2026 14:30",
         {QDate(2026, 5, 10), QTime(14, 30)}, "10.05.2026 14:30"},
        {"ru date-time filled, digits", Dictionary::Russian, true, true, "100520260905",
         {QDate(2026, 5, 10), QTime(9, 5)}, "10.05.2026 09:05"},
        {"ru date-time filled, short form", Dictionary::Russian, true, true, "1.5.24 9:05",
         {QDate(2024, 5, 1), QTime(9, 5)}, "01.05.2024 09:05"},
        {"en date empty, full form", Dictionary::English, false, false, "10/05/2026", {QDate(2026, 5, 10), {}}, "10/05/2026"},
        {"en date filled, short form", Dictionary::English, false, true, "1/5/24", {QDate(2024, 5, 1), {}}, "01/05/2024"},
        {"en date-time empty, full form", Dictionary::English, true, false, "31/01/2027 18:45",
         {QDate(2027, 1, 31), QTime(18, 45)}, "31/01/2027 18:45"},
    };
    // Every text is tried with every way of entering the box, since where the cursor or selection
    // stands on entry could change how the first keys are taken.
    for (const auto& c : cases)
    for (const test::BoxEntryCase& e : test::kBoxEntries) {
        SCOPED_TRACE(std::string(c.name) + ", " + e.name);
        QLocale::setDefault(QLocale::c()); // the machine's
        applyInterfaceLocale(c.language);  // the program's
        MemTable rows;
        // Both columns exist in every run; the case picks the one the box is bound to.
        rows.createDataSet({{"Day", FieldType::Date}, {"At", FieldType::DateTime}});
        rows.append();
        if (c.filled) {
            rows.fieldByName("Day").setValue(before.date());
            rows.fieldByName("At").setAsDateTime(before);
        }
        rows.post();
        // The old value is posted first and the row then reopened, so the box starts from a stored
        // value and writes into an edit that is already running.
        rows.edit();
        DataSource source(&rows);
        QWidget window;
        // Both branches give a pointer to the common base, QDateTimeEdit, so one variable and the
        // same binding class serve date boxes and date-time boxes.
        auto* box = c.withTime ? new QDateTimeEdit(&window) : new QDateEdit(&window);
        box->setCalendarPopup(true);
        const char* field = c.withTime ? "At" : "Day";
        new DateTimeEditBinding(box, &source, field);
        // A second widget that takes focus is needed: Tab has to have somewhere to go, and leaving
        // the box is what completes the entry.
        auto* next = new QLineEdit(&window);
        next->move(0, 40);
        window.resize(240, 80);
        box->resize(200, box->sizeHint().height());
        window.show();
        // Entry is asserted, not just expected: without focus in the box the keys below would test
        // nothing.
        ASSERT_TRUE(test::enterBox(box, e.entry));

        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_TRUE(next->hasFocus()) << "Tab leaves the box";
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
        // The date-time column is compared to the minute. The date column must hold a plain QDate,
        // with no time part.
        if (c.withTime)
            EXPECT_EQ(rows.fieldByName(field).asDateTime(), c.stored);
        else
            EXPECT_EQ(rows.fieldByName(field).value(), QVariant(c.stored.date()));
    }
}

// A text a date box cannot read is refused in words when the box is left
// (Tab, Enter, a click elsewhere): the field keeps its value and the box
// shows it again, nothing half-taken. Escape drops the text typed.
TEST(Bindings, ATextADateBoxCannotReadIsRefusedAndTheOldDateShows)
{
    // Puts back the handler as well as the locale. The handler refers to a local list, and a
    // failed ASSERT would skip a reset written at the end of the test.
    struct Restore
    {
        ~Restore()
        {
            setDataErrorHandler(nullptr);
            QLocale::setDefault(QLocale::system());
        }
    } restore;
    applyInterfaceLocale(Dictionary::Russian);
    QStringList said;
    // Messages are collected in a list and not overwritten, so that a refusal reported twice is
    // noticed.
    setDataErrorHandler([&](const QString& message) { said << message; });
    MemTable rows;
    rows.createDataSet({{"Day", FieldType::Date}});
    rows.append();
    // The value that each case must leave untouched; in the Russian form it reads 25.02.2027.
    rows.fieldByName("Day").setValue(QDate(2027, 2, 25));
    rows.post();
    rows.edit();
    DataSource source(&rows);
    QWidget window;
    auto* box = new QDateEdit(&window);
    new DateTimeEditBinding(box, &source, "Day");
    auto* next = new QLineEdit(&window);
    next->move(0, 40);
    window.resize(240, 80);
    box->resize(200, box->sizeHint().height());
    window.show();
    const struct
    {
        const char* name;
        const char* typed;
        Qt::Key leave; // Qt::Key_unknown: a click on the next box
    } cases[] = {
        {"impossible day, Tab", "31.02.2028", Qt::Key_Tab},
        {"letters, Enter", "soon", Qt::Key_Return},
        {"half a date, a click elsewhere", "03.04", Qt::Key_unknown},
        {"Escape", "03.04.2028", Qt::Key_Escape},
    };
    // All cases share one box and one row. Each has to bring back the old date in full, because
    // the next one starts from it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the messages of the case before, so that the count below belongs to this case
        // alone.
        said.clear();
        ASSERT_TRUE(test::enterBox(box, test::BoxEntry::OnLast));
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.typed)) << "shown as typed while typing";
        if (c.leave == Qt::Key_unknown)
            QTest::mouseClick(next, Qt::LeftButton);
        else
            QTest::keyClick(box, c.leave);
        // February has no 31st day, "soon" is no date, and "03.04" lacks its year. None of them is
        // rounded, completed or partly taken; the box returns to the old date each time.
        EXPECT_EQ(box->text(), QStringLiteral("25.02.2027"));
        EXPECT_EQ(rows.fieldByName("Day").value(), QVariant(QDate(2027, 2, 25)));
        // Escape is the user's own choice to give up, so it is silent. The other ways of leaving
        // give exactly one message, quoting the typed text.
        if (c.leave == Qt::Key_Escape) {
            EXPECT_TRUE(said.isEmpty());
        } else {
            // An ASSERT, because first() on an empty list is not allowed.
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said.first().contains(QString::fromLatin1(c.typed))) << said.first().toStdString();
        }
    }
}

// A handler of every written change that writes the field being typed again
// (a form script's "fRate := Cents(fRate)") leaves the text under the cursor
// alone: "12," is not shown back as "12", the whole number typed reaches the
// field, and the box shows the field once left. Line and spin boxes alike,
// in each language's forms.
TEST(Bindings, AFieldRewrittenWhileItsBoxIsTypedKeepsTheUsersText)
{
    struct Restore
    {
        ~Restore() { QLocale::setDefault(QLocale::system()); }
    } restore;
    // The texts use each language's own decimal and group signs, so "1 234,56" and "1,234.56"
    // stand for the same number.
    const struct
    {
        int language;
        const char* typed;
        double stored;
    } cases[] = {
        {Dictionary::Russian, "12,5", 12.5},       {Dictionary::Russian, "66,66", 66.66},
        {Dictionary::Russian, "1 234,56", 1234.56}, {Dictionary::Russian, "0,05", 0.05},
        {Dictionary::English, "12.5", 12.5},       {Dictionary::English, "1,234.56", 1234.56},
    };
    for (const auto& c : cases) {
        // Both boxes are created in every run, but only the chosen one is bound to Rate and typed
        // into.
        for (const bool spin : {false, true}) {
            SCOPED_TRACE(std::string(c.typed) + (spin ? " in a spin box" : " in a line box"));
            QLocale::setDefault(QLocale::c());
            applyInterfaceLocale(c.language);
            Fixture fx;
            QWidget window;
            QLineEdit line(&window);
            QDoubleSpinBox number(&window);
            number.setDecimals(2);
            // A QDoubleSpinBox stops at 99.99 by default, which would refuse 1234.56.
            number.setRange(0, 1e12);
            QLineEdit next(&window); // where Tab leads from the spin box
            next.move(0, 60);
            number.move(0, 30);
            // The two branches have unrelated pointer types, so one is cast to the base class to
            // give the expression a common type. The binding below needs the same.
            QWidget* box = spin ? static_cast<QWidget*>(&number) : &line;
            FieldBinding* binding = spin ? static_cast<FieldBinding*>(new DoubleSpinBoxBinding(&number, &fx.source, "Rate"))
                                         : new LineEditBinding(&line, &fx.source, "Rate");
            // Writes the field again from inside its own change signal, rounded to cents: 12.5
            // becomes 1250 and then 12.5 again. At "12," it writes back 12, and an editor that
            // showed this would lose the comma the user has just typed.
            QObject::connect(binding, &FieldBinding::valueWritten, [&fx] {
                Field& rate = fx.contacts.fieldByName("Rate");
                rate.setAsFloat(std::round(rate.asFloat() * 100) / 100);
            });
            window.show();
            // Keyboard focus is only given in an active window, so being visible is not enough
            // here.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            QTest::mouseClick(box, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }, 5000));
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            // Spaces and no-break spaces are dropped before comparing, because a grouped number
            // may contain either. cleanText() also leaves out any prefix or suffix of the spin
            // box.
            const auto shown = [&] { return (spin ? number.cleanText() : line.text()).remove(u' ').remove(QChar(0xA0)); };
            const QString typed = QString::fromLatin1(c.typed);
            // The text is checked after each key, not only at the end, so a rewrite in the middle
            // cannot hide. For "1 234,56" the expected steps are "1", "1" again after the space,
            // "12", "123" and so on.
            for (int i = 0; i < typed.size(); ++i) {
                QTest::keyClick(box, typed.at(i).toLatin1());
                EXPECT_EQ(shown(), typed.left(i + 1).remove(u' ')) << "while typed";
            }
            EXPECT_DOUBLE_EQ(fx.contacts.fieldByName("Rate").asFloat(), c.stored);
            QTest::keyClick(box, Qt::Key_Tab);
            // Once left, the box may format the field its own way, so 12.5 is expected with two
            // fixed decimals in the spin box (format 'f', 2) and in its short form in the line box
            // ('g', 15).
            ASSERT_FALSE(box->hasFocus()) << "left with Tab";
            // a spin box shows its number without the group separator
            EXPECT_EQ(shown().remove(QLocale().groupSeparator()),
                      QLocale().toString(c.stored, spin ? 'f' : 'g', spin ? 2 : 15).remove(QLocale().groupSeparator()))
                << "once left";
            // Reformatting on the way out must not write a changed number back.
            EXPECT_DOUBLE_EQ(fx.contacts.fieldByName("Rate").asFloat(), c.stored);
        }
    }
}

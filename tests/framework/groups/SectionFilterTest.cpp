// Filter definitions: .vfl files, the edit dialog's checks and test run, the
// definition list's files.
#include "GroupsFixture.h"

#include "framework/groups/TSectionFilter.h"
#include "framework/groups/TdictSectionFilter.h"
#include "framework/groups/TfrmSectionFilterEdit.h"
#include "framework/dictionaries/DictionaryFixture.h"
#include "platform/data/ClientDataSet.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace vcrm::test {
namespace {

// Fixture for tests over the definitions in cm_SectionFilter, with a fresh SectionFilters object
// for each test. Files a test needs go into m_appDir under a short name, so "bad.vfl" in one case
// is the same path as in the next.
class SectionFilters : public SectionDataFixture
{
protected:
    void TearDown() override
    {
        // the dispatcher keeps its windows for the run: not past this database
        ReleaseDictionaryWindows();
        // The base teardown comes last because the windows released above may still hold data sets
        // open on the database it takes down.
        SectionDataFixture::TearDown();
    }
    QString file(const char* name) { return m_appDir.filePath(QString::fromLatin1(name)); }
    // Opening with WriteOnly truncates, so a path used again holds just the new text. There is no
    // Text flag, so the \r\n in the test data reaches the disk unchanged. ASSERT_TRUE needs a void
    // function and leaves just this helper: after a failed open the calling test goes on.
    void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

// Saves one definition into an existing file and loads it into a second object, comparing the
// fields one by one. The values are chosen to be hard to keep in an ini-like file.
TEST_F(SectionFilters, AFilterFileReadsBackTheSameDefinition)
{
    TSectionFilter written;
    written.id = 12;
    written.Section_id = 10;
    written.Code = QStringLiteral("ByAuthor");
    written.DisplayName = QStringLiteral("Author = x");
    written.SystemType = 11;
    written.Dictionary_id = -1;
    written.KeyFieldName = QStringLiteral("id");
    written.DisplayFieldName = QStringLiteral("Name");
    // Line breaks, an empty line and a line starting with a space all have to survive. A reader
    // that skipped blank lines or trimmed each line would give back a different query.
    written.CustomLookupSQL = QStringLiteral("select id, Name\r\nfrom cm_Contact\r\n\r\n where id <> #USERID#");
    // The two leading spaces are part of the value and must come back too.
    written.FilterString = QStringLiteral("  cm_LibraryItem.RecordCreator_id #SIGNVALUE#");
    const QString path = file("author.vfl");
    // The file exists before the save and holds a foreign section, so SaveToFile has to merge its
    // sections into it and not replace the file.
    write(path, "[Other]\r\nKeep=1\r\n");
    written.SaveToFile(path);
    TSectionFilter read;
    read.LoadFromFile(path);
    // Naming std::pair in the first element lets the compiler deduce the list's type; the plain
    // braces after it then convert to the same pair.
    for (const auto& [a, b] : {std::pair{read.Code, written.Code}, {read.DisplayName, written.DisplayName},
                               {read.KeyFieldName, written.KeyFieldName},
                               {read.DisplayFieldName, written.DisplayFieldName},
                               {read.CustomLookupSQL, written.CustomLookupSQL},
                               {read.FilterString, written.FilterString}})
        EXPECT_EQ(a, b);
    EXPECT_EQ(read.id, 12);
    EXPECT_EQ(read.Section_id, 10);
    EXPECT_EQ(read.SystemType, 11);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[Other]")) << "other sections of the file stay";
    // The filter string is written as numbered lines in a section of its own, starting with
    // Item_0. The damaged files in the next test are built by hand in this layout.
    EXPECT_TRUE(text.contains("[FilterString]\r\nItem_0="));
}

// Loading is all or nothing: a file that fails a check throws Error and leaves the target object
// as it was.
TEST_F(SectionFilters, ADamagedFilterFileImportsNothing)
{
    // The two type cases separate parsing from range checking: "x" is no number at all, while 40
    // parses well and is still refused.
    const struct { const char* name; QByteArray text; } cases[] = {
        {"no definition in it", "[Other]\r\nKey=1\r\n"},
        {"a type that is no number", "[SectionFilter]\r\nCode=A\r\nSystemType=x\r\n[FilterString]\r\nItem_0=a #SIGNVALUE#\r\n"},
        {"a type out of range", "[SectionFilter]\r\nCode=A\r\nSystemType=40\r\n[FilterString]\r\nItem_0=a #SIGNVALUE#\r\n"},
        {"no filter string", "[SectionFilter]\r\nCode=A\r\nSystemType=1\r\n"},
        {"a filter string without its marker", "[SectionFilter]\r\nCode=A\r\n[FilterString]\r\nItem_0=1 = 1\r\n"},
        {"no code", "[SectionFilter]\r\nSystemType=1\r\n[FilterString]\r\nItem_0=a #SIGNVALUE#\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file("bad.vfl");
        write(path, c.text);
        TSectionFilter filter;
        // Put in before the load so that a partial import shows. Five of the six files have no
        // Code or a Code of A or so, and a loader that assigned fields while still checking would
        // overwrite this value.
        filter.Code = QStringLiteral("Untouched");
        EXPECT_THROW(filter.LoadFromFile(path), Error);
        EXPECT_EQ(filter.Code, QStringLiteral("Untouched"));
    }
}

// Validate stops at its first complaint. Each case makes one change to a dialog that would pass,
// then expects exactly one message, or none where the message is null.
TEST_F(SectionFilters, TheEditDialogChecksTheDefinitionInOrder)
{
    // The clash needs the same section as the dialogs below, so the stored code 'Taken' is put in
    // section 10.
    exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
         "(10, 'Taken', 'Taken', 0, 'x #SIGNVALUE#')");
    // Kept for the last part of the test, where the dialog edits this very row.
    const qint64 taken = scalar(QStringLiteral("select id from cm_SectionFilter where Code = 'Taken'")).toLongLong();
    struct Case { const char* name; std::function<void(TfrmSectionFilterEdit&)> change; const char* message; };
    const Case cases[] = {
        {"good as proposed", [](TfrmSectionFilterEdit&) {}, nullptr},
        {"no code", [](TfrmSectionFilterEdit& d) { d.edCode()->clear(); }, "You must specify code"},
        {"a code taken", [](TfrmSectionFilterEdit& d) { d.edCode()->setText(QStringLiteral("Taken")); },
         "Filter with specified code already exists"},
        {"no caption", [](TfrmSectionFilterEdit& d) { d.edDisplayName()->clear(); }, "You must specify display name"},
        {"a user dictionary without dictionary", [](TfrmSectionFilterEdit& d) { d.SetSystemType(10); },
         "You must specify dictionary"},
        {"a lookup query without key", [](TfrmSectionFilterEdit& d) { d.SetSystemType(11); d.edKeyFieldName()->clear(); },
         "You must specify key field name"},
        {"no filter string", [](TfrmSectionFilterEdit& d) { d.mmoFilterString()->clear(); },
         "You must specify filter string"},
        {"a filter string without its marker",
         [](TfrmSectionFilterEdit& d) { d.mmoFilterString()->setPlainText(QStringLiteral("1 = 1")); },
         "Filter string must contain '#SIGNVALUE#' string"},
        {"the marker in lower case passes",
         [](TfrmSectionFilterEdit& d) { d.mmoFilterString()->setPlainText(QStringLiteral("x #signvalue#")); }, nullptr},
        {"a lookup query left empty",
         [](TfrmSectionFilterEdit& d) {
             // Key and display field are filled so that the checks get past them and reach the
             // empty query. In the case without a key the query is not filled in either, yet just
             // the key is reported, as it is checked earlier.
             d.SetSystemType(11);
             d.edKeyFieldName()->setText(QStringLiteral("id"));
             d.edDisplayFieldName()->setText(QStringLiteral("Name"));
             d.mmoCustomLookupSQL()->clear();
         },
         "You must specify custom lookup query"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Definition and dialog are built anew for each case, so one case's change can't reach the
        // next.
        TSectionFilter filter;
        filter.Section_id = 10;
        filter.Code = QStringLiteral("Fresh");
        filter.DisplayName = QStringLiteral("Fresh");
        TfrmSectionFilterEdit dialog(filter);
        dialog.Prepare();
        // The definition was given no filter string, so the text seen here is the one Prepare
        // proposes for section 10. It already contains the marker, which is why the unchanged
        // dialog passes.
        EXPECT_EQ(dialog.mmoFilterString()->toPlainText(), QStringLiteral("cm_LibraryItem.id #SIGNVALUE#"));
        c.change(dialog);
        // Created after the change and before Validate, so the texts compared below come from the
        // validation alone.
        MessageBoxRecorder boxes;
        // For "a code taken" the message is set, so Validate must return false and the recorder
        // must hold that one text. For "good as proposed" it is null, so Validate must return true
        // with an empty list.
        EXPECT_EQ(dialog.Validate(), c.message == nullptr);
        EXPECT_EQ(boxes.texts(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
    }
    // editing the definition that holds the code is no clash
    TSectionFilter own;
    // The id marks the definition as the stored row itself. The uniqueness check has to leave that
    // row out, or no existing filter could be saved again under its own code.
    own.id = taken;
    own.Section_id = 10;
    own.Code = QStringLiteral("Taken");
    own.DisplayName = QStringLiteral("Taken");
    own.FilterString = QStringLiteral("x #SIGNVALUE#");
    TfrmSectionFilterEdit dialog(own);
    dialog.Prepare();
    MessageBoxRecorder boxes;
    EXPECT_TRUE(dialog.Validate());
}

// The proposal is replaced when the section changes as long as the box still holds a proposal.
// Text typed by the user ends that and survives later section changes.
TEST_F(SectionFilters, TheProposedFilterStringFollowsTheSectionUntilTyped)
{
    TSectionFilter filter;
    filter.Section_id = 10;
    TfrmSectionFilterEdit dialog(filter);
    dialog.Prepare();
    EXPECT_EQ(dialog.mmoFilterString()->toPlainText(), QStringLiteral("cm_LibraryItem.id #SIGNVALUE#"));
    // Section 12 has another main table than section 10, so the proposal goes from
    // cm_LibraryItem.id to cm_Document.id.
    dialog.SetSectionId(12);
    EXPECT_EQ(dialog.mmoFilterString()->toPlainText(), QStringLiteral("cm_Document.id #SIGNVALUE#"));
    // From here the box no longer holds a proposal. Going back to section 10 below must not bring
    // cm_LibraryItem.id back over it.
    dialog.mmoFilterString()->setPlainText(QStringLiteral("mine #SIGNVALUE#"));
    dialog.SetSectionId(10);
    EXPECT_EQ(dialog.mmoFilterString()->toPlainText(), QStringLiteral("mine #SIGNVALUE#"));
    // Type 10, the user dictionary, fills in the display field by itself: its values are shown
    // from DictionaryValue.
    dialog.SetSystemType(10);
    EXPECT_EQ(dialog.edDisplayFieldName()->text(), QStringLiteral("DictionaryValue"));
}

// TestQuery is called three times on one dialog: with a good query, with a display field the query
// does not return, and with a statement that would delete rows.
TEST_F(SectionFilters, TheLookupTestRunsWithoutChangingAnything)
{
    TSectionFilter filter;
    filter.Section_id = 10;
    TfrmSectionFilterEdit dialog(filter);
    dialog.Prepare();
    dialog.SetSystemType(11);
    dialog.edKeyFieldName()->setText(QStringLiteral("id"));
    dialog.edDisplayFieldName()->setText(QStringLiteral("Name"));
    // #USERID# is a placeholder and no SQL, so the test can pass only if TestQuery puts a value in
    // its place before running the query.
    dialog.mmoCustomLookupSQL()->setPlainText(QStringLiteral("select id, Name from cm_Contact where id <> #USERID#"));
    MessageBoxRecorder boxes;
    EXPECT_TRUE(dialog.TestQuery());
    // The query itself still runs, but it returns id and Name. The named fields are looked up in
    // the result, so a wrong name is found here and not when the filter is used.
    dialog.edDisplayFieldName()->setText(QStringLiteral("Title"));
    EXPECT_FALSE(dialog.TestQuery());
    dialog.edDisplayFieldName()->setText(QStringLiteral("Name"));
    // Counted before the delete statement is tried, so the check does not depend on how many items
    // the fixture creates.
    const int items = count(QStringLiteral("cm_LibraryItem"));
    dialog.mmoCustomLookupSQL()->setPlainText(QStringLiteral("delete from cm_LibraryItem"));
    EXPECT_FALSE(dialog.TestQuery());
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem")), items);
    // One message for each of the three calls. It is an ASSERT because the lines below index into
    // the list.
    ASSERT_EQ(boxes.texts().size(), 3);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Test passed"));
    EXPECT_EQ(boxes.texts()[1], QStringLiteral("Test failed: Field 'Title' not founded"));
}

TEST_F(SectionFilters, TheListSavesADefinitionToAFileNamedAfterIt)
{
    // The caption holds a colon and a question mark for the file name check, and the row in
    // section 12 must stay out of the list narrowed to section 10.
    exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
         "(10, 'Big', 'Big: items?', 1, 'x #SIGNVALUE#'), (12, 'Other', 'Other', 1, 'y #SIGNVALUE#')");
    login(5, true);
    TdictSectionFilter list;
    list.SetSectionId(10);
    list.Refresh();
    EXPECT_EQ(list.GetDataSet().recordCount(), 1);
    EXPECT_TRUE(list.btnSaveToFile()->isEnabled());
    // 'Big: items?' loses the two characters that Windows file names can't hold and becomes "Big
    // items", placed after the section's name.
    EXPECT_EQ(list.ProposedFileName(), QStringLiteral("Library - Big items"));
    const QString path = file("big.vfl");
    list.SaveFilterToFile(path);
    TSectionFilter read;
    read.LoadFromFile(path);
    EXPECT_EQ(read.Code, QStringLiteral("Big"));
    // a file that cannot be read says why and adds nothing
    write(file("bad.vfl"), "garbage");
    // The two failures are told apart: a file with unusable content throws Error, while a file
    // that does not exist just answers false. Neither adds a row, so the count below is still the
    // two inserted above.
    EXPECT_THROW(list.LoadFilterFromFile(file("bad.vfl")), Error);
    EXPECT_FALSE(list.LoadFilterFromFile(file("missing.vfl")));
    EXPECT_EQ(count(QStringLiteral("cm_SectionFilter")), 2);
    // DeleteFilter works on the current row, so the list is first put on the one it shows.
    list.GetDataSet().first();
    MessageBoxRecorder boxes;
    // The scripted Yes confirms the delete. One row is left afterwards, the definition of section
    // 12.
    boxes.answerWith({mbYes});
    EXPECT_TRUE(list.DeleteFilter());
    EXPECT_EQ(count(QStringLiteral("cm_SectionFilter")), 1);
}

// Added, copied or loaded from a file in the list of filters: the dialog's
// definition is stored once it is confirmed (written while the dialog is
// open), and nothing is when it is cancelled; the list is left as stored.
TEST_F(SectionFilters, AFilterAddedCopiedOrLoadedIsStoredOnOkAndNothingOnCancel)
{
    exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
         "(10, 'Big', 'Big items', 1, 'x #SIGNVALUE#')");
    login(5, true);
    TdictSectionFilter list;
    list.SetSectionId(10);
    list.Refresh();
    const QString path = file("big.vfl");
    // Saved before the loop, so the "loaded" cases read a definition whose code is already taken
    // in section 10. It can be stored because the dialog's code is typed over first.
    list.SaveFilterToFile(path);
    MessageBoxRecorder boxes;
    // the next filter dialog: the code and caption typed, then OK (or Cancel)
    const auto answer = [](const QString& code, bool ok) {
        // Must be armed before the command runs, since the command blocks in the dialog's own
        // event loop. The timer lives on the heap and deletes itself, because this lambda has
        // returned long before it fires; code and ok are captured by value for the same reason.
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, code, ok] {
            auto* dialog = qobject_cast<TfrmSectionFilterEdit*>(QApplication::activeModalWidget());
            // The dialog is not up yet: leave the timer running and look again at the next tick.
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            // Typing is put off to the dialog's event loop, outside the timer's own handler. With
            // the dialog as context object, the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, dialog, [dialog, code, ok] {
                // Ctrl+A selects the old text, so the typed code replaces it in both boxes.
                for (QLineEdit* box : {dialog->edCode(), dialog->edDisplayName()}) {
                    QTest::mouseClick(box, Qt::LeftButton);
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(box, code);
                }
                if (ok)
                    QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
                // Serves the cancel cases, and also closes a dialog whose OK was refused. Without
                // it the modal loop would never end and the test would hang instead of failing.
                if (dialog->isVisible())
                    dialog->reject();
            });
        });
        timer->start();
    };
    struct Case
    {
        const char* name;
        std::function<bool()> run;
        bool ok;
    };
    // The lambdas run later, inside the loop, each after its answer has been armed.
    const QList<Case> cases = {
        {"added", [&] { return list.AddFilter(); }, true},
        {"added, cancelled", [&] { return list.AddFilter(); }, false},
        {"copied", [&] { return list.CopyFilter(); }, true},
        {"loaded", [&] { return list.LoadFilterFromFile(path); }, true},
        {"loaded, cancelled", [&] { return list.LoadFilterFromFile(path); }, false},
    };
    // Starts at 1 for 'Big' and goes up with each confirmed case. The typed codes follow it: F1 is
    // stored, F2 cancelled, F2 then stored by the copy, F3 stored by the load, F4 cancelled. That
    // leaves four rows.
    int stored = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QStringLiteral("F%1").arg(stored);
        answer(code, c.ok);
        EXPECT_EQ(c.run(), c.ok) << boxes.texts().join(u'|').toStdString();
        stored += c.ok ? 1 : 0;
        EXPECT_EQ(count(QStringLiteral("cm_SectionFilter")), stored);
        // Looks for the typed values themselves, so a row stored with the code of the file or of
        // the copied filter does not count.
        EXPECT_EQ(count(QStringLiteral("cm_SectionFilter"),
                        QStringLiteral("Code = '%1' and DisplayName = '%1'").arg(code)),
                  c.ok ? 1 : 0);
        // A cancelled dialog must not leave the list in insert or edit state, and the row count
        // below shows that no unsaved row stays in it.
        EXPECT_EQ(list.GetDataSet().state(), DataSet::State::Browse);
        EXPECT_EQ(list.GetDataSet().recordCount(), stored);
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

// A definition read from a file with a caption longer than its column holds
// is shown whole in the dialog: OK says so and stores nothing, rather than
// the beginning of the caption the box could hold.
TEST_F(SectionFilters, ALoadedCaptionLongerThanItsColumnIsShownWholeAndNotCut)
{
    login(5, true);
    TdictSectionFilter list;
    list.SetSectionId(10);
    list.Refresh();
    TSectionFilter loaded;
    loaded.Section_id = 10;
    loaded.Code = QStringLiteral("Long");
    // 300 characters, more than the column takes. SaveToFile writes the caption without cutting
    // it, so the file carries all of it.
    loaded.DisplayName = QString(300, u'w');
    loaded.SystemType = 1;
    loaded.FilterString = QStringLiteral("x #SIGNVALUE#");
    const QString path = file("long.vfl");
    loaded.SaveToFile(path);
    MessageBoxRecorder boxes;
    // Filled in from inside the modal loop. Capturing them by reference is sound because
    // LoadFilterFromFile returns only after the dialog is closed, while these locals still exist.
    QString shown;
    bool refused = false;
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* dialog = qobject_cast<TfrmSectionFilterEdit*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        QTimer::singleShot(0, dialog, [&, dialog] {
            // Read before any key is sent, so it is the text as the load put it there.
            shown = dialog->edDisplayName()->text();
            // Changes the code from Long to Long2 with real key events and leaves the caption as
            // loaded.
            QTest::mouseClick(dialog->edCode(), Qt::LeftButton);
            QTest::keyClick(dialog->edCode(), Qt::Key_End);
            QTest::keyClicks(dialog->edCode(), QStringLiteral("2"));
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
            // A dialog still visible after OK has refused to close. This has to be read before
            // reject() hides it.
            refused = dialog->isVisible();
            if (dialog->isVisible())
                dialog->reject();
        });
    });
    timer->start();
    EXPECT_FALSE(list.LoadFilterFromFile(path));
    EXPECT_EQ(shown, loaded.DisplayName);
    EXPECT_TRUE(refused) << "the dialog stays for the user to shorten the caption";
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'|').toStdString();
    // The message names the actual length, so the user can tell how much to shorten.
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("300"))) << boxes.texts().first().toStdString();
    EXPECT_EQ(count(QStringLiteral("cm_SectionFilter")), 0);
}

// The narrowing to one section belongs to a single request. The window is kept and used again, so
// the section has to be reset after the request, whether it succeeds or throws.
TEST_F(SectionFilters, ConfigureFiltersOpensNumber57NarrowedToTheSectionAndTheNarrowingGoesAfterwards)
{
    exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
         "(10, 'Big', 'Big items', 1, 'x #SIGNVALUE#'), (10, 'Small', 'Small items', 1, 's #SIGNVALUE#'), "
         "(12, 'Other', 'Other', 1, 'y #SIGNVALUE#')");
    login(5, true);
    ASSERT_TRUE(IsDictionaryRegistered(57));
    QString seenClass, addCaption;
    // This and the flags below start with values the checks would refuse, so a handler that never
    // ran can't pass for a good result.
    int rows = -1;
    bool okEnabled = true, addEnabled = false;
    // The handler has to be set before the request. It copies what it needs into locals, which are
    // checked once the request has returned.
    onDictionary([&](TdictTemplate& window) {
        seenClass = QString::fromLatin1(window.metaObject()->className());
        rows = window.grdData()->dataSet() ? window.grdData()->dataSet()->recordCount() : -1;
        okEnabled = window.btnOK()->isEnabled();
        addEnabled = window.btnNew()->isEnabled();
        addCaption = window.AddCaption;
    });
    ShowSectionFilterDictionary(10);
    EXPECT_EQ(seenClass, QStringLiteral("vcrm::TdictSectionFilter"));
    EXPECT_EQ(rows, 2) << "only the library's definitions";
    EXPECT_FALSE(okEnabled) << "opened for editing, not for picking";
    EXPECT_TRUE(addEnabled);
    EXPECT_EQ(addCaption, TranslateText(QStringLiteral("msgAddSectionFilter")));
    // The window outlives the request. A section id of -1 stands for every section, so all three
    // rows are back.
    auto* list = qobject_cast<TdictSectionFilter*>(DictionaryWindow(57));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->SectionId(), -1);
    EXPECT_EQ(list->GetDataSet().recordCount(), 3) << "the narrowing went with the request";
    // the menu's way (every section), reusing the kept window
    rows = -1;
    onDictionary([&](TdictTemplate& window) { rows = window.grdData()->dataSet()->recordCount(); });
    // The handler picks nothing, and the call answers -1. The same window object must serve this
    // request too, as checked below.
    EXPECT_EQ(ShowDictionary(57, nullptr, QString(), QString(), false, true, true, 0), -1);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(DictionaryWindow(57), list);
    // a failing request still takes the narrowing back
    list->GetDataSet().close();
    exec("drop table cm_SectionFilter");
    EXPECT_ANY_THROW(ShowSectionFilterDictionary(12));
    EXPECT_EQ(list->SectionId(), -1);
}

// Follows a pick from the button through the dictionary window and back into the dialog, then does
// the same with Cancel.
TEST_F(SectionFilters, TheDictionaryButtonPicksAUserDictionaryInItsOwnWindow)
{
    exec("insert into cm_CustomDictionary (Name) values ('Colours'), ('Sizes')");
    login(5, true);
    const qint64 sizes = idOf("cm_CustomDictionary", "Sizes");
    TSectionFilter filter;
    filter.Section_id = 10;
    TfrmSectionFilterEdit dialog(filter);
    dialog.Prepare();
    // The button follows the system type: off for 9, on for 10.
    dialog.SetSystemType(9);
    EXPECT_FALSE(dialog.btnDictionary()->isEnabled()) << "system dictionaries have no window to pick in";
    dialog.SetSystemType(10);
    ASSERT_TRUE(dialog.btnDictionary()->isEnabled());
    bool picking = false;
    onDictionary([&](TdictTemplate& window) {
        picking = window.btnOK()->isEnabled();
        // OK returns the window's current row, so the row wanted is located first. A failing
        // ASSERT here leaves the handler alone, not the test.
        ASSERT_TRUE(window.grdData()->dataSet()->locate(QStringLiteral("id"), sizes));
        window.btnOK()->click();
    });
    dialog.btnDictionary()->click();
    // OK is enabled in this window because it was opened for picking, unlike the list opened to
    // configure filters.
    EXPECT_TRUE(picking);
    EXPECT_EQ(dialog.GetDictionaryId(), sizes);
    EXPECT_EQ(dialog.edDisplayFieldName()->text(), QStringLiteral("DictionaryValue"));
    // cancelled: the choice stays
    onDictionary([](TdictTemplate& window) { window.btnCancel()->click(); });
    dialog.btnDictionary()->click();
    // Cancel must neither clear the dictionary picked before nor replace it with the row the
    // window happened to stand on.
    EXPECT_EQ(dialog.GetDictionaryId(), sizes);
}

// Rights are checked twice: the buttons are disabled, and the record methods called directly
// refuse as well.
TEST_F(SectionFilters, OnlyAdministratorsWriteDefinitionsWhereverTheListIsOpened)
{
    exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
         "(10, 'Big', 'Big items', 1, 'x #SIGNVALUE#')");
    // a user whom the other dictionaries let write
    login(15, false);
    bool addEnabled = true, editEnabled = true, refreshEnabled = false;
    onDictionary([&](TdictTemplate& window) {
        addEnabled = window.btnNew()->isEnabled();
        editEnabled = window.btnEdit()->isEnabled();
        refreshEnabled = window.btnRefresh()->isEnabled();
        MessageBoxRecorder boxes;
        // the write path refuses as well: a key, a script or the connector
        window.AddRecord();
        // Puts the list on a row, so that the delete is refused for lack of rights and not for
        // lack of a record.
        window.grdData()->dataSet()->first();
        window.DeleteRecord();
        // Two refused calls, one message: Add explains itself, while Delete returns without a word
        // or a question.
        EXPECT_EQ(boxes.texts().size(), 1) << "the refusal of Add";
    });
    ShowSectionFilterDictionary(10);
    EXPECT_FALSE(addEnabled);
    EXPECT_FALSE(editEnabled);
    EXPECT_TRUE(refreshEnabled);
    EXPECT_EQ(count(QStringLiteral("cm_SectionFilter")), 1);
    // the administrator writes through the same window
    login(5, true);
    // The window was opened before by a user without rights, so its buttons have to be worked out
    // again at each opening.
    bool adminAdd = false;
    onDictionary([&](TdictTemplate& window) { adminAdd = window.btnNew()->isEnabled(); });
    ShowSectionFilterDictionary(10);
    EXPECT_TRUE(adminAdd);
}

} // namespace
} // namespace vcrm::test

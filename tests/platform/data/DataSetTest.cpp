/*
 * Sets out the rules of a dataset using memory tables alone: the order of hooks, cursor movement,
 * edit states, vetoes, field conversion, searching, filtering, bookmarks, disabled controls and
 * calculated fields. Most tests start from the same three-row table and act on it through the
 * DataSet interface. Many are driven by a list of cases, which gives a name, an action and the
 * expected end state. Some lists build a new table for each case, while others share one, and
 * there the order of the cases matters.
 */
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/util/Error.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace vcrm;

namespace {

// A memory table "people" with three rows: (1, A), (2, B), (3, C).
std::unique_ptr<MemTable> makePeople()
{
    auto t = std::make_unique<MemTable>();
    t->setObjectName(QStringLiteral("people"));
    t->createDataSet({{QStringLiteral("Id"), FieldType::Integer},
                      {QStringLiteral("Name"), FieldType::String, 40},
                      {QStringLiteral("Active"), FieldType::Boolean},
                      {QStringLiteral("Note"), FieldType::Memo},
                      {QStringLiteral("Born"), FieldType::Date}});
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        t->append();
        t->fieldByName(QStringLiteral("Id")).setAsInteger(i + 1);
        t->fieldByName(QStringLiteral("Name")).setAsString(QString::fromLatin1(names[i]));
        // Only B is inactive. Note and Born are never written, so they are Null in all three rows.
        t->fieldByName(QStringLiteral("Active")).setAsBoolean(i != 1);
        t->post();
    }
    // Filling the table leaves the cursor on C; the tests count on starting at A.
    t->first();
    return t;
}

// Reads the names by walking the cursor through the visible rows, so an active filter applies. The
// bookmark brings the cursor back afterwards. Call it outside an edit: leaving a row posts a
// changed edit and cancels an unchanged one.
QStringList names(DataSet& ds)
{
    QStringList out;
    const Bookmark b = ds.bookmark();
    ds.first();
    while (!ds.eof()) {
        out << ds.fieldByName(QStringLiteral("Name")).asString();
        ds.next();
    }
    ds.gotoBookmark(b);
    return out;
}

// Records every hook and AfterScroll in the order they happen.
struct HookLog
{
    std::vector<std::string> calls;

    void attach(DataSet& ds)
    {
        // Builds one recorder for each hook name. The inner lambda keeps only the pointer to the
        // name, which holds because the names are string literals.
        auto rec = [this](const char* name) { return [this, name](DataSet&) { calls.emplace_back(name); }; };
        ds.setBeforeOpen(rec("BeforeOpen"));
        ds.setAfterOpen(rec("AfterOpen"));
        ds.setBeforeClose(rec("BeforeClose"));
        ds.setAfterClose(rec("AfterClose"));
        ds.setBeforeInsert(rec("BeforeInsert"));
        ds.setAfterInsert(rec("AfterInsert"));
        ds.setOnNewRecord(rec("OnNewRecord"));
        ds.setBeforeEdit(rec("BeforeEdit"));
        ds.setAfterEdit(rec("AfterEdit"));
        ds.setBeforePost(rec("BeforePost"));
        ds.setAfterPost(rec("AfterPost"));
        ds.setBeforeCancel(rec("BeforeCancel"));
        ds.setAfterCancel(rec("AfterCancel"));
        ds.setBeforeDelete(rec("BeforeDelete"));
        ds.setAfterDelete(rec("AfterDelete"));
        // Scrolling is announced by a signal and not by a hook, so it is connected separately but
        // goes into the same list, which keeps the relative order visible.
        QObject::connect(&ds, &DataSet::afterScroll, &ds, [this] { calls.emplace_back("AfterScroll"); });
    }
};

void setName(DataSet& ds, const char* name)
{
    ds.fieldByName(QStringLiteral("Name")).setAsString(QString::fromLatin1(name));
}

// One operation with the calls it must cause, in exact order, and the state and row count it must
// leave. A row being inserted already counts, so "insert" expects 4 before any post.
struct HookCase
{
    const char* name;
    std::function<void(DataSet&)> run;
    std::vector<std::string> hooks;
    DataSet::State state;
    int recordCount;
};

// Three rules are easy to miss here. Deleting during an insert runs the cancel hooks, not the
// delete hooks. Cancelling an insert adds no second AfterScroll. And leaving a row settles its
// edit first, so BeforePost or BeforeCancel comes before AfterScroll. Closing a memory table drops
// its rows, so "close and open" ends with 0 records and without a scroll.
const HookCase kHookCases[] = {
    {"edit", [](DataSet& d) { d.edit(); }, {"BeforeEdit", "AfterEdit"}, DataSet::State::Edit, 3},
    {"edit and post", [](DataSet& d) { d.edit(); setName(d, "X"); d.post(); },
     {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}, DataSet::State::Browse, 3},
    {"insert", [](DataSet& d) { d.insert(); },
     {"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll"}, DataSet::State::Insert, 4},
    {"append and post", [](DataSet& d) { d.append(); setName(d, "X"); d.post(); },
     {"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost", "AfterPost"},
     DataSet::State::Browse, 4},
    {"cancel an edit", [](DataSet& d) { d.edit(); setName(d, "X"); d.cancel(); },
     {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}, DataSet::State::Browse, 3},
    {"cancel an insert", [](DataSet& d) { d.insert(); d.cancel(); },
     {"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel", "AfterCancel"},
     DataSet::State::Browse, 3},
    {"delete", [](DataSet& d) { d.deleteRecord(); }, {"BeforeDelete", "AfterDelete", "AfterScroll"},
     DataSet::State::Browse, 2},
    {"delete while inserting cancels", [](DataSet& d) { d.insert(); d.deleteRecord(); },
     {"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel", "AfterCancel"},
     DataSet::State::Browse, 3},
    {"scroll", [](DataSet& d) { d.next(); d.last(); }, {"AfterScroll", "AfterScroll"}, DataSet::State::Browse, 3},
    {"scrolling posts a changed edit", [](DataSet& d) { d.edit(); setName(d, "X"); d.next(); },
     {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "AfterScroll"}, DataSet::State::Browse, 3},
    {"scrolling cancels an unchanged edit", [](DataSet& d) { d.edit(); d.next(); },
     {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "AfterScroll"}, DataSet::State::Browse, 3},
    {"insert posts the pending edit first", [](DataSet& d) { d.edit(); setName(d, "X"); d.insert(); },
     {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeInsert", "OnNewRecord", "AfterInsert",
      "AfterScroll"}, DataSet::State::Insert, 4},
    {"close and open", [](DataSet& d) { d.close(); d.open(); },
     {"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen"}, DataSet::State::Browse, 0},
    {"post outside edit is refused", [](DataSet& d) { EXPECT_THROW(d.post(), Error); }, {},
     DataSet::State::Browse, 3},
};

} // namespace

TEST(DataSetStates, HooksRunInThePlatformOrder)
{
    for (const HookCase& c : kHookCases) {
        SCOPED_TRACE(c.name);
        auto t = makePeople();
        HookLog log;
        // Attached after the table has been filled, so the hooks of the setup do not appear in the
        // log.
        log.attach(*t);
        c.run(*t);
        EXPECT_EQ(log.calls, c.hooks);
        EXPECT_EQ(t->state(), c.state);
        EXPECT_EQ(t->recordCount(), c.recordCount);
    }
}

// Besides the moves themselves, this fixes what bof and eof say: they turn true when a move runs
// to an end, and a step away clears them.
TEST(DataSetStates, CursorMovesAndReportsItsEnds)
{
    auto t = makePeople();
    EXPECT_TRUE(t->bof());
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->recNo(), 1);
    EXPECT_EQ(names(*t), QStringList({"A", "B", "C"}));
    t->last();
    EXPECT_TRUE(t->eof());
    t->prior();
    EXPECT_EQ(t->fieldByName("Name").asString(), "B");
    EXPECT_FALSE(t->eof());
    // moveBy returns the rows really moved, with a sign. From row 2 of 3, asking for 5 gives 1;
    // from row 3, asking for -10 gives -2.
    EXPECT_EQ(t->moveBy(5), 1);
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->moveBy(-10), -2);
    EXPECT_TRUE(t->bof());
    // Record numbers start at 1, so this is B, and the insert that follows puts its row between A
    // and B.
    t->setRecNo(2);
    EXPECT_EQ(t->fieldByName("Id").asInteger(), 2);
    // insert goes before the current row, append to the end
    t->insert();
    setName(*t, "new");
    t->post();
    t->append();
    setName(*t, "end");
    t->post();
    EXPECT_EQ(names(*t), QStringList({"A", "new", "B", "C", "end"}));
    // deleting the last row moves to the new last row
    t->last();
    t->deleteRecord();
    EXPECT_EQ(t->fieldByName("Name").asString(), "C");
    // an edit of an empty dataset is an insert
    while (!t->isEmpty())
        t->deleteRecord();
    // With no rows left, both ends are reported at once, so a loop that tests eof never enters.
    EXPECT_TRUE(t->eof() && t->bof());
    t->edit();
    EXPECT_EQ(t->state(), DataSet::State::Insert);
}

// During an edit the current and the old value live side by side. Cancelling drops the current
// ones, and for an insert it drops the whole row.
TEST(DataSetStates, CancelRestoresTheRowAndAnInsertDisappears)
{
    auto t = makePeople();
    t->setRecNo(2);
    t->edit();
    setName(*t, "changed");
    EXPECT_EQ(t->fieldByName("Name").oldValue().toString(), "B");
    EXPECT_TRUE(t->fieldByName("Name").isModified());
    // Modification is tracked for each field: changing Name must not mark Id.
    EXPECT_FALSE(t->fieldByName("Id").isModified());
    t->cancel();
    EXPECT_EQ(t->fieldByName("Name").asString(), "B");
    t->insert();
    EXPECT_FALSE(t->fieldByName("Name").oldValue().isValid()); // a new row has no old values
    t->cancel();
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_EQ(t->fieldByName("Name").asString(), "B"); // back on the row that was current
}

// The steps run as prepare, arm, operation, although the veto is declared first.
struct AbortCase
{
    const char* name;
    std::function<void(DataSet&)> arm;       // sets the vetoing hook
    std::function<void(DataSet&)> prepare;   // state before the operation
    std::function<void(DataSet&)> operation; // must throw
    DataSet::State state;
    const char* name2; // current Name afterwards
    int recordCount;
};

// In the first case the hook writes "from hook" before it throws, and the row must still say
// "typed": a vetoed post also takes back the hook's own writes. OnNewRecord runs when the insert
// is under way, yet the count must return to 3. Error and Abort count alike as a veto, and a
// vetoed post inside next() keeps the cursor where it was.
const AbortCase kAbortCases[] = {
    {"BeforePost on edit keeps the user's input",
     [](DataSet& d) { d.setBeforePost([](DataSet& x) { setName(x, "from hook"); throw Abort(); }); },
     [](DataSet& d) { d.edit(); setName(d, "typed"); }, [](DataSet& d) { d.post(); },
     DataSet::State::Edit, "typed", 3},
    {"BeforePost on insert keeps the new row",
     [](DataSet& d) { d.setBeforePost([](DataSet&) { throw Error("refused"); }); },
     [](DataSet& d) { d.append(); setName(d, "typed"); }, [](DataSet& d) { d.post(); },
     DataSet::State::Insert, "typed", 4},
    {"BeforeInsert adds no row", [](DataSet& d) { d.setBeforeInsert([](DataSet&) { throw Abort(); }); },
     [](DataSet&) {}, [](DataSet& d) { d.insert(); }, DataSet::State::Browse, "A", 3},
    {"OnNewRecord cancels the insert", [](DataSet& d) { d.setOnNewRecord([](DataSet&) { throw Abort(); }); },
     [](DataSet&) {}, [](DataSet& d) { d.insert(); }, DataSet::State::Browse, "A", 3},
    {"BeforeEdit stays in browse", [](DataSet& d) { d.setBeforeEdit([](DataSet&) { throw Abort(); }); },
     [](DataSet&) {}, [](DataSet& d) { d.edit(); }, DataSet::State::Browse, "A", 3},
    {"BeforeDelete keeps the row", [](DataSet& d) { d.setBeforeDelete([](DataSet&) { throw Abort(); }); },
     [](DataSet&) {}, [](DataSet& d) { d.deleteRecord(); }, DataSet::State::Browse, "A", 3},
    {"BeforeDelete in edit keeps the edit",
     [](DataSet& d) { d.setBeforeDelete([](DataSet&) { throw Abort(); }); },
     [](DataSet& d) { d.edit(); setName(d, "typed"); }, [](DataSet& d) { d.deleteRecord(); },
     DataSet::State::Edit, "typed", 3},
    {"BeforeCancel keeps the edit", [](DataSet& d) { d.setBeforeCancel([](DataSet&) { throw Abort(); }); },
     [](DataSet& d) { d.edit(); setName(d, "typed"); }, [](DataSet& d) { d.cancel(); },
     DataSet::State::Edit, "typed", 3},
    {"a vetoed post also stops the scroll",
     [](DataSet& d) { d.setBeforePost([](DataSet&) { throw Abort(); }); },
     [](DataSet& d) { d.edit(); setName(d, "typed"); }, [](DataSet& d) { d.next(); },
     DataSet::State::Edit, "typed", 3},
    {"BeforeClose stays open", [](DataSet& d) { d.setBeforeClose([](DataSet&) { throw Abort(); }); },
     [](DataSet&) {}, [](DataSet& d) { d.close(); }, DataSet::State::Browse, "A", 3},
};

TEST(DataSetStates, AVetoLeavesStateAndValuesAsTheyWere)
{
    for (const AbortCase& c : kAbortCases) {
        SCOPED_TRACE(c.name);
        auto t = makePeople();
        c.prepare(*t);
        // Read after the preparation, because an append has already moved the cursor to the new
        // row.
        const int recNo = t->recNo();
        // Armed only now, so that the veto meets the operation under test and not the steps that
        // lead up to it.
        c.arm(*t);
        // Any exception will do, since the cases throw Abort as well as Error.
        EXPECT_ANY_THROW(c.operation(*t));
        EXPECT_EQ(t->state(), c.state);
        EXPECT_EQ(t->recNo(), recNo);
        EXPECT_EQ(t->recordCount(), c.recordCount);
        EXPECT_EQ(t->fieldByName("Name").asString(), QString::fromLatin1(c.name2));
    }
}

// Kept out of the list above because it needs a closed table, and there is then no current row
// whose name could be compared.
TEST(DataSetStates, BeforeOpenVetoKeepsTheTableClosed)
{
    auto t = makePeople();
    t->close();
    t->setBeforeOpen([](DataSet&) { throw Abort(); });
    EXPECT_THROW(t->open(), Abort);
    EXPECT_FALSE(t->isActive());
}

// A message is useful only if it tells where the error happened, so each one must contain the
// table's object name and the field, and a refused text where one was given.
TEST(DataSetBadInput, ErrorsNameTheDataSetAndTheField)
{
    auto t = makePeople();
    // All cases work on the same table, one after the other. Edits and the read-only flag carry
    // over, which is why later cases begin by cancelling or by resetting what an earlier one set.
    struct Case { const char* name; std::function<void()> run; QStringList mentions; };
    const Case cases[] = {
        {"unknown field", [&] { t->fieldByName("Nope"); }, {"Nope", "people"}},
        {"write in browse", [&] { setName(*t, "x"); }, {"Name", "people"}},
        {"not an integer", [&] { t->edit(); t->fieldByName("Id").setAsString("abc"); }, {"abc", "Id", "people"}},
        {"not a date", [&] { t->edit(); t->fieldByName("Born").setValue("31.31.2020x"); }, {"Born", "people"}},
        {"read-only field", [&] { t->edit(); t->fieldByName("Id").setReadOnly(true); t->fieldByName("Id").setAsInteger(9); },
         {"Id", "people"}},
        {"required field", [&] { t->cancel(); t->fieldByName("Id").setReadOnly(false);
                                 t->fieldByName("Name").setRequired(true); t->append(); t->post(); },
         {"Name", "people"}},
        {"unknown locate field", [&] { t->cancel(); t->locate("Missing", 1); }, {"Missing", "people"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            // Reached only if the operation did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            for (const QString& m : c.mentions)
                EXPECT_TRUE(e.message().contains(m)) << e.message().toStdString();
        }
    }
    // nothing changed on the way
    t->cancel();
    // Each failed write and the refused append must have left the three rows alone.
    EXPECT_EQ(names(*t), QStringList({"A", "B", "C"}));
    t->first();
    EXPECT_EQ(t->fieldByName("Id").asInteger(), 1);
}

TEST(Fields, ConvertToTheirTypeAndKeepNullApartFromEmptyText)
{
    auto t = makePeople();
    t->edit();
    // This reference is used across writes and a clear without being looked up again.
    Field& name = t->fieldByName("name"); // names ignore case
    name.setAsString(QString(""));
    EXPECT_FALSE(name.isNull());
    name.clear();
    EXPECT_TRUE(name.isNull());
    // Qt treats an empty and a null QString as equal, so this only says that there is no text.
    // What tells Null from empty text is isNull().
    EXPECT_EQ(name.asString(), QString());

    // The input, the value expected after conversion and the expected text. The text is compared
    // only if one is given or the value is Null, so the dates and the long memo are checked by
    // value alone.
    struct Case { const char* name; const char* field; QVariant in; QVariant value; QString text; };
    // 2.5 becomes 2 and not 3, because halves go to the even neighbour. Day count 2 is 1 January
    // 1900, which puts day 0 on 30 December 1899. Spaces around " 42 " are ignored, and empty text
    // in a number field means Null, not 0.
    const Case cases[] = {
        {"integer from text", "Id", QStringLiteral(" 42 "), qlonglong(42), "42"},
        {"integer from float rounds half to even", "Id", 2.5, qlonglong(2), "2"},
        {"boolean from text", "Active", QStringLiteral("true"), true, "True"},
        {"boolean from integer", "Active", 0, false, "False"},
        {"empty text clears a non-text field", "Id", QStringLiteral(""), QVariant(), ""},
        {"date from ISO text", "Born", QStringLiteral("2024-02-29"), QDate(2024, 2, 29), ""},
        {"date from date-time", "Born", QDateTime(QDate(2020, 1, 2), QTime(10, 0)), QDate(2020, 1, 2), ""},
        {"date from a day count", "Born", 2.0, QDate(1900, 1, 1), ""},
        {"memo keeps long text", "Note", QString(5000, QLatin1Char('x')), QString(5000, QLatin1Char('x')), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field& f = t->fieldByName(c.field);
        f.setValue(c.in);
        EXPECT_EQ(f.value(), c.value);
        if (!c.text.isEmpty() || !c.value.isValid()) {
            EXPECT_EQ(f.asString(), c.text);
        }
    }
    t->fieldByName("Born").setAsString(QStringLiteral("2024-02-29"));
    // A date is stored as text with a midnight time, although value() gives a plain QDate.
    EXPECT_EQ(t->fieldByName("Born").storedValue(), QVariant(QStringLiteral("2024-02-29 00:00:00")));
    EXPECT_EQ(t->fieldByName("Born").asDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
}

TEST(Fields, ADayCountThatIsNoDateIsUndefinedBehaviour)
{
    auto t = makePeople();
    t->edit();
    Field& born = t->fieldByName("Born");
    // None of these can be turned into a whole number of days: NaN and infinity have no integer
    // value, and -1e300 is far outside any integer type. C++ leaves such a conversion undefined,
    // so the number has to be refused before it is converted.
    for (double days : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300}) {
        SCOPED_TRACE(days);
        EXPECT_THROW(born.setAsFloat(days), Error);
        // A refused value writes nothing, so the field is still Null, also for the next number in
        // the loop.
        EXPECT_TRUE(born.isNull());
    }
}

TEST(DataSetSearch, LocateAndLookup)
{
    auto t = makePeople();
    // The last member is the record number expected, counted from 1, with 0 for not found.
    struct Case { const char* name; QString fields; QVariant values; DataSet::LocateOptions options; int found; };
    // Note is Null in every row, and the expected hit is row 1 although the search begins with the
    // cursor on row 2, so the table is searched from its top. With two keys both must match in the
    // same row: 2 with "C" finds nothing. Text given for an integer key is converted, and "abc"
    // simply finds nothing instead of failing.
    const Case cases[] = {
        {"integer key", "Id", 3, {}, 3},
        {"integer key given as text", "Id", "2", {}, 2},
        {"exact text is case-sensitive", "Name", "b", {}, 0},
        {"case-insensitive", "Name", "b", DataSet::CaseInsensitive, 2},
        {"partial key", "Name", "C", DataSet::PartialKey, 3},
        {"two keys", "Id;Name", QVariantList{2, "B"}, {}, 2},
        {"two keys, one differs", "Id;Name", QVariantList{2, "C"}, {}, 0},
        {"a value of another type finds nothing", "Id", "abc", {}, 0},
        {"null key finds a null value", "Note", QVariant(), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the middle row before each search, so a cursor that moved although nothing was
        // found can be told from one that stayed.
        t->setRecNo(2);
        const bool found = t->locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != 0);
        EXPECT_EQ(t->recNo(), c.found ? c.found : 2); // not found: the cursor stays
    }
    t->first();
    EXPECT_EQ(t->lookup("Id", 3, "Name"), QVariant("C"));
    // Several result fields come back as a list, in the order they were asked for; a single one
    // comes back as a plain value.
    EXPECT_EQ(t->lookup("Id", 3, "Name;Active"), QVariant(QVariantList{"C", true}));
    // No match gives an invalid QVariant, not an error.
    EXPECT_FALSE(t->lookup("Id", 9, "Name").isValid());
    EXPECT_EQ(t->recNo(), 1);
}

TEST(DataSetSearch, FilterTexts)
{
    auto t = makePeople();
    t->edit();
    // Gives A the only Note, so the null tests can tell the rows apart.
    t->fieldByName("Note").setAsString("x");
    t->post();
    struct Case { const char* filter; QStringList names; };
    // Field names ignore case but text values do not: " id > 1" works, while 'a' does not find A.
    // "Note = null" is read as "is null" and finds B and C. Brackets may enclose a field name.
    const Case cases[] = {
        {"Id = 2", {"B"}},
        {" id > 1 and Name <> 'C'", {"B"}},
        {"not (Active = 1)", {"B"}},
        {"Active = 0 or Id=3", {"B", "C"}},
        {"Note is null", {"B", "C"}},
        {"Note is not null", {"A"}},
        {"Note = null", {"B", "C"}},
        {"Name = 'a'", {}},
        {"[Name] >= 'B'", {"B", "C"}},
    };
    // Filtering stays on during the loop, so each new text takes effect as soon as it is set.
    t->setFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        t->setFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(names(*t), c.names);
        EXPECT_EQ(t->recordCount(), c.names.size());
    }
    // switching filtering off shows every row again
    t->setFiltered(false);
    EXPECT_EQ(t->recordCount(), 3);
    // Broken syntax is refused as soon as the text is set. An unknown field is noticed only when
    // filtering is switched on; that then fails, the filter stays off and all rows remain visible.
    EXPECT_THROW(t->setFilter("Id = "), Error);
    EXPECT_THROW(t->setFilter("Id = 'x"), Error);
    t->setFilter("Missing = 1");
    EXPECT_THROW(t->setFiltered(true), Error);
    EXPECT_FALSE(t->isFiltered());
    EXPECT_EQ(t->recordCount(), 3);
}

TEST(DataSetSearch, FilterFollowsPostsAndPredicates)
{
    auto t = makePeople();
    // A and C pass. The rest of the test changes first a row and then the rule, and expects the
    // view to follow both.
    t->setFilter("Active = 1");
    t->setFiltered(true);
    EXPECT_EQ(names(*t), QStringList({"A", "C"}));
    // a posted row that no longer passes leaves the view
    t->first();
    t->edit();
    t->fieldByName("Active").setAsBoolean(false);
    t->post();
    EXPECT_EQ(names(*t), QStringList({"C"}));
    // a predicate reads the fields of the row it judges
    t->setFilter(QString());
    // Filtering is still switched on, so the predicate applies at once. A shows again although its
    // Active flag is now false, so the earlier text no longer takes part.
    t->setFilterPredicate([](const DataSet& d) { return d.fieldByName("Id").asInteger() != 3; });
    EXPECT_EQ(names(*t), QStringList({"A", "B"}));
}

// A bookmark belongs to a row, not to a position: after the insert C moves from record 3 to record
// 4 and its bookmark must still find it.
TEST(DataSetBookmarks, ReturnToARowWhileItExists)
{
    auto t = makePeople();
    t->setRecNo(3);
    const Bookmark c = t->bookmark();
    t->first();
    const Bookmark a = t->bookmark();
    t->insert();
    setName(*t, "first");
    t->post();
    EXPECT_TRUE(t->gotoBookmark(c));
    EXPECT_EQ(t->fieldByName("Name").asString(), "C");
    EXPECT_TRUE(t->gotoBookmark(a));
    t->deleteRecord();
    // Once its row is deleted the bookmark turns invalid and going to it returns false, while the
    // bookmark of the other row is not affected.
    EXPECT_FALSE(t->bookmarkValid(a));
    EXPECT_FALSE(t->gotoBookmark(a));
    EXPECT_TRUE(t->bookmarkValid(c));
}

// Disabling nests: two calls to disable need two to enable, and only the last one tells the
// listeners, with one reset in place of the single changes.
TEST(DataSetControls, DisabledControlsHearOneResetAtTheEnd)
{
    auto t = makePeople();
    QSignalSpy resets(t.get(), &DataSet::rowsReset);
    QSignalSpy inserted(t.get(), &DataSet::rowInserted);
    QSignalSpy scrolls(t.get(), &DataSet::afterScroll);
    t->disableControls();
    t->disableControls();
    t->append();
    setName(*t, "x");
    t->post();
    t->first();
    t->enableControls();
    EXPECT_EQ(resets.count(), 0); // still disabled once
    t->enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    // One scroll comes from the append and one from first(); the post between them causes none.
    EXPECT_EQ(scrolls.count(), 2); // the event still fires
    t->enableControls(); // unbalanced: harmless
    EXPECT_EQ(resets.count(), 1);
}

TEST(DataSetFields, CalculatedFieldsFollowTheRow)
{
    MemTable t;
    t.addField({"Id", FieldType::Integer});
    t.addField({"Name", FieldType::String});
    t.addField({"Caption", FieldType::String, 0, false, FieldKind::Calculated});
    // Runs when a field of the row is written, so the caption is right before the row is posted:
    // with Id 7 and Name "Seven" it reads "Seven#7".
    t.setOnCalcFields([](DataSet& d) {
        d.fieldByName("Caption").setAsString(d.fieldByName("Name").asString() + "#" + d.fieldByName("Id").asString());
    });
    t.open();
    t.append();
    t.fieldByName("Id").setAsInteger(7);
    t.fieldByName("Name").setAsString("Seven");
    EXPECT_EQ(t.fieldByName("Caption").asString(), "Seven#7");
    t.post();
    EXPECT_EQ(t.fieldByName("Caption").asString(), "Seven#7");
    // the handler may only fill calculated fields
    t.setOnCalcFields([](DataSet& d) { d.fieldByName("Name").setAsString("no"); });
    t.edit();
    // The write of Id starts the handler, the handler's write to a normal field is refused, and
    // the error comes out of setAsInteger. The write that caused it is taken back, so Id is still
    // 7.
    EXPECT_THROW(t.fieldByName("Id").setAsInteger(8), Error);
    EXPECT_EQ(t.fieldByName("Id").asInteger(), 7);
    // definitions copy into another table, without the calculated field
    MemTable copy;
    // The definitions can be handed straight to another table. Of the three fields only Id and
    // Name are in them.
    copy.createDataSet(t.fieldDefs());
    EXPECT_EQ(copy.fieldCount(), 2);
    EXPECT_EQ(copy.fieldByName("Name").dataType(), FieldType::String);
}

// A memory table has nowhere to read its rows from again: a refresh must keep
// them (and the position), not empty the table.
TEST(MemTables, RefreshKeepsTheRowsOfATableWithoutAProvider)
{
    auto t = makePeople();
    // The middle row is chosen so that a refresh which jumped to either end would be noticed.
    t->setRecNo(2);
    t->refresh();
    EXPECT_TRUE(t->isActive());
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_EQ(t->recNo(), 2);
    EXPECT_EQ(t->fieldByName("Name").asString(), "B");
    EXPECT_EQ(names(*t), QStringList({"A", "B", "C"}));
}

/*
 * Runs Pascal-style script text against datasets and checks both the value the script returns and
 * the state the C++ dataset is left in. The fixture fills a three-row memory table, gives it to a
 * ScriptEngine as "ds" and wraps each script body in a function whose result comes back as a
 * QVariant. Scripts run within one test share that table, so the cursor, the filter and a pending
 * edit carry over from one run to the next. A separate test drives a ClientDataSet whose
 * BeforePost hook writes each record to SQLite.
 */
#include "ScriptTestHost.h"

#include "../data/DataTestDb.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/script/ScriptDataSet.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/util/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// A memory table the script reaches as "ds": row 1 has every value, row 2
// only a name (the rest Null), row 3 the empty and zero values.
class ScriptDataSets : public ::testing::Test
{
protected:
    // Leaves the cursor on row 1 with nothing being edited, which the tests take as their starting
    // point. The engine is handed a plain pointer; the fixture keeps ownership of the table.
    ScriptDataSets()
    {
        ds->setObjectName(QStringLiteral("cdPeople"));
        ds->createDataSet({{QStringLiteral("Name"), FieldType::String, 40},
                           {QStringLiteral("Qty"), FieldType::Integer},
                           {QStringLiteral("Price"), FieldType::Float},
                           {QStringLiteral("Born"), FieldType::DateTime},
                           {QStringLiteral("Active"), FieldType::Boolean}});
        addRow({QStringLiteral("Ann"), 3, 1.5, QStringLiteral("2001-02-03 04:05:06"), true});
        addRow({QStringLiteral("Bob"), {}, {}, {}, {}});
        // This builds a string that is empty but not null, while {} is an invalid QVariant and
        // stands for Null. The cases that tell empty text from Null rely on the difference.
        addRow({QString(QLatin1String("")), 0, 0.0, {}, false});
        ds->first();
        engine.setObject(QStringLiteral("ds"), ds.get());
    }

    // Values go to fields by position, so their order must follow the field list in createDataSet.
    void addRow(const QVariantList& values)
    {
        ds->append();
        for (int i = 0; i < values.size(); ++i)
            ds->field(i).setValue(values[i]);
        ds->post();
    }

    // Replaces the engine's whole script on each call, so routines from an earlier run are gone.
    // The declarations land before "begin" and must be a complete section, such as "var s:
    // string;". Script errors are passed on to the caller.
    QVariant run(const QString& body, const QString& decls = QString())
    {
        engine.setScriptText(QStringLiteral("function Test: Variant; ") + decls + QStringLiteral(" begin ") + body
                             + QStringLiteral(" end;"));
        return engine.call(QStringLiteral("Test"));
    }

    // Catches only ScriptError, so an Abort or another exception still reaches the test. A run
    // without an error returns a marker text, so a test that expects a failure cannot mistake
    // success for an empty message.
    QString errorOf(const QString& body, const QString& decls = QString())
    {
        try {
            run(body, decls);
        } catch (const ScriptError& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    // Held by pointer so that a test can destroy the table in the middle of a script. It is
    // declared before the engine, so at the end the engine is destroyed first, while the table it
    // refers to still exists.
    std::unique_ptr<MemTable> ds = std::make_unique<MemTable>();
    ScriptEngine engine; // the global registry: dsEdit, loCaseInsensitive...
};

// Used for both reads and writes. Record numbers count from 1, so 1 is Ann, 2 is Bob and 3 is the
// row of empty and zero values.
struct FieldCase
{
    const char* name;
    int recNo;
    const char* body; // runs on that record, inside Edit ... Post when it writes
    QVariant expected;
};

// The typed accessors turn Null into '', 0 or False, while Value keeps it, which is why AsString =
// '' holds on a Null field but Value = '' does not. The lower case 'qty' shows that field names
// ignore case. "div" needs an integer operand, so 3 div 2 = 1 shows that Value has not become text
// or a float.
const FieldCase kReads[] = {
    {"string", 1, "Result := ds.FieldByName('Name').AsString", QStringLiteral("Ann")},
    {"integer", 1, "Result := ds.FieldByName('qty').AsInteger + 1", 4},
    {"float", 1, "Result := ds.FieldByName('Price').AsFloat * 2", 3.0},
    {"boolean", 1, "Result := ds.FieldByName('Active').AsBoolean", true},
    {"integer as string", 1, "Result := ds.FieldByName('Qty').AsString + '!'", QStringLiteral("3!")},
    {"value keeps the type", 1, "Result := ds.FieldByName('Qty').Value div 2", 1},
    {"date time", 1, "Result := ds.FieldByName('Born').AsDateTime",
     QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6))},
    {"null is null", 2, "Result := ds.FieldByName('Qty').IsNull and VarIsNull(ds.FieldByName('Qty').Value)", true},
    {"null as string is empty", 2, "Result := ds.FieldByName('Qty').AsString = ''", true},
    {"null as integer is 0", 2, "Result := ds.FieldByName('Qty').AsInteger", 0},
    {"null as float is 0", 2, "Result := ds.FieldByName('Price').AsFloat", 0.0},
    {"null as boolean is false", 2, "Result := ds.FieldByName('Active').AsBoolean", false},
    {"null as date time is day 0", 2, "Result := ds.FieldByName('Born').AsDateTime = 0", true},
    {"null value is not equal to ''", 2, "Result := ds.FieldByName('Price').Value = ''", false},
    {"empty text is not null", 3, "Result := ds.FieldByName('Name').IsNull", false},
    {"empty text value", 3, "Result := '[' + ds.FieldByName('Name').Value + ']'", QStringLiteral("[]")},
    {"zero is not null", 3, "Result := ds.FieldByName('Qty').IsNull or ds.FieldByName('Price').IsNull", false},
    {"zero as string", 3, "Result := ds.FieldByName('Qty').AsString", QStringLiteral("0")},
    {"false as string", 3, "Result := ds.FieldByName('Active').AsString", QStringLiteral("False")},
    {"field values", 1, "Result := ds.FieldValues['Name']", QStringLiteral("Ann")},
    {"field of field", 1, "Result := ds.FieldByName('Qty').DataSet.FieldByName('Name').FieldName", QStringLiteral("Name")},
};

// The cases run in this order on one table and each is posted, so a later case starts from what an
// earlier one stored. Day counts start at 1899-12-30, which makes 36526 the first of January 2000.
// The old value case stores 9 over 0 and must still see 0 while the edit is open.
const FieldCase kWrites[] = {
    {"as string", 1, "ds.FieldByName('Name').AsString := 'x'; Result := ds.FieldByName('Name').Value",
     QStringLiteral("x")},
    {"text into integer", 1, "ds.FieldByName('Qty').AsString := '12'; Result := ds.FieldByName('Qty').AsInteger", 12},
    {"empty text into integer is null", 1, "ds.FieldByName('Qty').AsString := ''; Result := ds.FieldByName('Qty').IsNull",
     true},
    {"empty text into string is not null", 1,
     "ds.FieldByName('Name').AsString := ''; Result := ds.FieldByName('Name').IsNull", false},
    {"null value clears", 1, "ds.FieldByName('Name').Value := Null; Result := ds.FieldByName('Name').IsNull", true},
    {"clear", 1, "ds.FieldByName('Price').Clear; Result := ds.FieldByName('Price').IsNull", true},
    {"zero integer is not null", 2, "ds.FieldByName('Qty').AsInteger := 0; Result := ds.FieldByName('Qty').IsNull",
     false},
    {"float", 2, "ds.FieldByName('Price').AsFloat := 2.25; Result := ds.FieldByName('Price').AsString",
     QStringLiteral("2.25")},
    {"boolean", 2, "ds.FieldByName('Active').AsBoolean := True; Result := ds.FieldByName('Active').Value", true},
    {"text into date time", 2,
     "ds.FieldByName('Born').Value := '2020-05-06 07:08:09'; Result := ds.FieldByName('Born').AsDateTime",
     QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9))},
    {"day count into date time", 2,
     "ds.FieldByName('Born').AsDateTime := 36526; Result := ds.FieldByName('Born').AsDateTime",
     QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
    {"field values", 2, "ds.FieldValues['Qty'] := '7'; Result := ds.FieldByName('Qty').AsInteger", 7},
    {"old value", 3, "ds.FieldByName('Qty').AsInteger := 9; Result := ds.FieldByName('Qty').OldValue", 0},
};

TEST_F(ScriptDataSets, FieldAccessorsConvertAndKeepNullApart)
{
    for (const FieldCase& c : kReads) {
        SCOPED_TRACE(c.name);
        ds->setRecNo(c.recNo);
        EXPECT_EQ(run(QString::fromLatin1(c.body)), c.expected);
        // Reading a field must not open an edit.
        EXPECT_EQ(ds->state(), DataSet::State::Browse);
    }
}

TEST_F(ScriptDataSets, FieldWritesReachTheRecord)
{
    for (const FieldCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        ds->setRecNo(c.recNo);
        // Result is set before Post, so the expected value shows what the field holds during the
        // edit; the checks after the loop look at what was stored.
        EXPECT_EQ(run(QStringLiteral("ds.Edit; ") + QString::fromLatin1(c.body) + QStringLiteral("; ds.Post;")),
                  c.expected);
        EXPECT_EQ(ds->state(), DataSet::State::Browse);
    }
    // Record 2 got Qty 0 from one case and then '7' from a later one, so the last post must win.
    // Reading through the C++ fields shows the script changed the table itself and not a copy.
    ds->setRecNo(2);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Qty")).asInteger(), 7);
    EXPECT_TRUE(ds->fieldByName(QStringLiteral("Active")).asBoolean());
}

TEST_F(ScriptDataSets, ConversionErrorsAreScriptErrorsAndLeaveTheEdit)
{
    ds->setRecNo(1);
    // The failed conversion ends the script with the edit still open, and the message must quote
    // the text that could not be converted.
    const QString msg = errorOf(QStringLiteral("ds.Edit; ds.FieldByName('Qty').AsString := 'abc';"));
    EXPECT_TRUE(msg.contains(QStringLiteral("abc"))) << msg.toStdString();
    EXPECT_EQ(ds->state(), DataSet::State::Edit); // as the data layer leaves it
    // The rejected text must not have touched the value, which is still Ann's 3.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Qty")).asInteger(), 3);
    // Closes the edit left open above; otherwise the next write would be allowed and its error
    // would not occur.
    ds->cancel();
    // writing outside an edit is the data layer's error too
    EXPECT_NE(errorOf(QStringLiteral("ds.FieldByName('Name').AsString := 'x';")), QStringLiteral("<no error>"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Ann"));
}

TEST_F(ScriptDataSets, CursorLoopsAndNavigation)
{
    // The third row has an empty name and adds only its semicolon. Running past the last row sets
    // Eof but leaves RecNo at 3.
    EXPECT_EQ(run(QStringLiteral("s := ''; ds.First; while not ds.Eof do begin s := s + ds.FieldByName('Name').AsString "
                                 "+ ';'; ds.Next; end; Result := s + IntToStr(ds.RecNo);"),
                  QStringLiteral("var s: string;")),
              QStringLiteral("Ann;Bob;;3"));
    // Walks backwards from the last row, so the record numbers come out as 3, 2, 1.
    EXPECT_EQ(run(QStringLiteral("s := ''; ds.Last; while not ds.Bof do begin s := s + IntToStr(ds.RecNo); ds.Prior; "
                                 "end; Result := s;"),
                  QStringLiteral("var s: string;")),
              QStringLiteral("321"));
    // The loop adds to s without setting it first, so this also relies on a string variable
    // starting out empty.
    EXPECT_EQ(run(QStringLiteral("for i := 0 to ds.FieldCount - 1 do s := s + ds.Fields[i].FieldName + ' '; Result := s;"),
                  QStringLiteral("var s: string; i: Integer;")),
              QStringLiteral("Name Qty Price Born Active "));
    // From row 3 only two steps back are possible, so MoveBy(-5) stops at row 1 and returns the
    // distance really moved, -2.
    EXPECT_EQ(run(QStringLiteral("ds.Last; Result := IntToStr(ds.RecordCount) + ' ' + IntToStr(ds.MoveBy(-5));")),
              QStringLiteral("3 -2"));
    EXPECT_EQ(run(QStringLiteral("ds.RecNo := 2; Result := ds.FieldByName('Name').AsString;")), QStringLiteral("Bob"));
    // 'ANN' matches Ann only with loCaseInsensitive. The last call searches two fields with an
    // array of values, where Null must match Bob's missing Qty.
    EXPECT_EQ(run(QStringLiteral("Result := ds.Locate('Name', 'ANN', [loCaseInsensitive]) and (ds.RecNo = 1) "
                                 "and not ds.Locate('Name', 'ANN') and ds.Locate('Name;Qty', ['Bob', Null]);")),
              true);
    // The failed search in the middle has no lasting effect; the last successful Locate leaves the
    // cursor on Bob.
    EXPECT_EQ(ds->recNo(), 2);
    // Returns the value of the third argument's field from the matching row, here Ann's Qty.
    EXPECT_EQ(run(QStringLiteral("Result := ds.Lookup('Name', 'Ann', 'Qty');")), 3);
    // Only Ann passes: Bob's Qty is Null and the third row holds 0. RecordCount counts the rows
    // the filter lets through.
    EXPECT_EQ(run(QStringLiteral("ds.Filter := 'Qty > 0'; ds.Filtered := True; Result := ds.RecordCount;")), 1);
    // Turning the filter off keeps its text, so the result is "Qty > 0" followed by the full count
    // of 3.
    EXPECT_EQ(run(QStringLiteral("ds.Filtered := False; Result := ds.Filter + IntToStr(ds.RecordCount);")),
              QStringLiteral("Qty > 03"));
    EXPECT_EQ(run(QStringLiteral("ds.DisableControls; Result := ds.ControlsDisabled; ds.EnableControls;")), true);
    EXPECT_FALSE(ds->controlsDisabled());
    EXPECT_EQ(run(QStringLiteral("Result := (ds.State = dsBrowse) and ds.Active and not ds.IsEmpty and (ds.Name = 'cdPeople');")),
              true);
    EXPECT_EQ(run(QStringLiteral("ds.Close; Result := (ds.State = dsInactive) and not ds.Active;")), true);
    EXPECT_EQ(run(QStringLiteral("ds.Open; ds.Active := True; Result := ds.IsEmpty;")), true); // a memory table opens empty
}

TEST_F(ScriptDataSets, EditInsertAppendDeleteCancelFromAScript)
{
    // Result is taken before Post, while the new row is still in the insert state.
    EXPECT_EQ(run(QStringLiteral("ds.Append; ds.FieldByName('Name').AsString := 'Dan'; Result := ds.State = dsInsert; "
                                 "ds.Post;")),
              true);
    EXPECT_EQ(ds->recordCount(), 4);
    // After the post the cursor stays on the appended row.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Dan"));
    // Insert puts the row before the current one, so from the first row it becomes the new first.
    run(QStringLiteral("ds.First; ds.Insert; ds.FieldByName('Name').AsString := 'Zed'; ds.Post;"));
    ds->first();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Zed"));
    // Modified is read after the write and before Cancel, and Cancel must then bring back the
    // posted name.
    EXPECT_EQ(run(QStringLiteral("ds.Edit; ds.FieldByName('Name').AsString := 'no'; Result := ds.Modified; ds.Cancel;")),
              true);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Zed"));
    // Zed is the current row. Deleting it moves the cursor to the next row, Ann, and takes the
    // count from 5 to 4.
    EXPECT_EQ(run(QStringLiteral("ds.Delete; Result := ds.FieldByName('Name').AsString + IntToStr(ds.RecordCount);")),
              QStringLiteral("Ann4"));
    // CheckBrowseMode posts a pending change instead of dropping it, so the state is back to
    // browse and the 8 below is kept.
    EXPECT_EQ(run(QStringLiteral("ds.Edit; ds.FieldByName('Qty').AsInteger := 8; ds.CheckBrowseMode; Result := ds.State;")),
              int(ScriptDataSet::dsBrowse));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Qty")).asInteger(), 8);
}

TEST_F(ScriptDataSets, UnknownFieldsAreScriptErrorsTheScriptCanHandle)
{
    const QString msg = errorOf(QStringLiteral("Result := ds.FieldByName('Nope').AsString;"));
    // The message must give the field asked for and the dataset's object name, which differs from
    // "ds", the name the script uses.
    EXPECT_TRUE(msg.contains(QStringLiteral("Nope")) && msg.contains(QStringLiteral("cdPeople"))) << msg.toStdString();
    // There are five fields, numbered 0 to 4, so 5 is the first index past the end.
    EXPECT_TRUE(errorOf(QStringLiteral("Result := ds.Fields[5];")).contains(QStringLiteral("out of range")));
    EXPECT_TRUE(errorOf(QStringLiteral("Result := ds.FieldValues['Nope'];")).contains(QStringLiteral("Nope")));
    // FindField answers nil for an unknown name where FieldByName raises an error, and it ignores
    // case as well.
    EXPECT_EQ(run(QStringLiteral("Result := (ds.FindField('Nope') = nil) and (ds.FindField('NAME') <> nil);")), true);
    // The error reaches the script as an ordinary Exception, with the field name in its message.
    EXPECT_EQ(run(QStringLiteral("try ds.FieldByName('Nope').AsInteger := 1; except on E: Exception do Result := "
                                 "Pos('Nope', E.Message) > 0; end;")),
              true);
}

TEST_F(ScriptDataSets, AbortFromBeforePostPassesThroughAndKeepsTheEdit)
{
    // The hook refuses a record in two ways: a negative Qty gives a silent Abort, an empty name
    // gives an Error with a message. A new row without a Qty reads as 0, so it passes the first
    // test and is stopped by the second.
    ds->setBeforePost([](DataSet& d) {
        if (d.fieldByName(QStringLiteral("Qty")).asInteger() < 0)
            throw Abort();
        if (d.fieldByName(QStringLiteral("Name")).asString().isEmpty())
            throw Error(QStringLiteral("Name required"));
    });
    ds->setRecNo(1);
    // Abort is the host's silent veto: not even the script's try/except sees it
    EXPECT_THROW(run(QStringLiteral("ds.Edit; ds.FieldByName('Qty').AsInteger := -1; "
                                    "try ds.Post; except Result := 'caught'; end;")),
                 Abort);
    // The refused post leaves the edit open with -1 still in it, and only the cancel below brings
    // back the 3.
    EXPECT_EQ(ds->state(), DataSet::State::Edit);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Qty")).asInteger(), -1);
    ds->cancel();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Qty")).asInteger(), 3);

    // a failed post is an error with the hook's message, the script may handle it
    const QString msg = errorOf(QStringLiteral("ds.Append; ds.Post;"));
    EXPECT_EQ(msg, QStringLiteral("Name required"));
    EXPECT_EQ(ds->state(), DataSet::State::Insert);
    // Starts from the insert left open by the run before, so Post fails again with the same
    // message; this time the script handles it and cancels the row itself.
    EXPECT_EQ(run(QStringLiteral("try ds.Post; except on E: Exception do begin ds.Cancel; Result := E.Message; end; end;")),
              QStringLiteral("Name required"));
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
    // The cancelled row was never stored, so the three original ones remain.
    EXPECT_EQ(ds->recordCount(), 3);
}

TEST_F(ScriptDataSets, ADeletedDatasetIsAScriptErrorNotACrash)
{
    // A QPointer turns null when its object is destroyed, which lets the test see that the table
    // is really gone.
    QPointer<MemTable> watch = ds.get();
    // Lets the script destroy the dataset from inside its own call, while the variable f still
    // refers to one of its fields.
    engine.registry().addFunction(QStringLiteral("DropData"), 0, 0, [this](const QVariantList&) {
        ds.reset();
        return QVariant();
    });
    // the wrappers the script holds outlive the dataset within this call
    const QString msg = errorOf(QStringLiteral("f := ds.FieldByName('Name'); DropData; Result := f.AsString;"),
                                QStringLiteral("var f: Variant;"));
    EXPECT_TRUE(msg.contains(QStringLiteral("no longer exists"))) << msg.toStdString();
    EXPECT_TRUE(watch.isNull());
    // The name is still bound to the wrapper at this point, and the wrapper can still name the
    // dataset it stood for.
    EXPECT_TRUE(errorOf(QStringLiteral("ds.First;")).contains(QStringLiteral("cdPeople")));
    // once events ran, the wrapper is gone and the name holds nil
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A deferred deletion normally waits for the event loop. None runs here, so the line above
    // delivers it by hand, and the error changes from naming the dataset to reporting nil.
    EXPECT_TRUE(errorOf(QStringLiteral("ds.First;")).contains(QStringLiteral("nil")));
}

TEST_F(ScriptDataSets, HostsHandDatasetsInAndOutAsThemselves)
{
    // a host property typed QObject* that holds a DataSet
    test::ScriptTestHost host;
    host.setChild(ds.get());
    engine.setObject(QStringLiteral("Host"), &host);
    EXPECT_EQ(run(QStringLiteral("Result := Host.Child.RecordCount;")), 3);
    EXPECT_EQ(ScriptDataSet::of(ds.get()), ScriptDataSet::forScript(ds.get())); // one wrapper per dataset

    // an argument of a routine call, and a host routine taking a dataset
    engine.registry().addFunction(QStringLiteral("CountOf"), 1, 1, [](const QVariantList& args) {
        // Gives the dataset behind a script value, or null when the value is something else; the
        // second case makes CountOf(Host) return -1.
        DataSet* d = ScriptDataSet::dataSetOf(args[0]);
        return d ? QVariant(d->recordCount()) : QVariant(-1);
    });
    engine.setScriptText(QStringLiteral("function Test(d: Variant): Variant; begin Result := CountOf(d) * 10 + "
                                        "d.RecordCount; end;"));
    // The dataset goes in as a plain QObject pointer. The 33 is 3 * 10 from the host routine plus
    // 3 from the script's own RecordCount, so both must see the same table.
    EXPECT_EQ(engine.call(QStringLiteral("Test"), {QVariant::fromValue<QObject*>(ds.get())}), 33);
    EXPECT_EQ(run(QStringLiteral("Result := CountOf(Host);")), -1);

    // a dataset the script owns (a query it opens) goes with the script's Free
    QPointer<MemTable> owned;
    engine.registry().addFunction(QStringLiteral("NewTable"), 0, 0, [&owned](const QVariantList&) {
        auto table = std::make_unique<MemTable>();
        table->createDataSet({{QStringLiteral("n"), FieldType::Integer}});
        // Noted before the move below, after which the local pointer is empty.
        owned = table.get();
        // Ownership moves to the script side, so the table lives until the script calls Free.
        return ScriptDataSet::scriptOwned(std::move(table));
    });
    // The field value is copied to Result before Free destroys the table.
    EXPECT_EQ(run(QStringLiteral("t := NewTable; t.Append; t.FieldByName('n').AsInteger := 5; t.Post; "
                                 "Result := t.FieldByName('n').Value; t.Free;"),
                  QStringLiteral("var t: Variant;")),
              5);
    // Free must have destroyed the table by the time the call returns, without waiting for events.
    EXPECT_TRUE(owned.isNull());
    // Free on a dataset the host owns does nothing
    run(QStringLiteral("ds.Free;"));
    EXPECT_EQ(ds->recordCount(), 3);
}

TEST(ScriptClientDataSets, EditAndPostThroughARecordWriterOnSqlite)
{
    test::DataTestDb db;
    // One query supplies the records and a second one, the writer, stores them, both on the same
    // connection.
    SqlQuery provider(db.connection());
    provider.setSql(QStringLiteral("select id, Name, Rating from company order by id"));
    ClientDataSet cd;
    cd.setObjectName(QStringLiteral("cdCompany"));
    cd.setProvider(&provider);
    SqlQuery writer(db.connection());
    // Runs before each post and stores the record itself; the state tells whether it is a new row
    // or a changed one. It captures the writer and the database by reference, so both must outlive
    // its use.
    cd.setBeforePost([&](DataSet& d) {
        writer.setSql(d.state() == DataSet::State::Insert
                          ? QStringLiteral("insert into company (Name, Rating) values (:Name, :Rating)")
                          : QStringLiteral("update company set Name = :Name, Rating = :Rating where id = :id"));
        // Sets only the parameters the current statement has. The insert has no :id, so that name
        // is skipped there.
        for (const QString& name : {QStringLiteral("Name"), QStringLiteral("Rating"), QStringLiteral("id")})
            if (writer.params().find(name))
                writer.paramByName(name).setValue(d.fieldByName(name).value());
        writer.execSql(); // a refused write (NOT NULL) is an Error: the post fails
        // The database chooses the key of a new row, so it is copied into the record before the
        // post completes. Without it Rename could not return the new id.
        if (d.state() == DataSet::State::Insert)
            d.fieldByName(QStringLiteral("id")).setAsInteger(db.connection()->lastInsertId());
    });
    ScriptEngine engine;
    engine.setObject(QStringLiteral("cdCompany"), &cd);
    // Rename changes only companies without a rating, then adds one and returns its id.
    // AddNameless posts a row whose Name is still Null, which the table refuses.
    engine.setScriptText(QStringLiteral(
        "function Rename: Integer;\n"
        "begin\n"
        "  cdCompany.Open;\n"
        "  while not cdCompany.Eof do begin\n"
        "    if cdCompany.FieldByName('Rating').IsNull then begin\n"
        "      cdCompany.Edit;\n"
        "      cdCompany.FieldByName('Rating').AsFloat := 2.5;\n"
        "      cdCompany.FieldByName('Name').AsString := UpperCase(cdCompany.FieldByName('Name').AsString);\n"
        "      cdCompany.Post;\n"
        "    end;\n"
        "    cdCompany.Next;\n"
        "  end;\n"
        "  cdCompany.Append;\n"
        "  cdCompany.FieldByName('Name').AsString := 'Delta';\n"
        "  cdCompany.Post;\n"
        "  Result := cdCompany.FieldByName('id').AsInteger;\n"
        "end;\n"
        "procedure AddNameless;\n"
        "begin\n"
        "  cdCompany.Append;\n"
        "  cdCompany.Post;\n"
        "end;\n"));
    // The new company gets id 4, following the three rows already in the table.
    EXPECT_EQ(engine.call(QStringLiteral("Rename")), 4);

    SqlQuery check(db.connection());
    // Company 2 had no rating, so the script gave it 2.5 and an upper case name. A fresh query
    // shows that the change reached the database and not just the client's records.
    check.setSql(QStringLiteral("select Name, Rating from company where id = 2"));
    check.open();
    EXPECT_EQ(check.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("BETA"));
    EXPECT_EQ(check.fieldByName(QStringLiteral("Rating")).asFloat(), 2.5);

    try {
        engine.call(QStringLiteral("AddNameless"));
        // Without this the test would pass silently if the post succeeded, since the checks below
        // run only in the catch block.
        ADD_FAILURE() << "a nameless company was posted";
    } catch (const ScriptError& e) {
        // The error names the script routine in which it arose.
        EXPECT_EQ(e.routine(), QStringLiteral("AddNameless"));
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(cd.state(), DataSet::State::Insert); // as the data layer leaves a refused post
    cd.cancel();
    // Three original companies plus Delta make 4, so the refused row left nothing behind.
    check.setSql(QStringLiteral("select count(*) as n from company"));
    check.open();
    EXPECT_EQ(check.fieldByName(QStringLiteral("n")).asInteger(), 4);
}

} // namespace

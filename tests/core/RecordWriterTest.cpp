/*
 * Tests how dmModify saves and deletes dataset rows, together with the change-log row and the
 * connector event that go with a change. A post or a delete on a dataset reaches SaveRecord or
 * DeleteRecord through its before-post or before-delete callback, and the tests then read the
 * tables with plain SQL and compare the events the sink recorded. The failure cases check that
 * data and log are written together or not at all, and that the pending row can be posted again.
 * Session settings, the event sink and the dictionary language are shared state, so a test that
 * swaps the sink or the language puts it back.
 */
#include "CoreDataFixture.h"
#include "CountryDataSet.h"
#include "MessageBoxRecorder.h"

#include "core/Sections.h"
#include "core/TfrmChangeLogOptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Transaction.h"
#include "platform/grid/FieldCaption.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QRegularExpression>

#include <gmock/gmock.h>

#include <array>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;
using Event = RecordingSink::Event;

class RecordWriter : public CoreDataFixture
{
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        // The sink is a member of the fixture, and gtest builds a new fixture for each test, so
        // its address has to be installed again each time.
        SetConnectorEventSink(&sink);
    }

    // A log file that cannot be opened reads as empty text, so a test that expects a line fails on
    // its content.
    QString errorLog()
    {
        QFile f(applicationDir() + QStringLiteral("Logs/ErrorLog.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    RecordingSink sink;
};

TEST_F(RecordWriter, InsertStoresTheNewIdAndLogsAndNotifiesWithIt)
{
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Norway"), QStringLiteral("north"));

    // The post itself puts the new id into the dataset's field; the row is not loaded again by the
    // test.
    const qint64 id = countries.field("id").asInteger();
    ASSERT_GT(id, 0);
    EXPECT_EQ(countries.data().state(), DataSet::State::Browse);
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_Country where id = %1").arg(id)).toString(), QStringLiteral("Norway"));

    QSqlQuery log(db().database());
    ASSERT_TRUE(log.exec(QStringLiteral("select Contact_id, TableName, Action_id, Subj_id, Description, DateDone from cm_ChangeLog")));
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(0).toInt(), 7);
    EXPECT_EQ(log.value(1).toString(), QStringLiteral("cm_Country"));
    EXPECT_EQ(log.value(2).toInt(), ChangeLogActionInsert);
    EXPECT_EQ(log.value(3).toLongLong(), id);
    // An insert logs the names of the written fields in brackets, without their values.
    EXPECT_EQ(log.value(4).toString(), QStringLiteral("[Name], [Description]"));
    const QDateTime done = QDateTime::fromString(log.value(5).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The stored time has whole seconds and is compared with the clock of this machine, so a
    // minute either way is accepted.
    EXPECT_LE(qAbs(done.secsTo(QDateTime::currentDateTime())), 60) << log.value(5).toString().toStdString();
    EXPECT_FALSE(log.next());

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(sink.events, (QList<Event>{{QStringLiteral("cm_Country"), ChangeLogActionInsert, id}}));
}

TEST_F(RecordWriter, IdentityIsThisConnectionsLastInsert)
{
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Chile"));
    const qint64 id = countries.field("id").asInteger();
    // The other connection adds a country after ours. An identity taken from the whole table
    // instead of from this connection would pick up that row.
    m_db.connection().execute(QStringLiteral("INSERT INTO cm_Country (Name) VALUES ('elsewhere')"));
    // The last insert on the program's connection was the log row, not the country, so the
    // identity is the log row's id.
    EXPECT_EQ(dmConnection->GetIdentity(), scalar(QStringLiteral("select max(id) from cm_ChangeLog")).toLongLong());
    // The country's id had to be read before the log row was inserted, since that insert replaces
    // the connection's last identity.
    EXPECT_EQ(scalar(QStringLiteral("select Subj_id from cm_ChangeLog")).toLongLong(), id);
}

TEST_F(RecordWriter, EditLogsOnlyTheChangedFieldsAndAnUnchangedEditWritesNothing)
{
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Peru"), QStringLiteral("andes"));
    const qint64 id = countries.field("id").asInteger();
    const int logsBefore = count(QStringLiteral("cm_ChangeLog"));

    // Name is set to the value it already has. The post goes through, but comparing old and new
    // values finds no change, so neither a log row nor an event follows.
    countries.data().edit();
    countries.field("Name").setValue(QStringLiteral("Peru"));
    countries.data().post();
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), logsBefore) << "an edit that changed nothing logs nothing";
    // The one event is still the one from the insert above.
    EXPECT_EQ(sink.events.size(), 1);

    countries.data().edit();
    // Description is cleared before Name is set, so that the log text below can show which order
    // its lines follow.
    countries.field("Description").clear();
    countries.field("Name").setValue(QStringLiteral("Republic of Peru"));
    countries.data().post();
    EXPECT_EQ(scalar(QStringLiteral("select Name || '/' || coalesce(Description, 'null') from cm_Country where id = %1").arg(id)).toString(),
              QStringLiteral("Republic of Peru/null"));
    // Name comes first although Description was changed first, so the lines follow the field order
    // and not the order of the edits. A cleared field is logged with nothing after the equals
    // sign, while the table holds NULL.
    EXPECT_EQ(scalar(QStringLiteral("select Description from cm_ChangeLog where Action_id = 2")).toString(),
              QStringLiteral("Name (Name) = Republic of Peru\r\nDescription (Description) = \r\n"));
    EXPECT_EQ(sink.events.last(), (Event{QStringLiteral("cm_Country"), ChangeLogActionUpdate, id}));
}

TEST_F(RecordWriter, DeleteRemovesTheRowAndLogsWithoutDescription)
{
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Mali"));
    const qint64 id = countries.field("id").asInteger();
    countries.data().deleteRecord();
    // The deleted row also leaves the dataset, without the test reopening it.
    EXPECT_TRUE(countries.data().isEmpty());
    EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("id = %1").arg(id)), 0);
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("Action_id = 3 and Subj_id = %1 and Description is null").arg(id)), 1);
    EXPECT_EQ(sink.events.last(), (Event{QStringLiteral("cm_Country"), ChangeLogActionDelete, id}));
}

TEST_F(RecordWriter, ParamsCallbackSeesTheFieldValuesAndMaySetParameters)
{
    CountryDataSet countries(db());
    // Replaces the data set's before-post step with one that passes a callback. The callback runs
    // when the parameters already hold the field values and the statement has not yet been
    // executed, so it can read Name and change Description.
    countries.data().setBeforePost([](DataSet& d) {
        dmModify->SaveRecord(QStringLiteral("cm_Country"), d, [](Params& params) {
            Param* description = params.find(QStringLiteral("Description"));
            // A failing ASSERT returns from this lambda only, so the save would go on and the
            // checks after the post would still run.
            ASSERT_NE(description, nullptr);
            EXPECT_EQ(params.find(QStringLiteral("Name"))->value().toString(), QStringLiteral("Laos"));
            description->setValue(QStringLiteral("set by the callback"));
        });
    });
    // No description is passed here, so the stored text can only have come from the parameter the
    // callback set.
    countries.add(QStringLiteral("Laos"));
    EXPECT_EQ(scalar(QStringLiteral("select Description from cm_Country where Name = 'Laos'")).toString(),
              QStringLiteral("set by the callback"));
}

TEST_F(RecordWriter, ChangeLogOffWritesNoRowYetTheEventFires)
{
    // Only the log row depends on this setting; the event is sent either way.
    session.ChangeLogEnabled = false;
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Fiji"));
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 0);
    EXPECT_EQ(sink.events.size(), 1);
}

TEST_F(RecordWriter, LoginRowStoresNullTableAndSubject)
{
    // An empty table name and a subject of 0 mean none and are stored as NULL. The action id 0 is
    // a real value and is stored as 0.
    dmModify->WriteChangeLog(QString(), ChangeLogActionLogin, 0, QStringLiteral("UserName: Ann\r\nComputerName: pc"));
    QSqlQuery log(db().database());
    ASSERT_TRUE(log.exec(QStringLiteral("select TableName is null, Subj_id is null, Action_id, Description from cm_ChangeLog")));
    ASSERT_TRUE(log.next());
    EXPECT_TRUE(log.value(0).toBool());
    EXPECT_TRUE(log.value(1).toBool());
    EXPECT_EQ(log.value(2).toInt(), 0);
    EXPECT_EQ(log.value(3).toString(), QStringLiteral("UserName: Ann\r\nComputerName: pc"));
}

TEST_F(RecordWriter, WithoutMarkedFieldsThePostFailsWithTheSystemError)
{
    CountryDataSet countries(db());
    countries.field("Name").setTag(0);
    // The mark is the second bit, and 1 sets only the lowest one. With tags 0 and 1 neither field
    // counts as marked, so SaveRecord has nothing to write.
    countries.field("Description").setTag(1);
    try {
        countries.add(QStringLiteral("Oman"));
        FAIL() << "posted without written fields";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Обновление \"cm_Country\" СИСТЕМНАЯ ОШИБКА: Не найдено ни одного поля для "
                                              "обновления. (Проверяется второй бит - должен быть равен 1)."));
    }
    // The refused row stays in insert state, so it can be corrected or cancelled.
    EXPECT_EQ(countries.data().state(), DataSet::State::Insert);
    EXPECT_EQ(count(QStringLiteral("cm_Country")), 0);
}

TEST_F(RecordWriter, AHundredMarkedFieldsAreWrittenAndMoreAreRefused)
{
    QStringList columns;
    // One column more than the limit, so that both sides of it can be tried on the same table: c1
    // to c100 within it and c101 beyond.
    for (int i = 1; i <= kMaxWrittenFields + 1; ++i)
        columns.append(QStringLiteral("c%1 INTEGER").arg(i));
    executeSchemaScript(db(), QStringLiteral("CREATE TABLE t_wide (id INTEGER PRIMARY KEY AUTOINCREMENT, ") + columns.join(u',') + u')');
    SqlQuery query(&db());
    query.setSql(QStringLiteral("select * from t_wide"));
    ClientDataSet wide;
    wide.setProvider(&query);
    wide.setBeforePost([](DataSet& d) { dmModify->SaveRecord(QStringLiteral("t_wide"), d); });
    wide.open();
    // Marks c1 to c100 and leaves c101 unmarked.
    for (int i = 1; i <= kMaxWrittenFields; ++i)
        wide.fieldByName(QStringLiteral("c%1").arg(i)).setTag(kWrittenFieldTag);

    wide.append();
    // c101 gets a value in the dataset too, which shows that the mark and not the value decides
    // what is written.
    for (int i = 1; i <= kMaxWrittenFields + 1; ++i)
        wide.fieldByName(QStringLiteral("c%1").arg(i)).setValue(i);
    wide.post();
    // c1 holds 1, c100 holds 100 and c101 is NULL, which makes 101. Had c101 been written, the sum
    // would be 202.
    EXPECT_EQ(scalar(QStringLiteral("select c1 + c100 + coalesce(c101, 0) from t_wide")).toInt(), 101);

    // With c101 marked there are 101 marked fields. The second row fills only c1 and is still
    // refused, so the limit counts marked fields, not filled ones.
    wide.fieldByName(QStringLiteral("c101")).setTag(kWrittenFieldTag);
    wide.append();
    wide.fieldByName(QStringLiteral("c1")).setValue(1);
    EXPECT_THROW(wide.post(), Error);
    EXPECT_EQ(count(QStringLiteral("t_wide")), 1);
}

// Where a save fails: the data statement or the change-log row. Whatever
// fails, nothing is written, the dataset keeps its pending row, and
// once the cause is gone the same post writes exactly one row.
struct FailureCase
{
    const char* name;
    // Empty in the first case, where nothing in the database is changed and the test itself makes
    // the post fail by leaving Name null. The tests branch on whether this is set.
    std::function<void(Connection&, RecordingSink&)> breakIt;
    std::function<void(Connection&, RecordingSink&)> mendIt;
    // Matched as a regular expression, so characters that are special there need escaping.
    const char* message; // the words the user reads
};

const FailureCase kFailures[] = {
    {"the database refuses the row (NOT NULL)", {}, {}, "a required value is empty"},
    {"the change-log row is refused",
     [](Connection& c, RecordingSink&) {
         // The refusal is set up under the name no_log, and acceptNewRows needs the same name to
         // lift it again.
         refuseNewRows(c, QStringLiteral("cm_ChangeLog"), QStringLiteral("no_log"), QStringLiteral("log refused"));
     },
     [](Connection& c, RecordingSink&) { acceptNewRows(c, QStringLiteral("cm_ChangeLog"), QStringLiteral("no_log")); },
     "log refused"},
};

TEST_F(RecordWriter, AFailedInsertWritesNothingAndKeepsThePendingRow)
{
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied for each case, because the counts below take in the whole table.
        db().execute(QStringLiteral("DELETE FROM cm_Country"));
        db().execute(QStringLiteral("DELETE FROM cm_ChangeLog"));
        const bool refusedByData = !c.breakIt;
        CountryDataSet countries(db());
        if (c.breakIt)
            c.breakIt(db(), sink);
        // In the first case Name is left unset on purpose, so the NOT NULL column refuses the row.
        // In the second the row is valid and only its log row is refused.
        countries.data().append();
        if (!refusedByData)
            countries.field("Name").setValue(QStringLiteral("Chad"));
        try {
            countries.data().post();
            ADD_FAILURE() << "the post went through";
        } catch (const Error& e) {
            EXPECT_THAT(e.message().toStdString(), ::testing::ContainsRegex(c.message));
        }
        EXPECT_EQ(countries.data().state(), DataSet::State::Insert);
        EXPECT_TRUE(countries.field("id").isNull()) << "the id of a rolled-back row stays unset";
        // In the second case the country is inserted before its log row is refused, since the log
        // row needs the new id. A count of 0 therefore shows that the insert was rolled back, not
        // that it was never tried.
        EXPECT_EQ(count(QStringLiteral("cm_Country")), 0);
        EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 0);

        if (c.mendIt)
            c.mendIt(db(), sink);
        else
            countries.field("Name").setValue(QStringLiteral("Chad"));
        // Posts the same pending row again, with no new append in between.
        countries.data().post();
        EXPECT_EQ(count(QStringLiteral("cm_Country")), 1) << "a retry inserts once";
        // The log row must carry the id given at the retry, which the dataset's field now holds.
        EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("Subj_id = %1").arg(countries.field("id").asInteger())), 1);
    }
}

// cm_Country.Name holds 40 characters: a longer name is refused alike on
// both engines before anything is written, counting characters, not bytes.
TEST_F(RecordWriter, ATextLongerThanItsColumnIsRefusedOnBothEngines)
{
    struct Case
    {
        QString name;
        bool fits;
    };
    // The limit is 40 characters. Forty Cyrillic letters take 80 bytes in UTF-8 and fit. The 39
    // letters with one emoji make 41 UTF-16 units but 40 characters, so they fit too. The last
    // name has 20 + 21 = 41 characters and is refused.
    const Case cases[] = {
        {QString(40, u'Ж'), true},
        {QString(41, u'z'), false},
        {QString(39, u'a') + QString::fromUcs4(U"\U0001F600"), true}, // one character in two UTF-16 units
        {QString(20, u'Ё') + QString(21, u'ё'), false},
    };
    CountryDataSet countries(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Names that fit stay in the table from one case to the next, so each case compares with
        // the count just before it.
        const int before = count(QStringLiteral("cm_Country"));
        countries.data().append();
        countries.field("Name").setValue(c.name);
        countries.field("Description").setValue(QString(500, u'd')); // no limit
        if (c.fits) {
            EXPECT_NO_THROW(countries.data().post());
            EXPECT_EQ(count(QStringLiteral("cm_Country")), before + 1);
            continue;
        }
        try {
            countries.data().post();
            ADD_FAILURE() << "the post went through";
        } catch (const Error& e) {
            // Both refused names are 41 characters long, so the message must give the actual
            // length, the limit and the column.
            EXPECT_THAT(e.message().toStdString(), HasSubstr("41"));
            EXPECT_THAT(e.message().toStdString(), HasSubstr("40"));
            EXPECT_THAT(e.message().toStdString(), HasSubstr("Name"));
        }
        EXPECT_EQ(countries.data().state(), DataSet::State::Insert) << "the typed row stays";
        EXPECT_EQ(count(QStringLiteral("cm_Country")), before);
        // Drops the refused row, so the next case appends to a dataset that is back in browse
        // state.
        countries.data().cancel();
    }
    // an edit is checked as an insert is
    countries.data().first();
    countries.data().edit();
    countries.field("Name").setValue(QString(41, u'x'));
    EXPECT_THROW(countries.data().post(), Error);
    countries.data().cancel();
}

// A row that refers to a record deleted after the row was begun (another
// user's work, here a second connection): the refusal names the column, the
// table and the id of what is gone, nothing is written, and the row stays
// pending; a reference to a record that is there is written as usual.
TEST_F(RecordWriter, ARowReferringToADeletedRecordIsRefusedNamingWhatIsGone)
{
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Oman"));
    countries.add(QStringLiteral("Togo"));
    // Both ids are read by SQL, as the dataset's id field shows just the current row.
    const qint64 oman = scalar(QStringLiteral("select id from cm_Country where Name = 'Oman'")).toLongLong();
    const qint64 togo = scalar(QStringLiteral("select id from cm_Country where Name = 'Togo'")).toLongLong();
    SqlQuery query(&db());
    query.setSql(QStringLiteral("select id, Name, Country_id from cm_City"));
    ClientDataSet cities;
    cities.setProvider(&query);
    // This dataset is built by hand, so its save step and the marks on its written fields are set
    // here as well.
    cities.setBeforePost([](DataSet& d) { dmModify->SaveRecord(QStringLiteral("cm_City"), d); });
    cities.open();
    for (const char* written : {"Name", "Country_id"})
        cities.fieldByName(QLatin1String(written)).setTag(kWrittenFieldTag);
    cities.append();
    cities.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Muscat"));
    cities.fieldByName(QStringLiteral("Country_id")).setValue(oman);
    // Deleted while the city is still pending. No stored city refers to Oman yet, so the database
    // lets the country go, and the reference breaks only when the city is posted.
    m_db.connection().execute(QStringLiteral("DELETE FROM cm_Country WHERE id = %1").arg(oman));
    // Taken after both countries were added, so an equal count later means that the refused save
    // added no log row.
    const int logs = count(QStringLiteral("cm_ChangeLog"));
    try {
        cities.post();
        ADD_FAILURE() << "the post went through";
    } catch (const ReferenceDeletedMeanwhile& gone) {
        EXPECT_EQ(gone.Column, QStringLiteral("Country_id"));
        // Lower case makes the check independent of how the table's name is spelled in the
        // exception.
        EXPECT_EQ(gone.Table.toLower(), QStringLiteral("cm_country"));
        EXPECT_EQ(gone.Id, oman);
        EXPECT_THAT(gone.message().toStdString(), HasSubstr("deleted by another user"));
    }
    EXPECT_EQ(cities.state(), DataSet::State::Insert);
    EXPECT_EQ(count(QStringLiteral("cm_City")), 0);
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), logs);

    // Only the reference in the pending row is changed; the typed name stays and is posted with
    // it.
    cities.fieldByName(QStringLiteral("Country_id")).setValue(togo);
    cities.post();
    EXPECT_EQ(count(QStringLiteral("cm_City"), QStringLiteral("Country_id = %1").arg(togo)), 1);
}

// Every reference of the schema whose record another user deleted: the
// refusal names it as the user calls it, in his language (the column's
// caption, the section, the column's name in words), never by a table's or
// a column's own name.
TEST_F(RecordWriter, EveryReferenceToADeletedRecordIsNamedInTheUsersWords)
{
    // the references as the program's schema spells them, table by table
    QList<std::array<QString, 3>> references; // table, column, target
    // Static, so the patterns are compiled once even if the test is repeated in the same process.
    static const QRegularExpression table(QStringLiteral("CREATE TABLE\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    // The first word of a line is taken as the column and the word after REFERENCES as its target.
    // A reference is found only if it stands on the same line as its column.
    static const QRegularExpression reference(QStringLiteral("^\\s*(\\w+)\\s[^\\n]*REFERENCES\\s+(\\w+)"),
                                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    for (const QFileInfo& file : QDir(SourcePath(QStringLiteral("db"))).entryInfoList({QStringLiteral("*.sql")})) {
        QFile sql(file.filePath());
        ASSERT_TRUE(sql.open(QIODevice::ReadOnly)) << file.filePath().toStdString();
        const QString text = QString::fromUtf8(sql.readAll());
        // Splitting at semicolons leaves about one statement in a block, so each reference is
        // counted for the table created in the same block.
        for (const QString& block : text.split(QStringLiteral(";"))) {
            const QRegularExpressionMatch created = table.match(block);
            if (!created.hasMatch())
                continue;
            for (auto it = reference.globalMatch(block); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                references.append({created.captured(1), m.captured(1), m.captured(2)});
            }
        }
    }
    // An empty list would give no faults and pass. The minimum catches schema files that were not
    // found or patterns that no longer match their text.
    ASSERT_GT(references.size(), 100);
    QHash<QString, QString> inEnglish; // each reference's name in English
    QStringList faults;
    // English comes first because the Russian pass compares its captions with those collected in
    // inEnglish.
    for (const Dictionary::Language language : {Dictionary::English, Dictionary::Russian}) {
        Dictionary::instance().setLanguage(language);
        InitSections(); // the sections' names in the language, as at start-up
        for (const auto& [from, column, target] : references) {
            // From here on the name means table and column, such as cm_City.Country_id, and hides
            // the pattern declared above.
            const QString reference = from + u'.' + column;
            const QString where = reference + (language == Dictionary::Russian ? QStringLiteral(" (ru)") : QString());
            try {
                // No row is written: the lambda throws the foreign key error itself. What is
                // tested is how WriteReferring turns that error and the made-up id into a refusal
                // with a caption.
                WriteReferring(from, {{column, QVariant(qint64(987654321))}}, [] {
                    throw DatabaseError(DatabaseError::Kind::Reference, QStringLiteral("foreign key constraint failed"));
                });
                // Problems are collected instead of asserted, so one run lists every reference
                // that is named badly and not just the first.
                faults << where + QStringLiteral(": not refused");
            } catch (const ReferenceDeletedMeanwhile& gone) {
                // A caption is a fault if it is empty, equals the target table's name or is still
                // a raw field name, or if the message contains the table's name. In Russian it is
                // also a fault if it equals the English caption, because then it was not
                // translated.
                if (gone.Caption.isEmpty() || gone.Caption.compare(target, Qt::CaseInsensitive) == 0
                    || IsRawFieldName(gone.Caption) || gone.message().contains(target, Qt::CaseInsensitive)
                    || (language == Dictionary::Russian && gone.Caption == inEnglish.value(reference)))
                    faults << where + QStringLiteral(": named ") + gone.Caption;
                if (language == Dictionary::English)
                    inEnglish.insert(reference, gone.Caption);
            } catch (const std::exception& other) {
                faults << where + QStringLiteral(": ") + QString::fromUtf8(other.what());
            }
        }
    }
    // The dictionary is shared by the whole process and the section names are built from it, so
    // both go back to English for the tests that follow.
    Dictionary::instance().setLanguage(Dictionary::English);
    InitSections();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(RecordWriter, AFailedUpdateWritesNothingAndKeepsTheEdit)
{
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM cm_ChangeLog"));
        db().execute(QStringLiteral("DELETE FROM cm_Country"));
        // Inserted by plain SQL, which writes no change-log row, so the log rows counted below
        // come from the post alone.
        db().execute(QStringLiteral("INSERT INTO cm_Country (Name) VALUES ('Togo')"));
        // Created after the row is in the table, so that edit() works on Togo.
        CountryDataSet countries(db());
        if (c.breakIt)
            c.breakIt(db(), sink);
        countries.data().edit();
        // When nothing in the database was changed to make the save fail, the edit itself has to
        // be invalid, so Name is cleared. Otherwise the edit is valid and the refused log row
        // fails it.
        if (c.breakIt)
            countries.field("Name").setValue(QStringLiteral("Togolese Republic"));
        else
            countries.field("Name").clear();
        EXPECT_THROW(countries.data().post(), Error);
        EXPECT_EQ(countries.data().state(), DataSet::State::Edit);
        // In the second case the update had to be rolled back along with the refused log row, or
        // the new name would show here.
        EXPECT_EQ(scalar(QStringLiteral("select Name from cm_Country")).toString(), QStringLiteral("Togo"));
        EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 0);
        if (c.mendIt)
            c.mendIt(db(), sink);
        // The first case needs a valid name before the retry; in the second this sets the value
        // the edit already holds.
        countries.field("Name").setValue(QStringLiteral("Togolese Republic"));
        countries.data().post();
        EXPECT_EQ(scalar(QStringLiteral("select Name from cm_Country")).toString(), QStringLiteral("Togolese Republic"));
        EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 1);
    }
}

TEST_F(RecordWriter, ARefusedDeleteLogsTheErrorShowsTheCallersTextAndKeepsTheRow)
{
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Nepal"));
    const qint64 id = countries.field("id").asInteger();
    // The city refers to the new country, so the foreign key refuses the delete below.
    db().execute(QStringLiteral("INSERT INTO cm_City (Name, Country_id) VALUES ('Kathmandu', %1)").arg(id));
    // Drops the event of the insert, so an empty list at the end means that the refused delete
    // sent none.
    sink.events.clear();

    MessageBoxRecorder boxes;
    // Abort and not Error reaches the caller, as the user has already been shown the message.
    EXPECT_THROW(countries.data().deleteRecord(), Abort);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("msgDeleteCountry")});
    EXPECT_EQ(boxes.boxes().value(0).caption, QStringLiteral("Warning"));
    // the log tells the refusal in words, as the user reads it; the statement goes to the debug log
    EXPECT_THAT(errorLog().toStdString(), ::testing::HasSubstr("linked records"));
    EXPECT_EQ(errorLog().count(u'\n'), 1) << "the log holds one line";
    EXPECT_EQ(countries.data().recordCount(), 1);
    EXPECT_EQ(count(QStringLiteral("cm_Country")), 1);
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("Action_id = 3")), 0);
    EXPECT_TRUE(sink.events.isEmpty());

    // a text that leaves the reason to the refusal gets it: the record is in use
    boxes.clear();
    // The text now contains %1, which is replaced by the reason, here that the record is in use.
    // The first text had no such place and was shown as given.
    countries.data().setBeforeDelete([](DataSet& d) {
        dmModify->DeleteRecord(QStringLiteral("cm_Country"), d, QStringLiteral("Not deleted. %1"));
    });
    EXPECT_THROW(countries.data().deleteRecord(), Abort);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Not deleted. ") + TranslateText("msgDeletedRecordInUse")});
    EXPECT_EQ(count(QStringLiteral("cm_Country")), 1);
}

// The automation client hears of a change once it is committed: it reads the
// row through a connection of its own, and is never told of a row a failed
// commit took back.
class ReadingSink : public IVLCRMConnectorEvents
{
public:
    explicit ReadingSink(const QString& connectionString) { m_own.open(connectionString); }
    void OnUpdateRecord(const QString& TableName, int Action, qint64 RecordId) override
    {
        QSqlQuery q(m_own.database());
        const bool read = q.exec(QStringLiteral("select count(*) from ") + TableName
                                 + QStringLiteral(" where id = %1").arg(RecordId))
                          && q.next();
        // -1 stands for a read that failed, so it is not mistaken for 0, the right count after a
        // delete. The event is recorded before the sink may throw.
        seen.append({TableName, Action, read ? q.value(0).toInt() : -1});
        if (refuse)
            throw Error(QStringLiteral("the automation client refused"));
    }
    struct Seen
    {
        QString table;
        int action;
        int rowsVisible; // to the client's own connection when it was told
        // Lets the whole list of events be compared with a literal one.
        bool operator==(const Seen&) const = default;
    };
    QList<Seen> seen;
    bool refuse = false;

private:
    Connection m_own;
};

TEST_F(RecordWriter, TheEventComesAfterTheCommitForRowsOthersCanRead)
{
    ReadingSink client(m_db.connectionString());
    // Replaces the fixture's sink with a local object, so the fixture's sink has to be installed
    // again before this one is destroyed.
    SetConnectorEventSink(&client);
    using Seen = ReadingSink::Seen;
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Peru"));
    countries.data().edit();
    countries.field("Name").setValue(QStringLiteral("Republic of Peru"));
    countries.data().post();
    countries.data().deleteRecord();
    // The counts are what the second connection saw when it was told: the row is there after the
    // insert and the update, and already gone after the delete.
    EXPECT_EQ(client.seen, (QList<Seen>{{QStringLiteral("cm_Country"), ChangeLogActionInsert, 1},
                                        {QStringLiteral("cm_Country"), ChangeLogActionUpdate, 1},
                                        {QStringLiteral("cm_Country"), ChangeLogActionDelete, 0}}));

    // inside a caller's transaction the event waits for the caller's commit
    client.seen.clear();
    {
        // The save inside joins this transaction, so its own end commits nothing and its event is
        // held back until outer.commit().
        Transaction outer(db());
        countries.add(QStringLiteral("Chile"));
        EXPECT_TRUE(client.seen.isEmpty()) << "told before the commit";
        outer.commit();
    }
    EXPECT_EQ(client.seen, (QList<Seen>{{QStringLiteral("cm_Country"), ChangeLogActionInsert, 1}}));

    // work rolled back, or a commit that fails, takes its events with it
    client.seen.clear();
    {
        // The block ends without commit(), so the transaction's destructor rolls Bolivia back and
        // the waiting event is dropped.
        Transaction outer(db());
        countries.add(QStringLiteral("Bolivia"));
    }
    {
        Transaction outer(db());
        // Moves the foreign key check to the commit, so the city with the missing country 999999
        // is accepted at first and it is commit() that fails. Both settings last only for the
        // current transaction, so they have to come after it has begun.
        db().execute(test::onServer() ? QStringLiteral("SET CONSTRAINTS ALL DEFERRED")
                                      : QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        countries.add(QStringLiteral("Ecuador"));
        db().execute(QStringLiteral("INSERT INTO cm_City (Name, Country_id) VALUES ('Nowhere', 999999)"));
        EXPECT_THROW(outer.commit(), Error);
    }
    EXPECT_TRUE(client.seen.isEmpty()) << "told of a row that does not exist";
    EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("Name in ('Bolivia', 'Ecuador')")), 0);
    // client is about to go out of scope, and the sink pointer must not be left referring to it.
    SetConnectorEventSink(&sink);
}

TEST_F(RecordWriter, AClientRefusingTheEventCannotUndoTheSavedChange)
{
    // Makes the sink fail when it is told of a change. By then the change is committed, so the
    // failure can only be logged, not passed on to the post.
    sink.refuse = true;
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Chad"));
    EXPECT_EQ(countries.data().state(), DataSet::State::Browse);
    EXPECT_EQ(count(QStringLiteral("cm_Country")), 1);
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 1);
    EXPECT_THAT(errorLog().toStdString(), HasSubstr("the automation client refused"));
    // The sink still refuses, and the delete has to go through all the same.
    countries.data().deleteRecord();
    EXPECT_EQ(count(QStringLiteral("cm_Country")), 0);
    EXPECT_EQ(countries.data().recordCount(), 0);
}

struct DeleteRightsCase
{
    const char* name;
    const char* table;
    bool userCanDelete;
    bool admin;
    bool allowed;
};

// The protection ignores letter case, so CM_contact is refused just as cm_Contact is. Either the
// setting or administrator rights are enough to lift it, and cm_Country needs neither.
const DeleteRightsCase kDeleteRights[] = {
    {"protected table, plain user", "cm_Contact", false, false, false},
    {"protected table in other letter case", "CM_contact", false, false, false},
    {"protected table, setting on", "cm_Contact", true, false, true},
    {"protected table, administrator", "cm_Contact", false, true, true},
    {"unprotected table, plain user", "cm_Country", false, false, true},
};

TEST_F(RecordWriter, ProtectedTablesNeedTheSettingOrAnAdministrator)
{
    for (const DeleteRightsCase& c : kDeleteRights) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        db().execute(QStringLiteral("INSERT INTO %1 (Name) VALUES ('x')").arg(table));
        // Rows left by refused deletes stay in the table for later cases, so the count is taken
        // again for each one.
        const int before = count(table);
        session.UserCanDeleteRecords = c.userCanDelete;
        session.CurrentUserIsAdmin = c.admin;
        SqlQuery query(&db());
        query.setSql(QStringLiteral("select id, Name from %1").arg(table));
        ClientDataSet rows;
        rows.setProvider(&query);
        rows.setBeforeDelete([&](DataSet& d) { dmModify->DeleteRecord(table, d, QStringLiteral("msgDeleteContact")); });
        rows.open();
        rows.last();
        MessageBoxRecorder boxes;
        if (c.allowed) {
            rows.deleteRecord();
            EXPECT_EQ(count(table), before - 1);
            // An allowed delete goes through without showing a message.
            EXPECT_TRUE(boxes.boxes().isEmpty());
        } else {
            EXPECT_THROW(rows.deleteRecord(), Abort);
            EXPECT_EQ(count(table), before);
            // A refused delete leaves the row in the dataset as well as in the table.
            EXPECT_EQ(rows.recordCount(), before);
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("You are not allowed to delete records of this kind."));
        }
    }
}

TEST_F(RecordWriter, ALockedDatabaseFailsThePostAndTheRetryLandsOnce)
{
    VCRM_SKIP_ON_SERVER("SQLite's database-wide write lock; the server locks rows, and a statement blocked too "
                        "long is ServerFaults.AStatementOverTheCommandTimeoutIsCancelled");
    CountryDataSet countries(db());
    Connection other;
    other.open(m_db.connectionString());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, before the first statement writes
    // anything.
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    other.execute(QStringLiteral("INSERT INTO cm_Country (Name) VALUES ('held')"));
    // The lock is released further down on this same thread, so waiting for it could not help.
    // With a timeout of 0 the post fails at once.
    db().setCommandTimeout(0);

    countries.data().append();
    countries.field("Name").setValue(QStringLiteral("Cuba"));
    try {
        countries.data().post();
        ADD_FAILURE() << "wrote through another writer's lock";
    } catch (const Error& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("busy"));
    }
    EXPECT_EQ(countries.data().state(), DataSet::State::Insert);

    // The commit releases the lock and also saves the row 'held', which is why the count below
    // looks for Cuba by name.
    other.execute(QStringLiteral("COMMIT"));
    countries.data().post();
    EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("Name = 'Cuba'")), 1);
    // The row 'held' was written by direct SQL and has no log row, so the single one belongs to
    // the retry.
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 1);
}

struct LoggedCase
{
    const char* name;
    const char* table;
    int action;
    const char* setup; // SQL run before the lists are opened again
    // Goes into session.ChangeLogOtherTables, which decides only for a table without a section:
    // "section not logged" stays off although this is true.
    bool otherTables;
    bool logged;
};

// Both the action and the table must be switched on. A login has no table, so its action alone
// decides, even with the other tables off. Action 9 has no row in cm_ChangeLogAction and counts as
// disabled.
const LoggedCase kLogged[] = {
    {"section logged", "cm_Contact", 2, "", false, true},
    {"section name in other letter case", "CM_CONTACT", 2, "", false, true},
    {"section not logged", "cm_Contact", 2, "UPDATE cm_Sections SET ChangeLog = 0 WHERE TableName = 'cm_Contact'", true, false},
    {"action disabled", "cm_Contact", 2, "UPDATE cm_ChangeLogAction SET Enabled = 0 WHERE id = 2", true, false},
    {"other action still on", "cm_Contact", 1, "UPDATE cm_ChangeLogAction SET Enabled = 0 WHERE id = 2", true, true},
    {"table without a section, other tables on", "cm_City", 1, "", true, true},
    {"table without a section, other tables off", "cm_City", 1, "", false, false},
    {"login, action enabled", "", 0, "", false, true},
    {"login, action disabled", "", 0, "UPDATE cm_ChangeLogAction SET Enabled = 0 WHERE id = 0", true, false},
    {"an action without a row", "cm_Contact", 9, "", true, false},
};

TEST_F(RecordWriter, IsChangeLoggedFollowsActionsSectionsAndTheOtherTablesSetting)
{
    for (const LoggedCase& c : kLogged) {
        SCOPED_TRACE(c.name);
        // Undoes what the setup of the previous case switched off.
        db().execute(QStringLiteral("UPDATE cm_ChangeLogAction SET Enabled = 1"));
        db().execute(QStringLiteral("UPDATE cm_Sections SET ChangeLog = 1"));
        // An empty setup string means that the case runs with everything enabled.
        if (*c.setup)
            db().execute(QString::fromLatin1(c.setup));
        // IsChangeLogged answers from these lists, so they are opened again after the SQL above
        // has changed the tables.
        frmChangeLogOptions->OpenLists();
        session.ChangeLogOtherTables = c.otherTables;
        EXPECT_EQ(frmChangeLogOptions->IsChangeLogged(QString::fromLatin1(c.table), c.action), c.logged);
    }
}

TEST_F(RecordWriter, InsertFollowsAChangeOfTheWrittenFieldsBetweenSaves)
{
    CountryDataSet countries(db());
    countries.add(QStringLiteral("Norway"), QStringLiteral("north"));
    // The set of written fields goes from two to one and back to two, so an insert statement kept
    // from the save before would not fit the next one.
    countries.field("Description").setTag(0); // no longer written
    countries.add(QStringLiteral("Chile"), QStringLiteral("south"));
    countries.field("Description").setTag(kWrittenFieldTag);
    countries.add(QStringLiteral("Peru"), QStringLiteral("west"));

    QSqlQuery rows(db().database());
    ASSERT_TRUE(rows.exec(QStringLiteral("select Name, Description from cm_Country order by id")));
    // "south" was typed but its field was not marked, so Chile has a NULL description, which reads
    // as empty text after the equals sign.
    const QStringList expected = {QStringLiteral("Norway=north"), QStringLiteral("Chile="), QStringLiteral("Peru=west")};
    QStringList got;
    while (rows.next())
        got << rows.value(0).toString() + u'=' + rows.value(1).toString();
    EXPECT_EQ(got, expected);
    QSqlQuery log(db().database());
    ASSERT_TRUE(log.exec(QStringLiteral("select Description from cm_ChangeLog order by id")));
    QStringList descriptions;
    while (log.next())
        descriptions << log.value(0).toString();
    // The log follows the fields written by each save, so the middle row names Name alone.
    EXPECT_EQ(descriptions, (QStringList{QStringLiteral("[Name], [Description]"), QStringLiteral("[Name]"),
                                         QStringLiteral("[Name], [Description]")}));
}

TEST_F(RecordWriter, IsChangeLoggedReadsTheListsAgainAfterTheyAreReopened)
{
    db().execute(QStringLiteral("UPDATE cm_ChangeLogAction SET Enabled = 1"));
    db().execute(QStringLiteral("UPDATE cm_Sections SET ChangeLog = 1"));
    frmChangeLogOptions->OpenLists();
    ASSERT_TRUE(frmChangeLogOptions->IsChangeLogged(QStringLiteral("cm_Contact"), 2));

    db().execute(QStringLiteral("UPDATE cm_Sections SET ChangeLog = 0 WHERE TableName = 'cm_Contact'"));
    // The table was changed by plain SQL, which the open list does not show. After closing, the
    // next question to IsChangeLogged has to open the list again and sees the 0.
    frmChangeLogOptions->qrSections().close(); // the writer opens it again
    EXPECT_FALSE(frmChangeLogOptions->IsChangeLogged(QStringLiteral("cm_Contact"), 2));

    db().execute(QStringLiteral("UPDATE cm_ChangeLogAction SET Enabled = 0 WHERE id = 2"));
    // The section is switched on again, so that the refusal below can come only from the disabled
    // action 2.
    db().execute(QStringLiteral("UPDATE cm_Sections SET ChangeLog = 1"));
    frmChangeLogOptions->qrUpdateAction().refresh();
    frmChangeLogOptions->qrSections().refresh();
    EXPECT_FALSE(frmChangeLogOptions->IsChangeLogged(QStringLiteral("cm_Contact"), 2));
    // Action 1 is still enabled, so true here also shows that the section's new value was read.
    EXPECT_TRUE(frmChangeLogOptions->IsChangeLogged(QStringLiteral("cm_Contact"), 1));
}

} // namespace
} // namespace vcrm::test

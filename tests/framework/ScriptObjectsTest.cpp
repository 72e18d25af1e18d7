// What the program offers user scripts, over a real database: the global
// routines by family, the system parameters behind GP and "SystemParams",
// the "Connection" object, and the bad input each must survive.
#include "core/RightsFixture.h"

#include "core/services/IEmailService.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/ScriptObjects.h"
#include "framework/TSystemParams.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptError.h"
#include "platform/script/ScriptRegistry.h"

#include <QSqlQuery>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;

// What the script handed to the mail service, call by call.
class RecordingMail : public IEmailService
{
public:
    // One call to the service. The options are held by value, so they can be checked after the
    // script has freed the objects it passed.
    struct Call
    {
        // Tells which of the two service methods the script routine chose, since both take the
        // same options type.
        bool byTemplate;
        EmailSendOptions options;
    };
    qint64 SendEmail(const EmailSendOptions& options) override
    {
        calls.append({false, options});
        return 1;
    }
    qint64 SendEmailByTemplate(const EmailSendOptions& options) override
    {
        calls.append({true, options});
        return 1;
    }
    bool CheckDefaultAccount() override { return true; }
    QList<Call> calls;
};

// Gives each test a database with a few information rows and parameters, and an engine in which
// the program's routines and objects are known. Tests run short Pascal bodies through eval or
// raised, then compare the result or look into the tables with scalarOf.
class ScriptObjectsTest : public RightsFixture
{
protected:
    void SetUp() override
    {
        // The base has to come first: the inserts below need its database, and they refer to
        // companies 100 and 101.
        RightsFixture::SetUp();
        RegisterScriptObjects();
        CurrentUserName = QStringLiteral("User");
        // Rating is kept as a number in IntValue and Motto as text in StringValue; the two rows
        // below follow that split.
        exec("insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType) values "
             "(40, 'Rating', 'Rating', 1, 2), (41, 'Motto', 'Motto', 1, 1)");
        exec("insert into cm_CompanyInfo (Subj_id, InfoType_id, IntValue) values (100, 40, 7)");
        // The Motto row exists with a null value because SetAddInfo changes existing rows and does
        // not add one; without it the write tests would have nothing to update.
        exec("insert into cm_CompanyInfo (Subj_id, InfoType_id, StringValue) values (101, 41, null)");
        // FlagOne holds 1 and FlagTwo holds 2, so a test can tell "equals 1" from "is not zero".
        exec("insert into cm_SysInfo (Group_id, Code, FieldDataType, StringValue, IntValue) values "
             "(1, 'FlagOne', 2, null, 1), (1, 'FlagTwo', 2, null, 2), (1, 'Greeting', 1, 'hello', null)");
        // Makes the name SystemParams known to this engine; a script using it would not compile
        // otherwise.
        TfrmEditTemplate::ApplyStandardScripterParams(engine, nullptr);
    }
    void TearDown() override
    {
        // The installed service is a local of the test body and is gone by now, so the program
        // must not keep its pointer.
        InstallEmailService(nullptr);
        RightsFixture::TearDown();
    }

    // The value of a function whose body is `body`; a script error throws.
    QVariant eval(const QString& body, const QString& vars = QString())
    {
        // The body becomes that of a function F, with `vars` as its var section. For example, the
        // vars "q: Variant" give "function F: Variant; var q: Variant; begin ... end;". Each call
        // replaces the engine's previous script, so variables do not carry over from one eval to
        // the next, while database rows and GP do.
        engine.setScriptText(QStringLiteral("function F: Variant;\n") + (vars.isEmpty() ? QString() : "var " + vars + ";\n")
                             + QStringLiteral("begin\n") + body + QStringLiteral("\nend;"));
        return engine.call(QStringLiteral("F"));
    }
    // The class and text of the exception the body raises, as the script sees it.
    QString raised(const QString& body)
    {
        // The script itself catches the exception and returns it as text, such as "EConvertError:
        // 'twelve' is not a valid integer value". This checks the class name a script author would
        // write in an except clause, which a C++ catch would not show.
        return eval(QStringLiteral("try\n") + body
                    + QStringLiteral("\nexcept\n on E: Exception do Result := E.ClassName + ': ' + E.Message;\nend;"))
            .toString();
    }
    QVariant scalarOf(const QString& sql) { return scalar(sql); }

    ScriptEngine engine;
};

// The loops compare `expected` with the result as text, so an integer 0 and a real 0.0 both match
// "0", and booleans match as "true" or "false". The type of the result is not checked there.
struct Case
{
    const char* name;
    const char* body;
    QVariant expected;
};

TEST_F(ScriptObjectsTest, ConversionsAndFieldReadsGiveZeroOrEmptyForWhatIsNotThere)
{
    // The rounding case packs two results into one number: 2.5 gives 2 and 3.5 gives 4, so 2 * 10
    // + 4 is 24, where rounding halves up would give 34. The brackets around text results make an
    // empty text visible as "[]". The field names 'ID' and 'name' differ in case from the query's
    // columns on purpose of the check: lookup ignores case.
    const Case cases[] = {
        {"AsInt of Null", "Result := AsInt(Null);", 0},
        {"AsInt of Empty", "Result := AsInt(Unassigned);", 0},
        {"AsInt of a numeric text", "Result := AsInt(' 42');", 42},
        {"AsInt rounds halves to even", "Result := AsInt(2.5) * 10 + AsInt(3.5);", 24},
        {"AsReal of Null", "Result := AsReal(Null);", 0.0},
        {"AsReal of a text", "Result := AsReal('1.25') * 4;", 5.0},
        {"FieldIntValueByName on a row", "q := OpenSQL('select id, Name from cm_Company where id = 101');\n"
                                         "Result := FieldIntValueByName(q, 'ID'); q.Free;", 101},
        {"FieldStrValueByName on a row", "q := OpenSQL('select id, Name from cm_Company where id = 101');\n"
                                         "Result := FieldStrValueByName(q, 'name'); q.Free;", QStringLiteral("Beta")},
        {"FieldStrValueByName on an empty query", "q := OpenSQL('select Name from cm_Company where id = -1');\n"
                                                  "Result := '[' + FieldStrValueByName(q, 'Name') + ']'; q.Free;",
         QStringLiteral("[]")},
        {"FieldStrValueByName of a field the query lacks", "q := OpenSQL('select Name from cm_Company');\n"
                                                           "Result := '[' + FieldStrValueByName(q, 'Nope') + ']'; q.Free;",
         QStringLiteral("[]")},
        {"FieldIntValueByName of nil", "Result := FieldIntValueByName(nil, 'id');", 0},
        {"FieldIntValueByName of an empty query", "q := OpenSQL('select id from cm_Company where id < 0');\n"
                                                  "Result := FieldIntValueByName(q, 'id'); q.Free;", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // q is declared for all cases, including those that do not use it, so one call serves the
        // whole table.
        const QVariant value = eval(QString::fromUtf8(c.body), QStringLiteral("q: Variant"));
        EXPECT_EQ(value.toString(), c.expected.toString());
    }
}

TEST_F(ScriptObjectsTest, AddInformationIsReadAndWrittenWithBoundValuesOnly)
{
    // The doubled quote is Pascal's way to write one quote, so the value handed over is "it's;
    // drop table cm_Company". It has to read back letter for letter, which holds only if it
    // travels as a value and not as part of the statement. Company 102 has no information row and
    // stands for the missing value.
    const Case cases[] = {
        {"a stored value", "Result := GetAddInfo('cm_CompanyInfo', 'Rating', 'IntValue', 100);", 7},
        {"no value for the subject is Null", "Result := VarIsNull(GetAddInfo('cm_CompanyInfo', 'Rating', 'IntValue', 102));",
         true},
        {"AsInt of that Null", "Result := AsInt(GetAddInfo('cm_CompanyInfo', 'Rating', 'IntValue', 102));", 0},
        {"a written value reads back",
         "SetAddInfo('cm_CompanyInfo', 'Motto', 'StringValue', 101, 'it''s; drop table cm_Company');\n"
         "Result := GetAddInfo('cm_CompanyInfo', 'Motto', 'StringValue', 101);",
         QStringLiteral("it's; drop table cm_Company")},
        {"the subject id as text", "Result := GetAddInfo('cm_CompanyInfo', 'Rating', 'IntValue', '100');", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eval(QString::fromUtf8(c.body)).toString(), c.expected.toString());
    }
    // an absent row is not created, and nothing else changed
    eval(QStringLiteral("SetAddInfo('cm_CompanyInfo', 'Rating', 'IntValue', 102, 5);"));
    // The write for company 102 found no row to change, and the count of 0 shows that none was
    // inserted.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from cm_CompanyInfo where Subj_id = 102")).toInt(), 0);
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from cm_Company")).toInt(), 3);
}

// A text as long as the column (characters beyond the basic plane counted
// one each, as the column counts them) is stored whole; a longer one reaches
// the script as an exception naming the field and the sizes, and nothing is
// written, whichever engine holds the database.
TEST_F(ScriptObjectsTest, AnAddInformationTextLongerThanItsColumnIsRefusedAlikeOnBothEngines)
{
    // One character beyond the basic plane, which a QString holds as two UTF-16 units.
    const QString emoji = QStringLiteral("\U0001F4AC");
    // 240 letters and 10 emoji are 250 characters but 260 UTF-16 units. A check based on
    // QString::size() would refuse this text although the column takes it.
    const QString edge = QString(240, u'ю') + emoji.repeated(10);
    // The text is pasted between the quotes of a Pascal literal, so it must not contain a single
    // quote itself.
    const auto setMotto = [](const QString& text) {
        return QStringLiteral("SetAddInfo('cm_CompanyInfo', 'Motto', 'StringValue', 101, '%1');").arg(text);
    };
    const QString stored = QStringLiteral("select StringValue from cm_CompanyInfo where Subj_id = 101");
    eval(setMotto(edge));
    EXPECT_EQ(scalarOf(stored).toString(), edge);
    // One more letter makes 251 characters against the limit of 250, and both numbers have to
    // appear in the message in that order.
    EXPECT_EQ(raised(setMotto(edge + u'я')),
              QStringLiteral("Exception: ")
                  + TranslateText(QStringLiteral("msgFieldValueTooLongReason"), QStringLiteral("Motto"), 251, 250)
                  + u' ' + TranslateText(QStringLiteral("msgShortenAndSaveAgain")));
    // The refused write left the earlier 250 characters in place, neither cut nor cleared.
    EXPECT_EQ(scalarOf(stored).toString(), edge);
    eval(QStringLiteral("SetAddInfo('cm_CompanyInfo', 'Rating', 'IntValue', 100, 12345);"));
    EXPECT_EQ(scalarOf(QStringLiteral("select IntValue from cm_CompanyInfo where Subj_id = 100")).toInt(), 12345)
        << "a number is no text";
}

TEST_F(ScriptObjectsTest, NamesTheSchemaDoesNotKnowAreRefusedBeforeAnySqlRuns)
{
    struct Bad
    {
        const char* name;
        const char* body;
        // Holds the text without the class name; the loop puts "Exception: " in front.
        const char* message;
    };
    // The expected messages quote the whole offending name, which shows that it was looked up as
    // one name and not split at a blank or semicolon. In the cm_Company case the requested column
    // Name does exist; the message is about InfoType_id, so the columns the routine uses by itself
    // are checked too.
    const Bad cases[] = {
        {"a table with SQL after it", "GetAddInfo('cm_X; drop table cm_Company', 'Rating', 'IntValue', 100);",
         "Unknown table: cm_X; drop table cm_Company"},
        {"a table that does not exist", "GetAddInfo('cm_Nothing', 'Rating', 'IntValue', 100);", "Unknown table: cm_Nothing"},
        {"a column with SQL in it", "GetAddInfo('cm_CompanyInfo', 'Rating', 'IntValue from cm_Contact --', 100);",
         "Unknown column IntValue from cm_Contact -- of table cm_CompanyInfo"},
        {"a column the table lacks", "SetAddInfo('cm_CompanyInfo', 'Rating', 'Passwd', 100, 1);",
         "Unknown column Passwd of table cm_CompanyInfo"},
        {"a table without the add-info columns", "GetAddInfo('cm_Company', 'Rating', 'Name', 100);",
         "Unknown column InfoType_id of table cm_Company"},
        {"a default from a table without isDefault", "GetDefaultID('cm_Company');",
         "Unknown column isDefault of table cm_Company"},
        {"a default from a name with SQL", "GetDefaultID('cm_Tax where 1=1 union select id from cm_Contact --');",
         "Unknown table: cm_Tax where 1=1 union select id from cm_Contact --"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(raised(QString::fromUtf8(c.body)), QStringLiteral("Exception: ") + QString::fromUtf8(c.message));
    }
    // The three companies are still there after the names that carried a drop statement.
    EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from cm_Company")).toInt(), 3);
}

TEST_F(ScriptObjectsTest, DefaultsAndDocumentCodesAreReadByBoundQueries)
{
    EXPECT_EQ(eval(QStringLiteral("Result := GetDefaultID('cm_Tax');")), QVariant(0)) << "no row at all";
    // A row alone is not enough: with IsDefault 0 the answer remains 0.
    exec("insert into cm_Tax (Name, IsDefault) values ('Zero', 0)");
    EXPECT_EQ(eval(QStringLiteral("Result := GetDefaultID('cm_Tax');")), QVariant(0)) << "no default row";
    // Two rows are marked as default, so the result depends on the order by id; Standard was
    // inserted first and is expected to win.
    exec("insert into cm_Tax (Name, IsDefault) values ('Standard', 1), ('Other', 1)");
    // The database assigns the id, so it is read back here instead of being written into the case.
    const QVariant standard = scalarOf(QStringLiteral("select id from cm_Tax where Name = 'Standard'"));
    exec("insert into cm_DocumentType (id, Code, Name) values (7, 'Act', 'Act of work')");
    const Case cases[] = {
        {"the first default row by id", "Result := GetDefaultID('cm_Tax');", standard},
        {"the name in any case", "Result := GetDefaultID('CM_TAX');", standard},
        {"a document type's code", "Result := GetDocumentCode(7);", QStringLiteral("Act")},
        {"no such document type", "Result := '[' + GetDocumentCode(8) + ']';", QStringLiteral("[]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eval(QString::fromUtf8(c.body)).toString(), c.expected.toString());
    }
}

TEST_F(ScriptObjectsTest, TheScriptsOwnSqlRunsAndItsErrorsCanBeHandled)
{
    // Inside the script's literal ''!'' stands for '!' in the SQL, so company 100 becomes "Alpha!"
    // and the loop then joins the names with semicolons. The finally block frees the query even if
    // reading a row raises.
    EXPECT_EQ(eval(QStringLiteral("ExecSQL('update cm_Company set Name = Name || ''!'' where id = 100');\n"
                                  "Result := '';\nq := OpenSQL('select Name from cm_Company order by id');\n"
                                  "try\n  while not q.Eof do begin Result := Result + q.FieldByName('Name').AsString + ';'; q.Next; end;\n"
                                  "  q.Close;\nfinally\n  q.Free;\nend;"),
                   QStringLiteral("q: Variant"))
                  .toString(),
              QStringLiteral("Alpha!;Beta;Gamma;"));
    // Execute returns the number of rows affected; SetUp gave company 100 exactly one information
    // row, hence 1.
    EXPECT_EQ(eval(QStringLiteral("Result := Connection.Execute('delete from cm_CompanyInfo where Subj_id = 100');")),
              QVariant(1));
    EXPECT_TRUE(eval(QStringLiteral("Result := Connection.Connected;")).toBool());
    // bad SQL is an exception the script can catch; the program goes on
    EXPECT_THAT(raised(QStringLiteral("OpenSQL('select nothing from nowhere');")).toStdString(),
                HasSubstr("Exception: "));
    // Only the class prefix is compared, which leaves the wording of the database's own message
    // open.
    EXPECT_THAT(raised(QStringLiteral("ExecSQL('update nowhere set x = 1');")).toStdString(), HasSubstr("Exception: "));
}

TEST_F(ScriptObjectsTest, SystemParamsTellTheUserAndTheSettings)
{
    // An invalid QVariant stands for a user without a company, which the script has to see as 0.
    CurrentUserCompanyID = QVariant();
    // FlagTwo is the telling case: its stored 2 reads as false, so a flag is true for 1 and not
    // for just any value other than zero.
    const Case cases[] = {
        {"user id", "Result := GP.UserId;", 15},
        {"user name through the named object", "Result := SystemParams.UserName;", QStringLiteral("User")},
        {"no company is 0", "Result := GP.UserCompanyID;", 0},
        {"not an administrator", "Result := GP.UserIsAdmin;", false},
        {"a text parameter", "Result := GP.ParamValue('Greeting', 'none');", QStringLiteral("hello")},
        {"a missing parameter's default", "Result := GP.ParamValue('Missing', 'none');", QStringLiteral("none")},
        {"missing is false", "Result := GP.ParamValueAsBoolean('Missing');", false},
        {"1 is true", "Result := GP.ParamValueAsBoolean('FlagOne');", true},
        {"2 is false", "Result := GP.ParamValueAsBoolean('FlagTwo');", false},
        {"GP is SystemParams", "Result := GP = SystemParams;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eval(QString::fromUtf8(c.body)).toString(), c.expected.toString());
    }
    // The session value changes after the engine was set up, and GP has to report the new one
    // without the parameters being applied again.
    CurrentUserCompanyID = 101;
    EXPECT_EQ(eval(QStringLiteral("Result := GP.UserCompanyID;")), QVariant(101));
}

TEST_F(ScriptObjectsTest, AnObjectAssignedToGpIsUsedButNeverFreedByTheProgram)
{
    // Remembered so that the end of the test can show that the program's object survived every
    // assignment to GP.
    QObject* own = ScriptSystemParams();
    ASSERT_EQ(own, SessionSystemParams);
    // nil: GP reads nil, a new scripter gets no SystemParams, nothing breaks
    EXPECT_TRUE(eval(QStringLiteral("GP := nil; Result := GP = nil;")).toBool());
    // GP belongs to the program and not to one engine, so the nil assigned through `engine` also
    // governs what this new engine is given. The fixture's engine received SystemParams in SetUp
    // and keeps it, which is how the script further down can assign the object back to GP.
    ScriptEngine fresh;
    TfrmEditTemplate::ApplyStandardScripterParams(fresh, nullptr);
    fresh.setScriptText(QStringLiteral("function F: Boolean; begin Result := SystemParams = nil; end;"));
    EXPECT_TRUE(fresh.checkSyntax().has_value()) << "no SystemParams while GP is nil";
    // Reading a member through a nil GP must end in a script exception and not in an access
    // through a null pointer.
    EXPECT_THAT(raised(QStringLiteral("Result := GP.UserId;")).toStdString(), HasSubstr("Exception"));
    // an object the script made and freed: GP is nil again, not a dangling object
    EXPECT_TRUE(eval(QStringLiteral("L := TStringList.Create; GP := L; Result := GP.Count = 0; L.Free; "
                                    "Result := Result and (GP = nil);"),
                     QStringLiteral("L: Variant"))
                    .toBool());
    // A number is refused on assignment, before anything could try to use it as an object.
    EXPECT_EQ(raised(QStringLiteral("GP := 5;")), QStringLiteral("Exception: GP takes an object"));
    // back to the program's own, which is still alive
    eval(QStringLiteral("GP := SystemParams;"));
    // The same pointer as at the start, and the read of UserId after it shows that the object
    // still works.
    EXPECT_EQ(ScriptSystemParams(), own);
    EXPECT_EQ(eval(QStringLiteral("Result := GP.UserId;")), QVariant(15));
}

TEST_F(ScriptObjectsTest, SendEmailTakesFourToSevenArgumentsWithTheirDefaults)
{
    RecordingMail mail;
    // From here on the script's SendEmail reaches the recorder, and the calls are kept in the
    // order they were made.
    InstallEmailService(&mail);
    // Four arguments leave the editor flag, the template id and the attachments to their defaults,
    // which are checked on the first recorded call.
    eval(QStringLiteral("SendEmail('a@example.org', 'Subject', '<b>html</b>', 'text');"));
    // The fifth argument turns the editor off and the sixth is a template id. With 12 the routine
    // goes to SendEmailByTemplate, and the bodies '<b>h</b>' and 't' are dropped.
    eval(QStringLiteral("SendEmail('b@example.org', 'S2', '<b>h</b>', 't', False, 12);"));
    // The list is freed right after the call, yet its two paths are expected in the recorded
    // options, so the routine has to copy the strings and not keep the list.
    eval(QStringLiteral("L := TStringList.Create; L.Add('/tmp/one.pdf'); L.Add('/tmp/two.txt');\n"
                        "SendEmail('c@example.org', 'S3', 'h', 't', False, 0, L); L.Free;"),
         QStringLiteral("L: Variant"));
    // Stops the test here if a call is missing, because the lines below index into the list.
    ASSERT_EQ(mail.calls.size(), 3);
    const auto& first = mail.calls[0];
    EXPECT_FALSE(first.byTemplate);
    EXPECT_EQ(first.options.Recipients, QStringLiteral("a@example.org"));
    EXPECT_EQ(first.options.Subject, QStringLiteral("Subject"));
    EXPECT_EQ(first.options.HtmlBody, QStringLiteral("<b>html</b>"));
    EXPECT_EQ(first.options.TextBody, QStringLiteral("text"));
    EXPECT_TRUE(first.options.ShowEditor) << "the default";
    EXPECT_TRUE(first.options.Modal);
    EXPECT_FALSE(first.options.MacroValues.has_value());
    EXPECT_TRUE(first.options.Attachments.isEmpty());
    const auto& second = mail.calls[1];
    EXPECT_TRUE(second.byTemplate);
    EXPECT_EQ(second.options.TemplateId, 12);
    EXPECT_TRUE(second.options.HtmlBody.isEmpty() && second.options.TextBody.isEmpty()) << "the template gives the body";
    EXPECT_FALSE(second.options.ShowEditor);
    EXPECT_TRUE(second.options.Modal);
    EXPECT_EQ(mail.calls[2].options.Attachments, (QStringList{"/tmp/one.pdf", "/tmp/two.txt"}));

    // argument counts are checked when the script compiles, naming the routine
    for (const char* call : {"SendEmail('a', 'b', 'c')", "SendEmail('a', 'b', 'c', 'd', True, 0, nil, 1)"}) {
        // The first call has three arguments, one too few, and the second has eight, one too many.
        SCOPED_TRACE(call);
        engine.setScriptText(QStringLiteral("procedure P; begin %1; end;").arg(QLatin1String(call)));
        const auto error = engine.checkSyntax();
        ASSERT_TRUE(error.has_value());
        EXPECT_THAT(error->message.toStdString(), HasSubstr("parameters for 'SendEmail'"));
        EXPECT_EQ(error->line, 1);
        // "procedure P; begin " is 19 characters long, so the call starts at column 20; the error
        // points at the routine's name.
        EXPECT_EQ(error->column, 20);
    }
    // a text where a number is due
    EXPECT_EQ(raised(QStringLiteral("SendEmail('a', 'b', 'c', 'd', True, 'twelve');")),
              QStringLiteral("EConvertError: 'twelve' is not a valid integer value"));
    // Neither the calls that failed to compile nor the one with the bad template id got as far as
    // the service.
    EXPECT_EQ(mail.calls.size(), 3);
}

TEST_F(ScriptObjectsTest, TextsWhereNumbersAreDueRaiseEConvertError)
{
    // Null and empty values turn into 0, but a text that is no number must not do so silently. The
    // subject id 'x' is the counterpart of '100', which is accepted as text elsewhere.
    const char* bodies[] = {
        "AsInt('abc');",
        "AsReal('1,5x');",
        "GetDocumentCode('seven');",
        "GetAddInfo('cm_CompanyInfo', 'Rating', 'IntValue', 'x');",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_THAT(raised(QString::fromUtf8(body)).toStdString(), HasSubstr("EConvertError: "));
    }
    // an exception of that class is handled by its own name
    EXPECT_EQ(eval(QStringLiteral("try AsInt('abc'); except on E: EConvertError do Result := 'converted'; end;")),
              QVariant(QStringLiteral("converted")));
}

// eval throws on a script error, and the assignment to Result comes last, so a normal return means
// that each routine before it came back without raising.
TEST_F(ScriptObjectsTest, RoutinesNeedingAWindowDoNothingWithoutOne)
{
    // no main window, no edit dialog, no Documents section: nothing happens, nothing fails
    EXPECT_FALSE(eval(QStringLiteral("ShowOptions(1); Dial; SetControlEnabled('Rating', False); RefreshData; "
                                     "SetStandartScripterParams(nil); Result := False;"))
                     .toBool());
}

// A plain TEST without the fixture: these scripts are only checked for syntax and never run, so no
// database or registered routine is needed.
TEST(ScriptDeclarations, SetsRecordsAndClassesOfTheScriptsOwnAreRefusedWithTheirPlace)
{
    struct Decl
    {
        const char* name;
        const char* text;
        // Counted from 1 and pointing at the keyword that is refused, not at the type's name. In "
        // TDays = set of Integer;" the word set begins at column 11.
        int column;
        const char* message;
    };
    const Decl cases[] = {
        {"a set", "type\n  TDays = set of Integer;\nprocedure P; begin end;", 11, "Sets are not supported in scripts"},
        {"a record", "type\n  TRow = record a: Integer; end;\nprocedure P; begin end;", 10,
         "Records are not supported in scripts"},
        {"a class", "type\n  TThing = class\n  end;\nprocedure P; begin end;", 12, "Classes are not supported in scripts"},
    };
    for (const Decl& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptEngine engine;
        engine.setScriptText(QString::fromUtf8(c.text));
        const auto error = engine.checkSyntax();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->line, 2);
        EXPECT_EQ(error->column, c.column);
        EXPECT_EQ(error->message, QString::fromUtf8(c.message));
    }
}

} // namespace
} // namespace vcrm::test

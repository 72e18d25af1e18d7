/*
 * Checks the border between scripts and the program: what a script can reach in host objects,
 * registered routines and variables, and how values, messages and errors cross it. The fixture
 * joins a registry, an engine built on it and a QObject known to scripts as Host. Its run() wraps
 * a body into a function, compiles it and returns the result, which the tests compare along with
 * the state left in the host object. Names a script uses are registered before its text is
 * compiled, since an unknown one is a compile error.
 */
#include "ScriptTestHost.h"

#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptIdentifierResolver.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/util/Error.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace vcrm;
using vcrm::test::ScriptTestHost;

namespace {

// An edit dialog's fields: "fName" reads and writes the field Name; codes of
// additional information are answered by their own name.
class FieldResolver : public ScriptIdentifierResolver
{
public:
    bool hasIdentifier(const QString& name) const override { return find(name) != nullptr; }
    // Uses the pointer from find unchecked, so a name may be read only after hasIdentifier has
    // accepted it; writing has the same precondition.
    QVariant readIdentifier(const QString& name) override { return *find(name); }
    void writeIdentifier(const QString& name, const QVariant& value) override
    {
        if (name.compare(QLatin1String("fLocked"), Qt::CaseInsensitive) == 0)
            throw Error(QStringLiteral("Field Locked is read-only"));
        *find(name) = value;
    }

    // Compares each key with the name less its first character and with the whole name, ignoring
    // case: FNAME matches the key Name by the first test, Discount its own key by the second. Null
    // means unknown. The method is const for the sake of hasIdentifier, but writeIdentifier stores
    // through the same pointer, hence the cast.
    QVariant* find(const QString& name) const
    {
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (name.mid(1).compare(it.key(), Qt::CaseInsensitive) == 0 || name.compare(it.key(), Qt::CaseInsensitive) == 0)
                return const_cast<QVariant*>(&it.value());
        return nullptr;
    }

    QMap<QString, QVariant> fields;
};

class ScriptHost : public ::testing::Test
{
protected:
    ScriptHost() { engine.setObject(QStringLiteral("Host"), &host); }

    // Puts decls between the function header and begin, where Pascal expects local variables. Each
    // call sets a new script text, so a test about script globals that last between calls has to
    // use the engine directly.
    QVariant run(const QString& body, const QString& decls = QString())
    {
        engine.setScriptText(QStringLiteral("function Test: Variant; ") + decls + QStringLiteral(" begin ") + body
                             + QStringLiteral(" end;"));
        return engine.call(QStringLiteral("Test"));
    }

    // Declared before the engine, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the registry outlives the engine.
    ScriptRegistry shared;
    ScriptEngine engine{&shared};
    ScriptTestHost host;
};

TEST_F(ScriptHost, ReadsAndWritesProperties)
{
    host.setCaption(QStringLiteral("Old"));
    EXPECT_EQ(run(QStringLiteral("Host.caption := Host.Caption + '!'; Host.COUNT := Host.Count + 2; Result := Host.Caption;")),
              QVariant(QStringLiteral("Old!")));
    EXPECT_EQ(host.caption(), QStringLiteral("Old!"));
    EXPECT_EQ(host.count(), 2);
    EXPECT_EQ(run(QStringLiteral("Result := Host.UserId;")), QVariant(42));
    EXPECT_THROW(run(QStringLiteral("Host.UserId := 1;")), ScriptError); // read-only
    EXPECT_THROW(run(QStringLiteral("Result := Host.NoSuchThing;")), ScriptError);
}

TEST_F(ScriptHost, CallsInvokableMethodsAndIndexedProperties)
{
    // The second index is the value returned for a missing entry: Code gives 5 and Missing gives
    // its default 10, together 15. The text '3' passed to Add becomes a number, so the result is
    // 5.
    host.params.insert(QStringLiteral("Code"), 5);
    EXPECT_EQ(run(QStringLiteral("Result := Host.Add(2, '3');")), QVariant(5));
    EXPECT_EQ(run(QStringLiteral("Result := Host.ParamValue['Code', 0] + Host.ParamValue['Missing', 10];")), QVariant(15));
    EXPECT_EQ(run(QStringLiteral("Host.ParamValue['New', 0] := 'x'; Result := Host.ParamValue['New', '']; ")),
              QVariant(QStringLiteral("x")));
    EXPECT_EQ(host.params.value(QStringLiteral("New")), QVariant(QStringLiteral("x")));
    EXPECT_EQ(run(QStringLiteral("Host.Refresh; Host.Refresh(); Result := Host.Describe(Null);")),
              QVariant(QStringLiteral("<null>")));
    EXPECT_EQ(host.refreshed(), 2);
}

TEST_F(ScriptHost, EnumsAreConstantsAndPropertyValues)
{
    // Has to precede run(), because the script uses the enum's names as constants when it is
    // compiled.
    shared.addClass(ScriptTestHost::staticMetaObject);
    EXPECT_EQ(run(QStringLiteral("Host.State := mdInsert; Result := Host.State = MDINSERT;")), QVariant(true));
    EXPECT_EQ(host.state(), ScriptTestHost::mdInsert);
    EXPECT_TRUE(shared.classNames().contains(QStringLiteral("ScriptTestHost")));
    EXPECT_TRUE(shared.classMembers(QStringLiteral("ScriptTestHost")).contains(QStringLiteral("ParamValue")));
}

TEST_F(ScriptHost, HostErrorsBecomeScriptExceptions)
{
    EXPECT_EQ(run(QStringLiteral("try Host.Fail; except on E: Exception do Result := E.Message; end;")),
              QVariant(QStringLiteral("host failed")));
    try {
        run(QStringLiteral("Host.Fail;"));
        ADD_FAILURE();
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("host failed"));
        EXPECT_EQ(e.routine(), QStringLiteral("Test"));
    }
}

TEST_F(ScriptHost, ObjectsHandedOutAndNil)
{
    ScriptTestHost child;
    child.setCaption(QStringLiteral("child"));
    host.setChild(&child);
    EXPECT_EQ(run(QStringLiteral("Result := Host.Child.Caption;")), QVariant(QStringLiteral("child")));
    // A null pointer from the host compares equal to nil, but reading a member through it must
    // raise an error and not crash.
    host.setChild(nullptr);
    EXPECT_EQ(run(QStringLiteral("Result := Host.Child = nil;")), QVariant(true));
    EXPECT_THROW(run(QStringLiteral("Result := Host.Child.Caption;")), ScriptError);
}

TEST_F(ScriptHost, WithReachesMembersFirstThenScriptNames)
{
    // Inside the block the bare names belong to Host: Count starts at 0, Add(0, 3) makes it 3, and
    // the caption 'w' followed by '3' gives w3.
    EXPECT_EQ(run(QStringLiteral("with Host do begin Caption := 'w'; Count := Add(Count, 3); Refresh; end;"
                                 " Result := Host.Caption + IntToStr(Host.Count);")),
              QVariant(QStringLiteral("w3")));
    EXPECT_EQ(host.refreshed(), 1);
}

TEST_F(ScriptHost, RegisteredRoutinesWithFixedAndVariableArgumentCounts)
{
    QVariantList seen;
    shared.addFunction(QStringLiteral("AsInt"), 1, 1, [](const QVariantList& a) {
        return a[0].isValid() ? QVariant(a[0].toInt()) : QVariant(0);
    });
    // Accepts 4 to 7 arguments and receives just those the script wrote, without padding: the
    // calls below deliver 4 and then 6. A call with 3 is refused at compile time.
    shared.addFunction(QStringLiteral("SendEmail"), 4, 7, [&](const QVariantList& a) {
        seen = a;
        return QVariant();
    });
    EXPECT_EQ(run(QStringLiteral("Result := AsInt(Null) + asint('4');")), QVariant(4));
    run(QStringLiteral("SendEmail('a@b', 'S', '<b>h</b>', 't');"));
    EXPECT_EQ(seen.size(), 4);
    run(QStringLiteral("SendEmail('a@b', 'S', '', '', False, 3);"));
    EXPECT_EQ(seen.size(), 6);
    EXPECT_EQ(seen[5], QVariant(3));
    engine.setScriptText(QStringLiteral("procedure P; begin SendEmail('a', 'b', 'c'); end;"));
    ASSERT_TRUE(engine.checkSyntax());
    EXPECT_EQ(engine.checkSyntax()->message, QStringLiteral("Not enough actual parameters for 'SendEmail'"));
}

TEST_F(ScriptHost, GlobalVariableGPReadsAndReplacesTheSessionObject)
{
    ScriptTestHost session;
    session.setCaption(QStringLiteral("session"));
    ScriptTestHost replacement;
    replacement.setCaption(QStringLiteral("replacement"));
    QObject* current = &session;
    // The script variable has no storage of its own: reading it calls the first function and
    // assigning calls the second. GP.Caption therefore follows current at once, even within the
    // same script.
    shared.addVariable(
        QStringLiteral("GP"), [&] { return QVariant::fromValue(current); },
        [&](const QVariant& v) { current = v.value<QObject*>(); });
    engine.setObject(QStringLiteral("Other"), &replacement);
    EXPECT_EQ(run(QStringLiteral("Result := GP.Caption;")), QVariant(QStringLiteral("session")));
    EXPECT_EQ(run(QStringLiteral("GP := Other; Result := gp.Caption;")), QVariant(QStringLiteral("replacement")));
    EXPECT_EQ(current, &replacement);
}

TEST_F(ScriptHost, ReplacingANamedObjectKeepsTheCompiledScript)
{
    engine.setScriptText(QStringLiteral("var Calls: Integer; function Test: String; begin Inc(Calls);"
                                        " Result := Host.Caption + IntToStr(Calls); end;"));
    host.setCaption(QStringLiteral("a"));
    EXPECT_EQ(engine.call(QStringLiteral("Test")), QVariant(QStringLiteral("a1")));
    ScriptTestHost other;
    other.setCaption(QStringLiteral("b"));
    // The name matches without regard to case, so this replaces Host. Calls goes on from 1 to 2,
    // giving b2; a recompiled script would start again and give b1.
    engine.setObject(QStringLiteral("host"), &other);
    EXPECT_EQ(engine.call(QStringLiteral("Test")), QVariant(QStringLiteral("b2"))); // globals kept
}

TEST_F(ScriptHost, DestroyedNamedObjectReadsAsNil)
{
    auto* temporary = new ScriptTestHost;
    engine.setObject(QStringLiteral("Temp"), temporary);
    engine.setScriptText(QStringLiteral("function Test: Boolean; begin Result := Assigned(Temp); end;"));
    EXPECT_EQ(engine.call(QStringLiteral("Test")), QVariant(true));
    // The script is not compiled again: the same text must notice that the object is gone.
    delete temporary;
    EXPECT_EQ(engine.call(QStringLiteral("Test")), QVariant(false));
}

TEST_F(ScriptHost, FreeDeletesOnlyObjectsTheScriptOwns)
{
    // QPointer turns null when its object is deleted, which shows that q.Free really destroyed it.
    // Host is a member of the fixture and was not handed out through scriptOwned, so Host.Free
    // must leave it alone.
    QPointer<ScriptTestHost> owned = new ScriptTestHost;
    shared.addFunction(QStringLiteral("OpenThing"), 0, 0, [&](const QVariantList&) {
        return ScriptEngine::scriptOwned(owned.data());
    });
    run(QStringLiteral("q := OpenThing; q.Free; Host.Free;"), QStringLiteral("var q: Variant;"));
    EXPECT_TRUE(owned.isNull());
    EXPECT_EQ(host.caption(), QString()); // Host still alive
}

TEST_F(ScriptHost, UnknownIdentifierHookReadsAndWritesFields)
{
    FieldResolver fields;
    fields.fields.insert(QStringLiteral("Name"), QStringLiteral("smith"));
    fields.fields.insert(QStringLiteral("Locked"), 1);
    fields.fields.insert(QStringLiteral("Discount"), QVariant());
    engine.setResolver(&fields);
    // Reading and writing both go through the resolver, smith in and SMITH out. Discount holds an
    // invalid QVariant, which a script sees as Null.
    EXPECT_EQ(run(QStringLiteral("fName := UpperCase(FNAME); Result := VarIsNull(Discount);")), QVariant(true));
    EXPECT_EQ(fields.fields.value(QStringLiteral("Name")), QVariant(QStringLiteral("SMITH")));
    EXPECT_EQ(run(QStringLiteral("try fLocked := 0; except on E: Exception do Result := E.Message; end;")),
              QVariant(QStringLiteral("Field Locked is read-only")));
    // names the hook does not know are compile errors
    engine.setScriptText(QStringLiteral("procedure P; begin fMissing := 1; end;"));
    ASSERT_TRUE(engine.checkSyntax());
    EXPECT_EQ(engine.checkSyntax()->message, QStringLiteral("Undeclared identifier: 'fMissing'"));
}

TEST_F(ScriptHost, ShowMessageGoesToTheHost)
{
    QStringList shown;
    engine.setMessageHandler([&](const QString& text) { shown.append(text); });
    run(QStringLiteral("ShowMessage('Hello ' + IntToStr(2)); ShowMessage(1.5);"));
    EXPECT_EQ(shown, QStringList({QStringLiteral("Hello 2"), QStringLiteral("1.5")}));
}

TEST_F(ScriptHost, HostAbortPassesThroughScriptHandlersButRunsFinally)
{
    shared.addFunction(QStringLiteral("AbortNow"), 0, 0, [](const QVariantList&) -> QVariant { throw Abort(); });
    shared.addFunction(QStringLiteral("Mark"), 0, 0, [&](const QVariantList&) {
        host.setCount(host.count() + 1);
        return QVariant();
    });
    // Mark counts the handlers that ran: 2 would mean that except caught the abort, 0 that finally
    // was skipped. Abort also has to reach the host under its own type, not as a ScriptError.
    EXPECT_THROW(run(QStringLiteral("try try AbortNow; except Mark; end; finally Mark; end;")), Abort);
    EXPECT_EQ(host.count(), 1); // only the finally part ran
}

} // namespace

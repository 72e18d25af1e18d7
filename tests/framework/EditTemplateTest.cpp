/*
 * Drives a country edit dialog with simulated keys and clicks and checks what scripts, required
 * fields, user rights and focus do to it. The fixture builds a data set holding Norway, then a
 * dialog bound to it, and gives the script engine a Trace routine that appends to a string list. A
 * script is stored under the dialog's object name before the dialog is shown. Typically a test
 * puts the data set into edit mode, runs the dialog modally with a lambda playing the user, and
 * then compares the modal result, the field values, the trace and the message boxes that were
 * collected.
 */
#include "EditDialogFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAddInfo.h"
#include "platform/util/Error.h"
#include "platform/data/DataSource.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/widgets/ScriptStopWindow.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QPlainTextEdit>
#include <QTest>

namespace vcrm::test {
namespace {

class EditTemplateTest : public EditDialogFixture
{
protected:
    void SetUp() override
    {
        EditDialogFixture::SetUp();
        countries = std::make_unique<CountryDataSet>(db());
        countries->add(QStringLiteral("Norway"));
        // Required, and with a label of its own, so that a refused OK can be recognised by
        // "Country name" in its message.
        countries->field("Name").setRequired(true);
        countries->field("Name").setDisplayLabel(QStringLiteral("Country name"));
        dialog = std::make_unique<CountryEditDialog>(&countries->data());
        // The script reports what it sees through a host routine.
        dialog->Scripter().registry().addFunction(QStringLiteral("Trace"), 1, 1, [this](const QVariantList& args) {
            // Scripts and C++ handlers write to the same list, so a test can compare the order in
            // which they ran.
            trace << args.value(0).toString();
            return QVariant();
        });
    }

    void TearDown() override
    {
        // The dialog works on the data set, and the data set on the fixture's database, so they
        // are released in the reverse order of their creation.
        dialog.reset();
        countries.reset();
        EditDialogFixture::TearDown();
    }

    void clickOk() { dialog->btnOK()->click(); }

    std::unique_ptr<CountryDataSet> countries;
    std::unique_ptr<CountryEditDialog> dialog;
    QStringList trace;
};

TEST_F(EditTemplateTest, WithoutAScriptOkChecksOnlyTheRequiredFields)
{
    countries->data().edit();
    // driveModal runs the lambda while the dialog is open; stayedOpen tells that the click on OK
    // did not close it.
    const ModalRun refused = driveModal(*dialog, [&] {
        dialog->edtName->selectAll();
        QTest::keyClick(dialog->edtName, Qt::Key_Delete); // the binding writes Null for an empty text
        clickOk();
    });
    EXPECT_TRUE(refused.stayedOpen);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("Country name"))) << boxes.texts().first().toStdString();

    // Without this the box of the refused run would still be counted in the check for an empty
    // list below.
    boxes.clear();
    const ModalRun accepted = driveModal(*dialog, [&] {
        // The first run left the editor empty and the data set in edit mode, so typing without a
        // selection gives exactly "Chile".
        QTest::keyClicks(dialog->edtName, QStringLiteral("Chile"));
        clickOk();
    });
    EXPECT_FALSE(accepted.stayedOpen);
    EXPECT_EQ(accepted.result, ModalResult::mrOk);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(countries->field("Name").asString(), QStringLiteral("Chile"));
    EXPECT_TRUE(trace.isEmpty());
}

TEST_F(EditTemplateTest, ScriptEventsFireInOrderAndSeeTheTypedValue)
{
    // The script sees a field as a variable named with a leading f, so the field Name is read as
    // fName.
    storeScript(QStringLiteral("frmCountryEdit"), QStringLiteral(
        "procedure OnFormShow;\n"
        "begin\n"
        "  Trace('show ' + fName);\n"
        "end;\n"
        "procedure OnDataChange(FieldName: string);\n"
        "begin\n"
        "  Trace(FieldName + '=' + fName);\n"
        "end;\n"
        "function OnFormClose: Boolean;\n"
        "begin\n"
        "  Trace('close');\n"
        "  Result := True;\n"
        "end;\n"));
    // A handler set before the dialog is shown stays in use: the trace expects it ahead of
    // OnDataChange at each keystroke.
    dialog->SetEditorChangeHandler(dialog->edtName, [this](QWidget*) { trace << QStringLiteral("previous"); });
    countries->data().edit();
    const ModalRun run = driveModal(*dialog, [&] {
        dialog->edtName->selectAll();
        // Two keystrokes make two changes: N replaces the selected Norway and gives "fName=N",
        // then o gives "fName=No". OnDataChange receives the variable's name, fName, and not the
        // field's.
        QTest::keyClicks(dialog->edtName, QStringLiteral("No"));
        clickOk();
    });
    EXPECT_EQ(run.result, ModalResult::mrOk);
    EXPECT_EQ(trace, QStringList({QStringLiteral("show Norway"), QStringLiteral("previous"), QStringLiteral("fName=N"),
                                  QStringLiteral("previous"), QStringLiteral("fName=No"), QStringLiteral("close")}));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

// An OnDataChange that never ends, run while its dialog is already open: the
// Stop window answers a real click above the dialog, and the dialog keeps what
// was typed, ready to be saved.
TEST_F(EditTemplateTest, ARunawayOnDataChangeIsStoppedAboveItsDialogAndTheTypingIsKept)
{
    storeScript(QStringLiteral("frmCountryEdit"), QStringLiteral(
        "procedure OnDataChange(FieldName: string);\n"
        "var i: Integer;\n"
        "begin\n"
        "  if fName = 'Norway5' then\n"
        "    while True do i := i + 1;\n"
        "end;\n"));
    ScriptStopWindow stopWindow(300);
    // The monitor is set as a default for the engine, so it has to be in place before the dialog
    // runs its script.
    ScriptEngine::setDefaultRunMonitor(&stopWindow);

    bool pressedAboveTheDialog = false;
    QElapsedTimer clock;
    QTimer user;
    user.setInterval(5);
    // The key press that starts the loop does not return until the script ends, so the click on
    // Stop must come from a timer that fires during the run.
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Does nothing until the Stop window is up, and nothing more once the stop was requested,
        // so a successful click is not repeated.
        if (stopWindow.stopRequested() || !stopWindow.isVisible())
            return;
        // After 20 seconds the run is ended from here; pressedAboveTheDialog stays false, and the
        // test fails instead of hanging.
        if (clock.hasExpired(20000)) { // it cannot be pressed: end the run
            ScriptEngine::stopRunningScripts();
            return;
        }
        // through the window, as the window system delivers it: a blocked
        // window never gets the click
        QPushButton* stop = stopWindow.stopButton();
        // The event goes to the window and not to the button, so the button's centre is mapped
        // into window coordinates.
        QTest::mouseClick(stopWindow.windowHandle(), Qt::LeftButton, {}, stop->mapTo(&stopWindow, stop->rect().center()));
        pressedAboveTheDialog = stopWindow.stopRequested();
    });
    countries->data().edit();
    const ModalRun run = driveModal(*dialog, [&] {
        // Clicks near the right edge of the editor, then End puts the caret behind the text. The 5
        // is thus appended to Norway, which gives the one value the script loops on.
        QTest::mouseClick(dialog->edtName, Qt::LeftButton, {}, QPoint(dialog->edtName->width() - 3, 5));
        QTest::keyClick(dialog->edtName, Qt::Key_End);
        clock.start();
        user.start();
        QTest::keyClick(dialog->edtName, Qt::Key_5); // the script loops from here
        // Reached only when the script has ended; the timer must not act during the rest of the
        // run.
        user.stop();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->edtName->text(), QStringLiteral("Norway5"));
        clickOk();
    });
    // stopWindow is a local of this test, so the engine must let go of it before it is destroyed.
    ScriptEngine::setDefaultRunMonitor(nullptr);
    EXPECT_TRUE(pressedAboveTheDialog) << "the Stop button was blocked by the dialog";
    EXPECT_FALSE(stopWindow.isVisible());
    EXPECT_EQ(run.result, ModalResult::mrOk);
    EXPECT_EQ(countries->field("Name").asString(), QStringLiteral("Norway5"));
    // A run ended with the Stop button is not reported as an error.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

TEST_F(EditTemplateTest, OnFormCloseFalseKeepsTheDialogOpenSilently)
{
    // With "Keep" the comparison gives False, so the script also fills the description and the
    // dialog stays open; with "Peru" it gives True and the dialog closes.
    storeScript(QStringLiteral("frmCountryEdit"), QStringLiteral(
        "function OnFormClose: Boolean;\n"
        "begin\n"
        "  Result := fName <> 'Keep';\n"
        "  if not Result then fDescription := 'kept open';\n"
        "end;\n"));
    countries->data().edit();
    const ModalRun kept = driveModal(*dialog, [&] {
        dialog->edtName->selectAll();
        QTest::keyClicks(dialog->edtName, QStringLiteral("Keep"));
        clickOk();
    });
    EXPECT_TRUE(kept.stayedOpen);
    EXPECT_TRUE(boxes.texts().isEmpty());
    // the script wrote a field through its variable, and the editor shows it
    EXPECT_EQ(countries->field("Description").asString(), QStringLiteral("kept open"));
    EXPECT_EQ(dialog->edtDescription->text(), QStringLiteral("kept open"));

    // Shows the same dialog again within the same edit. The editor still holds "Keep", so it is
    // selected first and replaced.
    const ModalRun closed = driveModal(*dialog, [&] {
        dialog->edtName->selectAll();
        QTest::keyClicks(dialog->edtName, QStringLiteral("Peru"));
        clickOk();
    });
    EXPECT_EQ(closed.result, ModalResult::mrOk);
}

TEST_F(EditTemplateTest, ScriptErrorsAreShownWithRoutineAndPositionAndTheDialogStillWorks)
{
    struct Case
    {
        const char* name;
        const char* script;
        int boxesAfterTyping; // boxes shown by the time OK is pressed
        const char* expected; // in the first box
    };
    const Case cases[] = {
        {"raises in OnFormClose",
         "function OnFormClose: Boolean;\nbegin\n  raise Exception.Create('not today');\nend;\n", 0,
         "'OnFormClose'"},
        // a broken script is reported once when shown, not at every keystroke
        {"does not compile", "procedure OnDataChange(F: string);\nbegin\n  Trace(F\nend;\n", 1, "(line 4, column"},
        {"raises on a change",
         "procedure OnDataChange(F: string);\nvar i: Integer;\nbegin\n  i := 0;\n  i := 1 div i;\nend;\n", 2,
         "'OnDataChange'"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Each case gets a form name of its own, frmCountryEdit1 to frmCountryEdit3, so it runs
        // its own script and not that of the case before.
        const QString form = QStringLiteral("frmCountryEdit%1").arg(++n);
        dialog->setObjectName(form);
        storeScript(form, QString::fromUtf8(c.script));
        countries->data().edit();
        // Matches no expected count, so a lambda that never ran is noticed.
        int shownBeforeOk = -1;
        const ModalRun run = driveModal(*dialog, [&] {
            dialog->edtName->selectAll();
            QTest::keyClicks(dialog->edtName, QStringLiteral("Xy"));
            // Taken before OK, because closing can add a box of its own.
            shownBeforeOk = int(boxes.texts().size());
            clickOk();
        });
        EXPECT_EQ(shownBeforeOk, c.boxesAfterTyping);
        // an error or a missing result lets the dialog close
        EXPECT_EQ(run.result, ModalResult::mrOk);
        ASSERT_FALSE(boxes.texts().isEmpty());
        const QString first = boxes.texts().first();
        EXPECT_TRUE(first.contains(QString::fromUtf8(c.expected))) << first.toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("line"), Qt::CaseInsensitive)) << first.toStdString();
        // Posting makes "Xy" countable in the table. The update and the refresh then bring Norway
        // back, so the next case starts from the same row.
        countries->data().post();
        EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("Name = 'Xy'")), 1);
        db().execute(QStringLiteral("update cm_Country set Name = 'Norway'"));
        countries->data().refresh();
    }
}

TEST_F(EditTemplateTest, OnlyDirectChildrenOfTheControlsPanelAreHooked)
{
    // Called directly, since this test never shows the dialog.
    dialog->HookControls();
    EXPECT_EQ(dialog->HookedFields(), QStringList({QStringLiteral("Name"), QStringLiteral("Description")}));
}

TEST_F(EditTemplateTest, ScriptButtonOnlyForAdministratorsEvenWhenShownByADescendant)
{
    dialog->btnScript()->setVisible(true);
    // Showing the dialog hides the button again for this user. isHidden looks at the button's own
    // flag and still means something after the dialog has closed, when isVisible would be false
    // for any child.
    driveModal(*dialog, [] {});
    EXPECT_TRUE(dialog->btnScript()->isHidden());

    login(5, true);
    CountryEditDialog adminDialog(&countries->data());
    bool visible = false;
    // isVisible needs the open dialog, so it is read inside the lambda.
    driveModal(adminDialog, [&] { visible = adminDialog.btnScript()->isVisible(); });
    EXPECT_TRUE(visible);
}

TEST_F(EditTemplateTest, FocusFieldAndF9)
{
    // The name carries a Lookup prefix, yet the focus goes to the editor of Description.
    dialog->FocusField(QStringLiteral("LookupDescription"));
    EXPECT_EQ(dialog->FocusControl(), dialog->edtDescription);

    int lookups = 0;
    QObject::connect(dialog->btnName, &QPushButton::clicked, [&] { ++lookups; });
    // The focus is chosen before the dialog is shown; the check inside the run proves that showing
    // it does not move the focus elsewhere.
    dialog->FocusField(QStringLiteral("Name"));
    countries->data().edit();
    QWidget* focused = nullptr;
    driveModal(*dialog, [&] {
        focused = dialog->focusWidget();
        // F9 in edtName clicks btnName. The count stays at 1 after the second F9, which finds no
        // button to click.
        QTest::keyClick(dialog->edtName, Qt::Key_F9);
        dialog->edtDescription->setFocus();
        QTest::keyClick(dialog->edtDescription, Qt::Key_F9); // no btnDescription: nothing
    });
    EXPECT_EQ(focused, dialog->edtName);
    EXPECT_EQ(lookups, 1);
}

TEST_F(EditTemplateTest, AStoredScriptIsOneRowPerFormAndTheDialogRunsItsLastText)
{
    // Storing a script is refused to other users, so the administrator logs in first.
    login(5, true);
    dmAddInfo->SaveScriptBody(QStringLiteral("frmCountryEdit"), QStringLiteral("// first"));
    // The second save replaces the first text in the same row, so the count below is 1 and only
    // "stored" is traced.
    dmAddInfo->SaveScriptBody(QStringLiteral("frmCountryEdit"), QStringLiteral(
        "procedure OnFormShow;\nbegin\n  Trace('stored');\nend;\n"));
    EXPECT_EQ(count(QStringLiteral("cm_EditFormScript"), QStringLiteral("Code = 'frmCountryEdit'")), 1);
    driveModal(*dialog, [] {});
    EXPECT_EQ(trace, QStringList({QStringLiteral("stored")}));
}

TEST_F(EditTemplateTest, OnlyAnAdministratorStoresAScript)
{
    login(15, false);
    EXPECT_THROW(dmAddInfo->SaveScriptBody(QStringLiteral("frmCountryEdit"), QStringLiteral("// mine")), Error);
    EXPECT_EQ(storedScript(QStringLiteral("frmCountryEdit")), QStringLiteral("<none>"));
}

} // namespace
} // namespace vcrm::test

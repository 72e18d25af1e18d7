// The script editor as the program opens it: from a section's Script...
// button, on the section's scripter, storing into cm_EditFormScript.
#include "core/navigation/MainWindowFixture.h"

#include "core/TdmAddInfo.h"
#include "forms/TScriptObjectBrowser.h"
#include "forms/TfrmScriptEdit.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/script/ScriptEngine.h"
#include "platform/util/Error.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>

namespace vcrm::test {
namespace {

// Each test here opens a section from the main window, works the modal editor through m_driver,
// and then compares three places that must agree: the editor's text, the row in cm_EditFormScript
// and what the section's scripter runs. m_driver.answers sets the reply to a question box, and
// m_driver.messages collects the texts shown.
class ScriptEditorTest : public MainWindowFixture
{
protected:
    // Presses a Script... button and runs the steps on the editor it opens,
    // then lets the editor close (a step clicks OK or Cancel; an editor left
    // open is cancelled). True when an editor was opened.
    bool withEditor(QAbstractButton& button, const std::function<void(TfrmScriptEdit&)>& steps)
    {
        // A QPointer turns null when the editor is destroyed, so a later editor that happens to
        // get the same address is not taken for the one already handled.
        QPointer<TfrmScriptEdit> seen;
        bool opened = false;
        // The steps run from inside button.click() below, while the editor is still open as a
        // modal window. What they learn has to leave through captured variables.
        m_driver.onOtherModal = [&](QWidget* modal) {
            auto* editor = qobject_cast<TfrmScriptEdit*>(modal);
            // the editor is active again after each box it showed: act once
            if (!editor || editor == seen)
                return;
            // This is set before the steps run, because a step that raises a message box brings
            // the same editor back to this handler. Set afterwards, the steps would start again
            // inside themselves.
            seen = editor;
            opened = true;
            steps(*editor);
            // An OK that was refused, or steps that clicked neither button, leave the editor
            // visible. Cancelling it here lets click() return instead of waiting in the modal
            // window.
            if (editor->isVisible())
                editor->btnCancel()->click();
        };
        button.click();
        // The handler holds references to this call's locals and to the steps, so it must be gone
        // before they are.
        m_driver.onOtherModal = nullptr;
        return opened;
    }

    TfmInnerTemplate& openCompanies()
    {
        frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
        auto* frame = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
        // ASSERT_NE works in functions returning void, and this one returns a reference, so a
        // frame of another type is reported with EXPECT_NE.
        EXPECT_NE(frame, nullptr);
        return *frame;
    }
    QString storedScript(const QString& code)
    {
        QSqlQuery q(m_db.connection().database());
        q.prepare(QStringLiteral("select ScriptBody from cm_EditFormScript where Code = :code"));
        q.bindValue(QStringLiteral(":code"), code);
        if (!q.exec() || !q.next())
            return QStringLiteral("<none>");
        return q.value(0).toString();
    }
    // Tells an update from a second insert: after two OKs on the same section the count must still
    // be 1.
    int rows(const QString& code)
    {
        return count(QStringLiteral("select count(*) from cm_EditFormScript where Code = '%1'").arg(code));
    }
};

// A drag from the browser as the memo's viewport receives it.
void dropOnMemo(TfrmScriptEdit& editor, int line, int column)
{
    QPlainTextEdit* memo = editor.ScriptMemo();
    QTextCursor at(memo->document()->findBlockByNumber(line - 1));
    at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column - 1);
    // cursorRect answers in the viewport's coordinates, which is why the events below go to the
    // viewport and not to the memo itself.
    const QPoint pos = memo->cursorRect(at).center();
    // The model hands over a new QMimeData that the caller owns. The three drag events keep a bare
    // pointer to it, so it has to live until the drop has been handled.
    std::unique_ptr<QMimeData> mime(
        editor.tvObj()->model()->mimeData(editor.tvObj()->selectionModel()->selectedIndexes()));
    ASSERT_TRUE(mime);
    // The order is that of a real drag: enter, move, drop. If the enter is not accepted the helper
    // stops, as no drop would follow.
    QDragEnterEvent enter(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo->viewport(), &move);
    // setPlainText leaves the caret in the first block, so finding it on the target line shows
    // that the move event brought it there.
    EXPECT_EQ(memo->textCursor().blockNumber(), line - 1) << "the caret follows the mouse";
    QDropEvent drop(pos, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
}

void select(TfrmScriptEdit& editor, QTreeWidgetItem* node)
{
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
    // the earlier selection.
    ASSERT_NE(node, nullptr);
    // Making the node current also selects it, and dropOnMemo builds its data from the selection.
    // Call this before each drop.
    editor.tvObj()->setCurrentItem(node);
}

// The editor is opened twice on one section: first with no row stored, which must insert one, then
// with that row present, which must update it.
TEST_F(ScriptEditorTest, OkInsertsTheSectionsRowThenUpdatesItAndTheSectionRunsWhatWasStored)
{
    TfmInnerTemplate& companies = openCompanies();
    const QString code = companies.GetScriptObjectName();
    ASSERT_FALSE(code.isEmpty());
    ASSERT_TRUE(companies.btnScript()->isVisible()) << "an administrator's section offers its script";
    QString defaultScript;
    ASSERT_TRUE(withEditor(*companies.btnScript(), [&](TfrmScriptEdit& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Script edit"));
        EXPECT_FALSE(editor.btnScript()->isVisible());
        // The empty memo is also the precondition of the next click: with text in it, filling by
        // default would ask first.
        EXPECT_TRUE(editor.ScriptMemo()->toPlainText().isEmpty());
        // an empty text is filled without a question
        editor.btnFillByDefault()->click();
        defaultScript = editor.ScriptMemo()->toPlainText();
        // The default text was copied out just before this click, because the memo cannot be
        // relied on once OK has closed the editor.
        editor.btnOK()->click();
    }));
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(defaultScript.contains(QStringLiteral("procedure OnCreate;"))) << defaultScript.toStdString();
    EXPECT_EQ(rows(code), 1);
    EXPECT_EQ(storedScript(code), defaultScript);
    EXPECT_EQ(companies.GetScriptText(), defaultScript) << "the section reads what was stored";

    // A valid function with a result of its own: 7 from the scripter can come from this text and
    // not from the default script.
    const QString second = QStringLiteral("function Probe: Integer;\nbegin\n  Result := 7;\nend;\n");
    ASSERT_TRUE(withEditor(*companies.btnScript(), [&](TfrmScriptEdit& editor) {
        EXPECT_EQ(editor.ScriptMemo()->toPlainText(), defaultScript) << "the editor shows the stored text";
        // a text is replaced only when the user says so
        m_driver.answers = {mbNo};
        // The text is the stored default script, so the question appears. No must leave it
        // untouched, and the message count of 1 shows that the question was really asked.
        editor.btnFillByDefault()->click();
        EXPECT_EQ(m_driver.messages.size(), 1);
        EXPECT_EQ(editor.ScriptMemo()->toPlainText(), defaultScript);
        m_driver.answers = {mbYes};
        editor.ScriptMemo()->setPlainText(QStringLiteral("// mine"));
        editor.btnFillByDefault()->click();
        EXPECT_TRUE(editor.ScriptMemo()->toPlainText().contains(QStringLiteral("procedure OnCreate;")));
        editor.ScriptMemo()->setPlainText(second);
        editor.btnOK()->click();
    }));
    // One question was answered No and one Yes. The OK added none, because the second text
    // compiles.
    ASSERT_EQ(m_driver.messages.size(), 2);
    EXPECT_EQ(m_driver.messages.at(0),
              QStringLiteral("Are you sure you want to set default script?\nExisting script will be overwritten."));
    EXPECT_EQ(rows(code), 1);
    EXPECT_EQ(storedScript(code), second);
    // The section has not been reopened: the frame that was there before the edit must already run
    // the new text.
    EXPECT_EQ(companies.GetScripter().call(QStringLiteral("Probe")), QVariant(7));
    // the record writer wrote both, so the change log has them
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ChangeLog where TableName = 'cm_EditFormScript'")), 2);
}

// A script that does not compile may still be stored, but only after a
// question naming where it fails; its section's events then say where the
// text fails, once, instead of blaming whichever routine was called.
TEST_F(ScriptEditorTest, OkAsksBeforeStoringATextThatDoesNotCompileAndARunSaysWhereItFails)
{
    TfmInnerTemplate& companies = openCompanies();
    const QString code = companies.GetScriptObjectName();
    const QString broken = QStringLiteral("procedure OnNEWSALEExecute;\nbegin\n  x := ;\nend;\n\n"
                                          "procedure OnNEWTASKExecute;\nbegin\nend;\n");
    ASSERT_TRUE(withEditor(*companies.btnScript(), [&](TfrmScriptEdit& editor) {
        editor.ScriptMemo()->setPlainText(broken);
        m_driver.answers = {mbNo};
        editor.btnOK()->click();
        EXPECT_TRUE(editor.isVisible()) << "No keeps the editor open with the text";
        EXPECT_EQ(storedScript(code), QStringLiteral("<none>"));
        m_driver.answers = {mbYes};
        editor.btnOK()->click();
    }));
    // Two clicks on OK, two questions: the answer No is not remembered for the second click.
    ASSERT_EQ(m_driver.messages.size(), 2) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(m_driver.messages.at(0).contains(QStringLiteral("(line 3, column"))) << m_driver.messages.at(0).toStdString();
    EXPECT_EQ(storedScript(code), broken);

    // Emptied so that the count below covers the two runs and not the questions from the editor.
    m_driver.messages.clear();
    companies.RunScriptMethod(QStringLiteral("OnNEWTASKExecute"), {});
    // The text holds no OnCreate, but it fails to compile before that matters. This second run
    // must add no second box, which makes the expected count 1.
    companies.RunScriptMethod(QStringLiteral("OnCreate"), {});
    ASSERT_EQ(m_driver.messages.size(), 1) << "told once" << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(m_driver.messages.at(0).startsWith(QStringLiteral("The script does not compile (line 3, column")))
        << m_driver.messages.at(0).toStdString();
    EXPECT_FALSE(m_driver.messages.at(0).contains(QStringLiteral("OnNEWTASKExecute")));
    // the box names the button that mends it, as the status line of each later action does
    EXPECT_TRUE(m_driver.messages.at(0).contains(QStringLiteral("with the Script... button")))
        << m_driver.messages.at(0).toStdString();
    auto* status = frmMain->statusBar()->findChild<QLabel*>(QStringLiteral("lblStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Not done: the script does not compile (line 3, column")))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(QStringLiteral("with the Script... button"))) << status->text().toStdString();

    // corrected with that button, the script runs and the line is gone
    ASSERT_TRUE(withEditor(*companies.btnScript(), [&](TfrmScriptEdit& editor) {
        editor.ScriptMemo()->setPlainText(QStringLiteral("procedure OnNEWTASKExecute;\nbegin\nend;\n"));
        editor.btnOK()->click();
    }));
    // Storing a text that compiles has to take the "Not done" line away by itself, before any
    // routine is run.
    EXPECT_EQ(status->text(), QString());
    companies.RunScriptMethod(QStringLiteral("OnNEWTASKExecute"), {});
    // Still the one message from the broken script: the corrected routine ran without adding
    // another.
    EXPECT_EQ(m_driver.messages.size(), 1) << m_driver.messages.join(u'\n').toStdString();

    // broken again: a line another part of the program put over it since is
    // not the script's to end
    ASSERT_TRUE(withEditor(*companies.btnScript(), [&](TfrmScriptEdit& editor) {
        editor.ScriptMemo()->setPlainText(broken);
        m_driver.answers = {mbYes};
        editor.btnOK()->click();
    }));
    companies.RunScriptMethod(QStringLiteral("OnNEWTASKExecute"), {});
    // Run twice because the failure is told in a box first, and the status line is what later
    // actions use.
    companies.RunScriptMethod(QStringLiteral("OnNEWTASKExecute"), {});
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Not done:"))) << status->text().toStdString();
    // Replaces the script's own line, so the coming OK finds a text in the status bar that it did
    // not put there.
    frmMain->SetStatusText(QStringLiteral("Another line"));
    ASSERT_TRUE(withEditor(*companies.btnScript(), [&](TfrmScriptEdit& editor) {
        editor.ScriptMemo()->setPlainText(QStringLiteral("procedure OnNEWTASKExecute;\nbegin\nend;\n"));
        editor.btnOK()->click();
    }));
    // Compare the earlier correction, which left the line empty: clearing applies to the script's
    // own message and not to whatever the label shows at the time.
    EXPECT_EQ(status->text(), QStringLiteral("Another line"));
}

TEST_F(ScriptEditorTest, TheBrowserListsWhatTheScriptSeesAndDropsNamesWithoutTheirParameters)
{
    TfmInnerTemplate& companies = openCompanies();
    ASSERT_TRUE(withEditor(*companies.btnScript(), [&](TfrmScriptEdit& editor) {
        TScriptObjectBrowser& tree = *editor.tvObj();
        // The four roots checked in the loop below, and rootRecord for the fields of the current
        // record.
        EXPECT_EQ(tree.topLevelItemCount(), 5);
        // the registry's roots wait with a blank child until they are opened
        for (QTreeWidgetItem* root : {tree.rootClasses(), tree.rootConst(), tree.rootRoutines(), tree.rootVariables()}) {
            // The blank child gives a root something to expand. Its real entries take that child's
            // place on opening, so each root must be expanded before it is searched.
            ASSERT_EQ(root->childCount(), 1);
            EXPECT_TRUE(root->child(0)->text(0).isEmpty());
        }
        tree.rootRoutines()->setExpanded(true);
        EXPECT_NE(TScriptObjectBrowser::findChild(tree.rootRoutines(), QStringLiteral("CreateCompanyTask")), nullptr)
            << "the section's own routines";
        EXPECT_NE(TScriptObjectBrowser::findChild(tree.rootRoutines(), QStringLiteral("IntToStr")), nullptr);
        tree.rootClasses()->setExpanded(true);
        // An ASSERT, because the next line uses child(0) without checking it.
        ASSERT_GT(tree.rootClasses()->childCount(), 0);
        EXPECT_GT(tree.rootClasses()->child(0)->childCount(), 0) << "a class lists its members";
        tree.rootConst()->setExpanded(true);
        EXPECT_GT(tree.rootConst()->childCount(), 0);
        EXPECT_FALSE(TScriptObjectBrowser::findChild(tree.rootConst(), QString())) << "the blank child is gone";

        // the record's fields as "f" + name + " (" + label + ")"
        const Field& name = companies.dsMain()->dataSet()->fieldByName(QStringLiteral("Name"));
        // The label is read from the field instead of being written out, so the expected caption
        // follows whatever label the field has.
        const QString nameNode = QStringLiteral("fName (") + name.displayLabel() + QStringLiteral(")");
        EXPECT_TRUE(tree.rootRecord()->isExpanded());
        // One node for each field of the data set, and no blank child: this root is filled and
        // open from the start.
        EXPECT_EQ(tree.rootRecord()->childCount(), companies.dsMain()->dataSet()->fieldCount());

        editor.ScriptMemo()->setPlainText(QStringLiteral("begin\n  \n  x := ;\nend;"));
        select(editor, TScriptObjectBrowser::findChild(tree.rootRoutines(), QStringLiteral("CreateCompanyTask")));
        dropOnMemo(editor, 2, 3);
        select(editor, TScriptObjectBrowser::findChild(tree.rootRecord(), nameNode));
        dropOnMemo(editor, 3, 8);
        // Both names arrive bare: the field without the label its node shows in brackets, the
        // routine without a parameter list.
        EXPECT_EQ(editor.ScriptMemo()->toPlainText(), QStringLiteral("begin\n  CreateCompanyTask\n  x := fName;\nend;"));

        // the browser toggle
        editor.btnObjBrowser()->trigger();
        EXPECT_FALSE(editor.pnlObj()->isVisible());
        editor.btnObjBrowser()->trigger();
        EXPECT_TRUE(editor.pnlObj()->isVisible());
    }));
    // The steps clicked neither button, so withEditor cancelled the editor although its text had
    // been changed.
    EXPECT_EQ(rows(companies.GetScriptObjectName()), 0) << "Cancel stores nothing";
}

TEST_F(ScriptEditorTest, CheckSyntaxPutsTheCaretAtTheErrorAndCancelLeavesTheRunningScriptAsItWas)
{
    // a section data frame reads its script again only after OK: after a
    // Cancel it runs on with whatever its scripter holds
    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    auto* documents = qobject_cast<TfmSectionTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(documents, nullptr);
    const QString running = QStringLiteral("function Probe: Integer;\nbegin\n  Result := 1;\nend;\n");
    // The row and the scripter are set separately. The row is what the editor and the final check
    // read, and SetScriptText gives the section the text it runs.
    dmAddInfo->SaveScriptBody(documents->GetScriptObjectName(), running);
    documents->SetScriptText(running);
    ASSERT_EQ(documents->GetScripter().call(QStringLiteral("Probe")), QVariant(1));
    ASSERT_TRUE(withEditor(documents->Data()->btnScript(), [&](TfrmScriptEdit& editor) {
        editor.ScriptMemo()->setPlainText(QStringLiteral("procedure X;\nbegin\n    ?\nend;\n"));
        editor.CheckButton()->trigger();
        EXPECT_EQ(editor.ScriptMemo()->textCursor().blockNumber(), 2);
        EXPECT_EQ(editor.ScriptMemo()->textCursor().positionInBlock(), 4);
        EXPECT_EQ(editor.CaretPanelText(), QStringLiteral("3: 5"));
        EXPECT_TRUE(editor.ResultPanelText().startsWith(QStringLiteral("[Error] (3:5): ")))
            << editor.ResultPanelText().toStdString();
        // a text that compiles, and uses a name only the caller's scripter knows
        editor.ScriptMemo()->setPlainText(
            QStringLiteral("function Probe: Integer;\nbegin\n  CreateCompanyTask;\n  Result := 2;\nend;\n"));
        EXPECT_TRUE(editor.CheckSyntax());
        EXPECT_EQ(editor.ResultPanelText(), QStringLiteral("Syntax checked"));
        editor.btnCancel()->click();
    }));
    // One box for each check: a successful check reports in a box too, not just in the panel.
    ASSERT_EQ(m_driver.messages.size(), 2);
    EXPECT_TRUE(m_driver.messages.at(0).startsWith(QStringLiteral("[Error] (3:5): Illegal character")))
        << m_driver.messages.at(0).toStdString();
    EXPECT_EQ(m_driver.messages.at(1), QStringLiteral("Syntax checked"));
    EXPECT_EQ(documents->GetScriptText(), running);
    // A result of 2 would mean that checking the syntax had left the checked text in the section's
    // scripter.
    EXPECT_EQ(documents->GetScripter().call(QStringLiteral("Probe")), QVariant(1));
    EXPECT_EQ(storedScript(documents->GetScriptObjectName()), running);
}

TEST_F(ScriptEditorTest, ANonAdministratorsOkIsRefusedInTheEditorAndWhereTheRowIsWritten)
{
    TfmInnerTemplate& companies = openCompanies();
    const QString code = companies.GetScriptObjectName();
    bool stayedOpen = false;
    ASSERT_TRUE(withEditor(*companies.btnScript(), [&](TfrmScriptEdit& editor) {
        // the button is an administrator's; a user who got the editor anyway
        CurrentUserIsAdmin = false;
        editor.ScriptMemo()->setPlainText(QStringLiteral("procedure OnCreate; begin end;"));
        editor.btnOK()->click();
        // Noted inside the steps, because withEditor cancels an editor that is still open as soon
        // as they return.
        stayedOpen = editor.isVisible();
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(m_driver.messages, QStringList{QStringLiteral("Only an administrator may change scripts.")});
    EXPECT_EQ(rows(code), 0);
    // Calls the writing routine directly, without the editor. It must refuse on its own account,
    // by throwing, and leave the table without a row.
    EXPECT_THROW(dmAddInfo->SaveScriptBody(code, QStringLiteral("// past the editor")), Error);
    EXPECT_EQ(rows(code), 0);
    // Put back last, because the direct call above has to run as a user who is not an
    // administrator.
    CurrentUserIsAdmin = true;
}

TEST_F(ScriptEditorTest, ScriptFilesAreUtf8TextOfLimitedSizeAndAnythingElseIsRefused)
{
    TfmInnerTemplate& companies = openCompanies();
    QTemporaryDir dir;
    // Writes a test file and returns its path. With a size given, the file is stretched to it
    // after the bytes are written, so a large file needs no large buffer. The QFile closes on
    // return, so the content is on disk before the editor reads it.
    const auto write = [&](const char* name, const QByteArray& bytes, qint64 size = -1) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        if (size >= 0)
            f.resize(size);
        return f.fileName();
    };
    // The Cyrillic word takes two bytes a letter in UTF-8, so reading the file byte by byte would
    // not give this text back.
    const QString script = QStringLiteral("// Привет\nprocedure OnCreate;\nbegin\nend;\n");
    struct Case
    {
        const char* name;
        QString file;
        bool loads;
    };
    // The binary case passes its length, 8, because the zero byte inside would otherwise end the
    // string after "proc". In the Latin-1 case the byte E9 opens a three-byte UTF-8 sequence but
    // no continuation byte follows, which makes the file invalid.
    const Case cases[] = {
        {"utf-8 with a byte order mark", write("good.vls", "\xEF\xBB\xBF" + script.toUtf8()), true},
        {"20 MB", write("big.vls", script.toUtf8(), 20 * 1024 * 1024), false},
        {"binary", write("binary.vls", QByteArray("proc\0\x01\x02\xFF", 8)), false},
        {"not utf-8", write("latin1.vls", script.toLatin1().replace('?', '\xE9') + "\xE9\xE8"), false},
        {"a folder", dir.path(), false},
    };
    ASSERT_TRUE(withEditor(*companies.btnScript(), [&](TfrmScriptEdit& editor) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Reset for each case, so that finding "// before" afterwards proves a refused file
            // changed nothing, and a loaded text cannot be left over from an earlier case.
            editor.ScriptMemo()->setPlainText(QStringLiteral("// before"));
            if (c.loads) {
                editor.LoadFromFile(c.file);
                // The file began with a byte order mark and the expected text has none, so loading
                // must strip it.
                EXPECT_EQ(editor.ScriptMemo()->toPlainText(), script);
            } else {
                EXPECT_THROW(editor.LoadFromFile(c.file), Error);
                EXPECT_EQ(editor.ScriptMemo()->toPlainText(), QStringLiteral("// before"));
            }
        }
        // The last refused case left "// before" in the memo, so the text to be saved is put in
        // again.
        editor.ScriptMemo()->setPlainText(script);
        editor.SaveToFile(dir.filePath(QStringLiteral("saved.vls")));
    }));
    QFile saved(dir.filePath(QStringLiteral("saved.vls")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared as raw bytes: the saved file has no byte order mark, and its line ends stay single
    // line feeds.
    EXPECT_EQ(saved.readAll(), script.toUtf8());
}

TEST_F(ScriptEditorTest, ASectionDataFramesScriptButtonOpensTheEditorWithoutRecordFields)
{
    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    auto* documents = qobject_cast<TfmSectionTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(documents, nullptr);
    TfmSectionData* data = documents->Data();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->GetScriptButtonVisible());
    const QString text = QStringLiteral("function Probe: Integer;\nbegin\n  Result := 3;\nend;\n");
    ASSERT_TRUE(withEditor(data->btnScript(), [&](TfrmScriptEdit& editor) {
        // Unlike the Companies section, where this root has a node for each field of the record, a
        // section data frame gives the browser none.
        EXPECT_EQ(editor.tvObj()->rootRecord()->childCount(), 0);
        editor.ScriptMemo()->setPlainText(text);
        editor.btnOK()->click();
    }));
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(storedScript(documents->GetScriptObjectName()), text);
    // The button belongs to the data frame, but the script is stored under the section's name and
    // must run in the section's scripter right after OK.
    EXPECT_EQ(documents->GetScripter().call(QStringLiteral("Probe")), QVariant(3));
}

} // namespace
} // namespace vcrm::test

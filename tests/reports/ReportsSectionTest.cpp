/*
 * Works the reports section through its tree, grid, buttons and dialogs and checks what reaches
 * the database, the message boxes and the preview hook. The fixture stores four reports with
 * different rights, and open() makes the frame through the registered section opener; tests that
 * need an administrator set CurrentUserIsAdmin before calling it. Edit dialogs are modal, so
 * driveDialog answers them from a timer while the call that opened them is still running, and
 * MessageBoxRecorder takes its answers from a queue filled beforehand. Some tests also feed
 * definition files straight to ReportDefinitionFile, without the frame.
 */
#include "reports/ReportsFixture.h"

#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "controls/WebPanelStateStore.h"
#include "core/SectionOpeners.h"
#include "core/Sections.h"
#include "core/TStorage.h"
#include "core/TdmAdmin.h"
#include "reports/ReportDefinitionFile.h"
#include "reports/ReportFilterSet.h"
#include "reports/ReportsModule.h"
#include "reports/TfmReport.h"
#include "reports/TfrmReportEdit.h"
#include "reports/TfrmReportGroupEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/report/ReportDesigner.h"
#include "platform/store/Registry.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDataStream>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gmock/gmock.h>

namespace vcrm {
namespace {

using test::MessageBoxRecorder;
using ::testing::HasSubstr;

// Typing into a line edit, as its binding hears it.
void type(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // QLineEdit sends textEdited for keystrokes but not for setText, so it is sent by hand;
    // otherwise whatever listens for typing would miss the new text.
    Q_EMIT edit->textEdited(text);
}

// Clicks into the template and types Text after the first Anchor in it.
void typeAfter(QPlainTextEdit* editor, const QString& Anchor, const QString& Text)
{
    // The click comes before the search because it moves the cursor itself and would undo the
    // position set below.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTextCursor at = editor->document()->find(Anchor);
    ASSERT_FALSE(at.isNull());
    // The search returns the match as a selection. Clearing it leaves the cursor at the end of the
    // match; with the selection kept, the first key typed would replace the anchor.
    at.clearSelection();
    editor->setTextCursor(at);
    QTest::keyClicks(editor, Text);
}

// The smallest template the tests need: a single summary band, without a dataset. The text is
// escaped so that special characters in it cannot break the XML. Several tests compare stored
// bodies with this result byte for byte, so a change of its layout has to be made here and nowhere
// else.
QByteArray textReport(const QString& text)
{
    return (QStringLiteral("<report version=\"1\"><band type=\"summary\" height=\"20\">"
                           "<text width=\"700\" height=\"16\">")
            + text.toHtmlEscaped() + QStringLiteral("</text></band></report>"))
        .toUtf8();
}

// The section as the main window makes it, over the root group and "Sales"
// (902) below it. User Ann (7, not an administrator) may read Alpha herself,
// Beta through her contact group 901, and read and write Delta, an internal
// report of the Companies section; Gamma is Bob's (8) only.
class ReportsSection : public test::ReportsFixture
{
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        // Settings go into a file of this test's own directory. This is done before the panel
        // state store and the sections are set up.
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
        InitSections();
        m_admin = std::make_unique<TdmAdmin>();
        dmAdmin = m_admin.get();
        RegisterReportsModule();
        // The root group comes with the new database and its id is not fixed, so it is looked up.
        root = scalar("select id from cm_ReportGroup where IsRoot = 1").toLongLong();
        // The base fixture adds group 902 without a parent; here it is hung below the root so that
        // the tree has two levels.
        exec(QStringLiteral("update cm_ReportGroup set Parent_id = %1 where id = 902").arg(root));
        // Alpha is the one report given a filter set. The copy and the export tests rely on that
        // to tell a filter set from NULL.
        alpha = addReport(QStringLiteral("ALPHA"), textReport(QStringLiteral("alpha body")), storedFilterSet());
        beta = addReport(QStringLiteral("BETA"), textReport(QStringLiteral("beta")));
        gamma = addReport(QStringLiteral("GAMMA"), textReport(QStringLiteral("gamma")));
        delta = addReport(QStringLiteral("DELTA"), textReport(QStringLiteral("delta")));
        // addReport named them "Report ALPHA" and so on. The first seven characters are dropped,
        // the eighth is kept and the rest is lowered, so "Report ALPHA" becomes "Alpha". Reports
        // added later by a test keep the long form, as "Report LATE" does.
        exec(QStringLiteral("update cm_Report set Name = substr(Name, 8, 1) || lower(substr(Name, 9))"));
        // addReport puts each report into 902, so Beta is moved up to the root to make the two
        // groups list different reports.
        exec(QStringLiteral("update cm_Report set ReportGroup_id = %1 where id = %2").arg(root).arg(beta));
        exec(QStringLiteral("update cm_Report set IsInternal = 1, Chapter = 1 where id = %1").arg(delta));
        exec(QStringLiteral("insert into cm_ContactInGroup (Contact_id, Group_id) values (7, 901)"));
        exec(QStringLiteral("insert into cm_admReportRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
                            "(%1, 7, null, 1, 0), (%2, null, 901, 1, 0), (%3, 8, null, 1, 1), (%4, 7, null, 1, 1)")
                 .arg(alpha)
                 .arg(beta)
                 .arg(gamma)
                 .arg(delta));
        host = std::make_unique<QWidget>();
        // The layout belongs to the widget passed as its parent, so nothing here has to delete it.
        new QVBoxLayout(host.get());
    }
    void TearDown() override
    {
        // The chooser is static and the tests give it lambdas that refer to their local variables,
        // so it must not outlive the test.
        TfmReport::SetFileChooser({});
        // the check the module installs, in case a test replaced it
        ReportDefinitionFile::SetFilterSetCheck([](const QByteArray& f) { CheckFilterSet(f); });
        // The frame goes while the modules and the connection still exist. Where a test did not
        // call open() the pointer is null and nothing is deleted.
        delete frame;
        frame = nullptr;
        host.reset();
        dmAdmin = nullptr;
        m_admin.reset();
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
        ReportsFixture::TearDown();
    }
    // A filter set as the filters dictionary stores it (no filters).
    static QByteArray storedFilterSet()
    {
        // A table with the right columns and no rows still saves to some bytes, so a report that
        // has this set differs from one without any.
        MemTable table;
        CreateFilterSetTable(table);
        return SaveFilterSet(table);
    }
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(db().database());
        // A query that returns no row counts as a failure too, so use this where a row must exist,
        // such as for count(*).
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0);
    }
    TfmReport& open()
    {
        const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bReport"));
        EXPECT_NE(opener, nullptr);
        // The cast is not checked at run time; it rests on this name being registered for the
        // TfmReport frame.
        frame = static_cast<TfmReport*>(opener->create(host.get()));
        return *frame;
    }
    QStringList names() const
    {
        QStringList list;
        ClientDataSet& d = dmReport->cdReport;
        // Reads the rows by index and leaves the current record where it is. A dataset that is not
        // open gives an empty list, and sorting keeps the tests independent of the order in the
        // grid.
        for (int r = 0; d.isActive() && r < d.recordCount(); ++r)
            list << d.storedValue(r, d.fieldByName(QStringLiteral("Name")).index()).toString();
        list.sort();
        return list;
    }
    // The tree row of a group, without moving to it.
    int groupRow(qint64 id) const
    {
        ClientDataSet& d = dmReport->cdReportGroup;
        for (int r = 0; r < d.recordCount(); ++r)
            if (d.storedValue(r, d.fieldByName(QStringLiteral("id")).index()).toLongLong() == id)
                return r;
        // A group that is not in the tree gives -1, which dropOn passes on as the target row.
        return -1;
    }
    // Moving to a row of the tree makes the frame show that group's reports, so names() changes
    // after this call.
    void chooseGroup(qint64 id) { ASSERT_TRUE(frame->tlReportGroup()->locateKey(id)); }
    void chooseReport(qint64 id) { ASSERT_TRUE(frame->grdData()->locateKey(id)); }
    TreeDropInfo dropOn(qint64 group) const
    {
        TreeDropInfo info;
        // The report grid is the source the frame expects; a test replaces it to play a drop from
        // elsewhere.
        info.source = frame->grdData();
        info.targetRow = groupRow(group);
        return info;
    }
    // Runs Act while Drive answers each showing of the modal edit dialog of
    // type D (its pass number from 1); closes any dialog left after 5 passes.
    template <typename D>
    void driveDialog(const std::function<void()>& Act, const std::function<void(D&, int)>& Drive)
    {
        int passes = 0;
        QTimer driver;
        // Act does not return while the dialog is open, but the dialog runs an event loop of its
        // own, and the timer fires there.
        driver.setInterval(5);
        QPointer<D> last;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // Gives null when nothing is modal or when a window of another type is, so such ticks
            // are not counted as passes.
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Keeps a dialog that does not close from hanging the whole run: the sixth tick that
            // finds it open cancels it.
            if (++passes > 5) {
                dialog->reject();
                return;
            }
            // Called at each tick that finds the dialog open, not once for each dialog. A callback
            // that must act a single time checks for pass 1.
            Drive(*dialog, passes);
        });
        driver.start();
        Act();
        driver.stop();
    }

    std::unique_ptr<TdmAdmin> m_admin;
    std::unique_ptr<QWidget> host;
    TfmReport* frame = nullptr;
    qint64 root = 0, alpha = 0, beta = 0, gamma = 0, delta = 0;
};

TEST_F(ReportsSection, AUserListsTheReportsHeMayReadAndTheSameGroupIsNotReadTwice)
{
    open();
    EXPECT_EQ(names(), (QStringList{"Alpha", "Beta", "Delta"})) << "the root holds every readable report";
    chooseGroup(902);
    EXPECT_EQ(names(), (QStringList{"Alpha", "Delta"}));
    // a report stored meanwhile shows only when the group is read again
    const qint64 late = addReport(QStringLiteral("LATE"), textReport(QStringLiteral("late")));
    exec(QStringLiteral("insert into cm_admReportRight (Subj_id, Contact_id, CanRead) values (%1, 7, 1)").arg(late));
    // The group is still 902, so asking again keeps the list already read and LATE stays out of
    // it.
    frame->RefreshReportList();
    EXPECT_EQ(names(), (QStringList{"Alpha", "Delta"}));
    // Going to the root and back makes 902 a newly chosen group, which is read afresh.
    chooseGroup(root);
    chooseGroup(902);
    EXPECT_EQ(names(), (QStringList{"Alpha", "Delta", "Report LATE"}));

    // an administrator is never narrowed
    delete frame;
    frame = nullptr;
    CurrentUserIsAdmin = true;
    // The module outlives the deleted frame, and its query keeps what was left on it. The Tag is
    // set to -1, which is no group's id, so that the new frame does not go on with the list read
    // for Ann.
    dmReport->qrReport.setProperty("Tag", -1);
    open();
    EXPECT_EQ(names(), (QStringList{"Alpha", "Beta", "Delta", "Gamma", "Report LATE"}));
}

TEST_F(ReportsSection, TheWriteRightDecidesDeletingDraggingAndTheCommandsOfAdministrators)
{
    open();
    chooseGroup(902);
    chooseReport(alpha); // read only
    EXPECT_FALSE(frame->CanWrite());
    EXPECT_FALSE(frame->btnDelete()->isEnabled());
    EXPECT_TRUE(frame->btnEdit()->isEnabled()) << "a readable report opens read-only";
    EXPECT_FALSE(frame->btnNew()->isEnabled());
    EXPECT_FALSE(frame->btnCopy()->isEnabled());
    EXPECT_FALSE(frame->lblNewGroup()->isEnabled());
    EXPECT_FALSE(frame->lblDeleteGroup()->isEnabled());
    EXPECT_TRUE(frame->lblPreview()->isEnabled());
    frame->grdDataStartDrag();
    EXPECT_FALSE(frame->tlReportGroupDragOver(dropOn(root))) << "moving needs the write right";
    // The drop is sent although the drag was refused, to show that the drop checks the right by
    // itself; the report has to stay in 902.
    frame->tlReportGroupDragDrop(dropOn(root));
    EXPECT_EQ(scalar(QStringLiteral("select ReportGroup_id from cm_Report where id = %1").arg(alpha)).toLongLong(), 902);
    // the administrator commands do nothing for him
    frame->DesignReport();
    EXPECT_EQ(frame->Designer(), nullptr);

    chooseReport(delta); // read and write
    EXPECT_TRUE(frame->CanWrite());
    EXPECT_TRUE(frame->btnDelete()->isEnabled());
    frame->grdDataStartDrag();
    EXPECT_FALSE(frame->tlReportGroupDragOver(dropOn(902))) << "not onto its own group";
    // The target is one that Delta may move to, so the different source alone is the reason for
    // the refusal.
    TreeDropInfo fromElsewhere = dropOn(root);
    fromElsewhere.source = frame->tlReportGroup();
    EXPECT_FALSE(frame->tlReportGroupDragOver(fromElsewhere));
    ASSERT_TRUE(frame->tlReportGroupDragOver(dropOn(root)));
    frame->tlReportGroupDragDrop(dropOn(root));
    EXPECT_EQ(scalar(QStringLiteral("select ReportGroup_id from cm_Report where id = %1").arg(delta)).toLongLong(), root);
    // The tree still stands on 902, which Delta has just left.
    EXPECT_EQ(names(), QStringList{"Alpha"}) << "the list was read again";
    // A moved report is logged as Action_id 2, where the tests that add a report look for 1.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_ChangeLog where TableName = 'cm_Report' and "
                                    "Action_id = 2 and Subj_id = %1")
                         .arg(delta))
                  .toInt(),
              1);
}

TEST_F(ReportsSection, PreviewRefusesInternalReportsAndRunsOthersWithFreshVariables)
{
    open();
    chooseReport(delta);
    MessageBoxRecorder boxes;
    frame->lblPreview()->click();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgCantLaunchInternalReport"))});
    // Nothing reached the preview hook, so the refusal came before the run.
    EXPECT_FALSE(shown);

    // Plays a parameter that some other section left behind.
    SetReportParam(QStringLiteral("StaleFromAnotherSection"), 5);
    chooseReport(alpha);
    // A double click in the grid has to run the report as the preview command does.
    frame->grdDataDblClick();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shownName, QStringLiteral("Alpha"));
    bool stale = false;
    // Looks through the whole list by name; a single leftover is enough to turn the flag on.
    for (int i = 0; i < dmReport->ReportParams.count(); ++i)
        stale |= dmReport->ReportParams.at(i).name() == QLatin1String("StaleFromAnotherSection");
    EXPECT_FALSE(stale) << "the variables are cleared before the run";
}

TEST_F(ReportsSection, TheReportDialogWantsAChapterForAnInternalReportAndOffersTheDesigner)
{
    CurrentUserIsAdmin = true;
    open();
    chooseGroup(902);
    MessageBoxRecorder boxes;
    boxes.answerWith({mbNo, mbNo}); // the chapter warning has no No; then the designer question
    // Both start with the value the test does not want, so the checks below fail as well if the
    // dialog never appeared and the callback did not run.
    bool filterFlagWithoutChapter = true, filterFlagWithChapter = false;
    driveDialog<TfrmReportEdit>([&] { frame->btnNew()->click(); },
                                [&](TfrmReportEdit& d, int pass) {
                                    // Everything happens in one pass: the refused OK leaves the
                                    // dialog open, and the same callback goes on to choose a
                                    // chapter and press OK again.
                                    if (pass == 1) {
                                        filterFlagWithoutChapter = d.chNeedFilterForm->isEnabled();
                                        type(d.edtName, QStringLiteral("Orders"));
                                        type(d.edtCode, QStringLiteral("ORDERS"));
                                        d.chIsInternal->click();
                                        d.btnOK()->click(); // refused: no chapter
                                        d.cbChapter->setCurrentIndex(d.cbChapter->findData(1));
                                        // setCurrentIndex does not send activated, which a choice
                                        // by the user does, so it is sent by hand for the dialog
                                        // to notice the chapter.
                                        Q_EMIT d.cbChapter->activated(d.cbChapter->currentIndex());
                                        filterFlagWithChapter = d.chNeedFilterForm->isEnabled();
                                        d.btnOK()->click();
                                    }
                                });
    EXPECT_FALSE(filterFlagWithoutChapter);
    EXPECT_TRUE(filterFlagWithChapter);
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(u'|').toStdString();
    EXPECT_THAT(boxes.texts().at(0).toStdString(), HasSubstr("You must select report chapter"));
    EXPECT_EQ(boxes.texts().at(1), TranslateText(QStringLiteral("msgDoYouWantToLaunchReportDesigner")));
    // One row with all four values shows that the refused OK stored nothing and that the new
    // report went into the group chosen in the tree.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_Report where Code = 'ORDERS' and IsInternal = 1 "
                                    "and Chapter = 1 and ReportGroup_id = 902"))
                  .toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_ChangeLog where TableName = 'cm_Report' and Action_id = 1"))
                  .toInt(),
              1);
}

TEST_F(ReportsSection, ACopyKeepsTheListColumnsButNeitherTemplateNorFilterSetAndNeedsItsOwnCode)
{
    CurrentUserIsAdmin = true;
    open();
    chooseGroup(902);
    chooseReport(alpha);
    MessageBoxRecorder boxes;
    // The first answer closes the message about the code in use, the second declines the offer to
    // open the designer.
    boxes.answerWith({mbOK, mbNo});
    QString proposedCode;
    driveDialog<TfrmReportEdit>([&] { frame->btnCopy()->click(); },
                                [&](TfrmReportEdit& d, int pass) {
                                    if (pass == 1) {
                                        // The dialog proposes the code of the original. Leaving it
                                        // as it is must therefore collide, which is what the first
                                        // OK tries.
                                        proposedCode = d.edtCode->text();
                                        type(d.edtName, QStringLiteral("Alpha 2"));
                                        d.btnOK()->click(); // refused: the code exists
                                        type(d.edtCode, QStringLiteral("ALPHA2"));
                                        d.btnOK()->click();
                                    }
                                });
    EXPECT_EQ(proposedCode, QStringLiteral("ALPHA"));
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(u'|').toStdString();
    EXPECT_THAT(boxes.texts().at(0).toStdString(), HasSubstr("already exists"));
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select Name, ReportGroup_id, Body, FilterSet from cm_Report where Code = 'ALPHA2'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Alpha 2"));
    EXPECT_EQ(q.value(1).toLongLong(), 902);
    // Alpha has both a template and a filter set, so NULL here shows that they were left out and
    // not merely empty in the original.
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_TRUE(q.value(3).isNull());
}

TEST_F(ReportsSection, TheDesignerOpensOnTheTemplateAndItsSaveWritesTheBody)
{
    CurrentUserIsAdmin = true;
    open();
    chooseReport(alpha);
    MessageBoxRecorder boxes;
    // A single answer is queued, for the first call; the second call finds none and gets the
    // default.
    boxes.answerWith({mbNo});
    frame->DesignReport();
    EXPECT_EQ(frame->Designer(), nullptr) << "No to the warning opens nothing";
    frame->DesignReport(); // Yes, the default
    ReportDesigner* designer = frame->Designer();
    ASSERT_NE(designer, nullptr);
    // The designer must hold the bytes as stored, without any new formatting, or opening alone
    // would count as a change.
    EXPECT_EQ(designer->templateText(), textReport(QStringLiteral("alpha body")));
    designer->setTemplateText(textReport(QStringLiteral("changed")));
    EXPECT_TRUE(designer->save());
    EXPECT_EQ(scalar(QStringLiteral("select Body from cm_Report where id = %1").arg(alpha)).toByteArray(),
              textReport(QStringLiteral("changed")));
    EXPECT_EQ(boxes.texts().last(), TranslateText(QStringLiteral("msgReportSaved")));
}

// A changed template is never thrown away unasked: Escape asks (Cancel keeps
// the window and the text, No discards), and a second design replacing the
// window asks too (Yes stores the first report's template).
TEST_F(ReportsSection, TheDesignerAsksBeforeAChangedTemplateIsClosedOrReplaced)
{
    CurrentUserIsAdmin = true;
    open();
    chooseReport(alpha);
    MessageBoxRecorder boxes;
    frame->DesignReport();
    ReportDesigner* designer = frame->Designer();
    ASSERT_NE(designer, nullptr);
    QWidget* window = designer->window();
    window->activateWindow();
    QPlainTextEdit* editor = designer->editor();
    const QString changedText = QString::fromUtf8(textReport(QStringLiteral("alpha body"))).replace(
        QStringLiteral("alpha body"), QStringLiteral("alpha body typed"));
    // The lambda refers to the variable editor, not to the widget it points at now, so after the
    // reassignment further down it types into the second designer.
    const auto typeIntoTemplate = [&] {
        typeAfter(editor, QStringLiteral("alpha body"), QStringLiteral(" typed"));
        ASSERT_TRUE(designer->isModified());
    };
    typeIntoTemplate();
    const QString question = TranslateText(QStringLiteral("msgReportTemplateChanged"), QStringLiteral("Alpha"));

    boxes.clear();
    boxes.answerWith({mbCancel});
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(boxes.texts(), QStringList{question});
    // The very same object must still be there; a new designer on the same report would have lost
    // the typed text.
    ASSERT_EQ(frame->Designer(), designer) << "Cancel goes back to the designer";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(editor->toPlainText(), changedText);

    boxes.clear();
    boxes.answerWith({mbNo});
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(boxes.texts(), QStringList{question});
    // The window may go only when the event loop runs again, so the pointer is waited for instead
    // of being checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Designer() == nullptr; }));
    EXPECT_EQ(scalar(QStringLiteral("select Body from cm_Report where id = %1").arg(alpha)).toByteArray(),
              textReport(QStringLiteral("alpha body")))
        << "No discards";

    frame->DesignReport();
    designer = frame->Designer();
    ASSERT_NE(designer, nullptr);
    editor = designer->editor();
    typeIntoTemplate();
    // Alpha's changed designer stays open while the grid moves to Beta. From here on the current
    // report is not the one being designed.
    chooseReport(beta);
    boxes.clear();
    boxes.answerWith({mbYes, mbYes}); // the designer's warning, then save the first template
    frame->DesignReport();
    // Stops the test before the second text is read from a list that may be shorter.
    ASSERT_GE(boxes.texts().size(), 2);
    // The question has to name Alpha, the report of the open window, although Beta is the current
    // row.
    EXPECT_EQ(boxes.texts()[1], question);
    // Saving goes by the report the designer was opened for. Written to the current row, this text
    // would have landed in Beta.
    EXPECT_EQ(scalar(QStringLiteral("select Body from cm_Report where id = %1").arg(alpha)).toString(), changedText);
    ASSERT_NE(frame->Designer(), nullptr);
    EXPECT_NE(frame->Designer()->templateText(), changedText.toUtf8()) << "the second report's template is open";
}

// Two users design one report: the other instance stores its template while
// this designer is open, and this user's Save asks; each answer does what it
// says. With nothing stored meanwhile a save writes without asking, also the
// next one over his own.
TEST_F(ReportsSection, ATemplateStoredMeanwhileIsAskedAboutNotOverwritten)
{
    CurrentUserIsAdmin = true;
    open();
    chooseReport(alpha);
    const QByteArray theirs = textReport(QStringLiteral("theirs"));
    // What the designer finds when it opens. It is stored again before each round, since design()
    // looks for this text to type after it.
    const QByteArray read = textReport(QStringLiteral("alpha body"));
    const QString mine = QString::fromUtf8(textReport(QStringLiteral("alpha body typed")));
    const QString saved = TranslateText(QStringLiteral("msgReportSaved"));
    // Asks the database at each call, so it shows what is stored and not what the frame believes.
    const auto storedBody = [&] {
        return scalar(QStringLiteral("select Body from cm_Report where id = %1").arg(alpha)).toByteArray();
    };
    MessageBoxRecorder boxes;
    ReportDesigner* designer = nullptr;
    const auto design = [&] {
        boxes.answerWith({mbYes}); // the designer's warning
        frame->DesignReport();
        designer = frame->Designer();
        ASSERT_NE(designer, nullptr);
        designer->window()->activateWindow();
        typeAfter(designer->editor(), QStringLiteral("alpha body"), QStringLiteral(" typed"));
        ASSERT_EQ(designer->editor()->toPlainText(), mine);
    };
    const auto clickSave = [&] {
        QToolButton* button = nullptr;
        // The button has no name to find it by, so it is looked up by the translated text of its
        // action. Pressing the real button covers its wiring too, which calling save() would not.
        for (QToolButton* b : designer->findChildren<QToolButton*>())
            if (b->defaultAction() && b->defaultAction()->text() == TranslateText(QStringLiteral("Save")))
                button = b;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto questions = [&] {
        int n = 0;
        // Counts just the question about a template stored meanwhile. The designer's warning and
        // the message after saving do not contain these words.
        for (const QString& text : boxes.texts())
            n += text.contains(QStringLiteral("after you opened")) ? 1 : 0;
        return n;
    };
    const auto closeDesigner = [&] {
        // An answer is queued only when the question will come. Queued for an unchanged template,
        // it would be left over and answer a later box.
        if (designer->isModified())
            boxes.answerWith({mbNo}); // a changed template is discarded
        designer->window()->close();
        QTRY_VERIFY(frame->Designer() == nullptr);
    };

    struct Case
    {
        const char* name;
        TMsgDlgBtn answer;
        bool storedMine; // else theirs stays stored
        bool showsMine;  // else the designer shows the stored template
    };
    // Yes stores and shows the user's text. No drops it for the stored one, and Cancel leaves both
    // as they are: theirs in the database, his in the editor.
    const Case cases[] = {
        {"keep mine", mbYes, true, true},
        {"take the stored one", mbNo, false, false},
        {"back to editing", mbCancel, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the designer must open on the old text, and the other program must
        // store after that, or there would be no conflict to ask about.
        storeAsAnotherInstance(alpha, "Body", read);
        design();
        storeAsAnotherInstance(alpha, "Body", theirs);
        boxes.clear();
        boxes.answerWith({c.answer});
        clickSave();
        EXPECT_EQ(questions(), 1) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(storedBody(), c.storedMine ? mine.toUtf8() : theirs);
        EXPECT_EQ(designer->templateText(), c.showsMine ? mine.toUtf8() : theirs);
        EXPECT_EQ(boxes.texts().contains(saved), c.storedMine) << "told saved only when it is";
        // Cancel gives not stored and still shown, so it is modified. After Yes the text is stored
        // and after No it is replaced, and neither leaves a change.
        EXPECT_EQ(designer->isModified(), !c.storedMine && c.showsMine) << "kept as typed, unsaved";
        if (c.answer == mbCancel) {
            // the next save still writes over the template he read: asked again
            boxes.clear();
            boxes.answerWith({mbYes});
            // Cancel must not take their template as known. If it did, this save would write over
            // it without asking.
            clickSave();
            EXPECT_EQ(questions(), 1);
            EXPECT_EQ(storedBody(), mine.toUtf8());
        }
        closeDesigner();
    }

    storeAsAnotherInstance(alpha, "Body", read);
    design();
    boxes.clear();
    clickSave();
    EXPECT_EQ(boxes.texts(), QStringList{saved}) << "nothing stored meanwhile: written unasked";
    EXPECT_EQ(storedBody(), mine.toUtf8());
    // The cursor still stands behind " typed", so the stored text becomes "alpha body typed
    // again".
    QTest::keyClicks(designer->editor(), QStringLiteral(" again"));
    boxes.clear();
    clickSave();
    // A save has to make the written template the one to compare with next time. With the template
    // read at the opening still in use, this second save would be asked about.
    EXPECT_EQ(boxes.texts(), QStringList{saved}) << "his own save is no one else's change";
    EXPECT_TRUE(storedBody().contains("alpha body typed again"));
    closeDesigner();
}

// The designer's preview has the variables a run of the report sets, also
// before any run, and none of the selection an earlier run was given.
TEST_F(ReportsSection, TheDesignersPreviewHasTheRunVariablesAndNoEarlierCallersSelection)
{
    CurrentUserIsAdmin = true;
    // The condition 1 = 1 gives the query a where clause to which the filter is added, and keeps
    // it valid when the filter is empty. The template itself holds no single quote, because it is
    // put between quotes in the statement.
    exec(QStringLiteral("update cm_Report set Body = '%1' where id = %2")
             .arg(QStringLiteral("<report version=\"1\"><dataset name=\"R\">select Name from cm_Report where 1 = 1 "
                                 "[Filter] order by Name</dataset><band type=\"masterData\" name=\"M\" dataset=\"R\" "
                                 "height=\"20\"><text width=\"300\" height=\"16\">[R.Name]</text></band>"
                                 "<band type=\"summary\" height=\"20\"><text width=\"300\" height=\"16\">"
                                 "Title: [ReportTitle]</text></band></report>"))
             .arg(beta));
    open();
    chooseReport(beta);
    MessageBoxRecorder boxes;
    frame->DesignReport();
    ReportDesigner* designer = frame->Designer();
    ASSERT_NE(designer, nullptr);
    // Presses the designer's own Preview button and collects the item texts page by page. A
    // preview that holds no report gives an empty list, which then fails the comparison.
    const auto previewed = [designer] {
        QToolButton* button = nullptr;
        for (QToolButton* b : designer->findChildren<QToolButton*>())
            if (b->defaultAction() && b->defaultAction()->text() == TranslateText(QStringLiteral("Preview")))
                button = b;
        EXPECT_NE(button, nullptr);
        if (!button)
            return QStringList();
        QTest::mouseClick(button, Qt::LeftButton);
        QStringList texts;
        if (const auto report = designer->preview()->report())
            for (const PreparedPage& page : report->pages)
                for (const DisplayItem& item : page.items)
                    texts << item.text;
        return texts;
    };
    // The four names in the order of the query, then the summary band. The title is one of the
    // variables a run sets, so it shows that the preview sets them too.
    const QStringList all{"Alpha", "Beta", "Delta", "Gamma", "Title: Beta"};
    EXPECT_EQ(previewed(), all) << "before any run";

    // a section's reports panel runs the report on two of the rows
    dmReport->ReportParams.clear();
    // Sets the parameters as a calling section would. They stay in the shared list after the run,
    // and the preview below has to leave them out.
    SetReportParam(QStringLiteral("Filter"), QStringLiteral("cm_Report.id in (%1, %2)").arg(alpha).arg(gamma));
    SetReportParam(QStringLiteral("FilterText"), QStringLiteral("Report: 'Alpha' or 'Gamma'"));
    // Names the report by its code, not by the current row. The result arrives through the
    // fixture's hook.
    RunReport(QStringLiteral("BETA"), true);
    ASSERT_TRUE(shown);
    QStringList run;
    for (const PreparedPage& page : shown->pages)
        for (const DisplayItem& item : page.items)
            run << item.text;
    EXPECT_EQ(run, (QStringList{"Alpha", "Gamma", "Title: Beta"})) << "the run has the selection";
    EXPECT_EQ(previewed(), all) << "after a run on a selection";
    EXPECT_TRUE(boxes.texts().size() == 1) << boxes.texts().join(u'|').toStdString(); // the designer's warning
}

TEST_F(ReportsSection, ExportAndImportMakeTheSameReportInTheChosenGroupWithTheImportersDefaultRights)
{
    CurrentUserIsAdmin = true;
    // Ann (7) gives Bob (8) the right to read by default. The report she imports below has to
    // receive a right row made from this.
    exec(QStringLiteral("insert into cm_admDefaultRight (Subj_id, Contact_id, CanRead, CanWrite, DataType) "
                        "values (7, 8, 1, 0, 8)"));
    // NeedFilterForm is 1 in a definition where nobody sets it, so 0 shows that the value really
    // went through the file; the description and the chapter are set for the same reason.
    exec(QStringLiteral("update cm_Report set Description = 'the first', Chapter = 2, NeedFilterForm = 0 where id = %1")
             .arg(alpha));
    open();
    chooseReport(alpha);
    const QString file = m_appDir.filePath(QStringLiteral("alpha.rtp"));
    QString proposed;
    // Stands in for the file dialog and gives the same path for saving and loading. The name
    // offered is recorded for saving only.
    TfmReport::SetFileChooser([&](bool save, const QString& offered) {
        if (save)
            proposed = offered;
        return file;
    });
    frame->SaveReportToFile();
    EXPECT_EQ(proposed, QStringLiteral("Alpha.rtp"));
    ASSERT_TRUE(QFileInfo::exists(file));

    MessageBoxRecorder boxes;
    const int before = scalar(QStringLiteral("select count(*) from cm_Report")).toInt();
    frame->LoadReportFromFile(); // the root is current: not offered
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_Report")).toInt(), before);
    chooseGroup(902);
    // The file still carries the code ALPHA, which the exported report holds as well, so the
    // import is refused and the count below must not have changed.
    EXPECT_THROW(frame->LoadReportFromFile(), Error) << "the code exists";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_Report")).toInt(), before);

    // Frees the code in the database while the file keeps it, so the same file can now be imported
    // beside the original.
    exec(QStringLiteral("update cm_Report set Code = 'ALPHA-OLD' where id = %1").arg(alpha));
    frame->LoadReportFromFile();
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select id, Name, Description, Body, FilterSet, IsInternal, Chapter, "
                                      "NeedFilterForm, ReportGroup_id from cm_Report where Code = 'ALPHA'")));
    ASSERT_TRUE(q.next());
    const qint64 copy = q.value(0).toLongLong();
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("the first"));
    EXPECT_EQ(q.value(3).toByteArray(), textReport(QStringLiteral("alpha body")));
    // Compared with the bytes of the stored set, so the filter set must come through unchanged.
    EXPECT_EQ(q.value(4).toByteArray(), storedFilterSet());
    EXPECT_EQ(q.value(5).toInt(), 0);
    EXPECT_EQ(q.value(6).toInt(), 2);
    EXPECT_EQ(q.value(7).toInt(), 0);
    EXPECT_EQ(q.value(8).toLongLong(), 902);
    EXPECT_EQ(frame->GetCurrentId(), copy) << "the list shows the new report";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_ChangeLog where TableName = 'cm_Report' and "
                                    "Action_id = 1 and Subj_id = %1")
                         .arg(copy))
                  .toInt(),
              1);
    // Bob has no right of his own on a new report; this row can only come from the importer's
    // defaults.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_admReportRight where Subj_id = %1 and Contact_id = 8 "
                                    "and CanRead = 1")
                         .arg(copy))
                  .toInt(),
              1);

    // someone who is not an administrator imports nothing
    exec(QStringLiteral("delete from cm_Report where id = %1").arg(copy));
    CurrentUserIsAdmin = false;
    // The flag changed while the frame was open, so the frame is told to work out its commands
    // again.
    frame->UpdateButtons();
    frame->LoadReportFromFile();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_Report where Code = 'ALPHA'")).toInt(), 0);
}

// A name and a code as long as their columns, in Cyrillic with characters
// beyond the basic plane (each one character, two UTF-16 units): what the
// database holds goes into the file and comes back whole; one character more
// than the column holds is still refused.
TEST_F(ReportsSection, NamesAndCodesAsLongAsTheirColumnsComeBackWholeFromTheFile)
{
    CurrentUserIsAdmin = true;
    const QString emoji = QStringLiteral("\U0001F4C8");
    // 40 letters and 10 emoji are 50 characters but 40 + 2 * 10 = 60 UTF-16 units. A check that
    // counts units would refuse this name.
    const QString name = QString(40, u'Ж') + emoji.repeated(10);
    // Again 50 characters, here 2 * 25 + 25 = 75 units, so a limit on units fails by more.
    const QString code = emoji.repeated(25) + QString(25, u'к');
    ASSERT_EQ(name.size(), 60);
    {
        QSqlQuery q(db().database());
        q.prepare(QStringLiteral("update cm_Report set Name = :name, Code = :code where id = :id"));
        q.bindValue(QStringLiteral(":name"), name);
        q.bindValue(QStringLiteral(":code"), code);
        q.bindValue(QStringLiteral(":id"), alpha);
        ASSERT_TRUE(q.exec()) << "the columns hold them: " << q.lastError().text().toStdString();
    }
    open();
    chooseReport(alpha);
    const QString file = m_appDir.filePath(QStringLiteral("long.rtp"));
    TfmReport::SetFileChooser([&](bool, const QString&) { return file; });
    frame->SaveReportToFile();
    ASSERT_TRUE(QFileInfo::exists(file));
    // The original has to give up its code before its own file can be imported.
    exec(QStringLiteral("update cm_Report set Code = 'ALPHA-OLD' where id = %1").arg(alpha));
    chooseGroup(902);
    MessageBoxRecorder boxes;
    frame->LoadReportFromFile();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    QSqlQuery q(db().database());
    q.prepare(QStringLiteral("select id, Name from cm_Report where Code = :code"));
    q.bindValue(QStringLiteral(":code"), code);
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next()) << "imported";
    EXPECT_EQ(q.value(1).toString(), name);
    EXPECT_EQ(frame->GetCurrentId(), q.value(0).toLongLong());

    for (const bool inName : {true, false}) {
        const char* column = inName ? "Name" : "Code";
        SCOPED_TRACE(column);
        TReportDefinition d;
        // One value at a time grows to 51 characters and the other stays at 50, so the message can
        // name just the one column.
        d.Name = inName ? name + emoji : name;
        d.Code = inName ? code : code + u'к';
        try {
            ReportDefinitionFile::Read(ReportDefinitionFile::Write(d));
            // Reached only if nothing was thrown, so a value that is accepted fails the test.
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr(std::string("\"") + column + "\""));
        }
    }
}

TEST_F(ReportsSection, ADefinitionFileIsCheckedBeforeAnythingIsStored)
{
    TReportDefinition good;
    good.Name = QStringLiteral("Sales");
    good.Code = QStringLiteral("SALES");
    good.Body = textReport(QStringLiteral("x"));
    good.FilterSet = storedFilterSet();
    const QByteArray valid = ReportDefinitionFile::Write(good);
    const TReportDefinition back = ReportDefinitionFile::Read(valid);
    EXPECT_EQ(back.Name, good.Name);
    EXPECT_EQ(back.Body, good.Body);
    EXPECT_EQ(back.FilterSet, good.FilterSet);
    // The test does not set this field, so 1 is the value a new definition starts with, carried
    // through writing and reading.
    EXPECT_EQ(back.NeedFilterForm, 1);

    // Each case changes one thing in a valid definition, so the error it meets belongs to that
    // change.
    const auto with = [&](const std::function<void(TReportDefinition&)>& change) {
        TReportDefinition d = good;
        change(d);
        return ReportDefinitionFile::Write(d);
    };
    QByteArray newer = valid;
    // The version comes right after the magic number at the head of the file, and this byte lies
    // in it. Raising it makes a file that is valid apart from its version.
    newer[5] = char(ReportDefinitionFile::kVersion + 1);
    struct Case
    {
        const char* name;
        QByteArray data;
        const char* message;
    };
    const Case cases[] = {
        {"foreign", QByteArray("<report version=\"1\"></report>"), "not a report definition"},
        {"empty", QByteArray(), "not a report definition"},
        {"truncated", valid.left(valid.size() - 7), "damaged"},
        {"trailing bytes", valid + "xx", "damaged"},
        {"newer", newer, "newer version"},
        {"template error", with([](TReportDefinition& d) { d.Body = "<report version=\"1\">\n  <band type=\"nope\"/>"; }),
         "line 2"},
        {"no name", with([](TReportDefinition& d) { d.Name = QStringLiteral("  "); }), "\"Name\""},
        {"code too long", with([](TReportDefinition& d) { d.Code = QString(51, u'c'); }), "\"Code\""},
        {"flag out of range", with([](TReportDefinition& d) { d.IsInternal = 7; }), "\"IsInternal\""},
        {"internal without chapter", with([](TReportDefinition& d) { d.IsInternal = 1; }), "chapter"},
        {"filter set too large",
         with([](TReportDefinition& d) { d.FilterSet = QByteArray(ReportDefinitionFile::kMaxFilterSetSize + 1, 'f'); }),
         "filter set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReportDefinitionFile::Read(c.data);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr(c.message));
        }
    }
    // a table of our own format with other columns is refused by its columns
    {
        MemTable other;
        other.createDataSet({FieldDef{QStringLiteral("Name"), FieldType::String, 50}});
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // Writes a correct head by hand, so that reading gets as far as the table. The stream is a
        // temporary and is gone before the table is added behind it.
        QDataStream(&buffer) << ReportDefinitionFile::kMagic << ReportDefinitionFile::kVersion;
        other.saveToStream(buffer);
        EXPECT_THROW(ReportDefinitionFile::Read(data), Error);
    }
    // the filter-set parser the filter dialog brings is asked
    ReportDefinitionFile::SetFilterSetCheck([](const QByteArray& f) {
        if (f != storedFilterSet())
            throw Error(QStringLiteral("kind 99"));
    });
    EXPECT_NO_THROW(ReportDefinitionFile::Read(valid));
    EXPECT_THROW(ReportDefinitionFile::Read(with([](TReportDefinition& d) { d.FilterSet = "other"; })), Error);
    // a huge file is refused by its size, before it is read
    const QString huge = m_appDir.filePath(QStringLiteral("huge.rtp"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing gives a file one byte over the limit without writing its content from here.
        ASSERT_TRUE(f.resize(ReportDefinitionFile::kMaxFileSize + 1));
    }
    EXPECT_THROW(ReportDefinitionFile::Load(huge), Error);
    // A file that cannot be opened must give an error too, not an empty definition.
    EXPECT_THROW(ReportDefinitionFile::Load(m_appDir.filePath(QStringLiteral("missing.rtp"))), Error);
}

TEST_F(ReportsSection, GroupsAreAddedUnderTheCurrentOneAndTheRootStaysAsItIs)
{
    CurrentUserIsAdmin = true;
    open();
    MessageBoxRecorder boxes;
    chooseGroup(root);
    EXPECT_TRUE(frame->lblNewGroup()->isEnabled());
    // The root can take new groups below it but can be neither renamed nor deleted, so just one of
    // the three commands is enabled.
    EXPECT_FALSE(frame->lblEditGroup()->isEnabled());
    EXPECT_FALSE(frame->lblDeleteGroup()->isEnabled());
    // The callback ignores the pass number, since the first OK is accepted and closes the dialog.
    driveDialog<TfrmReportGroupEdit>([&] { frame->lblNewGroup()->trigger(); },
                                     [](TfrmReportGroupEdit& d, int) {
                                         type(d.edtName, QStringLiteral("Monthly"));
                                         d.btnOK()->click();
                                     });
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select Parent_id, IsRoot from cm_ReportGroup where Name = 'Monthly'")));
    ASSERT_TRUE(q.next());
    // The new group hangs below the group that was current, and it is no second root.
    EXPECT_EQ(q.value(0).toLongLong(), root);
    EXPECT_EQ(q.value(1).toInt(), 0);

    // a group holding reports stays
    chooseGroup(902);
    EXPECT_TRUE(frame->lblDeleteGroup()->isEnabled());
    boxes.clear();
    // Deleting is confirmed with Yes, so if the group survives it is because of the reports in it
    // and not because of the answer.
    boxes.answerWith({mbYes});
    frame->lblDeleteGroup()->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_ReportGroup where id = 902")).toInt(), 1);
    // The question must have been asked; otherwise a command that did nothing at all would pass
    // the check above.
    EXPECT_TRUE(boxes.texts().contains(TranslateText(QStringLiteral("cmdDeleteReportGroup")))) << boxes.texts().join(u'|').toStdString();
}

} // namespace
} // namespace vcrm

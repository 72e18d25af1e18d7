/*
 * Drives the process designer through its dialogs, its chart and its buttons, then checks what
 * ended up on the chart, in the message boxes and in the database. The fixture draws one process
 * with four steps and two links, and design() opens it, runs a test's actions and closes it with
 * OK or Cancel. Answers to dialogs and boxes are arranged before the action that brings them up,
 * because that action returns only after they are closed. Added steps wait for OK, while moves,
 * link changes and deletions are stored as they happen, so many tests close with Cancel and still
 * expect changed rows. The last test needs no process and checks how intervals convert between
 * minutes and larger units.
 */
#include "tasks/TaskFixture.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "platform/data/FieldType.h"
#include "platform/data/SqlQuery.h"
#include "platform/flowchart/FlowChart.h"
#include "platform/flowchart/FlowChartConnection.h"
#include "platform/flowchart/FlowChartObject.h"
#include "platform/flowchart/FlowChartReportLink.h"
#include "platform/i18n/TranslateText.h"
#include "processes/ProcessesModule.h"
#include "processes/TfmProcess.h"
#include "processes/TfrmProcessEdit.h"
#include "processes/TfrmProcessItemEdit.h"
#include "support/ComboByMouse.h"
#include "support/PdfText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vcrm::test {
namespace {

// The task fixture's process 1 drawn: steps 10 (10,10), 11 (200,10),
// 12 (10,200), 13 (200,200), each 100 by 60; step 11 carries a file; the
// administrator (5) is logged in.
class ProcessDesignerTest : public TaskFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the statements below update rows it has already put
        // into the database.
        TaskFixture::SetUp();
        exec("update cm_ProcessItem set W = 100, H = 60, isNew = 0, X = 10, Y = 10 where id = 10");
        exec("update cm_ProcessItem set W = 100, H = 60, isNew = 0, X = 200, Y = 10 where id = 11");
        exec("update cm_ProcessItem set W = 100, H = 60, isNew = 0, X = 10, Y = 200 where id = 12");
        exec("update cm_ProcessItem set W = 100, H = 60, isNew = 0, X = 200, Y = 200 where id = 13");
        // Without a where clause this reaches both links, so each leaves its source at point 4 and
        // meets its destination at point 10. The chart test and the copy test both look for these
        // numbers.
        exec("update cm_ProcessItemLink set StartPoint = 4, EndPoint = 10");
        SqlQuery file(&db());
        // The image goes in as a bound blob parameter, so the row has a non-null FileImage. The
        // copy test counts on exactly one such step.
        file.setSql(QStringLiteral("update cm_ProcessItem set FileName = 'offer.txt', FileImage = :Image where id = 11"));
        file.paramByName(QStringLiteral("Image")).setAsBlob(QByteArray("offer text"));
        file.execSql();
        login(5, true);
        RegisterProcessesModule();
        section = std::make_unique<TfmProcess>(nullptr);
        // The section owns the designer as its parent, and gets it as EditForm too, so EditRecord,
        // CopyRecord and AddRecord of the section all bring up this one form.
        designer = new TfrmProcessEdit(section.get());
        section->EditForm = designer;
        // The list of processes must be open before design() can locate process 1 in it.
        dmTask->cdProcess().open();
        section->resize(800, 600);
    }
    void TearDown() override
    {
        // The section goes first and takes the designer with it, so that neither form is left
        // standing when the base fixture is torn down.
        section.reset();
        TaskFixture::TearDown();
    }

    // Gives the first field of the first row as an int, which suits counts and single values.
    // Tests that need two values at once pack them into one number, as in X + 1000 * Y.
    int number(const QString& sql)
    {
        SqlQuery q(&db());
        q.setSql(sql);
        q.open();
        return int(q.field(0).asInteger());
    }
    // Lets tests pass plain literals; the QString overload serves statements built with arg().
    int number(const char* sql) { return number(QString::fromLatin1(sql)); }

    // Runs Steps on the designer opened on process 1, then closes it with OK or Cancel.
    void design(std::function<void(TfrmProcessEdit&)> steps, bool ok)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after design() still run then.
        ASSERT_TRUE(dmTask->cdProcess().locate(QStringLiteral("id"), 1));
        // The handler is set up before EditRecord, which does not come back until the dialog is
        // closed. Steps is copied into the handler, but what a test's own lambda captured by
        // reference must outlive the call, as the test's locals do.
        onDialog<TfrmProcessEdit>([steps, ok](TfrmProcessEdit& d) {
            steps(d);
            if (ok)
                d.btnOK()->click();
            else
                d.reject();
        });
        // When this returns the designer is closed, so callers can check the stored rows straight
        // away.
        section->EditRecord();
    }

    // Answers the next step dialog with a name and task type (OK), or cancels it.
    void answerStep(const QString& name, int type, bool ok = true)
    {
        // The values are written to the dialog's dataset and not typed into its controls, which
        // keeps tests short that are not about typing. With ok false the name and type are
        // ignored.
        onDialog<TfrmProcessItemEdit>([name, type, ok](TfrmProcessItemEdit& d) {
            if (ok) {
                d.MainDataSet()->fieldByName(QStringLiteral("Name")).setAsString(name);
                d.MainDataSet()->fieldByName(QStringLiteral("TaskType_id")).setAsInteger(type);
                d.btnOK()->click();
            } else {
                d.reject();
            }
        });
    }
    void answerLink(int result)
    {
        // Like answerStep, this only prepares the answer for the next link dialog, so it must come
        // before the call that opens one. The result is an id of cm_TaskResult.
        onDialog<TfrmProcessItemLinkEdit>([result](TfrmProcessItemLinkEdit& d) {
            d.MainDataSet()->fieldByName(QStringLiteral("TaskResult_id")).setAsInteger(result);
            d.btnOK()->click();
        });
    }

    // Draws with the mouse on the chart's viewport.
    static void drag(FlowChart* chart, const QPoint& from, const QPoint& to)
    {
        // The chart scrolls, so mouse events go to its viewport and the points are viewport
        // coordinates. Press, move and release are all needed, as one gesture draws either a box
        // or a link, depending on which button was pressed before.
        QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(chart->viewport(), to);
        QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, to);
    }

    // Owned here so that TearDown can destroy it at a chosen moment, before the base fixture goes.
    std::unique_ptr<TfmProcess> section;
    TfrmProcessEdit* designer = nullptr; // child of the section
};

// Nothing is edited through the dialogs here: the test reads how rows become boxes, links, texts
// and arrows, then prints the chart twice, at its own size and stretched far beyond a page.
TEST_F(ProcessDesignerTest, TheChartShowsTheStepsAndLinksOfTheProcess)
{
    design(
        [](TfrmProcessEdit& d) {
            FlowChart* chart = d.Chart();
            ASSERT_EQ(chart->objects().size(), 4);
            ASSERT_EQ(chart->connections().size(), 2);
            FlowChartObject* offer = d.FindBox(11);
            ASSERT_NE(offer, nullptr);
            EXPECT_EQ(offer->bounds(), QRect(200, 10, 100, 60));
            EXPECT_EQ(offer->bkColor(), WinColor(0xFFF0F0));
            const QString text = offer->text();
            // The box text opens with the task type and the step's name, ended by a carriage
            // return and line feed. Further down it quotes other names, which are checked without
            // fixing their place.
            EXPECT_TRUE(text.startsWith(QStringLiteral("Call: Offer\r\n"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("\"Won\""))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("\"Offer\""))) << text.toStdString();
            FlowChartConnection* agreed = d.FindLink(1);
            ASSERT_NE(agreed, nullptr);
            EXPECT_EQ(agreed->source(), d.FindBox(10));
            EXPECT_EQ(agreed->destination(), offer);
            EXPECT_EQ(agreed->text(), QStringLiteral("Agreed"));
            // Ties the stored StartPoint to the drawing: the line's first point is the source
            // box's connection point 4, the value SetUp wrote.
            EXPECT_EQ(agreed->points().first(), d.FindBox(10)->connectionPoint(4));
            EXPECT_EQ(agreed->sourceArrow().kind, FlowChartArrow::Kind::Circle);
            EXPECT_EQ(agreed->destinationArrow().kind, FlowChartArrow::Kind::Arrow);
            // printed with the process name as its title
            d.PreparePrint();
            EXPECT_EQ(d.PrintLink()->pageHeaderText(), QStringLiteral("Selling"));
            QTemporaryDir dir;
            const QString pdf = dir.filePath(QStringLiteral("process.pdf"));
            {
                QPdfWriter writer(pdf);
                d.PrintLink()->printTo(writer);
            }
            // A coarse check that something was drawn, not an exact size, which would vary with
            // fonts.
            EXPECT_GT(QFileInfo(pdf).size(), 1000);
            // a chart larger than a page is shrunk onto one page, never cut
            offer->setBounds(4000, 3000, 120, 60);
            // The print is prepared again because the chart has grown since: the moved box now
            // ends at 4000 + 120 = 4120 across and 3000 + 60 = 3060 down.
            d.PreparePrint();
            {
                QPdfWriter writer(pdf);
                d.PrintLink()->printTo(writer);
                EXPECT_EQ(d.PrintLink()->pageTiles(writer).size(), 1);
                // One tile alone could also mean that the rest was cut off, so the scale is
                // checked as well: below 0.5, the chart was really shrunk to fit.
                EXPECT_LT(d.PrintLink()->pageFit(writer), 0.5);
            }
        },
        false);
    // No box at all may have come up, neither while loading and printing nor on the Cancel.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// Prints a widely spread process and reads the PDF back, so that the check rests on where the
// words landed on the page and not on what the print link reports.
TEST_F(ProcessDesignerTest, AChartLargerThanAPagePrintsWholeOnOnePage)
{
    // Both links start at step 10 and end at 11 and 12, so step 13 can be deleted without leaving
    // a link behind.
    exec("delete from cm_ProcessItem where id = 13");
    // With the boxes 100 by 60, the three steps now reach from (60, 30) to 2000 across and 2660
    // down. This is done before the designer opens, so that it loads the new places.
    exec("update cm_ProcessItem set X = 60, Y = 30 where id = 10");
    exec("update cm_ProcessItem set X = 1900, Y = 1400 where id = 11");
    exec("update cm_ProcessItem set X = 1000, Y = 2600 where id = 12");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("process.pdf"));
    design(
        [&](TfrmProcessEdit& d) {
            d.PreparePrint();
            // The writer lives only within the lambda, so it is finished with the file before
            // readPdf opens it below.
            QPdfWriter writer(pdf);
            // The page takes the print link's own layout, so the check covers the paper and
            // margins the designer would print with.
            writer.setPageLayout(d.PrintLink()->pageLayout());
            d.PrintLink()->printTo(writer);
        },
        false);
    const PdfPages pages = readPdf(pdf);
    ASSERT_EQ(pages.size(), 1);
    const PdfPage& page = pages.first();
    // the title whole, and every step's name, each inside the page
    for (const QString& text : {QStringLiteral("Selling"), QStringLiteral("Call"), QStringLiteral("Offer"),
                                QStringLiteral("Meet")}) {
        SCOPED_TRACE(text.toStdString());
        // Finding the text shows that it was printed whole; the rectangle then shows where, since
        // a text can be in the file and still lie beyond the edge of the page.
        const QList<QRectF> at = page.find(text);
        ASSERT_FALSE(at.isEmpty()) << page.text().toStdString();
        EXPECT_TRUE(page.box.contains(at.first())) << "at " << at.first().x() << "," << at.first().y() << " size "
                                                   << at.first().width() << "x" << at.first().height();
        EXPECT_LT(at.first().height(), 30) << "printed at its size, not blown up";
    }
}

// Print, then the preview's print button: the print dialog proposes a file
// named after the process.
TEST_F(ProcessDesignerTest, ThePrintProposesAFileNamedAfterTheProcess)
{
    // Stays empty when the preview, its print button or the file name field is not found, so each
    // of these failures shows up in the last check.
    QString proposed;
    design(
        [&](TfrmProcessEdit& d) {
            // The click on btnPrint at the end does not return while the preview is open, so the
            // code that handles the preview has to be queued beforehand. It runs from the
            // preview's own event loop.
            QTimer::singleShot(0, [&] {
                QPrintPreviewDialog* preview = nullptr;
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return (preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())); },
                    20000));
                QAbstractButton* print = nullptr;
                // The preview offers no accessor for its print button, so the toolbars are
                // searched for the action by its text. The mnemonic's ampersand is removed and the
                // text compared with Qt's own translation, so the test works in another language
                // too.
                for (auto* bar : preview->findChildren<QToolBar*>())
                    for (QAction* action : bar->actions())
                        if (action->text().remove(u'&') == QPrintPreviewDialog::tr("Print"))
                            print = qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
                if (print) {
                    // The same order again one level deeper: the print dialog blocks the click on
                    // Print, so its handler is queued first.
                    QTimer::singleShot(0, [&] {
                        QPrintDialog* dialog = nullptr;
                        if (QTest::qWaitFor(
                                [&] { return (dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())); },
                                20000)) {
                            if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
                                proposed = box->text();
                            // Rejected, so that nothing is printed; only the proposed name is
                            // wanted.
                            dialog->reject();
                        }
                    });
                    QTest::mouseClick(print, Qt::LeftButton);
                }
                // Reached once the print dialog is gone, or at once when no print button was
                // found. Either way the preview must close, or the click that opened it would
                // never return.
                preview->reject();
            });
            QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("btnPrint")), Qt::LeftButton);
        },
        false);
    // Only the last part of the path counts, as the folder depends on the machine.
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Selling.pdf")) << proposed.toStdString();
}

// Follows both kinds of change through one Cancel: two added steps and a link must vanish, while
// the old step's new place remains.
TEST_F(ProcessDesignerTest, StepsAddedAndThenCancelledGoWithTheirLinksWhileMovesStay)
{
    design(
        [this](TfrmProcessEdit& d) {
            FlowChart* chart = d.Chart();
            chart->resize(600, 400);
            // a box drawn 7 by 55 at (123, 47) is stored on the grid
            d.btnCreateObject()->setChecked(true);
            // Prepared before the drag, since releasing the mouse brings up the step dialog.
            answerStep(QStringLiteral("Mail"), 1);
            drag(chart, QPoint(123, 47), QPoint(130, 102));
            // The button springs back after one box, so the next drag on the chart does not draw
            // another.
            EXPECT_FALSE(d.btnCreateObject()->isChecked());
            // The new step is already in the table while the designer is open, marked with isNew =
            // 1. The mark tells it from steps confirmed earlier.
            EXPECT_EQ(number("select count(*) from cm_ProcessItem where Process_id = 1 and isNew = 1"), 1);
            // Both coordinates fit in one number while X stays below 1000: 123 is stored as 120
            // and 47 as 40, which gives 40120.
            EXPECT_EQ(number("select X + 1000 * Y from cm_ProcessItem where Name = 'Mail'"), 120 + 1000 * 40);
            // The height 55 becomes 50, but the width 7 becomes 20 and not 0, so a box drawn too
            // narrow is widened and stays usable. Packed, that is 50020.
            EXPECT_EQ(number("select W + 1000 * H from cm_ProcessItem where Name = 'Mail'"), 20 + 1000 * 50);
            // a second one, and a link to it from an old step
            answerStep(QString(), 0, false);
            d.AddProcessItem(QPoint(400, 300), 100, 60);
            EXPECT_EQ(chart->objects().size(), 5); // a cancelled dialog adds nothing
            answerStep(QStringLiteral("Visit"), 2);
            d.AddProcessItem(QPoint(400, 300), 100, 60);
            // The database gives the id, so it is looked up by name to find the new box on the
            // chart.
            const int visit = number("select id from cm_ProcessItem where Name = 'Visit'");
            answerLink(3);
            // The link joins the old step 12 to a step that is still new, the case where Cancel
            // has to remove a link along with only one of its ends.
            d.AddProcessLink(d.FindBox(12), d.FindBox(visit), 5, 11);
            EXPECT_EQ(number("select count(*) from cm_ProcessItemLink"), 3);
            EXPECT_EQ(chart->connections().size(), 3);
            // an old step moved: stored on the grid and kept
            FlowChartObject* call = d.FindBox(10);
            call->setBounds(QRect(123, 47, 104, 66));
            // The box is moved by code here, so the test sends the signal that makes the designer
            // store the move. The designer then puts the box itself on the grid, from 123, 47,
            // 104, 66 to 120, 40, 100, 60.
            Q_EMIT chart->objectChanged(call);
            EXPECT_EQ(call->bounds(), QRect(120, 40, 100, 60));
        },
        false);
    // Mail and Visit are gone and the four old steps are left; the link to Visit has gone too,
    // which brings the links from three back to two.
    EXPECT_EQ(number("select count(*) from cm_ProcessItem where Process_id = 1"), 4);
    EXPECT_EQ(number("select count(*) from cm_ProcessItemLink"), 2);
    // The move outlives the Cancel: again 120 + 1000 * 40 = 40120.
    EXPECT_EQ(number("select X + 1000 * Y from cm_ProcessItem where id = 10"), 120 + 1000 * 40);
    EXPECT_EQ(number("select count(*) from cm_Process"), 1);
}

// The counterpart to the cancelled case: OK keeps the row and clears its mark.
TEST_F(ProcessDesignerTest, StepsAddedAndConfirmedStay)
{
    design(
        [this](TfrmProcessEdit& d) {
            answerStep(QStringLiteral("Mail"), 1);
            d.AddProcessItem(QPoint(300, 300), 100, 60);
        },
        true);
    EXPECT_EQ(number("select count(*) from cm_ProcessItem where Process_id = 1"), 5);
    // A mark left behind would make a confirmed step look unconfirmed the next time, so none may
    // remain in the whole table.
    EXPECT_EQ(number("select count(*) from cm_ProcessItem where isNew <> 0"), 0);
}

// A step edited while another user changes or deletes it: the change is
// asked about in the open dialog and, refused, leaves his name; a deleted
// step is said to be gone and nothing of the dialog is stored.
TEST_F(ProcessDesignerTest, AStepChangedOrDeletedMeanwhileIsAskedAboutOrSaidGone)
{
    // The order matters: the first round only renames step 13, and the second deletes it for good,
    // so the rounds cannot be swapped.
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "changed");
        // The texts pile up from round to round, so they are emptied to keep the first round's
        // question out of the second round's check.
        boxes.clear();
        bool openAfterOk = false;
        design(
            [&](TfrmProcessEdit& d) {
                // The handler plays both users: it first changes the row behind the dialog's back,
                // then types and presses OK as the dialog's own user.
                onDialog<TfrmProcessItemEdit>([&](TfrmProcessItemEdit& dialog) {
                    // the other user's change or delete, committed while the dialog waits
                    if (deleted) {
                        // Links that name the step go before the step itself, so that none is left
                        // pointing at a missing row.
                        exec("delete from cm_ProcessItemLink where StartItem_id = 13 or FinishItem_id = 13");
                        exec("delete from cm_ProcessItem where id = 13");
                    } else {
                        exec("update cm_ProcessItem set Name = 'Elsewhere' where id = 13");
                    }
                    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edtName"));
                    ASSERT_NE(name, nullptr);
                    QTest::mouseClick(name, Qt::LeftButton);
                    // Select all first, so that the typing replaces the old name and is not added
                    // to it.
                    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(name, QStringLiteral("Mine"));
                    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
                    (void)QTest::qWaitFor([&] { return deleted ? !dialog.isVisible() : !boxes.texts().isEmpty(); });
                    // Noted inside the handler, as the dialog must be closed before design() can
                    // go on. A dialog that is still open is then rejected, or the test would hang.
                    openAfterOk = dialog.isVisible();
                    if (openAfterOk)
                        dialog.reject();
                });
                // the step picked on the chart with the mouse, then Edit
                QTest::mouseClick(d.Chart()->viewport(), Qt::LeftButton, {}, QPoint(250, 230));
                // The click at (250, 230) hits the middle of step 13: 200 + 100 / 2 across and 200
                // + 60 / 2 down.
                ASSERT_EQ(d.Chart()->selectedObject(), d.FindBox(13));
                auto* edit = d.findChild<QAbstractButton*>(QStringLiteral("btnEdit"));
                ASSERT_NE(edit, nullptr);
                QTest::mouseClick(edit, Qt::LeftButton);
            },
            false);
        const QString said = boxes.texts().join(u'|');
        if (deleted) {
            EXPECT_TRUE(said.contains(TranslateText(QStringLiteral("msgRecordDeletedMeanwhile")))) << said.toStdString();
            EXPECT_FALSE(openAfterOk);
            // Looks for the name as well as the id, so that a step stored anew under another id
            // would be noticed.
            EXPECT_EQ(number("select count(*) from cm_ProcessItem where id = 13 or Name = 'Mine'"), 0);
        } else {
            // The message has a placeholder that is filled in when it is shown, so only the words
            // before %1 can be compared.
            const QString question =
                TranslateText(QStringLiteral("msgRecordChangedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
            EXPECT_TRUE(said.contains(question)) << said.toStdString();
            EXPECT_TRUE(openAfterOk) << "the refused change keeps the dialog and the user's input";
            // No answer was queued, so the box took its default, which refuses to overwrite; the
            // other user's name stays.
            EXPECT_EQ(number("select count(*) from cm_ProcessItem where id = 13 and Name = 'Elsewhere'"), 1);
        }
    }
}

// A step drawn on a process another user deleted meanwhile: OK says the
// process is gone while the dialog is still open, the dialog closes (what
// was typed cannot be stored without its process) and nothing is stored.
TEST_F(ProcessDesignerTest, ANewStepOfAProcessDeletedMeanwhileIsSaidGoneAndItsDialogCloses)
{
    bool openAfterOk = false;
    QString said;
    design(
        [&](TfrmProcessEdit& d) {
            onDialog<TfrmProcessItemEdit>([&](TfrmProcessItemEdit& dialog) {
                // Runs while the step dialog is open, so the process was still there when the box
                // was drawn and is missing only when OK stores the step.
                exec("delete from cm_Process where id = 1");
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edtName"));
                ASSERT_NE(name, nullptr);
                QTest::mouseClick(name, Qt::LeftButton);
                QTest::keyClicks(name, QStringLiteral("Mail"));
                EXPECT_TRUE(chooseByMouse(dialog.edtTaskType, QStringLiteral("Call")));
                QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
                (void)QTest::qWaitFor([&] { return !dialog.isVisible() || !boxes.texts().isEmpty(); });
                // The words are taken as soon as a box has come up, and only then does the test
                // wait for the dialog to close, because the notice comes first.
                said = boxes.texts().join(u'|');
                (void)QTest::qWaitFor([&] { return !dialog.isVisible(); });
                openAfterOk = dialog.isVisible();
                if (openAfterOk)
                    dialog.reject();
            });
            // Task, then a box drawn on the chart
            QTest::mouseClick(d.btnCreateObject(), Qt::LeftButton);
            // Draws a box of 100 by 60 on an empty part of the chart, away from the four steps.
            // Releasing the mouse opens the dialog prepared above.
            drag(d.Chart(), QPoint(400, 300), QPoint(500, 360));
        },
        false);
    EXPECT_TRUE(said.contains(QStringLiteral("deleted by another user"))) << said.toStdString();
    EXPECT_FALSE(openAfterOk) << said.toStdString();
    EXPECT_EQ(number("select count(*) from cm_ProcessItem where Name = 'Mail'"), 0);
}

// A link's result chosen in its dialog while another user changes or
// deletes the link, or gives its step a link for that result: a change is
// asked about in the open dialog and, refused, leaves his result; a deleted
// link is said to be gone and nothing is stored; a result the step has by
// now is refused in words, the dialog staying open on the user's choice,
// so that he picks another one there. The link is picked and its result
// chosen with the mouse; a new link is drawn from step to step.
TEST_F(ProcessDesignerTest, ALinkChangedDeletedOrTakenMeanwhileIsAskedAboutSaidGoneOrRefusedInItsDialog)
{
    // The new results belong to task type 1, the type of the step Call, so the link dialog offers
    // them for links that start there.
    exec("insert into cm_TaskResult (id, Name, TaskType_id) values (4, 'Later', 1), (5, 'Postponed', 1), "
         "(6, 'Call back', 1)");
    // The rows were inserted past the dataset, so a list that is already open would not contain
    // them and the dialog could not offer them.
    if (dmTask->cdTaskResult().isActive())
        dmTask->cdTaskResult().refresh();
    const QString changedQuestion =
        TranslateText(QStringLiteral("msgRecordChangedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    const QString goneNotice = TranslateText(QStringLiteral("msgRecordDeletedMeanwhile"));
    const QString takenNotice = TranslateText(QStringLiteral("msgProcessSameResultIsNotAllowed"));
    // One row of the table below: what the other user does, how the boxes are answered, and what
    // must be seen after the first OK and stored at the end.
    struct Case
    {
        const char* name;
        bool added;                      // a new link drawn from Call to Close, else Agreed edited
        QStringList meanwhile;           // the other user's statements
        QList<TMsgDlgBtn> answers;       // to the boxes of the OK, in order (else their default)
        QString said;                    // the words the OK is met with
        bool openAfterOk;
        const char* secondChoice;        // chosen then, and OK again (empty: Cancel)
        QList<TMsgDlgBtn> secondAnswers; // to the boxes of that OK
        const char* stored;              // what is stored at the end, counted
        int count;
    };
    const QString update = QStringLiteral("update cm_ProcessItemLink set TaskResult_id = 4 where id = 1");
    // The third case traced: the other user sets link 1 to result 4 and gives step 10 a second
    // link with result 5. OK with Postponed (5) asks about the change; Yes goes on, and 5 is
    // refused as taken. The dialog stays, Call back (6) is chosen, Yes is answered again, and link
    // 1 ends with result 6.
    const QList<Case> cases = {
        {"changed", false, {update}, {}, changedQuestion, true, "", {},
         "select count(*) from cm_ProcessItemLink where id = 1 and TaskResult_id = 4", 1},
        {"deleted", false, {QStringLiteral("delete from cm_ProcessItemLink where id = 1")}, {}, goneNotice, false, "", {},
         "select count(*) from cm_ProcessItemLink where id = 1 or TaskResult_id = 5", 0},
        // his version kept over the other's, but the step has the result by now
        {"changed, and the result taken", false,
         {update, QStringLiteral("insert into cm_ProcessItemLink (StartItem_id, FinishItem_id, TaskResult_id) "
                                 "values (10, 13, 5)")},
         {mbYes}, takenNotice, true, "Call back", {mbYes},
         "select count(*) from cm_ProcessItemLink where id = 1 and TaskResult_id = 6", 1},
        {"added, the result taken", true,
         {QStringLiteral("insert into cm_ProcessItemLink (StartItem_id, FinishItem_id, TaskResult_id) values (10, 12, 5)")},
         {}, takenNotice, true, "Later", {},
         "select count(*) from cm_ProcessItemLink where StartItem_id = 10 and FinishItem_id = 13 and TaskResult_id = 4",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        bool openAfterOk = false;
        bool openAfterSecond = false;
        QString chosenAfterOk;
        QString said;
        design(
            [&](TfrmProcessEdit& d) {
                onDialog<TfrmProcessItemLinkEdit>([&](TfrmProcessItemLinkEdit& dialog) {
                    // the other user's statements, committed while the dialog waits
                    for (const QString& sql : c.meanwhile)
                        exec(sql);
                    // A choice that fails would make every later check misleading, so the offered
                    // items are reported, the list and the dialog are closed and the handler
                    // stops. Closing matters, since design() waits for the dialog.
                    if (!chooseByMouse(dialog.edtResult, QStringLiteral("Postponed"))) {
                        QStringList items;
                        for (int i = 0; i < dialog.edtResult->count(); ++i)
                            items << dialog.edtResult->itemText(i);
                        ADD_FAILURE() << "not chosen by the mouse among " << items.join(u',').toStdString()
                                      << (dialog.edtResult->view()->isVisible() ? " (left open)" : "");
                        dialog.edtResult->hidePopup();
                        dialog.reject();
                        return;
                    }
                    // Queued one by one before the click, because the boxes come up while OK is
                    // being handled and use the answers in this order.
                    for (TMsgDlgBtn answer : c.answers)
                        boxes.answerWith({answer});
                    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
                    (void)QTest::qWaitFor([&] { return !dialog.isVisible() || !boxes.texts().isEmpty(); });
                    // a deleted link's dialog closes once the notice is answered
                    if (!c.openAfterOk)
                        (void)QTest::qWaitFor([&] { return !dialog.isVisible(); });
                    said = boxes.texts().join(u'|');
                    openAfterOk = dialog.isVisible();
                    // Read before a second choice is made, to show that the refusal left the
                    // user's own choice alone.
                    chosenAfterOk = dialog.edtResult->currentText();
                    // An empty secondChoice has the terminating zero as its first character, so
                    // the case then ends with the reject below.
                    if (openAfterOk && *c.secondChoice) {
                        EXPECT_TRUE(chooseByMouse(dialog.edtResult, QString::fromLatin1(c.secondChoice)));
                        for (TMsgDlgBtn answer : c.secondAnswers)
                            boxes.answerWith({answer});
                        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
                        (void)QTest::qWaitFor([&] { return !dialog.isVisible(); });
                        openAfterSecond = dialog.isVisible();
                    }
                    // Catches each case that leaves the dialog open, expected or not, so that the
                    // designer gets control back.
                    if (dialog.isVisible())
                        dialog.reject();
                });
                FlowChart* chart = d.Chart();
                if (c.added) {
                    // Link, then a line drawn from Call to Close
                    QTest::mouseClick(d.btnCreateConnect(), Qt::LeftButton);
                    // From (60, 40), the middle of step 10, to (250, 230), the middle of step 13;
                    // both ends must lie inside a box to join the two steps.
                    drag(chart, QPoint(60, 40), QPoint(250, 230));
                } else {
                    // Agreed picked on the chart, then Edit
                    FlowChartConnection* agreed = d.FindLink(1);
                    ASSERT_NE(agreed, nullptr);
                    const QList<QPoint> line = agreed->points();
                    ASSERT_GE(line.size(), 2);
                    // Aims at the middle of the line's first segment, well away from the boxes at
                    // its ends. The points are scene coordinates, so they are mapped to the
                    // viewport before the click.
                    const QPoint at = chart->mapFromScene((line.at(0) + line.at(1)) / 2.0);
                    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, at);
                    // Makes sure that the click hit the line; otherwise Edit would open for
                    // something else or not at all.
                    ASSERT_EQ(chart->selectedConnection(), agreed);
                    QTest::mouseClick(d.btnEdit(), Qt::LeftButton);
                    // a link said to be gone leaves the chart
                    if (!c.openAfterOk) {
                        EXPECT_TRUE(QTest::qWaitFor([&] { return d.FindLink(1) == nullptr; }));
                    }
                }
            },
            false);
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_EQ(openAfterOk, c.openAfterOk);
        // Checked only where the dialog stays; in a dialog that has closed, the choice no longer
        // matters.
        if (c.openAfterOk) {
            EXPECT_EQ(chosenAfterOk, QStringLiteral("Postponed")) << "what the user chose stays in the dialog";
        }
        EXPECT_FALSE(openAfterSecond);
        EXPECT_EQ(number(QString::fromLatin1(c.stored)), c.count) << c.stored;
        // the next case starts from the fixture's links
        exec("delete from cm_ProcessItemLink where id > 2");
        // Link 1 is removed whatever the case made of it, and put back under its old id with
        // result 1 and points 4 and 10. After the deleted case there is nothing to remove, which
        // does no harm.
        exec("delete from cm_ProcessItemLink where id = 1");
        exec("insert into cm_ProcessItemLink (id, StartItem_id, FinishItem_id, TaskResult_id, StartPoint, EndPoint) "
             "values (1, 10, 11, 1, 4, 10)");
    }
}

// Two rules are tried: a step may have only one link for each result, and a link's result must
// belong to the task type of the step it starts from. A change that keeps both must still go
// through.
TEST_F(ProcessDesignerTest, LinksAreRefusedForADuplicateResultOrAResultOfAnotherType)
{
    design(
        [&](TfrmProcessEdit& d) {
            // Agreed leads from Call already: refused, the dialog staying open
            bool openAfterOk = false;
            onDialog<TfrmProcessItemLinkEdit>([&](TfrmProcessItemLinkEdit& dialog) {
                // Result 1 is Agreed, which link 1 already uses from step 10, so a second link
                // from that step may not have it.
                dialog.MainDataSet()->fieldByName(QStringLiteral("TaskResult_id")).setAsInteger(1);
                dialog.btnOK()->click();
                openAfterOk = dialog.isVisible();
                dialog.reject();
            });
            d.AddProcessLink(d.FindBox(10), d.FindBox(13), 0, 0);
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(d.Chart()->connections().size(), 2);
            // Compares the whole list, so a second box would fail the test as well.
            EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgProcessSameResultIsNotAllowed"))});
            // Agreed is a result of calls: it cannot start at the meeting
            boxes.clear();
            FlowChartConnection* agreed = d.FindLink(1);
            agreed->setSource(d.FindBox(12));
            // Changing the source by code does not count as the user's edit, so the signal is sent
            // by hand to have the designer check and store the link.
            Q_EMIT d.Chart()->connectionChanged(agreed);
            // refused: told, and the link is read back as it was
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !boxes.texts().isEmpty() && d.FindLink(1) && d.FindLink(1)->source() == d.FindBox(10); },
                10000));
            EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgCantCreateLinkForTask"))});
            ASSERT_NE(d.FindLink(1), nullptr); // reloaded
            EXPECT_EQ(d.FindLink(1)->source(), d.FindBox(10));
            // to the close step it fits: stored with its points
            FlowChartConnection* link = d.FindLink(1);
            // The link was looked up again after the reload and agreed is no longer used, since
            // reading links back may replace the objects on the chart.
            link->setSource(d.FindBox(13));
            link->setSourcePoint(7);
            Q_EMIT d.Chart()->connectionChanged(link);
        },
        false);
    EXPECT_EQ(number("select count(*) from cm_ProcessItemLink"), 2);
    // The designer was closed with Cancel, yet the new source 13 and point 7 are stored: link
    // changes are saved when the signal arrives, not on OK.
    EXPECT_EQ(number("select StartItem_id from cm_ProcessItemLink where id = 1"), 13);
    EXPECT_EQ(number("select StartPoint from cm_ProcessItemLink where id = 1"), 7);
}

// Goes through the question twice, with No and then Yes, so that both answers are covered for the
// same step.
TEST_F(ProcessDesignerTest, DeletingAStepAsksAndTakesItsLinks)
{
    design(
        [this](TfrmProcessEdit& d) {
            d.Chart()->setSelectedObject(d.FindBox(10));
            // Queued before the click, as the question comes up while the click is being handled.
            boxes.answerWith({mbNo});
            d.btnDelete()->click();
            EXPECT_EQ(d.Chart()->objects().size(), 4);
            boxes.answerWith({mbYes});
            // Selected again, so that the second try does not depend on what the refused deletion
            // did to the selection.
            d.Chart()->setSelectedObject(d.FindBox(10));
            d.btnDelete()->click();
            // the step goes, and its links with it
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return d.Chart()->objects().size() == 3 && d.Chart()->connections().empty(); }, 10000))
                << d.Chart()->objects().size() << " steps, " << d.Chart()->connections().size() << " links";
        },
        false);
    // The same question twice and nothing else: deleting the links along with the step is not
    // asked about separately.
    EXPECT_EQ(boxes.texts(), (QStringList{TranslateText(QStringLiteral("msgDoYouWantToDeleteTask")),
                                          TranslateText(QStringLiteral("msgDoYouWantToDeleteTask"))}));
    EXPECT_EQ(number("select count(*) from cm_ProcessItem"), 3);
    // Both links start at step 10, so none remains. The deletion holds although the designer is
    // closed with Cancel.
    EXPECT_EQ(number("select count(*) from cm_ProcessItemLink"), 0);
}

// Copies process 1 twice, cancelling first and confirming then. Since the first copy must leave
// nothing, the counts after the second need no allowance for it.
TEST_F(ProcessDesignerTest, ACopyTakesStepsAndLinksButNoFilesAndACancelledCopyLeavesNothing)
{
    // CopyRecord works on the current record of the list, so that is set first.
    ASSERT_TRUE(dmTask->cdProcess().locate(QStringLiteral("id"), 1));
    // The copy is already complete when the designer opens, with its own four steps and two links,
    // so Cancel has real rows to remove.
    onDialog<TfrmProcessEdit>([](TfrmProcessEdit& d) {
        EXPECT_EQ(d.Chart()->objects().size(), 4);
        EXPECT_EQ(d.Chart()->connections().size(), 2);
        d.reject();
    });
    section->CopyRecord();
    EXPECT_EQ(number("select count(*) from cm_Process"), 1);
    EXPECT_EQ(number("select count(*) from cm_ProcessItem"), 4);
    EXPECT_EQ(number("select count(*) from cm_ProcessItemLink"), 2);
    // The open list is checked besides the table, as a cancelled copy could otherwise stay visible
    // in the section.
    EXPECT_EQ(dmTask->cdProcess().recordCount(), 1);

    // Located again, because the cancelled copy may have moved the list to another record.
    ASSERT_TRUE(dmTask->cdProcess().locate(QStringLiteral("id"), 1));
    onDialog<TfrmProcessEdit>([](TfrmProcessEdit& d) {
        d.MainDataSet()->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Selling again"));
        d.btnOK()->click();
    });
    section->CopyRecord();
    const int copy = number("select id from cm_Process where Name = 'Selling again'");
    // Must be above 1, the id of the source; otherwise the checks below would look at the original
    // or at nothing.
    ASSERT_GT(copy, 1);
    EXPECT_EQ(number(QStringLiteral("select count(*) from cm_ProcessItem where Process_id = %1").arg(copy)), 4);
    // Step 11 of the source carries a file, so a copy that took files along would give 1 here.
    EXPECT_EQ(number(QStringLiteral("select count(*) from cm_ProcessItem where Process_id = %1 and FileImage is not null")
                         .arg(copy)),
              0);
    EXPECT_EQ(number("select count(*) from cm_ProcessItem where isNew <> 0"), 0);
    // the two links join the new steps, with their results and points
    EXPECT_EQ(number(QStringLiteral("select count(*) from cm_ProcessItemLink l join cm_ProcessItem s on s.id = "
                                    "l.StartItem_id join cm_ProcessItem f on f.id = l.FinishItem_id where "
                                    "s.Process_id = %1 and f.Process_id = %1 and s.Name = 'Call' and l.StartPoint = 4 "
                                    "and l.EndPoint = 10 and ((f.Name = 'Offer' and l.TaskResult_id = 1) or "
                                    "(f.Name = 'Meet' and l.TaskResult_id = 2))")
                         .arg(copy)),
              2);
    // the source is as it was
    EXPECT_EQ(number("select count(*) from cm_ProcessItem where Process_id = 1"), 4);
    // The file is still with the source, so it was neither copied nor moved.
    EXPECT_EQ(number("select count(*) from cm_ProcessItem where Process_id = 1 and FileImage is not null"), 1);
    // Two links of the source and two of the copy.
    EXPECT_EQ(number("select count(*) from cm_ProcessItemLink"), 4);
}

// Adds a step before cancelling, so that the Cancel has to remove the process together with a step
// that hangs on it.
TEST_F(ProcessDesignerTest, NewProcessCancelledLeavesNothing)
{
    onDialog<TfrmProcessEdit>([this](TfrmProcessEdit& d) {
        EXPECT_EQ(d.Chart()->objects().size(), 0);
        // Called from inside the designer's handler, so it prepares the step dialog that
        // AddProcessItem opens next.
        answerStep(QStringLiteral("First"), 1);
        d.AddProcessItem(QPoint(10, 10), 100, 60);
        d.reject();
    });
    section->AddRecord();
    EXPECT_EQ(number("select count(*) from cm_Process"), 1);
    EXPECT_EQ(number("select count(*) from cm_ProcessItem"), 4);
}

// Tries each way round the rights in turn: the buttons, the designer's own methods, a signal from
// the chart, and finally the dataset itself.
TEST_F(ProcessDesignerTest, SomeoneNotAnAdministratorCanSelectOnly)
{
    // SetUp logged in an administrator and the section was built then, so its buttons must be
    // updated before they show the new user's rights.
    login(15, false);
    section->UpdateButtons();
    EXPECT_FALSE(section->btnNew()->isEnabled());
    EXPECT_FALSE(section->btnCopy()->isEnabled());
    design(
        [this](TfrmProcessEdit& d) {
            FlowChart* chart = d.Chart();
            // Compared as a whole and not flag by flag, so any further option, such as one for
            // moving or drawing, would fail the check.
            EXPECT_EQ(chart->options(), FlowChart::Options(FlowChart::CanSelect | FlowChart::HideSelection));
            EXPECT_FALSE(d.btnCreateObject()->isEnabled());
            chart->setSelectedObject(d.FindBox(10));
            d.btnDelete()->click();
            d.btnEdit()->click();
            // Calls the method directly, past the disabled button, so the refusal must lie in the
            // method or below it. No step dialog is prepared, as none should come up.
            d.AddProcessItem(QPoint(300, 300), 100, 60);
            EXPECT_EQ(chart->objects().size(), 4);
            // a move that reached the chart somehow is not stored
            FlowChartObject* call = d.FindBox(10);
            call->setBounds(QRect(300, 300, 100, 60));
            Q_EMIT chart->objectChanged(call);
            // nor can the lists be written past the designer
            ClientDataSet& items = dmTask->cdProcessItem();
            ASSERT_TRUE(items.locate(QStringLiteral("id"), 10));
            items.edit();
            items.fieldByName(QStringLiteral("X")).setAsInteger(500);
            // The refusal comes on post, not on edit or on setting the field, so the dataset still
            // holds an unposted change afterwards; cancel takes it out of that state.
            EXPECT_ANY_THROW(items.post());
            items.cancel();
        },
        false);
    // Neither the 300 of the moved box nor the 500 of the direct write was stored.
    EXPECT_EQ(number("select X from cm_ProcessItem where id = 10"), 10);
    EXPECT_EQ(number("select count(*) from cm_ProcessItem"), 4);
}

// Checks both directions of the conversion with bare combo boxes and a one-field dataset, so it
// needs neither a database nor a login.
TEST(ProcessIntervals, MinutesShowInTheLargestExactUnitAndTextsStoreBack)
{
    QComboBox number, unit;
    // The number has to be typed freely; setEditText below works only on an editable box.
    number.setEditable(true);
    // The order gives the unit indexes used in both tables, from 0 for minutes to 4 for months.
    for (const char* u : {"minutes", "hour(s)", "day(s)", "week(s)", "month(s)"})
        unit.addItem(QString::fromLatin1(u));
    struct Shown { qint64 minutes; const char* number; int unit; };
    // 2880 is 2 days of 1440 minutes, and 90 is no whole number of hours, so it stays in minutes.
    // A month counts as 43800 minutes, so 87600 is 2 months; 44640 is not a multiple of that or of
    // a week, and shows as 31 days. Zero stays in minutes although every unit divides it.
    const Shown shown[] = {{2880, "2", 2}, {90, "90", 0}, {0, "0", 0}, {87600, "2", 4}, {120, "2", 1},
                           {10080, "1", 3}, {44640, "31", 2}};
    for (const Shown& c : shown) {
        SCOPED_TRACE(c.minutes);
        TfrmProcessItemEdit::ShowInterval(&number, &unit, c.minutes);
        EXPECT_EQ(number.currentText(), QString::fromLatin1(c.number));
        EXPECT_EQ(unit.currentIndex(), c.unit);
    }
    ClientDataSet row;
    row.createDataSet({{QStringLiteral("duration"), FieldType::Integer}});
    row.append();
    row.fieldByName(QStringLiteral("duration")).setAsInteger(77);
    struct Stored { const char* text; int unit; bool ok; qint64 minutes; };
    // The order of the rows matters, as a refused text leaves the value stored before it: " 5 "
    // hours gives 300, which "abc", "-2" and "60000" must keep. 60000 months would be 2628000000
    // minutes, beyond a 32-bit integer, while 49000 months give 2146200000 and just fit.
    const Stored stored[] = {{"3", 3, true, 30240},   {" 5 ", 1, true, 300},     {"abc", 3, false, 300},
                             {"-2", 0, false, 300},   {"60000", 4, false, 300},  {"49000", 4, true, 2146200000},
                             {"", 0, false, 2146200000}};
    for (const Stored& c : stored) {
        SCOPED_TRACE(c.text);
        number.setEditText(QString::fromLatin1(c.text));
        unit.setCurrentIndex(c.unit);
        EXPECT_EQ(TfrmProcessItemEdit::StoreInterval(&number, &unit, row.fieldByName(QStringLiteral("duration"))), c.ok);
        // Checked after refused texts too, since a false result alone would not show that the
        // field was left as it was.
        EXPECT_EQ(row.fieldByName(QStringLiteral("duration")).asInteger(), c.minutes);
    }
}

} // namespace
} // namespace vcrm::test

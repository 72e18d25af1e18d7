/*
 * Drives two campaign pages as a user would: the chart of the stages, and the audience list with
 * its response marks and mass e-mail. The chart page asks a callback for the chosen campaigns when
 * it is filled, so a test changes the list and fills again. The audience page works through
 * callbacks that the AudiencePage fixture records or answers. Mass mail takes two steps: the
 * messages are made first, then StartSendReceive carries them to a local SMTP server while
 * waitForRun keeps the event loop going.
 */
#include "MarketingFixture.h"

#include "controls/TGanttTdxFlowChart.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "mail/MailModule.h"
#include "mail/TfrmMailReceiver.h"
#include "framework/TMassEmail.h"
#include "marketing/TfmEventAudience.h"
#include "marketing/TfmMarketingGantt.h"
#include "platform/data/Field.h"
#include "core/MessageBoxRecorder.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "MailServers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTreeView>

using namespace vcrm;
using namespace vcrm::test;

TEST_F(MarketingFixture, TheGanttPageDrawsTheStagesOfEachChosenCampaignInStageOrder)
{
    // Stand is inserted before Prepare, so the rows of the chart cannot simply follow the order of
    // insertion. Stand has an actual begin but no actual end, and the stage of campaign 2 has
    // neither.
    exec("insert into cm_EventStageInEvent (MarketingEvent_id, EventStage_id, DateBegin, DateEnd, ActualDateBegin, "
         "ActualDateEnd) values (1, 2, '2024-05-07 00:00:00', '2024-05-08 00:00:00', '2024-05-08 00:00:00', null), "
         "(1, 1, '2024-05-02 00:00:00', '2024-05-06 00:00:00', '2024-05-02 00:00:00', '2024-05-07 00:00:00'), "
         "(2, 3, '2024-06-03 00:00:00', '2024-06-03 00:00:00', null, null)");
    QList<QPair<qint64, QString>> chosen{{1, QString()}};
    // The lambda holds chosen by reference, so the new list assigned below is seen by the next
    // FillGantt without a new page. An empty caption leaves the stage names bare; a caption is put
    // in front of them, as in "Fair: Prepare".
    TfmMarketingGantt gantt([&] { return chosen; });
    gantt.SetShowFact(true);
    gantt.FillGantt();
    EXPECT_EQ(gantt.GanttChart()->RowCaptions(), (QStringList{"Prepare", "Stand"})) << "one campaign: bare names";
    ASSERT_EQ(gantt.Owners().size(), 1);
    // Prepare was planned to end on 6 May and ended on 7 May, so this date can only come from the
    // actual columns.
    EXPECT_EQ(gantt.Owners().at(0).Rows.at(0).ActualEnd, QDate(2024, 5, 7));

    chosen = {{1, QStringLiteral("Fair")}, {2, QStringLiteral("Letter")}};
    gantt.FillGantt();
    EXPECT_EQ(gantt.GanttChart()->RowCaptions(), (QStringList{"Fair: Prepare", "Fair: Stand", "Letter: Letters"}));

    // editing a bar's stage leaves the stage list on the section's campaign
    gantt.ShowRecord(true, 2);
    // The stage list is shared through dmMarketing. This call moves it to campaign 1 with its two
    // stages, as editing a bar of another campaign would; after EditStageOf it has to stand on
    // campaign 2 again, which has one, even though the edit failed.
    dmMarketing->OpenEventStages(1);
    EXPECT_FALSE(gantt.EditStageOf(999, 1)) << "no such stage row";
    EXPECT_EQ(dmMarketing->cdEventStageInEvent().recordCount(), 1) << "back on campaign 2";
}

// In a low details panel the chart gives up its height, never the legend,
// whose swatches run from finished to actual work.
TEST_F(MarketingFixture, TheGanttLegendStaysWholeInALowPage)
{
    TfmMarketingGantt gantt([] { return QList<QPair<qint64, QString>>(); });
    // Too low for chart and legend together, so the layout has to decide which of them shrinks.
    gantt.resize(600, 50);
    gantt.show();
    // The layout is applied while events are handled, so the sizes are read only after this.
    QCoreApplication::processEvents();
    auto* legend = gantt.findChild<QWidget*>(QStringLiteral("pnlLegend"));
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    // A legend that is squeezed falls below its size hint; one that is pushed out ends below the
    // page. Both are checked, since either alone would miss the other.
    EXPECT_GE(legend->height(), legend->sizeHint().height());
    EXPECT_LE(legend->geometry().bottom(), gantt.height() - 1);
    QStringList captions;
    // Swatches are labels too and are told apart by their object name. What is left are the
    // captions, in the order from finished to actual work.
    for (QLabel* label : legend->findChildren<QLabel*>())
        if (label->objectName() != QLatin1String("swatch"))
            captions << label->text();
    EXPECT_EQ(captions, (QStringList{TranslateText("ganttComplete:"), TranslateText("ganttIn progress:"),
                                     TranslateText("ganttNot started:"), TranslateText("ganttActual work:")}));
    EXPECT_EQ(legend->findChildren<QLabel*>(QStringLiteral("swatch")).size(), 4);
}

namespace {

// The audience page on its own sheet, with the mail module for its e-mail.
class AudiencePage : public MarketingFixture
{
protected:
    void SetUp() override
    {
        MarketingFixture::SetUp();
        RegisterMailModule();
        InstallMailReceiverWindow();
        pages = std::make_unique<TWebPageControl>();
        sheet = new TWebTabSheet(pages.get(), QStringLiteral("Audience"));
        TfmEventAudience::Options o;
        // Keeps the argument of each call, so a test sees both how often the page asked for new
        // figures and which ones: a turned response mark asks with false.
        o.UpdateFigures = [this](bool coverage) { figures << coverage; };
        // Reads showEditor when it is called, so a test can switch the composer on or off between
        // two sends.
        o.ShowEditWindow = [this] { return showEditor; };
        o.UseTemplate = [] { return false; };
        page = new TfmEventAudience(*sheet, o);
    }
    void TearDown() override
    {
        // The page goes first, while dmMarketing and its datasets still exist;
        // MarketingFixture::TearDown takes them away. Deleting the receiver window does no harm
        // when there is none, as delete accepts a null pointer.
        pages.reset();
        delete MailReceiverWindow();
        MarketingFixture::TearDown();
    }
    // Returns true once the mail run has finished or its window is gone, and false after ms
    // milliseconds, so a run that hangs fails the test instead of blocking it.
    bool waitForRun(int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // processEvents leaves deleteLater requests alone when no event loop is running, so
            // they are carried out here. The window may be destroyed by this, which is why its
            // pointer is fetched again on each turn and not kept.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            TfrmMailReceiver* w = MailReceiverWindow();
            if (!w || w->finished())
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    std::unique_ptr<TWebPageControl> pages;
    TWebTabSheet* sheet = nullptr;
    TfmEventAudience* page = nullptr;
    QList<bool> figures;
    bool showEditor = false;
};

} // namespace

TEST_F(AudiencePage, AClickOrSpaceOnTheResponseCellTogglesItOnceAndRecountsTheResponses)
{
    // The contact's response is Null, not 0, to check that a click also works on a mark that was
    // never set.
    exec("insert into cm_EventMember (MarketingEvent_id, Contact_id, Company_id, HasResponse) values "
         "(1, 15, null, null), (1, null, 100, 1)");
    page->ShowRecord(true, 1);
    ClientDataSet& members = dmMarketing->cdEventMember();
    ASSERT_EQ(members.recordCount(), 2);
    // The contact has to be the first row, because the clicks below go to row 0 and the stored
    // mark is read for contact 15.
    members.first();
    EXPECT_EQ(members.fieldByName("Subject").asString(), QStringLiteral("User"));
    EXPECT_EQ(members.fieldByName("ImageIndexField").asInteger(), 1);
    DataGrid* grid = page->grdSubject();
    pages->resize(900, 400);
    pages->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pages.get()));
    QTreeView* view = grid->view();
    // The ASSERT leaves only this lambda, not the test. An invalid rectangle would mean that the
    // cell is not shown and that the click would land elsewhere.
    const auto click = [&](int column) {
        const QRect cell = view->visualRect(view->model()->index(0, column));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    };
    const auto response = [&] { return count("select HasResponse from cm_EventMember where Contact_id = 15"); };
    const int responseColumn = grid->columnOfField(QStringLiteral("HasResponse"));
    click(grid->columnOfField(QStringLiteral("Subject"))); // the name: nothing
    // Asked of the field itself, because response() turns Null into 0 and could not tell an
    // untouched mark from one that was cleared.
    EXPECT_TRUE(members.fieldByName("HasResponse").isNull());
    EXPECT_TRUE(figures.isEmpty());
    // A click that toggled twice would end at 0 again and leave two entries in figures; both are
    // checked for that reason.
    click(responseColumn); // Null becomes 1, once
    EXPECT_EQ(response(), 1);
    EXPECT_EQ(figures, QList<bool>{false});
    click(responseColumn);
    EXPECT_EQ(response(), 0);
    // Space on the current response cell stores it and counts the responses too
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, responseColumn));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(response(), 1);
    // One entry for each of the two clicks and one for the key, all asking for the responses and
    // not for the coverage.
    EXPECT_EQ(figures, (QList<bool>{false, false, false}));
    EXPECT_FALSE(members.isEditing());
    // without the write right the page only shows
    page->ShowRecord(false, 1);
    EXPECT_FALSE(page->btnNewSubject()->isEnabled());
    click(responseColumn);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(response(), 1);
    EXPECT_FALSE(members.isEditing());
}

TEST_F(AudiencePage, MassEmailReachesTheServerOneMessageEachAndCancelStopsHalfWay)
{
    SmtpSink sink;
    const qint64 account = addAccount(15, QStringLiteral("me@example.org"), 1);
    // Points the account at the sink on this machine, on the port the sink has chosen, with TLS
    // off, so no mail leaves the computer.
    exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtptls = 0, "
                        "smtpsecurity = 2, issent = 0 where id = %2")
             .arg(sink.port())
             .arg(account));
    const qint64 templ = insert(QStringLiteral("insert into cm_MailMessageTemplate (Name, Subject, Content) "
                                               "values ('T', 'Invitation', ?)"),
                                {QByteArray("<html><body><p>Hello #TONAME#</p></body></html>")});
    QList<TMassEmail::Member> members;
    // Bob's salutation holds markup and an ampersand to test the escaping. Nobody has no address
    // at all, and Alpha has one only in the second address field, the company's.
    members << TMassEmail::Member{true, "Bob", "Dear <b>Bob</b> & co", "bob@example.net", "", std::nullopt}
            << TMassEmail::Member{true, "Nobody", "Dear Nobody", "", "", std::nullopt}
            << TMassEmail::Member{false, "Alpha", "", "", "info@alpha.example", std::nullopt}
            << TMassEmail::Member{true, "Carl", "Dear Carl", "carl@example.net", "", std::nullopt}
            << TMassEmail::Member{true, "Dora", "Dear Dora", "dora@example.net", "", std::nullopt}
            << TMassEmail::Member{true, "Eve", "Dear Eve", "eve@example.net", "", std::nullopt};
    TMassEmail run;
    run.TemplateId = templ;
    QList<int> told;
    // Position counts from 1 and is reported before the message of that member is made. Bob and
    // Alpha are done by then and Nobody was skipped, so cancelling at 4 gives Sent = 2; Carl's
    // message is dropped, and Dora and Eve are not reached.
    run.Progress = [&](int position, int total) {
        told << position;
        EXPECT_EQ(total, 6);
        if (position == 4)
            run.Cancel(); // pressed while the fourth is being made
    };
    const TMassEmail::Result result = run.Send(members);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.Sent, 2);
    EXPECT_EQ(result.WithoutAddress, QStringList{"Nobody"});
    EXPECT_EQ(told, (QList<int>{1, 2, 3, 4}));

    // The mail run starts only after Send has returned, so what was made before the cancel still
    // goes out.
    StartSendReceive(true, false, true);
    ASSERT_TRUE(waitForRun());
    const QList<SmtpSink::Received> got = sink.received(2);
    // An ASSERT, because the lines below index both messages.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].rcptTos, QStringList{"bob@example.net"});
    EXPECT_EQ(got[1].rcptTos, QStringList{"info@alpha.example"}) << "a company's own address";
    // the salutation is written into the HTML as text
    const QByteArray bob = got[0].data;
    EXPECT_TRUE(bob.contains("&lt;b&gt;Bob&lt;/b&gt; &amp; co")) << bob.toStdString();
    EXPECT_TRUE(bob.contains("Subject: Invitation"));
}

TEST_F(AudiencePage, ElevenMessagesInTheComposerAreAskedForFirstAndMembersWithoutAddressAreListed)
{
    addAccount(15, QStringLiteral("me@example.org"), 1);
    exec("update cm_MailAccount set issent = 0");
    // Contacts 60 to 70, of whom 63 has no address: eleven members but only ten messages. The
    // first arg() fills both places of %1, the id and the name, and the second puts the quoted
    // address or a bare null into %2.
    for (int i = 0; i < 11; ++i)
        exec(QStringLiteral("insert into cm_Contact (id, Name, isWorker, EMailAddress1) values (%1, 'M%1', 0, %2)")
                 .arg(60 + i)
                 .arg(i == 3 ? QStringLiteral("null") : QStringLiteral("'m%1@example.net'").arg(60 + i)));
    exec("insert into cm_EventMember (MarketingEvent_id, Contact_id, HasResponse) "
         "select 1, id, 0 from cm_Contact where id between 60 and 70");
    page->ShowRecord(true, 1);
    const auto messages = [this] { return count("select count(*) from cm_MailMessage"); };
    MessageBoxRecorder boxes;
    showEditor = true;
    boxes.answerWith({mbNo});
    page->SendEmail(true);
    // The question comes although only ten of the eleven have an address, so the members are
    // counted before those without one are left out.
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgMoreThan10SenderSureToProcess"))});
    EXPECT_EQ(messages(), 0) << "No sends nothing";

    // without the composer nobody is asked; the one without an address is told at the end
    boxes.clear();
    showEditor = false;
    page->SendEmail(true);
    EXPECT_EQ(messages(), 10);
    EXPECT_EQ(page->LastMailResult().WithoutAddress, QStringList{"M63"});
    // Exactly one box, the closing list: the question must not come back when the composer is off.
    // The size is asserted because at(0) needs an entry.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).contains(QLatin1String("M63")));
}

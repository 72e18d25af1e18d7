/*
 * Drives the E-mail section's frame as user 15 over a test database. The fixture adds groups, and
 * open() makes the frame through the section opener inside a host widget. Tests act through the
 * frame and read the outcome from two sides: the datasets behind tree and list (treeNames(),
 * listIds()) and the stored rows (groupOf(), markOf()). Messages inserted after open() show up
 * only once something reads the datasets again. Answers to message boxes are queued in a
 * MessageBoxRecorder before the command that asks.
 */
#include "mail/MailFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmModify.h"
#include "framework/templates/DetailPageRegistry.h"
#include "mail/MailModule.h"
#include "mail/MailRefresh.h"
#include "mail/TfmEmail.h"
#include "platform/data/ClientDataSet.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "support/StatementRuns.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {
namespace {

using test::MessageBoxRecorder;

// The section as the main window makes it, for User (15), over his Inbox,
// a public group of Other's ("Shared") and a private one of his ("Projects").
class MailSection : public test::MailFixture
{
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        // Layouts and sizes go to an ini file under m_appDir, so they outlast a frame and can be
        // read by the next one in the same test without touching the user's settings.
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        RegisterMailModule();
        inbox = systemGroup(MailGroupInbox);
        sent = systemGroup(MailGroupSent);
        deleted = systemGroup(MailGroupDeleted);
        root = systemGroup(MailGroupRoot);
        // The third argument makes a group private when it is 1, the fourth is its owner: "Theirs"
        // is private to user 16 and must not appear for 15.
        shared = addGroup(QStringLiteral("Shared"), MailGroupUser, 0, 16);
        projects = addGroup(QStringLiteral("Projects"), MailGroupUser, 1, 15);
        theirs = addGroup(QStringLiteral("Theirs"), MailGroupUser, 1, 16);
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        host->resize(1000, 700);
    }
    void TearDown() override
    {
        // The frame is a child of host, so it goes first: after host.reset() the pointer would
        // already be dead. In a test that opened nothing it is null and delete does nothing.
        delete frame;
        frame = nullptr;
        host.reset();
        Registry::setDefaultFileName(QString());
        MailFixture::TearDown();
    }
    TfmEmail& open()
    {
        const TSectionOpener* opener = FindSectionOpener(QStringLiteral("E-mail"));
        EXPECT_NE(opener, nullptr);
        frame = static_cast<TfmEmail*>(opener->create(host.get()));
        host->layout()->addWidget(frame);
        return *frame;
    }
    // A message of User's he may read.
    qint64 readable(qint64 group, int mark, int type = MessageReceived)
    {
        // Ownership and the right to read are separate, and the tree and list ask for both;
        // addMessage() alone gives a message that its owner does not see.
        const qint64 id = addMessage(group, 15, mark, type);
        grant(id, 15, QVariant());
        return id;
    }
    QStringList treeNames() const
    {
        QStringList names;
        ClientDataSet& d = dmEmail->cdMailGroup;
        for (int r = 0; r < d.recordCount(); ++r)
            names << d.storedValue(r, d.fieldByName(QStringLiteral("Name")).index()).toString() + u':'
                         + d.storedValue(r, d.fieldByName(QStringLiteral("UnRead")).index()).toString();
        return names;
    }
    QList<qint64> listIds() const
    {
        QList<qint64> ids;
        ClientDataSet& d = dmEmail->cdMailList;
        // A closed dataset yields an empty list. The ids are sorted, so expected lists are written
        // in the order of creation, whatever order the grid shows.
        for (int r = 0; d.isActive() && r < d.recordCount(); ++r)
            ids << d.storedValue(r, d.fieldByName(QStringLiteral("id")).index()).toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    int groupRow(qint64 id) const
    {
        // The row number is what the drop checks and moveNode() take, and it also indexes
        // treeNames(). It is looked up at each use, since a reload can change the rows; -1 means
        // the group is not in the tree.
        ClientDataSet& d = dmEmail->cdMailGroup;
        for (int r = 0; r < d.recordCount(); ++r)
            if (d.storedValue(r, d.fieldByName(QStringLiteral("id")).index()).toLongLong() == id)
                return r;
        return -1;
    }
    // Moving the tree's focus is what switches the list. When the ASSERT fails it leaves only this
    // method, and the calling test goes on.
    void chooseGroup(qint64 id) { ASSERT_TRUE(frame->tlGroup()->locateKey(id)); }
    int groupOf(qint64 message) { return scalar(QStringLiteral("select group_id from cm_MailMessage where id = %1").arg(message)).toInt(); }
    int markOf(qint64 message) { return scalar(QStringLiteral("select mark from cm_MailMessage where id = %1").arg(message)).toInt(); }

    std::unique_ptr<QWidget> host;
    TfmEmail* frame = nullptr;
    qint64 inbox = 0, sent = 0, deleted = 0, root = 0, shared = 0, projects = 0, theirs = 0;
};

// The tree shows his own and public groups with the unread messages he owns
// and may read (his own right or his contact group's); the list the same
// messages, a message whose account is gone included.
TEST_F(MailSection, TreeAndListShowOnlyOwnReadableMessages)
{
    const qint64 own = readable(inbox, 0);
    const qint64 viaGroup = addMessage(inbox, 15, 3);
    grant(viaGroup, QVariant(), 7);
    addMessage(inbox, 15, 0);                                  // no right
    grant(addMessage(inbox, 16, 0), 15, QVariant());           // another's message
    readable(shared, 0);
    readable(theirs, 0);                                       // in a private group of another
    // The message is given an account that is then deleted; a list query that insists on a
    // matching account row would lose it.
    const qint64 account = addAccount(15, QStringLiteral("user@example.org"), 1);
    exec(QStringLiteral("update cm_MailMessage set account_id = %1 where id = %2").arg(account).arg(own));
    exec(QStringLiteral("delete from cm_MailAccount where id = %1").arg(account));

    open();
    EXPECT_EQ(frame->GetGroupId(), inbox);
    // Inbox counts 2: own with mark 0 and viaGroup with mark 3 are both unread. The group Theirs
    // is missing although it holds a message he owns and may read.
    EXPECT_EQ(treeNames(), (QStringList{"E-mail:0", "Inbox:2", "Outbox:0", "Sent:0", "Drafts:0", "Deleted:0",
                                        "Projects:0", "Shared:1"}));
    EXPECT_EQ(listIds(), (QList<qint64>{own, viaGroup}));
    chooseGroup(shared);
    EXPECT_EQ(listIds().size(), 1);
    chooseGroup(projects);
    EXPECT_TRUE(listIds().isEmpty()) << "an empty group";
    EXPECT_FALSE(frame->btnDelete()->isEnabled());
}

// A switch to another group shows that group's current message in the
// details, read once: every reading of a message's details costs the server
// a round trip per part of it. The details are not emptied on the way, and
// the message page reads the message's row and its parts once each.
TEST_F(MailSection, AGroupSwitchReadsTheNewMessageDetailsOnce)
{
    readable(inbox, 0);
    const qint64 inShared = readable(shared, 0);
    insert(QStringLiteral("insert into cm_MailMessagePart (message_id, filename, filecontent, isinner, FileSize) "
                          "values (?, 'offer.txt', ?, 0, 5)"),
           {inShared, QByteArray("offer")});
    QList<qint64> shown; // the ids the details were filled for
    // Notes each id the details are filled for and adds no page of its own. It holds a reference
    // to shown, so the guard below must unregister it before the test body ends; the frame lives
    // on until TearDown().
    RegisterDetailPageProvider({{}, [&shown](int, qint64 Id, const QString&, TWebPageControl&) {
                                    shown << Id;
                                    return false;
                                }});
    const auto unregister = qScopeGuard([] { ClearDetailPageProviders(); });
    open();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    const struct
    {
        const char* name;
        qint64 group;
        qint64 message; // the details' message, 0: none
    } cases[] = {{"a group with a message", shared, inShared}, {"an empty group", projects, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets what opening and the previous case filled; the new StatementRuns does the same
        // for the statements.
        shown.clear();
        const test::StatementRuns runs(db());
        chooseGroup(c.group);
        EXPECT_EQ(frame->GetCurrentId() > 0 ? frame->GetCurrentId() : 0, c.message);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last(), c.message) << "the details follow the new list";
        EXPECT_EQ(shown.count(c.message), 1) << "the new message's details are read once";
        // An empty group must still fill the details once, with id 0; otherwise the old message
        // would stay on show.
        EXPECT_EQ(shown, QList<qint64>{c.message}) << "nothing shown before the new list's message";
        const int once = c.message > 0 ? 1 : 0;
        EXPECT_EQ(runs.since(QStringLiteral("from cm_MailMessage where")), once) << "the message's row";
        EXPECT_EQ(runs.since(QStringLiteral("from cm_MailMessagePart where message_id")), once) << "its parts";
    }
}

// The filter's condition stays inside its own parentheses behind the owner
// and rights restriction: an "or" in it shows nothing more.
TEST_F(MailSection, AFilterWithOrCannotWidenTheList)
{
    const qint64 own = readable(inbox, 0);
    addMessage(inbox, 15, 0);                        // no right
    grant(addMessage(inbox, 16, 0), 15, QVariant()); // another's
    readable(projects, 0);                           // another group
    // With the subject set to x the comparison fails on each row, so what appears can come from "1
    // = 1" alone. Without the parentheses "and" would bind first, and "owner and rights and
    // subject or 1 = 1" would be true for all four messages.
    exec(QStringLiteral("update cm_MailMessage set messagesubject = 'x'"));
    email().OpenMailList(inbox, TSQLBoundText{QStringLiteral("cm_MailMessage.messagesubject = :subject or 1 = 1"),
                                              {{QStringLiteral("subject"), QStringLiteral("nothing")}}});
    EXPECT_EQ(listIds(), (QList<qint64>{own}));
    // The same condition without the "or" must show nothing, so the bound value does reach the
    // query.
    email().OpenMailList(inbox, TSQLBoundText{QStringLiteral("cm_MailMessage.messagesubject = :subject"),
                                              {{QStringLiteral("subject"), QStringLiteral("nothing")}}});
    EXPECT_TRUE(listIds().isEmpty()) << "the bound value narrows";
}

TEST_F(MailSection, DropRefusals)
{
    readable(inbox, 0);
    open();
    ASSERT_TRUE(frame->grdData()->locateKey(listIds().first()));
    const struct
    {
        const char* name;
        qint64 target;
        bool accepted;
    } messages[] = {{"onto its own group", inbox, false},
                    {"onto the root", root, false},
                    {"onto Sent", sent, true},
                    {"onto a user group", projects, true}};
    for (const auto& c : messages) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame->CanDropMessages(groupRow(c.target)), c.accepted);
    }
    // Groups follow other rules than messages: Sent takes messages but no group, while Inbox takes
    // a user group as a child. Inbox and the root cannot be dragged themselves.
    const struct
    {
        const char* name;
        qint64 dragged, target;
        bool accepted;
    } groups[] = {{"onto itself", projects, projects, false},
                  {"onto its own parent", projects, root, false},
                  {"onto Sent", projects, sent, false},
                  {"onto Inbox", projects, inbox, true},
                  {"onto another group", projects, shared, true},
                  {"a system group", inbox, projects, false},
                  {"the root", root, projects, false}};
    for (const auto& c : groups) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame->CanDropGroup(groupRow(c.dragged), groupRow(c.target)), c.accepted);
    }
}

// Messages dropped on a group move there by one statement; another user's
// group moved by User is refused by the store with its message.
TEST_F(MailSection, DroppedMessagesMoveAndAGroupOfAnotherStaysWhereItWas)
{
    const qint64 a = readable(inbox, 0);
    const qint64 b = readable(inbox, 1);
    const qint64 c = readable(inbox, 1);
    open();
    // Nothing stays selected, so the drop moves just the focused message a and leaves b and c.
    frame->grdData()->selectAll();
    frame->grdData()->clearSelection();
    ASSERT_TRUE(frame->grdData()->locateKey(a));
    frame->DropMessages(groupRow(projects));
    EXPECT_EQ(groupOf(a), projects);
    EXPECT_EQ(groupOf(b), inbox);
    EXPECT_EQ(frame->GetGroupId(), inbox) << "the tree stays on the group the messages came from";
    EXPECT_EQ(listIds(), (QList<qint64>{b, c}));
    EXPECT_EQ(treeNames().at(groupRow(projects)), QStringLiteral("Projects:1"));

    MessageBoxRecorder boxes;
    try {
        // The store refuses because Shared belongs to user 16; the message box appears and Abort
        // ends the move. The next line is reached only if the move went through.
        frame->tlGroup()->moveNode(groupRow(shared), groupRow(projects));
        ADD_FAILURE() << "another user's group moved";
    } catch (const Abort&) {
    }
    EXPECT_EQ(scalar(QStringLiteral("select Parent_id from cm_MailGroup where id = %1").arg(shared)).toLongLong(), root);
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgMailOnlyOwnerChangesGroup"))});
}

TEST_F(MailSection, DeletingMovesToDeletedAndDeletesThereForGood)
{
    const qint64 a = readable(inbox, 0);
    const qint64 b = readable(inbox, 1);
    open();
    MessageBoxRecorder boxes;
    ASSERT_TRUE(frame->grdData()->locateKey(a));
    frame->DeleteSelectedMessages();
    EXPECT_TRUE(boxes.texts().isEmpty()) << "outside Deleted without a question";
    EXPECT_EQ(groupOf(a), deleted);
    EXPECT_EQ(listIds(), (QList<qint64>{b}));
    // The focus must pass to a remaining message, as a, which was current, has left the list.
    EXPECT_EQ(frame->GetCurrentId(), b);

    chooseGroup(deleted);
    ASSERT_EQ(listIds(), (QList<qint64>{a}));
    boxes.answerWith({mbYes});
    frame->DeleteSelectedMessages();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("Delete selected messages?"))});
    EXPECT_EQ(count(QStringLiteral("cm_MailMessage"), QStringLiteral("id = %1").arg(a)), 0);
    EXPECT_TRUE(listIds().isEmpty());

    // all messages of a group go to Deleted after the question
    chooseGroup(inbox);
    boxes.clear();
    boxes.answerWith({mbYes});
    frame->DeleteGroupMessages();
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(groupOf(b), deleted);
}

// A user group goes under Deleted first and for good from there; system
// groups offer neither command.
TEST_F(MailSection, GroupDeleteTwoStepsAndSystemGroupsKeepTheirCommands)
{
    open();
    for (qint64 system : {root, inbox, sent, deleted}) {
        chooseGroup(system);
        frame->UpdateButtons();
        EXPECT_FALSE(frame->Action(QStringLiteral("miEditGroup"))->isEnabled());
        EXPECT_FALSE(frame->Action(QStringLiteral("miDeleteGroup"))->isEnabled());
    }
    chooseGroup(projects);
    frame->UpdateButtons();
    ASSERT_TRUE(frame->Action(QStringLiteral("miDeleteGroup"))->isEnabled());
    MessageBoxRecorder boxes;
    // One yes for each of the two DeleteGroup() calls. The first moves the group under Deleted;
    // the second finds it there and removes the row.
    boxes.answerWith({mbYes, mbYes});
    frame->DeleteGroup();
    EXPECT_EQ(scalar(QStringLiteral("select Parent_id from cm_MailGroup where id = %1").arg(projects)).toLongLong(),
              deleted);
    chooseGroup(projects);
    frame->DeleteGroup();
    EXPECT_EQ(count(QStringLiteral("cm_MailGroup"), QStringLiteral("id = %1").arg(projects)), 0);
}

// Marks change the row's look and the tree's count; the group-wide marks too.
TEST_F(MailSection, MarksAndTheirCounts)
{
    // Marks 0 and 3 are unread, 1 and 4 their read counterparts. Marking as read therefore takes 0
    // to 1 and 3 to 4, which keeps the composed message apart from the received one.
    const qint64 received = readable(inbox, 0);
    const qint64 reply = readable(inbox, 3, MessageComposed);
    const qint64 read = readable(inbox, 1);
    open();
    // Focuses the row, because the style is asked for the view's current index. A call thus
    // changes which message MarkSelected() acts on: received is located again after style(read),
    // while after style(received) the focus is already right.
    const auto style = [&](qint64 id) {
        EXPECT_TRUE(frame->grdData()->locateKey(id));
        const int row = frame->grdData()->focusedSourceRow();
        const QModelIndex index = frame->grdData()->view()->currentIndex();
        EXPECT_GE(row, 0);
        return frame->grdData()->cellStyle(index, false).font;
    };
    EXPECT_TRUE(style(received).bold());
    EXPECT_FALSE(style(received).italic());
    EXPECT_TRUE(style(reply).bold() && style(reply).italic());
    EXPECT_FALSE(style(read).bold());
    EXPECT_EQ(treeNames().at(groupRow(inbox)), QStringLiteral("Inbox:2"));

    ASSERT_TRUE(frame->grdData()->locateKey(received));
    frame->MarkSelected(true);
    EXPECT_EQ(markOf(received), 1);
    EXPECT_EQ(treeNames().at(groupRow(inbox)), QStringLiteral("Inbox:1"));
    EXPECT_FALSE(style(received).bold());
    frame->MarkSelected(false);
    EXPECT_EQ(markOf(received), 0);

    MessageBoxRecorder boxes;
    boxes.answerWith({mbYes});
    // The message received was set back to unread just before, so both unread messages change and
    // the count falls from 2 to 0.
    frame->MarkGroup(true);
    EXPECT_EQ(markOf(received), 1);
    EXPECT_EQ(markOf(reply), 4);
    EXPECT_EQ(treeNames().at(groupRow(inbox)), QStringLiteral("Inbox:0"));
}

// Inbox -> Sent -> Inbox: each group comes back with its own columns; a
// group never shown starts with the grid as it stood.
TEST_F(MailSection, EachGroupKeepsItsOwnLayout)
{
    open();
    DataGrid* grid = frame->grdData();
    const int subject = grid->columnOfField(QStringLiteral("messagesubject"));
    ASSERT_GE(subject, 0);
    ASSERT_TRUE(grid->isColumnVisible(subject));
    // The column is hidden while Inbox is shown. Sent has no layout yet and takes it over hidden;
    // showing it there must change Sent alone, so Inbox brings it back hidden and Sent visible.
    grid->setColumnVisible(subject, false);
    chooseGroup(sent);
    EXPECT_EQ(frame->LoadedLayoutGroup(), sent);
    EXPECT_FALSE(grid->isColumnVisible(subject)) << "a new group starts as the grid stood";
    grid->setColumnVisible(subject, true);
    chooseGroup(inbox);
    EXPECT_FALSE(grid->isColumnVisible(subject));
    chooseGroup(sent);
    EXPECT_TRUE(grid->isColumnVisible(subject));
}

// The left area with the groups and the detail pages keep the sizes the
// user dragged them to, for the next time the section is made.
TEST_F(MailSection, TheLeftAreaAndTheDetailPagesKeepTheirSizes)
{
    host->resize(1600, 900); // room for the list beside a wider left area
    open();
    host->show();
    QSplitter* left = frame->spCommandManager();
    auto* details = frame->findChild<QSplitter*>(QStringLiteral("spDetail"));
    ASSERT_NE(details, nullptr);
    // Until the window is laid out the splitters have no real sizes, so measuring or dragging
    // earlier would be meaningless.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->width() > 1000 && details->sizes().value(1) > 0; }, 10000));
    // dragged by their handles, as the user does
    const auto drag = [](QSplitter* splitter, QPoint by) {
        // Handle 1 lies between the first and second area; handle 0 is kept hidden by QSplitter.
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        // The move is built by hand so that it reports the left button as held, without which the
        // handle ignores it.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + by), handle->mapToGlobal(QPointF(from + by)), Qt::LeftButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + by);
    };
    const int leftBefore = left->sizes().value(0), detailsBefore = details->sizes().value(1);
    drag(left, QPoint(60, 0));
    drag(details, QPoint(0, -50));
    // The sizes are measured again instead of adding 60 and 50, since minimum sizes can shorten a
    // drag.
    const int leftAfter = left->sizes().value(0), detailsAfter = details->sizes().value(1);
    ASSERT_NE(leftAfter, leftBefore);
    ASSERT_NE(detailsAfter, detailsBefore);
    // written when the drag stops, before the section goes
    const auto stored = [](const char* name) {
        return ReadRegistryInteger(QStringLiteral("fmEmail\\Scroll"), QString::fromLatin1(name), -1);
    };
    // The value may be written later than the release, so it is waited for. HScroll holds the
    // height of the details and VScroll the width of the left area, which is also kept as
    // pnlActionsAreaWidth.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored("HScroll") == detailsAfter; }, 10000)) << stored("HScroll");
    EXPECT_EQ(stored("VScroll"), leftAfter);
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("fmEmail"), QStringLiteral("pnlActionsAreaWidth"), -1), leftAfter);

    // The details pointer dies with the frame and is looked up again in the new one, which can
    // know the sizes from the registry only.
    delete frame;
    frame = nullptr;
    open();
    details = frame->findChild<QSplitter*>(QStringLiteral("spDetail"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->width() > 1000; }, 10000));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->spCommandManager()->sizes().value(0) == leftAfter; }, 10000))
        << frame->spCommandManager()->sizes().value(0) << " " << leftAfter;
    EXPECT_TRUE(QTest::qWaitFor([&] { return details->sizes().value(1) == detailsAfter; }, 10000))
        << details->sizes().value(1) << " " << detailsAfter;
}

TEST_F(MailSection, OpenerLocatesAMessageInItsGroup)
{
    // The section opens on Inbox, and Projects has two messages, so locating has to change the
    // group and then pick the right row.
    readable(inbox, 0);
    const qint64 other = readable(projects, 1);
    readable(projects, 0);
    open();
    const TSectionOpener* opener = FindSectionOpener(QStringLiteral("E-mail"));
    TSectionRequest request;
    request.id = int(other);
    EXPECT_TRUE(opener->locate(frame, request));
    EXPECT_EQ(frame->GetGroupId(), projects);
    EXPECT_EQ(frame->GetCurrentId(), other);
    request.id = int(addMessage(inbox, 16, 0)); // another's message: not found
    EXPECT_FALSE(opener->locate(frame, request));
}

// The refresh cue reads the tree and the list again only while the section
// is shown; without an account the warning shows and "Create" is off.
TEST_F(MailSection, RefreshCueAndAccountWarning)
{
    readable(inbox, 1);
    open();
    // The host is not shown yet, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the panel would show with the frame.
    EXPECT_TRUE(frame->pnlAccountWarning()->isVisibleTo(frame));
    EXPECT_FALSE(frame->btnNew()->isEnabled());
    EXPECT_FALSE(frame->btnReply()->isEnabled());

    // Inserted behind the open list, so it appears only if the cue causes a new reading.
    readable(inbox, 0);
    MailRefresh::instance().Post(MailRefresh::FromRun);
    QCoreApplication::processEvents();
    EXPECT_EQ(listIds().size(), 1) << "not shown: nothing read";
    host->show();
    MailRefresh::instance().Post(MailRefresh::FromRun);
    QCoreApplication::processEvents();
    EXPECT_EQ(listIds().size(), 2);
    EXPECT_EQ(treeNames().at(groupRow(inbox)), QStringLiteral("Inbox:1"));

    addAccount(15, QStringLiteral("user@example.org"), 1);
    // The dataset cdAccount still holds the rows read before the account was added; it is read
    // anew, and UpdateButtons() then goes by it.
    email().cdAccount.close();
    email().cdAccount.open();
    frame->UpdateButtons();
    EXPECT_FALSE(frame->pnlAccountWarning()->isVisibleTo(frame));
    EXPECT_TRUE(frame->btnNew()->isEnabled());
    EXPECT_TRUE(frame->btnReply()->isEnabled());
}

} // namespace
} // namespace vcrm

// The message composer on a real database, driven offscreen as a user would:
// each way of opening it, what closing stores and where, what a hostile
// message can make a reply send, the refusals of bad input, and Send reaching
// an SMTP server through the silent run.
#include "MailFixture.h"

#include "core/ServiceRoutines.h"
#include "mail/MailModule.h"
#include "mail/MessageDocument.h"
#include "mail/MessageEditorOpening.h"
#include "mail/ReceivedMail.h"
#include "mail/TfmEmailContent.h"
#include "mail/TfmMailTemplateContent.h"
#include "mail/TfrmEmailMessageEdit.h"
#include "mail/TfrmMailReceiver.h"
#include "controls/TWebStyleButton.h"
#include "platform/grid/DataGrid.h"
#include "platform/mail/ReceivedMessage.h"
#include "MailServers.h"
#include "support/FileLocks.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTest>
#include <QAbstractItemView>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vcrm {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Gives the composer a temporary folder of its own, which QTemporaryDir removes together with the
// fixture. SetUp puts the object into ServiceOptions and TearDown puts the former one back.
class ComposerOptions : public IServiceOptions
{
public:
    // QTemporaryDir gives its path without a slash at the end. It is added here so that a file
    // name can be appended directly.
    QString TempPath() const override { return dir.path() + u'/'; }
    // Does nothing, so the code under test cannot move the folder away from dir.
    void SetTempPath(const QString&) override {}
    // Day numbers up to 5 count as checked: 5 gives true and 6 gives false.
    bool IsWorkDayChecked(int day) const override { return day <= 5; }
    QTemporaryDir dir;
};

// Encodes a small blue picture in memory. Each call gives the same bytes, so a test may store one
// result and compare what was sent with another.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Waits until `done` holds, letting the program's events through meanwhile;
// a wait that ends without it fails the test.
bool waitUntil(const std::function<bool()>& done)
{
    // The wait ends as soon as the condition holds and gives false after 20 seconds. The failure
    // itself comes from the EXPECT or ASSERT around the call, so a bare call would pass unnoticed.
    return QTest::qWaitFor(done, 20000);
}

// Runs the composer as user 15 against a fresh database. A test usually goes through open, fills
// the boxes, leaves through closeWith or send, and then reads the stored row with newest, row and
// recipientsOf. closeWith and send both return true when the composer has gone and freed itself,
// so its pointer must not be used after that.
class MailComposer : public test::MailFixture
{
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        RegisterMailModule();
        // other tests of the process may have taken the hooks out
        InstallMailReceiverWindow();
        InstallMessageEditor();
        // The global is a bare pointer to a member of this fixture. Without the former value put
        // back in TearDown it would point to a destroyed object in the next test.
        m_saved = ServiceOptions;
        ServiceOptions = &options;
        account = addAccount(15, QStringLiteral("me@example.org"), 1);
        inbox = systemGroup(MailGroupInbox);
        outbox = systemGroup(MailGroupOutbox);
        drafts = systemGroup(MailGroupDrafts);
    }
    void TearDown() override
    {
        // a composer a failed test left open goes without its question
        QList<QPointer<TfrmEmailMessageEdit>> left;
        // The composers are collected first and deleted afterwards, so no deletion takes place
        // while the widget list is being walked.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<TfrmEmailMessageEdit*>(w))
                left.append(c);
        // Deleting one composer may take another with it. Its QPointer is then null, and deleting
        // null does nothing.
        for (const QPointer<TfrmEmailMessageEdit>& c : left)
            delete c.data();
        // There may be no such window, in which case this deletes null, which is allowed.
        delete MailReceiverWindow();
        // The chooser is static, and a test may have set a lambda that refers to its local
        // variables, so it must not stay for the next test.
        TfrmEmailMessageEdit::setAttachChooser({});
        ServiceOptions = m_saved;
        MailFixture::TearDown();
    }

    // A received message in the Inbox with its recipients (type, address).
    qint64 received(const QString& content, const QList<QPair<int, QString>>& recipients = {},
                    const QString& subject = QStringLiteral("Quarterly <figures>"), int mark = 1)
    {
        // The sender's name and the default subject contain angle brackets on purpose, so that the
        // quote in a reply shows whether they are escaped. The priority is 1, and answers to this
        // message are expected to keep it.
        const qint64 id = insert(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, "
                                                "account_id, messagesubject, sendername, senderaddress, messagedate, "
                                                "priority, content) values (?, 15, ?, 462, ?, ?, ?, ?, ?, 1, ?)"),
                                 {inbox, mark, account, subject, QStringLiteral("Eve <b>Evil</b>"),
                                  QStringLiteral("eve@example.net"), QDateTime(QDate(2026, 3, 4), QTime(10, 30)),
                                  content});
        grant(id, 15, QVariant());
        // Type 1 fills the To box and type 2 the copy box. The rows are inserted in the order
        // given, which is also the order in which a reply lists them.
        for (const auto& [type, address] : recipients)
            insert(QStringLiteral("insert into cm_MailMessageRecipient (mailmessage_id, recipttype, emailaddress) "
                                  "values (?, ?, ?)"),
                   {id, type, address});
        return id;
    }
    // A composed message kept in a folder.
    qint64 composed(qint64 group, int mark, const QString& to)
    {
        // No priority is written here, yet the tests find 3 after the message has been saved or
        // sent, which is why 3 is the default in where().
        const qint64 id = insert(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, "
                                                "account_id, messagesubject, senderaddress, content) "
                                                "values (?, 15, ?, 450, ?, 'Kept', 'me@example.org', '<p>kept</p>')"),
                                 {group, mark, account});
        grant(id, 15, QVariant());
        insert(QStringLiteral("insert into cm_MailMessageRecipient (mailmessage_id, recipttype, emailaddress) "
                              "values (?, 1, ?)"),
               {id, to});
        return id;
    }
    qint64 addPart(qint64 message, const QString& name, const QByteArray& content, int isInner)
    {
        // isInner is 1 for a picture the body refers to and 0 for a file attached beside it. The
        // size is taken from the content, so the two agree.
        return insert(QStringLiteral("insert into cm_MailMessagePart (message_id, filename, filecontent, isinner, "
                                     "filesize) values (?, ?, ?, ?, ?)"),
                      {message, name, content, isInner, content.size()});
    }

    // Opens the composer as the program does and shows it.
    TfrmEmailMessageEdit* open(qint64 message, int mode, bool browse = false, qint64 templ = 0)
    {
        // Message 0 starts a new one. Mode 0 opens a message as it is, 1 replies, 2 replies to all
        // and 3 forwards. The composer is found through the global frmEmailMessageEdit, which
        // names the latest one, so a test that opens a second beside the first has to wait for the
        // pointer to change.
        ShowMessageEditor(message, templ, browse, false, mode);
        EXPECT_TRUE(waitUntil([] { return frmEmailMessageEdit && frmEmailMessageEdit->isVisible(); }));
        return frmEmailMessageEdit;
    }
    static void type(TfrmEmailMessageEdit* c, const QString& text)
    {
        // Writes through a cursor at the end of the document, so it needs no keyboard focus and
        // leaves the text already there, such as a quote, in place.
        QTextCursor cursor = c->ContentFrame()->HTML()->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    // Closes the composer, answering the boxes it shows; true when it went.
    bool closeWith(TfrmEmailMessageEdit* c, std::initializer_list<TMsgDlgBtn> answers = {})
    {
        // A composer that closes deletes itself, after which c dangles. The QPointer turns null at
        // that moment and is what the result is read from.
        QPointer<TfrmEmailMessageEdit> guard(c);
        // The answers are queued before close(), because the question comes up and is answered
        // inside that call. With none given, the caller expects a close without a question.
        boxes.answerWith(answers);
        // a composer that goes frees itself once the events run
        if (c->close()) {
            EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
        }
        return guard.isNull();
    }
    bool send(TfrmEmailMessageEdit* c)
    {
        // Triggering may already free the composer, so from here on only the guard is looked at
        // and not c.
        QPointer<TfrmEmailMessageEdit> guard(c);
        c->command(QStringLiteral("btnSend"))->trigger();
        // sent, it closes and frees itself; refused, it stays shown
        if (guard && !guard->isVisible()) {
            EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
        }
        return guard.isNull();
    }
    // The composed messages stored since the fixture's rows: id, group, mark.
    qint64 newest() { return scalar(QStringLiteral("select max(id) from cm_MailMessage")).toLongLong(); }
    // Joins five columns into one text for a comparison with where(). Group 12, mark 3, type 450,
    // account 7 and priority 1 give 12:3:450:7:1. A null in any of them makes the whole text
    // empty, which then matches nothing where() builds.
    QString row(qint64 id)
    {
        return scalar(QStringLiteral("select group_id || ':' || mark || ':' || messagetype || ':' || account_id "
                                     "|| ':' || priority from cm_MailMessage where id = %1")
                          .arg(id))
            .toString();
    }
    // Builds the expected text in the order row() uses. The account is the fixture's, so a message
    // sent from another account would not match.
    QString where(qint64 group, int mark, int type = MessageComposed, int priority = 3)
    {
        return QStringLiteral("%1:%2:%3:%4:%5").arg(group).arg(mark).arg(type).arg(account).arg(priority);
    }
    QStringList recipientsOf(qint64 id)
    {
        return column(QStringLiteral("select recipttype || ' ' || emailaddress from cm_MailMessageRecipient "
                                     "where mailmessage_id = %1 order by id")
                          .arg(id));
    }
    // In these tests a received message starts with 1 and gets 4 once a reply to it is stored, or
    // 6 once it has been forwarded. The answer itself has 3 for a reply and 5 for a forward.
    int mark(qint64 id)
    {
        return scalar(QStringLiteral("select mark from cm_MailMessage where id = %1").arg(id)).toInt();
    }
    // The table name becomes part of the SQL text as it stands, so it has to be a plain name
    // written in the test.
    int count(const QString& table)
    {
        return scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }

    // The account sends to the local SMTP sink, at once after Send.
    void sendThrough(const test::SmtpSink& sink)
    {
        // The sink's port is known only at run time, so the account row is rewritten here. This
        // has to happen before Send, whose run connects to the server named in that row.
        exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtptls = 0, "
                            "smtpsecurity = 2, issent = 1 where id = %2")
                 .arg(sink.port())
                 .arg(account));
    }
    // Waits until the send run the composer started has ended.
    static void waitForTheSendRun()
    {
        // Also true when there is no receiver window at all, so it does not prove that anything
        // was sent. The tests look into the sink afterwards for that.
        EXPECT_TRUE(waitUntil([] { return !MailReceiverWindow() || MailReceiverWindow()->finished(); }));
    }

    ComposerOptions options;
    test::MessageBoxRecorder boxes;
    // The options found in place at the start. TearDown hands them back.
    IServiceOptions* m_saved = nullptr;
    // Ids read from the database in SetUp; until then they are 0.
    qint64 account = 0, inbox = 0, outbox = 0, drafts = 0;
};

// ---- opening modes

TEST_F(MailComposer, ANewMessageFromATemplateTakesItsSubjectBodyAndFiles)
{
    const qint64 templ = insert(QStringLiteral("insert into cm_MailMessageTemplate (Name, Subject, Content) "
                                               "values ('Offer', 'Our offer', ?)"),
                                {QByteArray("<p>Dear customer</p>")});
    // IsInner is 0, so the file has to appear among the attachments and not as a picture in the
    // text.
    insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner) "
                          "values (?, 'prices.txt', ?, 0)"),
           {templ, QByteArray("price list")});
    // Message 0 together with a template id: a new message that starts from the template.
    TfrmEmailMessageEdit* c = open(0, 0, false, templ);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetSubject(), QStringLiteral("Our offer"));
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Message - Our offer"));
    EXPECT_TRUE(c->ContentFrame()->HTML()->toPlainText().contains(QLatin1String("Dear customer")));
    ASSERT_EQ(c->ContentFrame()->Attachments().size(), 1);
    EXPECT_EQ(c->edAccount()->currentText(), QStringLiteral("Sender (me@example.org)"));
    EXPECT_FALSE(c->command(QStringLiteral("btnReply"))->isEnabled());
    // The info panel is hidden while it has nothing to say. The high priority chosen further down
    // brings it up.
    EXPECT_TRUE(c->pnlInfo()->isHidden());

    // the HTML code page edits the body itself
    c->pcDisplay()->setCurrentIndex(1);
    // The source box is looked up by its object name, so a rename in the frame makes the ASSERT
    // below fail and does not crash the test.
    auto* source = c->ContentFrame()->findChild<QPlainTextEdit*>(QStringLiteral("Source"));
    ASSERT_NE(source, nullptr);
    EXPECT_THAT(source->toPlainText().toStdString(), HasSubstr("Dear customer"));
    // The replacement is made in the HTML source and not in the document. It reaches the document
    // when the page is switched back.
    source->setPlainText(source->toPlainText().replace(QStringLiteral("Dear customer"), QStringLiteral("Dear Boris")));
    c->pcDisplay()->setCurrentIndex(0);
    EXPECT_TRUE(c->ContentFrame()->HTML()->toPlainText().contains(QLatin1String("Dear Boris")));

    c->edRecipients()->setEditText(QStringLiteral("buyer@example.net"));
    c->command(QStringLiteral("btnHighPriority"))->trigger();
    EXPECT_FALSE(c->pnlInfo()->isHidden());
    EXPECT_EQ(c->lblMessage()->text(), QStringLiteral("This message is high priority"));
    // an untouched close still asks; Yes keeps it as a new draft (kind 0)
    ASSERT_TRUE(closeWith(c, {mbYes}));
    EXPECT_THAT(boxes.texts(), ElementsAre(TranslateText(QStringLiteral("msgSaveMailMessage"))));
    const qint64 id = newest();
    // Priority 1 comes from the btnHighPriority command above; an ordinary new draft would have 3.
    EXPECT_EQ(row(id), where(drafts, 0, MessageComposed, 1));
    EXPECT_THAT(recipientsOf(id), ElementsAre("1 buyer@example.net"));
    EXPECT_THAT(scalar(QStringLiteral("select content from cm_MailMessage where id = %1").arg(id)).toString().toStdString(),
                HasSubstr("Dear Boris"));
    // The template's file is copied into a part row of the new message, with its name and content
    // unchanged.
    EXPECT_EQ(scalar(QStringLiteral("select filename || '=' || filecontent from cm_MailMessagePart "
                                    "where message_id = %1").arg(id)).toString(),
              QStringLiteral("prices.txt=price list"));
}

TEST_F(MailComposer, AStoredReceivedMessageReadOnlyClosesWithoutQuestionAndCanBeAnswered)
{
    const qint64 id = received(QStringLiteral("<p>Read me</p>"), {{1, QStringLiteral("me@example.org")},
                                                                  {2, QStringLiteral("boss@example.net")}});
    // The third argument opens the message for reading only. That is why closing it further down
    // asks nothing.
    TfrmEmailMessageEdit* c = open(id, 0, true);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->ContentFrame()->HTML()->isReadOnly());
    EXPECT_EQ(c->edRecipients()->currentText(), QStringLiteral("me@example.org"));
    EXPECT_EQ(c->edCopyRecipients()->currentText(), QStringLiteral("boss@example.net"));
    EXPECT_TRUE(c->edSubject()->isReadOnly());
    for (const char* name : {"btnSend", "btnAttach", "btnPaste", "btnBold", "btnJustifyLeft", "btnOrder"})
        EXPECT_FALSE(c->command(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_FALSE(c->edAccount()->isEnabled());
    for (const char* name : {"btnReply", "btnReplyToAll", "btnForward"})
        EXPECT_TRUE(c->command(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(c->command(QStringLiteral("btnHighPriority"))->isChecked()) << "stored priority 1";

    // Reply opens a second composer beside the first
    c->command(QStringLiteral("btnReply"))->trigger();
    // The first composer is still visible, so being visible is no sign of the second one. The wait
    // holds only once the global names a different window.
    ASSERT_TRUE(waitUntil([&] { return frmEmailMessageEdit && frmEmailMessageEdit != c && frmEmailMessageEdit->isVisible(); }));
    TfrmEmailMessageEdit* answer = frmEmailMessageEdit;
    ASSERT_NE(answer, c);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(answer->GetSubject(), QStringLiteral("RE: Quarterly <figures>"));
    for (const char* name : {"btnReply", "btnReplyToAll", "btnForward"})
        EXPECT_FALSE(answer->command(QString::fromLatin1(name))->isEnabled()) << name;
    // Answered with No, so that the reply stores nothing and leaves the message's mark at 1 for
    // the check at the end.
    ASSERT_TRUE(closeWith(answer, {mbNo}));

    // Counted after the answer has closed, so the comparison concerns only the closing of the
    // first window.
    const int messages = count(QStringLiteral("cm_MailMessage"));
    ASSERT_TRUE(closeWith(c));
    EXPECT_TRUE(boxes.texts().size() == 1) << "only the answer's question";
    EXPECT_EQ(count(QStringLiteral("cm_MailMessage")), messages);
    EXPECT_EQ(mark(id), 1) << "closing without storing marks nothing";
}

TEST_F(MailComposer, RepliesGoToTheSenderOrToAllButTheUserAndMarkTheSourceOnceStored)
{
    const qint64 id = received(QStringLiteral("<p>Original text</p>"),
                               {{1, QStringLiteral("me@example.org")},
                                {1, QStringLiteral("colleague@example.net")},
                                {2, QStringLiteral("USER@example.org")},
                                {2, QStringLiteral("boss@example.net")},
                                {3, QStringLiteral("hidden@example.net")}});
    struct Case
    {
        int mode;
        const char* to;
        int sourceMark;
    };
    // Mode 1 answers the sender alone. Mode 2 puts the sender first, followed by the remaining
    // recipients in their stored order.
    const Case cases[] = {
        {1, "eve@example.net", 4},
        // the user's own account and contact addresses are left out
        {2, "eve@example.net;colleague@example.net;boss@example.net", 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        // The round before left the mark at 4. It is set back to 1, or a reply that marks nothing
        // would pass unnoticed.
        exec(QStringLiteral("update cm_MailMessage set mark = 1 where id = %1").arg(id));
        TfrmEmailMessageEdit* c = open(id, k.mode);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->edRecipients()->currentText(), QString::fromLatin1(k.to));
        // A reply to all moves the former copy recipients into the To box, so both copy boxes stay
        // empty in either mode.
        EXPECT_EQ(c->edCopyRecipients()->currentText(), QString());
        EXPECT_EQ(c->edBlindCopyRecipients()->currentText(), QString());
        EXPECT_EQ(c->GetSubject(), QStringLiteral("RE: Quarterly <figures>"));
        EXPECT_TRUE(c->ContentFrame()->Attachments().isEmpty());
        const QString text = c->ContentFrame()->HTML()->toPlainText();
        EXPECT_THAT(text.toStdString(), HasSubstr("Original text"));
        // The plain text shows the tags literally only when they were escaped in the HTML. Taken
        // as markup, <b> would have vanished from it.
        EXPECT_THAT(text.toStdString(), HasSubstr("From: Eve <b>Evil</b> [eve@example.net]"));
        EXPECT_THAT(text.toStdString(),
                    HasSubstr("To: me@example.org;colleague@example.net;USER@example.org;boss@example.net"));
        EXPECT_THAT(text.toStdString(), HasSubstr("Subject: Quarterly <figures>"));

        // No stores nothing and leaves the answered message as it was
        ASSERT_TRUE(closeWith(c, {mbNo}));
        EXPECT_EQ(mark(id), 1);

        c = open(id, k.mode);
        // Remembers the highest id, so the ASSERT below shows that sending added a row and did not
        // write into the answered one.
        const qint64 before = newest();
        ASSERT_TRUE(send(c));
        const qint64 sent = newest();
        ASSERT_GT(sent, before);
        // The answer itself carries mark 3 in the Outbox, while the message it answers gets 4.
        EXPECT_EQ(row(sent), where(outbox, 3, MessageComposed, 1)) << "the answer keeps the high priority";
        // Each address becomes a row of its own: the To text of mode 2 splits at the semicolons
        // into three.
        EXPECT_EQ(recipientsOf(sent).size(), QString::fromLatin1(k.to).split(u';').size());
        EXPECT_EQ(mark(id), k.sourceMark);
    }
}

TEST_F(MailComposer, AReplyUsesTheAnsweredAccountWhenItIsTheUsersElseTheDefault)
{
    const qint64 second = addAccount(15, QStringLiteral("sales@example.org"), 0);
    // Belongs to contact 16, so it must not be offered to user 15, although it is a default
    // account and the answered message names it.
    const qint64 foreign = addAccount(16, QStringLiteral("other@example.org"), 1);
    const struct
    {
        qint64 answered;
        const char* shown;
    } cases[] = {{second, "Sender (sales@example.org)"}, {foreign, "Sender (me@example.org)"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shown);
        const qint64 id = received(QStringLiteral("<p>x</p>"));
        // received() writes the fixture's account into each row, so the account to be tested is
        // put in afterwards.
        exec(QStringLiteral("update cm_MailMessage set account_id = %1 where id = %2").arg(k.answered).arg(id));
        TfrmEmailMessageEdit* c = open(id, 1);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->edAccount()->count(), 2) << "only the user's own accounts";
        EXPECT_EQ(c->edAccount()->currentText(), QString::fromLatin1(k.shown));
        EXPECT_EQ(c->AccountAddress(), QString::fromLatin1(k.shown).section(u'(', 1).chopped(1));
        ASSERT_TRUE(closeWith(c, {mbNo}));
    }
}

TEST_F(MailComposer, AForwardStoresTheTwoFilesAnewAndMarksTheSource)
{
    const qint64 id = received(QStringLiteral("<p>See attached</p>"), {{1, QStringLiteral("me@example.org")}});
    const qint64 first = addPart(id, QStringLiteral("report.pdf"), QByteArray("%PDF report"), 0);
    // A name with folders in it. It has to be stored as "bashrc", without the path and the leading
    // dot, so that it cannot lead out of the folder the files are written to.
    const qint64 second = addPart(id, QStringLiteral("../../.bashrc"), QByteArray("rc"), 0);
    TfrmEmailMessageEdit* c = open(id, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetSubject(), QStringLiteral("FW: Quarterly <figures>"));
    EXPECT_EQ(c->edRecipients()->currentText(), QString());
    const auto items = c->ContentFrame()->Attachments();
    ASSERT_EQ(items.size(), 2);
    for (const auto& item : items) {
        // Part id 0 means the file is new to this message. It is written out to a path and stored
        // again, and does not refer to the row of the forwarded message.
        EXPECT_EQ(item.partId, 0);
        EXPECT_TRUE(QFile::exists(item.path)) << item.path.toStdString();
    }
    c->edRecipients()->setEditText(QStringLiteral("partner@example.net"));
    ASSERT_TRUE(send(c));
    const qint64 sent = newest();
    // Mark 5 says the sent message is a forward. The source gets 6, checked at the end.
    EXPECT_EQ(row(sent), where(outbox, 5, MessageComposed, 1));
    EXPECT_THAT(column(QStringLiteral("select filename || '=' || filecontent from cm_MailMessagePart "
                                      "where message_id = %1 and isinner = 0 order by id").arg(sent)),
                ElementsAre("report.pdf=%PDF report", "bashrc=rc"));
    // the forwarded message keeps its own parts
    EXPECT_EQ(column(QStringLiteral("select id from cm_MailMessagePart where message_id = %1 order by id").arg(id)),
              (QStringList{QString::number(first), QString::number(second)}));
    EXPECT_EQ(mark(id), 6);
}

TEST_F(MailComposer, AModalComposerWaitsUntilItIsClosed)
{
    bool wasOpen = false;
    // A modal ShowMessageEditor returns only after the window has closed, so the closing has to be
    // arranged beforehand. The timer fires inside its event loop, 50 milliseconds later.
    QTimer::singleShot(50, [&] {
        TfrmEmailMessageEdit* c = frmEmailMessageEdit;
        wasOpen = c && c->isVisible() && c->isModal();
        if (c) {
            boxes.answerWith({mbNo});
            c->close();
        }
    });
    ShowMessageEditor(0, 0, false, true, 0);
    EXPECT_TRUE(wasOpen);
    // The window is freed through later events and not within close(), hence a wait and not a
    // plain check.
    EXPECT_TRUE(waitUntil([] { return frmEmailMessageEdit.isNull(); })) << "closed, it freed itself";
}

// ---- the close question and where a message is kept

TEST_F(MailComposer, ClosingKeepsDraftsInDraftsTheOutboxInTheOutboxAndEachKind)
{
    // One round: a message kept in Drafts or the Outbox with storedMark is saved or sent, and then
    // has to lie in the wanted folder with the wanted mark.
    struct Case
    {
        const char* name;
        bool inDrafts;
        int storedMark;
        bool sendIt;
        int wantedMark;
        bool wantedDrafts;
    };
    // Saving keeps the folder, while sending moves a draft to the Outbox. Marks 4 and 6 are stored
    // as 3 and 5, so a reply kept with 4 comes out as 3, and a forward that already has 5 keeps
    // it.
    const Case cases[] = {
        {"draft saved", true, 0, false, 0, true},
        {"outbox message saved", false, 0, false, 0, false},
        {"reply draft saved", true, 4, false, 3, true},
        {"forward draft saved", true, 6, false, 5, true},
        {"reply draft sent", true, 4, true, 3, false},
        {"forward draft sent", true, 5, true, 5, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const qint64 id = composed(k.inDrafts ? drafts : outbox, k.storedMark, QStringLiteral("a@example.net"));
        TfrmEmailMessageEdit* c = open(id, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->edRecipients()->currentText(), QStringLiteral("a@example.net"));
        if (k.sendIt)
            ASSERT_TRUE(send(c));
        else
            ASSERT_TRUE(closeWith(c, {mbYes}));
        EXPECT_EQ(newest(), id) << "the stored row is updated";
        EXPECT_EQ(row(id), where(k.wantedDrafts ? drafts : outbox, k.wantedMark));
    }

    // Esc asks too: Cancel keeps the window and stores nothing; No closes
    // without storing
    const qint64 id = composed(drafts, 0, QStringLiteral("a@example.net"));
    TfrmEmailMessageEdit* c = open(id, 0);
    c->SetSubject(QStringLiteral("Changed"));
    // The rounds above left their questions in the recorder. Without this the count of 1 below
    // would include them.
    boxes.clear();
    boxes.answerWith({mbCancel});
    QTest::keyClick(c, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !boxes.boxes().isEmpty(); }));
    EXPECT_EQ(boxes.boxes().size(), 1);
    // An ASSERT, since the next line uses c, which would be gone if Cancel had closed the window.
    ASSERT_TRUE(c->isVisible());
    ASSERT_TRUE(closeWith(c, {mbNo}));
    EXPECT_EQ(scalar(QStringLiteral("select messagesubject from cm_MailMessage where id = %1").arg(id)).toString(),
              QStringLiteral("Kept"));
}

TEST_F(MailComposer, ACommaSeparatedToIsSplitOnSendButKeptAsTypedInADraft)
{
    TfrmEmailMessageEdit* c = open(0, 0);
    c->edRecipients()->setEditText(QStringLiteral("a@example.net,b@example.net"));
    type(c, QStringLiteral("Hello"));
    ASSERT_TRUE(closeWith(c, {mbYes}));
    // Kept as a draft, the text is stored as one row exactly as typed, so the user finds it
    // unchanged on opening the draft again.
    EXPECT_THAT(recipientsOf(newest()), ElementsAre("1 a@example.net,b@example.net"));

    c = open(0, 0);
    c->edRecipients()->setEditText(QStringLiteral("a@example.net,b@example.net"));
    c->edCopyRecipients()->setEditText(QStringLiteral(" c@example.net ; "));
    ASSERT_TRUE(send(c));
    EXPECT_THAT(recipientsOf(newest()), ElementsAre("1 a@example.net", "1 b@example.net", "2 c@example.net"));
}

// Recipients as people copy them from other mail programs: display names
// (quoted or not, with commas, semicolons and Cyrillic letters) travel in the
// headers, only the addresses reach RCPT TO, and what names no address is
// refused. The entries are typed into the combo boxes as a user types them.
TEST_F(MailComposer, RecipientsWrittenWithDisplayNamesAreSentWithThemAndWhatIsNoAddressIsRefused)
{
    test::SmtpSink sink;
    sendThrough(sink);
    // letters outside ASCII arrive as a keyboard layout sends them: a key
    // event that carries the character
    const auto typeInto = [](QComboBox* box, const QString& text) {
        // Selecting all and pressing Delete empties the box first, so the helper can be used on a
        // box that already holds text.
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        // Each character goes in as its own key event, so completion and other reactions of the
        // combo box to typing take part. keyClick with a char covers ASCII only, and the other
        // branch passes the character as the event's text.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(box, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    };

    struct Refused
    {
        const char* name;
        const char* entry;
    };
    // Each entry breaks one rule of how a recipient is written. None of them may be shortened to
    // the part that happens to look right.
    const Refused refused[] = {
        {"a name alone", "Ivan Petrov"},
        {"brackets around no address", "Ivan <not an address>"},
        {"an unclosed quote", "\"Petrov, Ivan <ivan@review.test>"},
        {"text after the address", "Ivan <ivan@review.test> again"},
        {"a quote inside a plain name", "Iv\"an <ivan@review.test>"},
    };
    for (const Refused& k : refused) {
        SCOPED_TRACE(k.name);
        TfrmEmailMessageEdit* c = open(0, 0);
        ASSERT_NE(c, nullptr);
        typeInto(c->edRecipients(), QString::fromUtf8(k.entry));
        boxes.clear();
        EXPECT_FALSE(send(c));
        ASSERT_EQ(boxes.texts().size(), 1);
        // The box names the whole entry as typed. In the case of the unclosed quote the comma does
        // not split it, because it still counts as part of the quoted name.
        EXPECT_EQ(boxes.texts()[0],
                  TranslateText(QStringLiteral("msgMailRecipientNotAddress")).arg(QString::fromUtf8(k.entry)));
        ASSERT_TRUE(closeWith(c, {mbNo}));
    }

    TfrmEmailMessageEdit* c = open(0, 0);
    ASSERT_NE(c, nullptr);
    // A comma outside quotes separates two recipients, while the one inside "Петров, Иван" belongs
    // to the name. The entry therefore gives two rows and not three.
    typeInto(c->edRecipients(),
             QStringLiteral("Ivan Petrov <ivan@review.test>, \"Петров, Иван\" <petrov@review.test>"));
    // The same with semicolons: the one in "Lee; Ann" is part of the name, and the one after the
    // bracket starts the next recipient, who has no name.
    typeInto(c->edCopyRecipients(), QStringLiteral("\"Lee; Ann\" <ann@review.test>; bare@review.test"));
    c->SetSubject(QStringLiteral("Names"));
    boxes.clear();
    ASSERT_TRUE(send(c));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_THAT(recipientsOf(newest()),
                ElementsAre("1 Ivan Petrov <ivan@review.test>", "1 \"Петров, Иван\" <petrov@review.test>",
                            "2 \"Lee; Ann\" <ann@review.test>", "2 bare@review.test"));
    waitForTheSendRun();
    const QList<test::SmtpSink::Received> got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    // Only bare addresses may stand here, for To and copy recipients alike. Their order does not
    // matter.
    EXPECT_THAT(got[0].rcptTos, UnorderedElementsAre("ivan@review.test", "petrov@review.test", "ann@review.test",
                                                     "bare@review.test"));
    // Reading the message back with the program's own parser shows that the encoded names decode
    // to what was typed, now without their quotes.
    const ReceivedMessage back = ReceivedMessage::parse(got[0].data);
    QStringList seen;
    for (const ReceivedRecipient& r : back.recipients())
        seen << QStringLiteral("%1 %2 <%3>").arg(r.type).arg(r.name, r.address);
    // The last entry has two spaces because the name between them is empty.
    EXPECT_THAT(seen, ElementsAre("1 Ivan Petrov <ivan@review.test>", "1 Петров, Иван <petrov@review.test>",
                                  "2 Lee; Ann <ann@review.test>", "2  <bare@review.test>"));
    // the names are encoded in the header, never raw 8-bit text
    const QByteArray head = got[0].data.left(got[0].data.indexOf("\r\n\r\n"));
    // The headers end at the first empty line, so the body is cut off before the search for the
    // raw UTF-8 bytes of the name.
    EXPECT_FALSE(head.contains("Петров"));
}

// ---- bad input

TEST_F(MailComposer, BadInputIsRefusedAndTheWindowStaysOpenWithItsText)
{
    QTemporaryDir dir;
    // A name in a folder just created and empty, so the file cannot exist.
    const QString missing = dir.filePath(QStringLiteral("gone.txt"));
    struct Case
    {
        const char* name;
        // Brings a fresh composer into the one bad state of the case, leaving the rest in order,
        // so that the refusal has a single cause.
        std::function<void(TfrmEmailMessageEdit*)> prepare;
        // The key of the expected text, or null where only the caption of the box is checked.
        const char* message;
    };
    const Case cases[] = {
        {"missing local attachment",
         [&](TfrmEmailMessageEdit* c) {
             c->edRecipients()->setEditText(QStringLiteral("a@example.net"));
             c->ContentFrame()->AddAttachment(missing, 0);
         },
         "msgMailFileNotExists"},
        {"no account",
         [](TfrmEmailMessageEdit* c) {
             c->edRecipients()->setEditText(QStringLiteral("a@example.net"));
             // Index -1 leaves no account selected, although the user has one.
             c->edAccount()->setCurrentIndex(-1);
         },
         "msgNeedToDefineAccount"},
        {"no recipients", [](TfrmEmailMessageEdit* c) { c->edRecipients()->setEditText(QStringLiteral(" ; ")); },
         "msgNeedToDefineRecipients"},
        // a macro without a value: the text stays to be mended
        {"macro refused",
         [](TfrmEmailMessageEdit* c) {
             // With two recipients in the box #TOADDR# is refused and not filled in, so the
             // message must not leave with the macro in it.
             c->edRecipients()->setEditText(QStringLiteral("a@example.net;b@example.net"));
             type(c, QStringLiteral("To #TOADDR#"));
         },
         nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int messages = count(QStringLiteral("cm_MailMessage"));
        TfrmEmailMessageEdit* c = open(0, 0);
        ASSERT_NE(c, nullptr);
        k.prepare(c);
        boxes.clear();
        EXPECT_FALSE(send(c));
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].caption, TranslateText(QStringLiteral("Warning")));
        if (k.message) {
            // The raw text still has its placeholder, while the box shows a filled-in one, so only
            // the part before the first % is compared. Of a text like "No file %1 here" that is
            // "No file ".
            EXPECT_THAT(boxes.texts()[0].toStdString(),
                        HasSubstr(TranslateText(QString::fromLatin1(k.message)).section(u'%', 0, 0).toStdString()));
        }
        EXPECT_TRUE(c->isVisible());
        // The request to send must not outlast a refusal, or the next close could be taken for a
        // sending one.
        EXPECT_FALSE(c->SendRequested);
        EXPECT_EQ(count(QStringLiteral("cm_MailMessage")), messages);
        // the same refusal holds for keeping it (the recipients are not needed there)
        if (std::string(k.name) != "no recipients") {
            boxes.clear();
            EXPECT_FALSE(closeWith(c, {mbYes}));
            // Two boxes: the question answered with Yes, then the refusal that keeps the window
            // open.
            EXPECT_EQ(boxes.boxes().size(), 2);
            EXPECT_EQ(count(QStringLiteral("cm_MailMessage")), messages);
        }
        ASSERT_TRUE(closeWith(c, {mbNo}));
    }

    // a message without any content is still a message
    TfrmEmailMessageEdit* c = open(0, 0);
    c->edRecipients()->setEditText(QStringLiteral("a@example.net"));
    ASSERT_TRUE(send(c));
    // Sent from scratch, it has mark 0 and the ordinary priority 3, and goes to the Outbox like
    // any other message.
    EXPECT_EQ(row(newest()), where(outbox, 0));
    // coalesce lets the check pass for a null as well as for an empty subject.
    EXPECT_EQ(scalar(QStringLiteral("select coalesce(messagesubject, '') from cm_MailMessage where id = %1")
                         .arg(newest()))
                  .toString(),
              QString());
}

// Puts `text` into the box as a user pastes it: a click into it, Ctrl+V.
void paste(QWidget* box, const QString& text)
{
    // The text goes in at the cursor and nothing is cleared, so the box has to be empty. The
    // system clipboard is overwritten.
    QGuiApplication::clipboard()->setText(text);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Clicks the composer's toolbar button of a command.
void clickCommand(TfrmEmailMessageEdit* c, const char* name)
{
    // A real mouse click on the button is used where the focus or the button itself matters;
    // triggering the action would pass both by. widgetForAction gives null for the bars that do
    // not hold the action.
    QAction* action = c->command(QString::fromLatin1(name));
    QWidget* button = nullptr;
    for (QToolBar* bar : c->findChildren<QToolBar*>())
        if (QWidget* w = bar->widgetForAction(action); w && w->isVisible())
            button = w;
    // ASSERT leaves only this helper, so the calling test runs on and has to check the effect of
    // the click itself.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(MailComposer, ASubjectOrRecipientLongerThanItsColumnIsRefusedAndOneThatFitsIsStoredWhole)
{
    // a character outside the basic plane is one character to the column
    const QString wide = QString::fromUcs4(U"\U0001F600");
    const QString address = QStringLiteral("a@example.net");
    const auto named = [&](int length) { // a display name making the entry `length` long
        // The 5 counts the two quotes, the space and the two angle brackets. The address has 13
        // characters, so a length of 256 leaves 238 for the name.
        return QStringLiteral("\"%1\" <%2>").arg(QString(length - address.size() - 5, u'n'), address);
    };
    struct Case
    {
        const char* name;
        QString subject;
        QString to;
        bool refused;
        bool focusOnSubject;
    };
    // The column takes 255 characters. The wide one needs two UTF-16 units, so 255 of them have a
    // QString size of 510 and must still be accepted; a check on size() would refuse them.
    const Case cases[] = {
        {"subject too long", QString(256, u's'), address, true, true},
        {"recipient too long", QStringLiteral("Short"), named(256), true, false},
        {"both at the column's size", wide.repeated(255), named(255), false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TfrmEmailMessageEdit* c = open(0, 0);
        ASSERT_NE(c, nullptr);
        paste(c->edRecipients(), k.to);
        paste(c->edSubject(), k.subject);
        // Makes sure the box took the whole text. Had it cut the text at some length of its own,
        // the refusal below would not be tested at all.
        ASSERT_EQ(c->edRecipients()->currentText(), k.to);
        ASSERT_EQ(c->GetSubject(), k.subject);
        const int messages = count(QStringLiteral("cm_MailMessage"));
        boxes.clear();
        // Taken before the click, because the accepted message closes and frees the composer.
        QPointer<TfrmEmailMessageEdit> guard(c);
        clickCommand(c, "btnSend");
        // The case that fits ends in this branch. What follows the continue concerns the refused
        // ones only.
        if (!k.refused) {
            ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
            EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
            const qint64 id = newest();
            EXPECT_EQ(scalar(QStringLiteral("select messagesubject from cm_MailMessage where id = %1").arg(id))
                          .toString(),
                      k.subject);
            // The whole entry is stored, the display name with its quotes included, and not just
            // the address.
            EXPECT_EQ(recipientsOf(id), QStringList{QStringLiteral("1 ") + k.to});
            continue;
        }
        // refused on Send and on keeping it: the window stays with the text as typed
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].caption, TranslateText(QStringLiteral("Warning")));
        EXPECT_THAT(boxes.texts()[0].toStdString(), HasSubstr("256")) << "the box says how long the text is";
        // the box to shorten is the one the user comes back to
        QWidget* const box = k.focusOnSubject ? static_cast<QWidget*>(c->edSubject()) : c->edRecipients();
        // An editable combo box may have the focus on the line edit inside it, so a child of the
        // box counts as well.
        EXPECT_TRUE(c->focusWidget() == box || box->isAncestorOf(c->focusWidget()));
        boxes.clear();
        EXPECT_FALSE(closeWith(c, {mbYes}));
        // The question whether to keep the message and the refusal after it.
        EXPECT_EQ(boxes.boxes().size(), 2);
        EXPECT_TRUE(c->isVisible());
        EXPECT_EQ(c->GetSubject(), k.subject);
        EXPECT_EQ(c->edRecipients()->currentText(), k.to);
        EXPECT_EQ(count(QStringLiteral("cm_MailMessage")), messages);
        ASSERT_TRUE(closeWith(c, {mbNo}));
    }
}

// ---- what a hostile message can make a reply send

TEST_F(MailComposer, AReplySendsOnlyTheMessagesOwnPicturesAndThoseTheUserInserted)
{
    // A local server that only counts connections. The first picture of the message points to it,
    // so any attempt to load that picture shows up in requests.
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&web, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = web.nextPendingConnection()) {
            ++requests;
            s->close();
        }
    });
    QTemporaryDir outside;
    // A real picture outside the message's folder, so that it is not left out merely because it
    // cannot be read as one.
    const QString secret = outside.filePath(QStringLiteral("id_secret.png"));
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngBytes());
    f.close();
    const QString inserted = outside.filePath(QStringLiteral("chosen.png"));
    // The same bytes in the same folder. All that sets chosen.png apart is that the user inserts
    // it.
    QFile::copy(secret, inserted);

    // The body holds a script, a remote picture, a local file and a picture of its own, of which
    // only the last may go out again. arg replaces a % followed by digits, so %%QR_TEMP_PATH%%
    // passes through unchanged.
    const qint64 id = received(QStringLiteral("<html><head><script>document.write('scripted')</script></head><body>"
                                              "<p>Hi</p><img src=\"http://127.0.0.1:%1/track.png\">"
                                              "<img src=\"file://%2\"><img src=\"%%QR_TEMP_PATH%%logo.png\">"
                                              "</body></html>")
                                   .arg(web.serverPort())
                                   .arg(secret));
    // Stored as an inner part, which makes logo.png the message's own picture.
    addPart(id, QStringLiteral("logo.png"), pngBytes(), 1);
    TfrmEmailMessageEdit* c = open(id, 1);
    ASSERT_NE(c, nullptr);
    c->ContentFrame()->editor().InsertPicture(inserted);
    ASSERT_TRUE(send(c));
    // an absence: no fetch of the remote picture comes meanwhile
    QTest::qWait(200);

    const qint64 reply = newest();
    EXPECT_EQ(requests, 0) << "the remote picture was fetched";
    // Just the message's own picture and the inserted one. The remote and the local file leave no
    // part behind.
    EXPECT_THAT(column(QStringLiteral("select filename from cm_MailMessagePart where message_id = %1 and isinner = 1 "
                                      "order by filename").arg(reply)),
                UnorderedElementsAre("chosen.png", "logo.png"));
    const QString content = scalar(QStringLiteral("select content from cm_MailMessage where id = %1").arg(reply))
                                .toString();
    EXPECT_FALSE(content.contains(QLatin1String("id_secret"))) << "the local file's reference stays behind";
    // the kept pictures name their stored parts
    EXPECT_TRUE(content.contains(QLatin1String("src=\"%%QR_TEMP_PATH%%logo.png\""))) << content.toStdString();
    EXPECT_TRUE(content.contains(QLatin1String("src=\"%%QR_TEMP_PATH%%chosen.png\""))) << content.toStdString();
    EXPECT_FALSE(content.contains(QLatin1String("scripted")));
    // The inserted picture came from this folder too, so its source must have been rewritten to
    // the placeholder and no longer name the path.
    EXPECT_FALSE(content.contains(outside.path())) << "no local path travels";
}

TEST(MailQuoteHeader, ValuesAreEscapedAndOnlyAPlainAddressIsALink)
{
    // Needs no database, as the header is built from this struct alone. Each text field carries
    // markup of another kind, which has to come out escaped, and only the address changes from
    // case to case.
    QuotedMessage m;
    m.SenderName = QStringLiteral("<img src=x onerror=alert(1)>");
    m.Date = QStringLiteral("4.3.2026 <b>");
    m.To = QStringLiteral("a@example.net;b@example.net");
    m.Subject = QStringLiteral("</body><script>x</script>");
    // Only the first address becomes a mailto link. One with a quote, a script scheme or brackets
    // is shown as text, because it would otherwise end up inside the href attribute.
    const struct
    {
        const char* address;
        bool link;
    } cases[] = {{"eve@example.net", true},
                 {"eve@example.net\" onclick=\"x", false},
                 {"javascript:alert(1)//@x.net", false},
                 {"<eve@example.net>", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.address);
        m.SenderAddress = QString::fromLatin1(k.address);
        const QString html = QuoteHeaderHtml(m);
        EXPECT_EQ(html.contains(QLatin1String("href=")), k.link);
        if (k.link) {
            EXPECT_THAT(html.toStdString(), HasSubstr("<a href=\"mailto:eve@example.net\">eve@example.net</a>"));
        }
        // The searches are for raw tags. Escaped ones begin with &lt; and do not match, so the
        // values may still be shown to the reader.
        EXPECT_FALSE(html.contains(QLatin1String("<img")));
        EXPECT_FALSE(html.contains(QLatin1String("<script")));
        EXPECT_FALSE(html.contains(QLatin1String("</body>")));
        EXPECT_FALSE(html.contains(QLatin1String("<b>")));
        EXPECT_FALSE(html.contains(QLatin1String("\" onclick")));
    }
}

// ---- addresses offered

TEST_F(MailComposer, TheAddressListsOfferOnlyContactsAndCompaniesTheUserMayRead)
{
    exec(QStringLiteral("update cm_Company set EMailAddress = 'alpha@example.net' where id = 100"));
    exec(QStringLiteral("update cm_Company set EMailAddress = 'beta@example.net' where id = 101"));
    exec(QStringLiteral("update cm_Contact set EMailAddress2 = 'customer2@example.org' where id = 20"));
    insert(QStringLiteral("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                          "values (20, 15, null, 1, 0)"));
    insert(QStringLiteral("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                          "values (16, null, 7, 1, 0)"));
    insert(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                          "values (100, 15, null, 1, 0)"));
    EXPECT_THAT(TfrmEmailMessageEdit::AddressList(),
                UnorderedElementsAre("alpha@example.net", "customer@example.org", "customer2@example.org",
                                     "other@example.org"));
    login(5, true);
    EXPECT_EQ(TfrmEmailMessageEdit::AddressList().size(), 7) << "an administrator sees every address";
    // Back to user 15 before the composer opens, as its lists have to be those of the ordinary
    // user, with 4 entries and not 7.
    login(15, false);

    TfrmEmailMessageEdit* c = open(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->edRecipients()->count(), 4);
    EXPECT_EQ(c->edBlindCopyRecipients()->count(), 4);
    // a pick from the list is added to what the box holds, once
    QComboBox* to = c->edRecipients();
    to->setEditText(QStringLiteral("x@example.net"));
    // The popup has to be open, so that Return in its list counts as the user's pick.
    to->showPopup();
    to->view()->setCurrentIndex(to->model()->index(to->findText(QStringLiteral("alpha@example.net")), 0));
    QTest::keyClick(to->view(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return c->edRecipients()->currentText() == QStringLiteral("x@example.net;alpha@example.net"); }))
        << c->edRecipients()->currentText().toStdString();
    TfrmEmailMessageEdit::AppendAddresses(c->edRecipients(), {QStringLiteral("ALPHA@example.net"),
                                                              QStringLiteral("other@example.org")});
    EXPECT_EQ(c->edRecipients()->currentText(), QStringLiteral("x@example.net;alpha@example.net;other@example.org"));
    ASSERT_TRUE(closeWith(c, {mbNo}));
}

TEST_F(MailComposer, ToPicksTheChosenContactsAddressesButNoneTheUserMayNotRead)
{
    exec(QStringLiteral("update cm_Contact set EMailAddress2 = 'third2@example.net' where id = 17"));
    // Rights for two contacts only. The picker shows others too, and their addresses must not
    // reach the boxes even though all rows get selected.
    for (int contact : {20, 17})
        insert(QStringLiteral("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                              "values (?, 15, null, 1, 0)"),
               {contact});
    TfrmEmailMessageEdit* c = open(0, 0);
    ASSERT_NE(c, nullptr);
    // The copy box starts with one of the two addresses, so only the other is appended and both
    // boxes end up with the same text.
    c->edCopyRecipients()->setEditText(QStringLiteral("customer@example.org"));
    struct Case
    {
        QComboBox* box;
        const char* wanted;
    } cases[] = {{c->edRecipients(), "customer@example.org;third2@example.net"},
                 // an address the box holds already is not added again
                 {c->edCopyRecipients(), "customer@example.org;third2@example.net"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.box->objectName().toStdString());
        bool shown = false;
        // PickRecipients shows a modal window and waits for it, so the steps are queued first and
        // run inside its event loop.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* grid = window ? window->findChild<DataGrid*>() : nullptr;
            // Without a grid any open window is dismissed, so that the call can return. shown then
            // stays false and the test fails instead of hanging.
            if (!grid) {
                if (window)
                    window->reject();
                return;
            }
            shown = true;
            grid->selectAll(); // the contacts without access are among them
            window->findChild<TWebStyleButton*>(QStringLiteral("btnOK"))->click();
        });
        c->PickRecipients(k.box);
        EXPECT_TRUE(shown);
        EXPECT_EQ(k.box->currentText(), QString::fromLatin1(k.wanted));
    }
    ASSERT_TRUE(closeWith(c, {mbNo}));
}

TEST_F(MailComposer, TheBarsKeepTheirLayoutForTheNextComposer)
{
    TfrmEmailMessageEdit* c = open(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->toolBarArea(c->bar(QStringLiteral("Format"))), Qt::TopToolBarArea);
    // Moves the bar as a drag would. The message is then closed with No, which shows that the
    // layout is kept even when the message is not.
    c->addToolBar(Qt::BottomToolBarArea, c->bar(QStringLiteral("Format")));
    ASSERT_TRUE(closeWith(c, {mbNo}));
    c = open(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->toolBarArea(c->bar(QStringLiteral("Format"))), Qt::BottomToolBarArea);
    EXPECT_EQ(c->toolBarArea(c->bar(QStringLiteral("General"))), Qt::TopToolBarArea);
    // Puts the bar back and closes once more, as the moved layout would otherwise be the one the
    // next composer starts with.
    c->addToolBar(Qt::TopToolBarArea, c->bar(QStringLiteral("Format")));
    ASSERT_TRUE(closeWith(c, {mbNo}));
}

// ---- pictures

QByteArray pngOf(Qt::GlobalColor color)
{
    // Pictures of different colours have different bytes, so a test can tell which one was sent
    // even when the file names are equal.
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Whether the document shows the picture: it names it and reads it.
bool showsPicture(TfmEmailContent* content, const QString& fileName)
{
    // The slash before the name makes sure the whole file name matches: "red.png" must not be
    // found in "/infrared.png". A source that is named but cannot be loaded does not count as
    // shown.
    for (const QString& source : content->editor().ImageSources())
        if (source.endsWith(u'/' + fileName)
            && content->document()->resource(QTextDocument::ImageResource, QUrl(source)).isValid())
            return true;
    return false;
}

TEST_F(MailComposer, ATemplatesTwoPicturesAndAnInsertedOneAreShownAndSent)
{
    test::SmtpSink sink;
    sendThrough(sink);
    // as the template editor stores them: the scheme before the placeholder
    const qint64 templ = insert(
        QStringLiteral("insert into cm_MailMessageTemplate (Name, Subject, Content) values ('Offer', 'Our offer', ?)"),
        {QByteArray("<html><body><p>Red <img src=\"file://%%QR_TEMP_PATH%%red.png\"> and blue "
                    "<img src=\"file://%%QR_TEMP_PATH%%blue.png\"></p></body></html>")});
    // Both are inner parts, since the body of the template refers to them.
    for (const auto& [name, color] : {std::pair{"red.png", Qt::red}, std::pair{"blue.png", Qt::blue}})
        insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner) "
                              "values (?, ?, ?, 1)"),
               {templ, QString::fromLatin1(name), pngOf(color)});
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(QStringLiteral("green.png"));
    {
        // The braces close the file before the composer reads it, so that all its bytes are on the
        // disk by then.
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngOf(Qt::green));
    }

    TfrmEmailMessageEdit* c = open(0, 0, false, templ);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(showsPicture(c->ContentFrame(), QStringLiteral("red.png")));
    EXPECT_TRUE(showsPicture(c->ContentFrame(), QStringLiteral("blue.png")));
    // a picture the user inserts from any folder shows as it will be sent
    c->ContentFrame()->editor().InsertPicture(chosen);
    EXPECT_TRUE(showsPicture(c->ContentFrame(), QStringLiteral("green.png")));
    // a file the user did not choose stays unread
    const QString other = elsewhere.filePath(QStringLiteral("other.png"));
    // The same picture beside the chosen one. Only its path differs, so the refusal below depends
    // on the user's choice and not on the content.
    QFile::copy(chosen, other);
    EXPECT_FALSE(c->ContentFrame()->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(other))
                     .isValid());

    // a word that is no address is refused, naming it
    c->edRecipients()->setEditText(QStringLiteral("buyer@example.net; est"));
    boxes.clear();
    EXPECT_FALSE(send(c));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_THAT(boxes.texts()[0].toStdString(), HasSubstr("\"est\""));
    EXPECT_TRUE(c->isVisible());

    // The same window goes on after the refusal, with the pictures still in place.
    c->edRecipients()->setEditText(QStringLiteral("buyer@example.net"));
    ASSERT_TRUE(send(c));
    waitForTheSendRun();
    const QList<test::SmtpSink::Received> got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    const QByteArray& data = got[0].data;
    EXPECT_TRUE(data.contains("\r\nTo: buyer@example.net\r\n")) << data.toStdString();
    const ReceivedMessage back = ReceivedMessage::parse(data);
    std::vector<std::string> pictures;
    for (const ReceivedPart& part : back.parts()) {
        // All three travel as inline parts, and the body has to name each by its content id.
        // Otherwise the recipient would get them as loose attachments.
        ASSERT_EQ(part.kind, ReceivedPart::Inline) << part.name.toStdString();
        EXPECT_THAT(back.body().toStdString(), HasSubstr("cid:" + part.contentId.toStdString()));
        pictures.push_back(part.data.toStdString());
    }
    // Compared by content and in any order, as the order of the parts is of no concern here.
    EXPECT_THAT(pictures, UnorderedElementsAre(pngOf(Qt::red).toStdString(), pngOf(Qt::blue).toStdString(),
                                               pngOf(Qt::green).toStdString()));
    // the HTML says the charset it was sent in
    EXPECT_TRUE(data.contains("text/html; charset=windows-1251")) << data.toStdString();
    // The charset written inside the HTML has to agree with the one in the part's header. A mail
    // program that goes by a leftover utf-8 would show Cyrillic letters wrongly.
    EXPECT_THAT(back.body().toStdString(), HasSubstr("charset=\"windows-1251\""));
    EXPECT_THAT(back.body().toStdString(), ::testing::Not(HasSubstr("charset=\"utf-8\"")));
}

// ---- sending

// "Attach files" on the database's own folder, the database file itself
// chosen: the composer refuses it with a message that says so and attaches
// nothing; neither the dialog's list nor the refusal opens the file, so
// SQLite keeps its locks, and another process that writes meanwhile loses
// nothing and takes nothing of this process's.
TEST_F(MailComposer, TheDatabaseFileChosenToAttachIsRefusedUnreadAndKeepsItsLocks)
{
    VCRM_SKIP_ON_SERVER("the locks are the SQLite file's");
    const QString file = m_db.filePath();
    QSqlQuery q(db().database());
    // a table of plain columns: the sqlite3 program knows none of the program's collations
    ASSERT_TRUE(q.exec(QStringLiteral("create table visits (who text)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('start')")));
    // POSIX file locks belong to the process, and closing any descriptor of a file drops all of
    // them. Merely opening and closing the database file would thus take SQLite's locks away,
    // which is why their number is compared before and after.
    const int held = test::locksHeldOn(file);
    // With no lock held at the start the later comparisons would be 0 with 0 and show nothing.
    ASSERT_GT(held, 0);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QFileInfo(file).absolutePath()); // where the dialog starts
    // The current folder belongs to the whole process. The destructor restores it on every way
    // out, a failed ASSERT included.
    const struct Restore { QString folder; ~Restore() { QDir::setCurrent(folder); } } restore{previous};

    TfrmEmailMessageEdit* c = open(0, 0);
    ASSERT_NE(c, nullptr);
    QAction* attach = c->command(QStringLiteral("btnAttach"));
    QWidget* button = nullptr;
    for (QToolBar* bar : c->findChildren<QToolBar*>())
        if (QWidget* w = bar->widgetForAction(attach))
            button = w;
    ASSERT_NE(button, nullptr);
    boxes.clear();
    bool chosen = false;
    // The click opens a modal file dialog, so the choice is queued before it. No attach chooser is
    // set in this test, so the program's own dialog comes up.
    QTimer::singleShot(0, [&] { chosen = test::chooseInFileDialog(file); });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes().isEmpty(); }));
    ASSERT_EQ(boxes.boxes().size(), 1);
    // The path in the message is written with the separators of the platform, so the expected text
    // has to be converted as well.
    EXPECT_EQ(boxes.texts().front(),
              TranslateText(QStringLiteral("msgLiveDatabaseFile")).arg(QDir::toNativeSeparators(file)));
    EXPECT_TRUE(c->ContentFrame()->Attachments().isEmpty());
    EXPECT_EQ(test::locksHeldOn(file), held);

    // A separate process is needed, as locks do not hold off the process that owns them. Its write
    // has to succeed beside the open connection.
    test::sqlite3Process(file, QStringLiteral("insert into visits (who) values ('Outside');"));
    // The last connection to close removes the log. Had this process lost its locks, the outside
    // one would have taken itself for the last and removed a file still in use here.
    EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal"))) << "the log this process writes into";
    EXPECT_EQ(test::locksHeldOn(file), held);
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('Inside')")));
    // The rows of both processes, in the order of writing, show that neither has overwritten the
    // other.
    EXPECT_EQ(test::sqlite3Process(file, QStringLiteral("select who from visits order by rowid;")),
              QStringLiteral("start\nOutside\nInside"));
    EXPECT_TRUE(closeWith(c));
}

TEST_F(MailComposer, SendReachesTheServerThroughTheSilentRun)
{
    test::SmtpSink sink;
    sendThrough(sink);
    const QString file = options.dir.filePath(QStringLiteral("notes.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("notes");
    f.close();
    // Takes the place of the file dialog, so the attach command needs no modal window. The lambda
    // refers to the local file, and TearDown removes it for that reason.
    TfrmEmailMessageEdit::setAttachChooser([&](QWidget*) { return QStringList{file}; });

    TfrmEmailMessageEdit* c = open(0, 0);
    ASSERT_NE(c, nullptr);
    c->edRecipients()->setEditText(QStringLiteral("buyer@example.net"));
    c->SetSubject(QStringLiteral("Order"));
    // The macro is filled in on sending. The body arrives with the account's sender name,
    // "Sender", in its place.
    type(c, QStringLiteral("Please send #FROMNAME# the goods"));
    c->command(QStringLiteral("btnAttach"))->trigger();
    const QString picture = options.dir.filePath(QStringLiteral("logo.png"));
    QFile p(picture);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(pngBytes());
    p.close();
    c->ContentFrame()->editor().InsertPicture(picture);
    ASSERT_TRUE(send(c));
    ASSERT_NE(MailReceiverWindow(), nullptr) << "the default account sends at once";
    waitForTheSendRun();
    const QList<test::SmtpSink::Received> got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].rcptTos, QStringList{QStringLiteral("buyer@example.net")});
    const ReceivedMessage back = ReceivedMessage::parse(got[0].data);
    EXPECT_EQ(back.subject(), QStringLiteral("Order"));
    EXPECT_THAT(back.body().toStdString(), HasSubstr("Please send Sender the goods"));
    // One attached file and one inserted picture. The kind of the part decides in the loop which
    // content is expected, so their order is left open.
    ASSERT_EQ(back.parts().size(), 2);
    for (const ReceivedPart& part : back.parts()) {
        if (part.kind == ReceivedPart::Inline) {
            // the inserted picture travels as a part the body names
            EXPECT_EQ(part.data, pngBytes());
            EXPECT_THAT(back.body().toStdString(), HasSubstr("cid:" + part.contentId.toStdString()));
        } else {
            EXPECT_EQ(part.data, QByteArray("notes"));
        }
    }
    // The run moves the same row from the Outbox to the Sent folder and changes its type from
    // MessageComposed to MessageSent.
    EXPECT_EQ(row(newest()), where(systemGroup(MailGroupSent), 1, MessageSent));
}

// Two templates hold different pictures under one file name. A composer
// started from the first keeps sending the picture it shows while the
// templates' preview shows the second: each window has its own part folder.
TEST_F(MailComposer, AComposerSendsItsOwnTemplatesPictureWhileAnotherTemplateWithASameNamedOneIsShown)
{
    test::SmtpSink sink;
    sendThrough(sink);
    // Both templates have the same HTML and the same file name. Only the bytes of the picture
    // differ, so a folder shared by the two windows would let one overwrite the other.
    const auto addTemplate = [&](const char* name, Qt::GlobalColor color) {
        const qint64 templ = insert(QStringLiteral("insert into cm_MailMessageTemplate (Name, Subject, Content) "
                                                   "values (?, 'Offer', ?)"),
                                    {QString::fromLatin1(name),
                                     QByteArray("<html><body><p>Look <img src=\"file://%%QR_TEMP_PATH%%red.png\">"
                                                "</p></body></html>")});
        insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner) "
                              "values (?, 'red.png', ?, 1)"),
               {templ, pngOf(color)});
        return templ;
    };
    const qint64 red = addTemplate("A", Qt::red);
    const qint64 blue = addTemplate("B", Qt::blue);

    TfrmEmailMessageEdit* c = open(0, 0, false, red);
    ASSERT_NE(c, nullptr);
    {
        // the templates' preview, as the Message templates window shows it
        TfmMailTemplateContent preview;
        // Writes out the blue picture while the composer is open. This is the moment at which a
        // shared folder would lose the red one.
        preview.ShowTemplate(blue, nullptr);
        EXPECT_TRUE(waitUntil([&] { return showsPicture(preview.HTML(), QStringLiteral("red.png")); }));
    }
    // Says only that some picture of that name still loads. Which one it is shows in the bytes
    // that were sent, compared below.
    EXPECT_TRUE(showsPicture(c->ContentFrame(), QStringLiteral("red.png")));
    c->edRecipients()->setEditText(QStringLiteral("buyer@example.net"));
    ASSERT_TRUE(send(c));
    waitForTheSendRun();
    const QList<test::SmtpSink::Received> got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    const ReceivedMessage back = ReceivedMessage::parse(got[0].data);
    ASSERT_EQ(back.parts().size(), 1);
    EXPECT_EQ(back.parts()[0].data, pngOf(Qt::red));
    // and so is the stored copy
    EXPECT_EQ(scalar(QStringLiteral("select filecontent from cm_MailMessagePart where message_id = %1").arg(newest()))
                  .toByteArray(),
              pngOf(Qt::red));
}

// A reply and a forward name the message they answer (In-Reply-To and
// References), so that the recipient's mail program threads them; the ids
// come from the received message as the receiving run stores it.
TEST_F(MailComposer, RepliesAndForwardsCarryTheAnsweredMessagesIdsForThreading)
{
    test::SmtpSink sink;
    sendThrough(sink);
    // Has an id of its own and names an earlier message in References, so that an answer must
    // carry both ids.
    const QByteArray raw = "From: Eve <eve@example.net>\r\nTo: me@example.org\r\nSubject: Plans\r\n"
                           "Message-ID: <second@example.net>\r\nReferences: <first@example.net>\r\n"
                           "Date: Tue, 15 Dec 2026 10:00:00 +0000\r\nContent-Type: text/plain\r\n\r\nHello\r\n";
    ReceivedMail mail = ReceivedMail::From(ReceivedMessage::parse(raw), account, inbox, QStringLiteral("uid-1"));
    // Stored with the program's own function and not with received(), which writes no message ids
    // and would leave the composer nothing to refer to.
    const qint64 original = SaveMailMessage(mail.header, mail.attachments, mail.recipients, mail.serverMessageId);

    for (const int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        TfrmEmailMessageEdit* c = open(original, mode);
        ASSERT_NE(c, nullptr);
        // A forward opens with an empty To box, so it needs a recipient before it can be sent; a
        // reply already has the sender.
        if (mode == 3)
            c->edRecipients()->setEditText(QStringLiteral("boss@example.net"));
        ASSERT_TRUE(send(c));
        waitForTheSendRun();
        // The sink keeps what it got in earlier rounds. The forward is its second message, and
        // last() picks the one just sent.
        const QList<test::SmtpSink::Received> got = sink.received(mode == 1 ? 1 : 2);
        ASSERT_EQ(got.size(), mode == 1 ? 1 : 2);
        const QByteArray& data = got.last().data;
        EXPECT_TRUE(data.contains("\r\nIn-Reply-To: <second@example.net>\r\n")) << data.toStdString();
        // The answered message's own References come first and its id is added at the end, so the
        // chain runs from the oldest to the newest.
        EXPECT_TRUE(data.contains("\r\nReferences: <first@example.net> <second@example.net>\r\n"))
            << data.toStdString();
        // The finished window of this round would satisfy waitForTheSendRun at once in the next,
        // before the new message has gone out.
        delete MailReceiverWindow();
    }

    // a new message answers nothing
    TfrmEmailMessageEdit* c = open(0, 0);
    ASSERT_NE(c, nullptr);
    c->edRecipients()->setEditText(QStringLiteral("boss@example.net"));
    ASSERT_TRUE(send(c));
    waitForTheSendRun();
    // The third message in the sink, after the reply and the forward.
    const QList<test::SmtpSink::Received> got = sink.received(3);
    ASSERT_EQ(got.size(), 3);
    EXPECT_FALSE(got.last().data.contains("In-Reply-To")) << got.last().data.toStdString();
}

} // namespace
} // namespace vcrm

/*
 * Runs mail sending from stored options to message rows, with the desktop's mail program, the
 * message boxes and the composer replaced by recorders. The tests prepare rows through SQL
 * helpers, act through email() or the EmailService() entry points, then read back the tables or
 * what the recorders gathered. Most share a set-up that installs the test's own service options
 * before it registers the mail module, and a tear-down that puts the global pointer back. Two
 * tests drop columns from the account table to bring back an older layout. The last test needs
 * neither database nor module and checks plain text and file helpers.
 */
#include "mail/MailFixture.h"

#include "core/ServiceRoutines.h"
#include "core/services/IEmailService.h"
#include "mail/MailAccountColumns.h"
#include "mail/MailModule.h"
#include "mail/TMapiControl.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace vcrm {
namespace {

using test::MessageBoxRecorder;

// The general settings' temporary folder, private to the test.
class TestServiceOptions : public IServiceOptions
{
public:
    // The slash is added because QTemporaryDir gives its path without one, and a caller can then
    // append a file name directly.
    QString TempPath() const override { return dir.path() + u'/'; }
    // Ignored, so the folder stays the one created for this object whatever path is passed in.
    void SetTempPath(const QString&) override {}
    // Any number up to 5 counts as a work day, zero and negative ones included; 6 and 7 do not.
    bool IsWorkDayChecked(int day) const override { return day <= 5; }
    // The folder and its contents are deleted when this object is destroyed, which is with the
    // test that owns it.
    QTemporaryDir dir;
};

// The mail module's routines as the program reaches them: the module
// registered, its service installed, user 15 logged in.
class MailSending : public test::MailFixture
{
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        m_savedOptions = ServiceOptions;
        // Swapped before the module is registered, so registration already runs with these
        // options.
        ServiceOptions = &m_options;
        RegisterMailModule();
        // No process is started: the call is noted with the program name first and its arguments
        // after it, and true reports a successful start. The lambda holds this, so it must not
        // outlive the test object.
        TMapiControl::setLauncher([this](const QString& program, const QStringList& args) {
            launched << (QStringList{program} + args);
            return true;
        });
    }
    void TearDown() override
    {
        // Drops the lambda that points into this object before the object goes away.
        TMapiControl::setLauncher({});
        SetMessageEditorHook({});
        // m_options is a member of the test, so the global pointer must leave it before it is
        // destroyed.
        ServiceOptions = m_savedOptions;
        MailFixture::TearDown();
    }

    // Sex and Dear take a QVariant so that a contact can be stored with either of them null, which
    // an empty text would not express.
    qint64 addContact(const QString& name, const QString& address, const QVariant& sex,
                      const QVariant& dear = QVariant())
    {
        return insert(QStringLiteral("insert into cm_Contact (Name, EMailAddress1, Sex, Dear, isWorker) "
                                     "values (?, ?, ?, ?, 0)"),
                      {name, address, sex, dear});
    }
    // Stores a shared template owned by user 15. The content goes in as UTF-8 bytes, the subject
    // as text.
    qint64 addTemplate(const QString& subject, const QString& content)
    {
        return insert(QStringLiteral("insert into cm_MailMessageTemplate (Name, Subject, Content, IsPrivate, "
                                     "Owner_id) values ('t', ?, ?, 0, 15)"),
                      {subject, content.toUtf8()});
    }
    // The silent run the account's quick sending asks for.
    void recordRuns()
    {
        // Each run becomes three digits in the order receive, send, show: "010" is a run that
        // sends, does not receive and shows no window.
        SetSendReceiveWindowHooks({[] { return false; },
                                   [this](bool receive, bool send, bool show) {
                                       runs << QStringLiteral("%1%2%3").arg(receive).arg(send).arg(show);
                                   },
                                   {}, {}, {}});
    }

    TestServiceOptions m_options;
    IServiceOptions* m_savedOptions = nullptr;
    QList<QStringList> launched;
    QStringList runs;
    MessageBoxRecorder boxes;
};

// Options as stored, and the timer periods they give.
TEST_F(MailSending, OptionsSetTheTimers)
{
    struct Case
    {
        // Counts minutes in spite of the key's name: 15 gives 900000 ms.
        int check;
        bool autoCheck;
        // Counts seconds: 5 gives 5000 ms.
        int read;
        bool mailRuns;
        // Compared only while the mail timer runs, so the row with AutoCheck off holds -1.
        int mailMs;
        int readMs;
    };
    // Zero and negative settings are raised to a lower bound: the mail check to 60000 ms, one
    // minute, and the read delay to 1 ms.
    const Case cases[] = {
        {15, true, 5, true, 900000, 5000},
        {0, true, 0, true, 60000, 1},   // no pause is never asked for
        {-3, true, -2, true, 60000, 1},
        {7, false, 9, false, -1, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        Registry& r = SharedRegistry();
        ASSERT_TRUE(r.openKey(TdmEmail::OptionsKey(), true));
        r.writeInteger(QStringLiteral("CheckIntervalSec"), c.check);
        r.writeBool(QStringLiteral("AutoCheck"), c.autoCheck);
        r.writeInteger(QStringLiteral("MailReadedTimeSec"), c.read);
        // The registry object is shared, so the key is closed before ApplyOptions turns to the
        // stored values.
        r.closeKey();
        EXPECT_TRUE(email().ApplyOptions());
        EXPECT_EQ(email().getMail.isActive(), c.mailRuns);
        if (c.mailRuns) {
            EXPECT_EQ(email().getMail.interval(), c.mailMs);
        }
        EXPECT_EQ(email().tmrReaded.interval(), c.readMs);
        // Applying the options sets this timer's period without starting it.
        EXPECT_FALSE(email().tmrReaded.isActive());
    }
    // what the settings page saves is read back by another module
    email().UseInternalMailClient = false;
    email().NewMailAlarmFileName = QStringLiteral("/sounds/new.wav");
    ASSERT_TRUE(email().SaveOptions());
    // A second object on the same database and keyring has its defaults until LoadOptions is
    // called. The internal client is on by default, so finding it off afterwards shows that the
    // value came from the store.
    TdmEmail other(db(), &keyring);
    EXPECT_TRUE(other.UseInternalMailClient);
    other.LoadOptions();
    EXPECT_FALSE(other.UseInternalMailClient);
    EXPECT_EQ(other.NewMailAlarmFileName, QStringLiteral("/sounds/new.wav"));
    // The 7 comes from the last row of the table above; it was loaded by ApplyOptions and kept by
    // SaveOptions.
    EXPECT_EQ(other.CheckIntervalSec, 7);
}

// Semicolons, spaces and tabs separate, and empty pieces are dropped. Duplicates are found without
// regard to case and the first spelling stays, so "a@x; b@y;;A@X" gives a@x and b@y. Quotes hold
// "Tom Smith" together and are removed, while angle brackets stay, which is why <t@x> and t@x
// count as two entries.
TEST_F(MailSending, RecipientsSplitIntoUniqueAddresses)
{
    struct Case
    {
        const char* text;
        QStringList expected;
    };
    const Case cases[] = {
        {"a@x; b@y;;A@X", {"a@x", "b@y"}},
        {"", {}},
        {" ; ;", {}},
        {"a@x b@y\tc@z", {"a@x", "b@y", "c@z"}},
        {"\"Tom Smith\" <t@x>;t@x", {"Tom Smith", "<t@x>", "t@x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TdmEmail::SplitRecipients(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Expansion: the recipient's name and sex from his contact, conditional
// texts, values escaped in HTML only, and the warnings that stop it.
TEST_F(MailSending, MacrosExpandFromTheRecipientsContact)
{
    // The name holds characters that HTML must escape, and the address has blanks around it and
    // mixed case, so the lookup has to trim it and ignore case.
    addContact(QStringLiteral("<b>Tom & Co</b>"), QStringLiteral(" Tom@Example.org "), QStringLiteral("m"));
    // With a Dear text set, #TONAME# gives that instead of the name; with no sex stored, a
    // conditional text expands to nothing.
    addContact(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), QVariant(), QStringLiteral("Dear Ann"));
    struct Case
    {
        const char* text;
        const char* toAddr; // nullptr: not given
        bool html;
        bool ok;
        const char* result;
        // A piece of text that the single message box must contain; null where the expansion
        // succeeds.
        const char* warning;
    };
    // Tom's sex is "m", so #SEX=M:Sir# gives Sir and #SEX=F:Madam# gives nothing. Without the
    // closing # the text is not a conditional: "#SEX=" alone is replaced by the value, which
    // leaves "mM:Sir without end". An address without a contact gives empty texts and no warning,
    // whereas no address at all stops the expansion.
    const Case cases[] = {
        {"Hello #TONAME#, #SEX=M:Sir##SEX=F:Madam#", "tom@example.org", true, true,
         "Hello &lt;b&gt;Tom &amp; Co&lt;/b&gt;, Sir", nullptr},
        {"Hello #toname#, #SEX=M:Sir#", "TOM@example.org", false, true, "Hello <b>Tom & Co</b>, Sir", nullptr},
        {"#TONAME#:#SEX=F:Madam#.", "ann@example.org", false, true, "Dear Ann:.", nullptr},
        {"#TONAME#|#SEX=F:Madam#", "nobody@example.org", false, true, "|", nullptr},
        {"sex #SEX= is", "tom@example.org", false, true, "sex m is", nullptr},
        {"#SEX=M:Sir without end", "tom@example.org", false, true, "mM:Sir without end", nullptr},
        {"#subj# on #date#", "tom@example.org", false, false, nullptr, "#DATE#"},
        {"To #TONAME#", nullptr, false, false, nullptr, "recipient e-mail address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        TMacroValues values;
        values.set(QStringLiteral("#SUBJ#"), QStringLiteral("Offer & more"));
        // Left out altogether rather than set to an empty text, since the last case is about a
        // value that was not given.
        if (c.toAddr)
            values.set(QStringLiteral("#TOADDR#"), QString::fromUtf8(c.toAddr));
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(email().ExpandMacros(text, &values, c.html), c.ok);
        if (c.ok) {
            EXPECT_EQ(text, QString::fromUtf8(c.result));
            EXPECT_TRUE(boxes.texts().isEmpty());
        } else {
            ASSERT_EQ(boxes.texts().size(), 1);
            EXPECT_TRUE(boxes.texts().first().contains(QString::fromUtf8(c.warning))) << boxes.texts().first().toStdString();
        }
    }
    // without any sex value a bare "#SEX=" is a macro left open
    TMacroValues values;
    // The name is supplied directly, so #TONAME# needs no address here and the open "#SEX=" is the
    // one thing left to warn about.
    values.set(QStringLiteral("#TONAME#"), QStringLiteral("Bob"));
    QString text = QStringLiteral("#TONAME# #SEX=");
    boxes.clear();
    EXPECT_FALSE(email().ExpandMacros(text, &values));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("#SEX=")));
}

TEST_F(MailSending, AnAddressOfTwoContactsAsksWhichOne)
{
    const qint64 first = addContact(QStringLiteral("First"), QStringLiteral("shared@example.org"), QStringLiteral("F"));
    // The address differs from the first one in case alone, so both contacts match.
    addContact(QStringLiteral("Second"), QStringLiteral("SHARED@example.org"), QStringLiteral("M"));
    QList<qint64> offered;
    qint64 answer = -1;
    // Both variables are captured by reference: changing answer later changes what the next pick
    // returns. An answer of -1 means the pick was cancelled.
    email().pickContact = [&](const QList<qint64>& ids) {
        offered = ids;
        return answer;
    };
    TMacroValues values;
    values.set(QStringLiteral("#TOADDR#"), QStringLiteral("shared@example.org"));
    QString text = QStringLiteral("Dear #TONAME#");
    EXPECT_FALSE(email().ExpandMacros(text, &values)); // cancelled
    EXPECT_EQ(offered.size(), 2);
    // A cancelled expansion leaves the caller's text as it was, with no macro half replaced.
    EXPECT_EQ(text, QStringLiteral("Dear #TONAME#"));

    answer = first;
    // The same values object is used again, so the cancelled attempt must leave nothing in it that
    // blocks a second one.
    EXPECT_TRUE(email().ExpandMacros(text, &values));
    EXPECT_EQ(text, QStringLiteral("Dear First"));

    // through the entry point a cancelled pick stores nothing
    addAccount(15, QStringLiteral("me@example.org"), 1);
    // An account exists by now, so the -1 below comes from the cancelled pick and not from a
    // missing sender.
    answer = -1;
    EmailSendOptions send;
    send.Recipients = QStringLiteral("shared@example.org");
    send.HtmlBody = QStringLiteral("Dear #TONAME#");
    EXPECT_EQ(EmailService()->SendEmail(send), -1);
    EXPECT_EQ(count(QStringLiteral("cm_MailMessage")), 0);
}

// Read marks of received (462), composed (450) and sent (875) messages.
TEST_F(MailSending, MarksFollowTheMessageKind)
{
    struct Case
    {
        int type;
        int mark;
        int read;
        int unread;
        // Expected with the third argument true. It differs from read for received messages marked
        // 3 or 5, which keep their mark: 3 stays 3 here but becomes 4 otherwise.
        int timerRead;
    };
    // Reading turns 3 into 4 and 5 into 6, and unreading goes back the same way. From 0 the kind
    // decides: a received message gets 1, a composed one 2, and a sent one stays 0. Unreading 1 or
    // 2 gives 0 again.
    const Case cases[] = {
        {MessageReceived, 0, 1, 0, 1}, {MessageReceived, 1, 1, 0, 1}, {MessageReceived, 3, 4, 3, 3},
        {MessageReceived, 4, 4, 3, 4}, {MessageReceived, 5, 6, 5, 5}, {MessageReceived, 6, 6, 5, 6},
        {MessageComposed, 0, 2, 0, 2}, {MessageComposed, 2, 2, 0, 2}, {MessageComposed, 3, 4, 3, 4},
        {MessageComposed, 5, 6, 5, 6}, {MessageSent, 0, 0, 0, 0},     {MessageSent, 1, 1, 0, 1},
        {MessageSent, 4, 4, 3, 4},
    };
    const qint64 inbox = systemGroup(MailGroupInbox);
    QList<qint64> ids;
    for (const Case& c : cases) {
        EXPECT_EQ(TdmEmail::ReadMark(c.mark, c.type), c.read) << c.type << '/' << c.mark;
        EXPECT_EQ(TdmEmail::UnreadMark(c.mark), c.unread) << c.type << '/' << c.mark;
        EXPECT_EQ(TdmEmail::ReadMark(c.mark, c.type, true), c.timerRead) << c.type << '/' << c.mark;
        // All kinds are put in the Inbox, so the type alone makes the difference. The ids are
        // collected in table order, which lets ids[i] be checked against cases[i] below.
        const qint64 id = addMessage(inbox, 15, c.mark, c.type);
        grant(id, 15, QVariant());
        ids << id;
    }
    // through the message list, one by one
    email().OpenMailList(inbox);
    email().MarkMessagesRead(ids);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(scalar(QStringLiteral("select mark from cm_MailMessage where id = %1").arg(ids[i])).toInt(),
                  cases[i].read)
            << i;
    // group-wide: sent messages keep their marks
    email().MarkGroupUnread(inbox);
    for (int i = 0; i < ids.size(); ++i) {
        // The rows hold their read marks by now, so the expected value is worked out from those: a
        // received 3 became 4 and must return to 3, while a sent 4 stays 4.
        const int expected = cases[i].type == MessageSent ? cases[i].read : TdmEmail::UnreadMark(cases[i].read);
        EXPECT_EQ(scalar(QStringLiteral("select mark from cm_MailMessage where id = %1").arg(ids[i])).toInt(), expected)
            << i;
    }
    email().MarkGroupRead(inbox);
    // 0, 3 and 5 are the unread marks. Sent messages are left out of the count because theirs may
    // rightly still be 0.
    EXPECT_EQ(count(QStringLiteral("cm_MailMessage"), QStringLiteral("mark in (0, 3, 5) and messagetype <> 875")), 0);
}

// Without the composer a message is queued in the Outbox (and sent at once
// with quick sending); with it, it is a draft the composer opens.
TEST_F(MailSending, EntryPointsQueueOrOpenTheComposer)
{
    recordRuns();
    EmailSendOptions send;
    // The empty piece and the third address, which repeats the first in capitals, must both
    // disappear from what is stored.
    send.Recipients = QStringLiteral("a@x.org; b@y.org;;A@X.ORG");
    send.Subject = QStringLiteral("Hello");
    send.HtmlBody = QStringLiteral("<html><body>For #TOADDR# from #FROMNAME#</body></html>");
    QTemporaryDir files;
    const QString attachment = files.filePath(QStringLiteral("offer.pdf"));
    {
        // The inner block closes the file, so its bytes are on disk before the message picks it
        // up.
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PDF!");
    }
    send.Attachments = {attachment};
    EXPECT_EQ(EmailService()->SendEmail(send), -1); // no default account yet
    EXPECT_EQ(count(QStringLiteral("cm_MailMessage")), 0);
    EXPECT_TRUE(boxes.texts().isEmpty());
    // The same missing account that SendEmail answered with a bare -1 is reported to the user
    // here, in one message box.
    EXPECT_FALSE(EmailService()->CheckDefaultAccount());
    EXPECT_EQ(boxes.texts().size(), 1);

    const qint64 account = addAccount(15, QStringLiteral("me@example.org"), 1);
    // With issent at 1, queueing is followed by a send run. The ampersand in the sender's name
    // shows that #FROMNAME# is escaped in the HTML body.
    exec("update cm_MailAccount set issent = 1, sendername = 'Me & Co'");
    const qint64 queued = EmailService()->SendEmail(send);
    ASSERT_GT(queued, 0);
    // Each arg() call fills the lowest marker left, so the column name must come first and the id
    // second.
    const QString row = QStringLiteral("select %1 from cm_MailMessage where id = %2");
    EXPECT_EQ(scalar(row.arg("group_id").arg(queued)).toLongLong(), systemGroup(MailGroupOutbox));
    EXPECT_EQ(scalar(row.arg("account_id").arg(queued)).toLongLong(), account);
    EXPECT_EQ(scalar(row.arg("messagetype").arg(queued)).toInt(), MessageComposed);
    // The list is rewritten rather than copied: one semicolon after each address, no blanks, no
    // duplicates.
    EXPECT_EQ(scalar(row.arg("Recipients").arg(queued)).toString(), QStringLiteral("a@x.org;b@y.org;"));
    EXPECT_EQ(scalar(row.arg("files").arg(queued)).toInt(), 1);
    // With several recipients #TOADDR# stands for the first one, and the one stored body serves
    // them all.
    EXPECT_EQ(QString::fromUtf8(scalar(row.arg("content").arg(queued)).toByteArray()),
              QStringLiteral("<html><body>For a@x.org from Me &amp; Co</body></html>"));
    EXPECT_EQ(column(QStringLiteral("select emailaddress from cm_MailMessageRecipient where mailmessage_id = %1 "
                                    "order by id").arg(queued)),
              (QStringList{QStringLiteral("a@x.org"), QStringLiteral("b@y.org")}));
    EXPECT_EQ(column(QStringLiteral("select filename from cm_MailMessagePart where message_id = %1").arg(queued)),
              QStringList{QStringLiteral("offer.pdf")});
    EXPECT_EQ(runs, QStringList{QStringLiteral("010")}); // silent, send only

    // the composer: a draft, opened modally, and no run
    exec("update cm_MailAccount set issent = 0");
    QList<QVariantList> opened;
    // Notes the arguments in the order id, template, browse, modal, mode, which the comparison
    // below relies on.
    SetMessageEditorHook([&](qint64 id, qint64 tmpl, bool browse, bool modal, int mode) {
        opened << QVariantList{id, tmpl, browse, modal, mode};
    });
    send.ShowEditor = true;
    send.Modal = true;
    runs.clear();
    const qint64 draft = EmailService()->SendEmail(send);
    ASSERT_GT(draft, 0);
    EXPECT_EQ(scalar(row.arg("group_id").arg(draft)).toLongLong(), systemGroup(MailGroupDrafts));
    ASSERT_EQ(opened.size(), 1);
    // The stored draft's id, no template, not browsing, modal as asked for, mode 0.
    EXPECT_EQ(opened.first(), (QVariantList{draft, 0, false, true, 0}));
    EXPECT_TRUE(runs.isEmpty());

    // a composer not there yet: the draft is stored and the user told
    SetMessageEditorHook({});
    boxes.clear();
    // A higher id than the earlier draft's shows that a new row was stored although nothing could
    // open it.
    EXPECT_GT(EmailService()->SendEmail(send), draft);
    ASSERT_EQ(boxes.texts().size(), 1);
}

// A template's subject, body and attached files; its files go to the
// user's own folder.
TEST_F(MailSending, TemplatesBringTheirPartsThroughAPrivateFolder)
{
    addAccount(15, QStringLiteral("me@example.org"), 1);
    const qint64 tmpl = addTemplate(QStringLiteral("Offer"), QStringLiteral("<html><body>Hi #TOADDR#</body></html>"));
    // The stored name carries a path leading upwards; what is extracted and attached must be just
    // price.txt.
    insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner, "
                          "FileSize) values (?, ?, ?, 0, 3)"),
           {tmpl, QStringLiteral("../../price.txt"), QByteArray("abc")});
    insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner, "
                          "FileSize) values (?, 'logo.png', ?, 1, 2)"),
           {tmpl, QByteArray("pn")});
    EmailSendOptions send;
    send.Recipients = QStringLiteral("c@z.org");
    // Neither subject nor body is set on the options, so both have to come from the template.
    send.TemplateId = tmpl;
    const qint64 id = EmailService()->SendEmailByTemplate(send);
    ASSERT_GT(id, 0);
    EXPECT_EQ(scalar(QStringLiteral("select messagesubject from cm_MailMessage where id = %1").arg(id)).toString(),
              QStringLiteral("Offer"));
    EXPECT_EQ(column(QStringLiteral("select filename from cm_MailMessagePart where message_id = %1 and isinner = 0")
                         .arg(id)),
              QStringList{QStringLiteral("price.txt")});
    // the picture goes with the message, for the body names it
    EXPECT_EQ(column(QStringLiteral("select filename from cm_MailMessagePart where message_id = %1 and isinner = 1")
                         .arg(id)),
              QStringList{QStringLiteral("logo.png")});

    // a window's folder below the user's own: both private, the files too
    const QString base = TdmEmail::PrivateMailFolder();
    const QString folder = base + QStringLiteral("/probe");
    email().ExtractTemplateParts(tmpl, QStringLiteral("probe"));
    struct stat st {};
    for (const QString& made : {base, folder}) {
        // lstat does not follow links, so a link in the folder's place would fail the directory
        // check instead of passing as its target.
        ASSERT_EQ(::lstat(QFile::encodeName(made).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask keeps the permission bits alone: 0700 gives the owner full access and everybody
        // else none.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    ASSERT_EQ(::lstat(QFile::encodeName(folder + QStringLiteral("/price.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // a folder that is a link is never written through
    QTemporaryDir elsewhere;
    // The real folder has to go first, since a link cannot be created over an existing path.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    EXPECT_THROW(email().ExtractTemplateParts(tmpl, QStringLiteral("probe")), Error);
    // The refusal must come before any write, so not even one part may have reached the link's
    // target.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    // Deletes the link itself and leaves the folder it points to.
    QFile::remove(folder);
}

// The desktop's mail program gets an argument list: To, Cc, Bcc and files,
// and a template's HTML as text.
TEST_F(MailSending, TheDesktopMailProgramGetsArgumentsNeverAShell)
{
    addAccount(15, QStringLiteral("me@example.org"), 1);
    email().UseInternalMailClient = false;
    const qint64 tmpl = addTemplate(QStringLiteral("News"), QStringLiteral("<p>Hello <b>#TOADDR#</b></p>"));
    EmailSendOptions send;
    send.Recipients = QStringLiteral("a@x.org;b@y.org");
    send.TemplateId = tmpl;
    // With the outside program nothing is stored, so there is no message id to return and -1 does
    // not mean a failure here.
    EXPECT_EQ(EmailService()->SendEmailByTemplate(send), -1);
    EXPECT_EQ(count(QStringLiteral("cm_MailMessage")), 0);
    ASSERT_EQ(launched.size(), 1);
    // Each recipient is an argument of its own at the end. The template's tags are gone from the
    // body, and #TOADDR# has become the first recipient.
    EXPECT_EQ(launched.first(), (QStringList{"xdg-email", "--utf8", "--subject", "News", "--body", "Hello a@x.org",
                                             "a@x.org", "b@y.org"}));

    QTemporaryDir files;
    // The blank in the name must not split the path: it has to arrive as a single argument.
    const QString file = files.filePath(QStringLiteral("a b.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case
    {
        QStringList to, cc, bcc, attached;
        int error; // 0: handed over
    };
    // An address that begins with a dash could be taken for an option by the program, so it is
    // refused in any recipient field. An address must also come bare, without a name and brackets,
    // and an attachment must be an existing file: a missing path and a folder give the same error.
    const Case cases[] = {
        {{"a@x.org"}, {"c@x.org"}, {"d@x.org"}, {file}, 0},
        {{"-oProxyCommand=x@y"}, {}, {}, {}, TMapiControl::MapiUnknownRecipient},
        {{"a@x.org"}, {"Tom <t@x.org>"}, {}, {}, TMapiControl::MapiUnknownRecipient},
        {{"a@x.org"}, {}, {"--bcc"}, {}, TMapiControl::MapiUnknownRecipient},
        {{"a@x.org"}, {}, {}, {files.filePath(QStringLiteral("missing"))}, TMapiControl::MapiAttachmentNotFound},
        {{"a@x.org"}, {}, {}, {files.path()}, TMapiControl::MapiAttachmentNotFound},
    };
    for (const Case& c : cases) {
        launched.clear();
        TMapiControl mail;
        mail.Recipients = c.to;
        mail.CopyTo = c.cc;
        mail.BlindCopyTo = c.bcc;
        mail.AttachedFiles = c.attached;
        // A leading dash is accepted here because the subject follows --subject as that option's
        // value.
        mail.Subject = QStringLiteral("-s");
        int error = 0;
        bool success = false;
        mail.OnSuccess = [&] { success = true; };
        // With this handler set, a refusal arrives as a code and Send does not throw; error stays
        // 0 when the message is handed over.
        mail.OnMapiError = [&](int code, const QString&) { error = code; };
        mail.Send();
        EXPECT_EQ(error, c.error) << c.to.join(u',').toStdString();
        EXPECT_EQ(success, c.error == 0);
        // A refused message must be stopped before the launcher is called at all.
        EXPECT_EQ(launched.size(), c.error == 0 ? 1 : 0);
    }
    TMapiControl mail;
    mail.Recipients = {"a@x.org"};
    mail.CopyTo = {"c@x.org"};
    mail.BlindCopyTo = {"d@x.org"};
    mail.AttachedFiles = {file};
    mail.Subject = QStringLiteral("-s");
    // Building the list needs no Send. The options come first and the plain recipients last.
    EXPECT_EQ(mail.arguments(), (QStringList{"--utf8", "--cc", "c@x.org", "--bcc", "d@x.org", "--subject", "-s",
                                             "--attach", file, "a@x.org"}));
    // without an error handler a refused message is an error
    mail.Recipients = {"-x@y"};
    EXPECT_THROW(mail.Send(), Error);
}

// Dropping the six columns gives the table its older layout. The upgrade must add them and must
// also cope with finding them present, as it may run on a database that already has them.
TEST_F(MailSending, OlderDatabasesGetTheAccountSecurityColumns)
{
    for (const char* column : {"pop3tls", "pop3fingerprint", "smtptls", "smtpfingerprint", "pop3security", "smtpsecurity"})
        db().execute(QStringLiteral("ALTER TABLE cm_MailAccount DROP COLUMN %1").arg(QLatin1String(column)));
    EnsureMailAccountColumns(db());
    EnsureMailAccountColumns(db()); // a second time finds them there
    // Inserted after the upgrade, so writing and reading a fingerprint shows that the new columns
    // can be used.
    const qint64 id = addAccount(15, QStringLiteral("me@example.org"), 1);
    exec("update cm_MailAccount set smtptls = 1, smtpfingerprint = 'AB:CD'");
    EXPECT_EQ(scalar(QStringLiteral("select smtpfingerprint from cm_MailAccount where id = %1").arg(id)).toString(),
              QStringLiteral("AB:CD"));
}

TEST_F(MailSending, AccountsSetUpBeforeTheSecuritySettingNeverFallBackToPlainText)
{
    // The account must exist before the columns are dropped: the upgrade then has a row whose new
    // settings it must derive from the old ones.
    const qint64 id = addAccount(15, QStringLiteral("me@example.org"), 1);
    for (const char* column : {"pop3security", "smtpsecurity"})
        db().execute(QStringLiteral("ALTER TABLE cm_MailAccount DROP COLUMN %1").arg(QLatin1String(column)));
    // TLS from the first byte stays; STARTTLS when offered becomes STARTTLS required
    exec("update cm_MailAccount set pop3tls = 0, smtptls = 1");
    EnsureMailAccountColumns(db());
    // Both results are joined into one text: pop3tls 0 becomes pop3security 1, and smtptls 1
    // becomes smtpsecurity 0, hence "1/0".
    EXPECT_EQ(scalar(QStringLiteral("select pop3security || '/' || smtpsecurity from cm_MailAccount where id = %1")
                         .arg(id)).toString(),
              QStringLiteral("1/0"));
    EXPECT_EQ(MailTransportOf(0), MailSecurity::Transport::Tls);
    EXPECT_EQ(MailTransportOf(2), MailSecurity::Transport::None);
    // A number outside the known settings gives TLS; no encryption has to be chosen explicitly
    // with 2.
    EXPECT_EQ(MailTransportOf(7), MailSecurity::Transport::Tls);
}

} // namespace
} // namespace vcrm

namespace vcrm {
namespace {

TEST(MailPartHelpers, SizesAndLocalPictureLinks)
{
    // Digits are grouped in threes from the right with a blank between the groups, so 999 has none
    // and 1234567 gets two.
    const std::pair<qint64, const char*> sizes[] = {{0, "0"}, {999, "999"}, {1000, "1 000"}, {1234567, "1 234 567"}};
    for (const auto& [value, text] : sizes)
        EXPECT_EQ(FormatByteCount(value), QString::fromLatin1(text)) << value;
    // a picture whose path is in the text, and one the editor shows by name only
    EXPECT_EQ(ReplaceLocalImageLinks(QStringLiteral("<img src=\"file:///home/u/a.png\"><img src=\"file://b.gif\">"
                                                    "<img src=\"http://x/c.png\">")),
              QStringLiteral("<img src=\"file://%%QR_TEMP_PATH%%a.png\"><img src=\"file://%%QR_TEMP_PATH%%b.gif\">"
                             "<img src=\"http://x/c.png\">"));
    // A file that does not exist counts as size 0 instead of raising an error.
    EXPECT_EQ(GetLocalFileSize(QStringLiteral("/nonexistent/file")), 0);
}

} // namespace
} // namespace vcrm

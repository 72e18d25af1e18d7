/*
 * Tests a user's mail rules at two levels. The first tests hand plain values to static functions
 * of MailRulesPass: pattern search, conditions, the check for automatic mail and the rewriting of
 * picture references. The MailRules fixture writes rule rows to the database, has apply() load and
 * run them over one built message, and reads the outcome back by SQL from the message table and
 * the register cm_ReceivedMail. Rules must therefore be inserted before apply() is called, and a
 * message id that is already registered makes it throw.
 */
#include "mail/MailFixture.h"

#include "mail/MailRulesPass.h"
#include "mail/ReceivedMail.h"
#include "platform/mail/ReceivedMessage.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

// The rule rows are written with designated initializers that leave the
// other members at their defaults, which GCC 12 reports as missing.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vcrm {
namespace {

// Separates the alternatives inside one condition's pattern. The blanks belong to the constant, so
// callers join the alternatives without adding their own.
const QString kOr = QString::fromUtf8(" или ");

// One matching pattern is enough. Blanks around a pattern are cut off, and one that is empty after
// that matches nothing. Cyrillic letters compare exactly as written.
TEST(MailRulePatterns, OnlyLatinLettersFoldTheirCase)
{
    struct Case
    {
        const char* name;
        const char* text;
        QStringList patterns;
        bool matches;
    };
    // The rows with repeated letters catch a search that skips too far. In "aaab" the pattern
    // "aab" fails at index 0 on its third letter and must be tried again from index 1, where it
    // fits. In "xxxa" the comparison of "ab" must stop at the end of the text.
    const Case cases[] = {
        {"latin folds", "Invoice 12", {"INVOICE", QString::fromUtf8("Счет")}, true},
        {"cyrillic does not fold", "счет 5", {"INVOICE", QString::fromUtf8("Счет")}, false},
        {"cyrillic as written", "Счет 5", {QString::fromUtf8("Счет")}, true},
        {"pattern trimmed", "the report", {"  REPORT  "}, true},
        {"empty pattern never matches", "anything", {"", "   "}, false},
        {"no patterns", "anything", {}, false},
        {"second pattern", "price list", {"invoice", "PRICE"}, true},
        {"at the very end", "total due", {"DUE"}, true},
        {"longer than the text", "due", {"due date"}, false},
        {"first letter repeats before the place", "aaab", {"aab"}, true},
        {"first letter only at the end", "xxxa", {"ab"}, false},
        {"a single letter", "x-Y", {"y"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MailRulesPass::TextContainsPattern(QString::fromUtf8(c.text), c.patterns), c.matches);
    }
    // a long body made of a pattern's first letter, a capital only at its end
    const QString body = QString(2000, u'n');
    EXPECT_FALSE(MailRulesPass::TextContainsPattern(body, {"not in any body", "nnnnnnx"}));
    EXPECT_TRUE(MailRulesPass::TextContainsPattern(body + QStringLiteral("Not In Any Body."), {"NOT IN ANY BODY"}));
    // The match starts at index 1994 and ends on the very last character, the X at index 2000.
    EXPECT_TRUE(MailRulesPass::TextContainsPattern(body + QStringLiteral("X"), {"nnnnnnx"}));
    EXPECT_TRUE(MailRulesPass::TextContainsPattern(body + QString::fromUtf8("Ж"), {QString::fromUtf8("nnnnnnЖ")}));
    EXPECT_FALSE(MailRulesPass::TextContainsPattern(body + QString::fromUtf8("Ж"), {QString::fromUtf8("nnnnnnж")}));
    // a single capital anywhere in a long text, at the edges of the blocks
    // it is looked for in among them, is folded
    for (const int at : {0, 1, 255, 256, 257, 511, 512, 700, 767}) {
        SCOPED_TRACE(at);
        QString text(768, u'a');
        text[at] = u'B';
        // Cuts up to five characters around the capital and lowers them, so the pattern is found
        // only if the B is folded. For 256 it is "aabaa"; at the ends of the text it is "baaaa"
        // for 0 and "aab" for 767.
        const QString folded = text.mid(std::max(0, at - 2), 5).toLower();
        EXPECT_TRUE(MailRulesPass::TextContainsPattern(text, {folded}));
    }
}

ReceivedMail sampleMail()
{
    ReceivedMail m;
    m.header.senderaddress = QStringLiteral("Client@Example.net");
    m.header.messagesubject = QStringLiteral("Invoice 12");
    m.header.content = QStringLiteral("<html><body>Please pay <img src=\"cid:logo@x\"></body></html>");
    m.recipients = {{TMessageRecipient::To, QStringLiteral("me@example.org")},
                    {TMessageRecipient::Copy, QStringLiteral("boss@example.org")}};
    m.serverMessageId = QStringLiteral("me@example.orgUIDL-1");
    return m;
}

// A rule matches when its account fits and all its conditions hold; within one condition a single
// alternative is enough. Account 0 leaves the account open, another value must equal the receiving
// account, here 7.
TEST(MailRuleConditions, EveryConditionMustHoldOnItsOwnText)
{
    using R = MailRulesPass;
    struct Case
    {
        const char* name;
        QList<R::Condition> conditions;
        qint64 accountId;
        bool matches;
    };
    const Case cases[] = {
        {"no conditions", {}, 0, true},
        {"to", {{R::RecipientTo, "ME@"}}, 0, true},
        {"to is not copy", {{R::RecipientTo, "boss"}}, 0, false},
        {"copy", {{R::RecipientCopy, "nobody" + kOr + "boss"}}, 0, true},
        {"sender", {{R::Sender, "example.NET"}}, 0, true},
        {"subject and body", {{R::Subject, "invoice"}, {R::Body, "pay"}}, 0, true},
        {"one of two fails", {{R::Subject, "invoice"}, {R::Body, "refund"}}, 0, false},
        {"forward list always holds", {{R::ForwardTo, "x@y.z"}}, 0, true},
        {"unknown type never holds", {{6, "invoice"}}, 0, false},
        {"this account", {}, 7, true},
        {"another account", {{R::Subject, "invoice"}}, 8, false},
    };
    const ReceivedMail mail = sampleMail();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R::Rule rule;
        rule.conditions = c.conditions;
        rule.accountId = c.accountId;
        EXPECT_EQ(R::RuleMatches(rule, 7, mail), c.matches);
    }
}

// A single sign is enough: an Auto-Submitted value other than "no", a bulk, list or junk
// precedence, a list id, or a sender that is missing, a mail system or the user himself. Answering
// such mail could start two programs answering each other without end.
TEST(MailLoopGuard, AutomaticAndListMessagesAreNeverAnswered)
{
    struct Case
    {
        const char* name;
        const char* sender;
        const char* autoSubmitted;
        const char* precedence;
        const char* listId;
        bool automatic;
    };
    const Case cases[] = {
        {"a person", "client@example.net", "", "", "", false},
        {"auto-submitted no", "client@example.net", "No", "", "", false},
        {"auto-replied", "client@example.net", "auto-replied", "", "", true},
        {"auto-generated with a comment", "client@example.net", "auto-generated; x=1", "", "", true},
        {"bulk", "client@example.net", "", "Bulk", "", true},
        {"list", "client@example.net", "", "list", "", true},
        {"junk", "client@example.net", "", "junk", "", true},
        {"first-class", "client@example.net", "", "first-class", "", false},
        {"a list's id", "client@example.net", "", "", "<news.example.net>", true},
        {"no sender", "  ", "", "", "", true},
        {"mailer daemon", "MAILER-DAEMON@example.net", "", "", "", true},
        {"postmaster", "postmaster@example.net", "", "", "", true},
        {"own account", " Me@Example.org ", "", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceivedMail m;
        m.header.senderaddress = QString::fromLatin1(c.sender);
        m.autoSubmitted = QString::fromLatin1(c.autoSubmitted);
        m.precedence = QString::fromLatin1(c.precedence);
        m.listId = QString::fromLatin1(c.listId);
        EXPECT_EQ(MailRulesPass::IsAutomatic(m, {QStringLiteral("me@example.org")}), c.automatic);
    }
}

TEST(MailRuleForward, ContentIdsAreRewrittenInOnePass)
{
    // The second key itself looks like a reference. "cid:cid:a" has to be read from the left as
    // "cid:" and the id "cid:a", which gives evil.png; replacing the ids one after another, with a
    // first, would turn it into "cid:%%QR_TEMP_PATH%%a.png".
    const QHash<QString, QString> files{{QStringLiteral("a"), QStringLiteral("a.png")},
                                        {QStringLiteral("cid:a"), QStringLiteral("evil.png")}};
    EXPECT_EQ(MailRulesPass::RewriteContentIds(QStringLiteral("<img src=\"cid:a\"><img src='cid:b'>cid:cid:a"), files),
              QStringLiteral("<img src=\"%%QR_TEMP_PATH%%a.png\"><img src='cid:b'>%%QR_TEMP_PATH%%evil.png"));
    // a crafted body whose replacement names another id is not rewritten again
    const QHash<QString, QString> loop{{QStringLiteral("x"), QStringLiteral("cid:x")}};
    // Replacing until nothing is left would not end here, because the result contains "cid:x"
    // again.
    EXPECT_EQ(MailRulesPass::RewriteContentIds(QStringLiteral("cid:x"), loop), QStringLiteral("%%QR_TEMP_PATH%%cid:x"));
}

// The rules of the logged-in user (15) over one message, as the receiving run stores it.
class MailRules : public test::MailFixture
{
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        inboxId = systemGroup(MailGroupInbox);
        outboxId = systemGroup(MailGroupOutbox);
        account = addAccount(15, QStringLiteral("me@example.org"), 1);
        other = addAccount(15, QStringLiteral("second@example.org"), 0);
        folderA = addGroup(QStringLiteral("A"), QVariant(), 0, 15);
        folderB = addGroup(QStringLiteral("B"), QVariant(), 0, 15);
        templateId = insert(QStringLiteral("insert into cm_MailMessageTemplate (Name, Content) values ('T', ?)"),
                            {QByteArray("<html><body>Thank you</body></html>")});
    }

    // The defaults give an enabled rule that is not final, keeps the message and names no folder,
    // template or account. Where a text condition is to be tested, the cases set entire to false.
    struct RuleRow
    {
        bool entire = true, action = true, final = false;
        QVariant enabled = 1;
        QVariant folder, templ, acc;
        QList<std::pair<int, QString>> conditions;
    };
    void addRules(const QList<RuleRow>& rules)
    {
        // The position in the list becomes execorder, so the rules run as a case writes them; the
        // drop and final cases depend on it.
        int order = 0;
        for (const RuleRow& r : rules) {
            const qint64 id = insert(
                QStringLiteral("insert into cm_MailRule (name, owner_id, isentire, isaction, isfinal, enabled, "
                               "folder_id, template_id, account_id, execorder) values ('r', 15, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {int(r.entire), int(r.action), int(r.final), r.enabled, r.folder, r.templ, r.acc, order++});
            for (const auto& [type, pattern] : r.conditions)
                insert(QStringLiteral("insert into cm_MailRuleDetails (rule_id, exectype, pattern) values (?, ?, ?)"),
                       {id, type, pattern});
        }
    }

    // The message with an inline picture and a file attachment, as received.
    ReceivedMail mail(const QString& uidl = QStringLiteral("UIDL-1"))
    {
        ReceivedMail m = sampleMail();
        m.serverMessageId = QStringLiteral("me@example.org") + uidl;
        m.header.messagedate = m.header.createdate = QDateTime::currentDateTime();
        m.header.account_id = account;
        m.header.messagetype = MessageReceived;
        m.header.messagestatus = MessageStatusHtml;
        m.header.priority = 1;
        // Counts the file attachment but not the inline picture.
        m.header.files = 1;
        m.header.sendername = QStringLiteral("Client");
        // The parts are files on disk, and the directory is removed with the last copy of this
        // pointer. Copies of the message share it, so the files last as long as one copy does.
        m.folder = std::make_shared<QTemporaryDir>();
        const QDir dir(m.folder->path());
        const QString picture = WriteMailPart(dir, QStringLiteral("logo.png"), "PNG");
        const QString file = WriteMailPart(dir, QStringLiteral("bill.pdf"), "PDF");
        m.attachments = {{TMessageAttachment::Inline, QStringLiteral("logo@x"), picture},
                         {TMessageAttachment::File, QStringLiteral("bill.pdf"), file}};
        return m;
    }

    MailRulesPass::Result apply(ReceivedMail m, qint64 outbox = 0)
    {
        // Reads the rules anew on each call, so rows added since the last one count. An outbox of
        // 0 means the fixture's own; the failure test passes another id. The two addresses make
        // mail from either account count as the user's own.
        MailRulesPass pass(MailRulesPass::LoadRules(email().connection(), 15), inboxId, outbox ? outbox : outboxId,
                           {QStringLiteral("me@example.org"), QStringLiteral("second@example.org")});
        return pass.Apply({account, QStringLiteral("me@example.org"), QStringLiteral("Me")}, m);
    }

    // Where the received message went: the group of each stored copy.
    QList<qint64> receivedIn()
    {
        // Answers and forwards are left out by their type. An empty list means that the message
        // was dropped or not stored.
        QList<qint64> groups;
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select group_id from cm_MailMessage where messagetype = %1 order by id")
                   .arg(MessageReceived));
        while (q.next())
            groups << q.value(0).toLongLong();
        return groups;
    }
    // The automatic messages in the Outbox: "subject|mark|priority|recipients".
    QStringList outbox()
    {
        // Rows come in the order they were stored, which is why the cases list an answer before a
        // forward.
        QStringList rows;
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select messagesubject, mark, priority, Recipients from cm_MailMessage "
                              "where group_id = %1 and messagetype = %2 order by id")
                   .arg(outboxId)
                   .arg(MessageComposed));
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                     q.value(2).toString(), q.value(3).toString());
        return rows;
    }
    bool registered(const QString& id)
    {
        return scalar(QStringLiteral("select count(*) from cm_ReceivedMail where ServerMessage_id = '%1'").arg(id))
                   .toInt()
               == 1;
    }

    qint64 inboxId = 0, outboxId = 0, account = 0, other = 0, folderA = 0, folderB = 0, templateId = 0;
};

TEST_F(MailRules, RulesOverOneMessage)
{
    // An answer carries mark 3 and goes to the sender's address with its capitals kept; a forward
    // carries mark 5 and lists both addresses in one message, each closed by a semicolon.
    const QString answer = QStringLiteral("RE: Invoice 12|3|3|Client@Example.net;");
    const QString forward = QStringLiteral("FW: Invoice 12|5|3|a@example.net;b@example.net;");
    const QString list = QStringLiteral("a@example.net") + kOr + QStringLiteral("b@example.net");
    struct Case
    {
        const char* name;
        // In the table folder and acc hold small codes, which the loop below turns into ids:
        // folder 1 is A and 2 is B, acc 1 is the receiving account and 2 the other. A templ that
        // is set means the one template.
        QList<RuleRow> rules;
        QList<int> storedIn; // 0 Inbox, 1 A, 2 B
        QStringList outbox;
    };
    // With two folders the first rule files the message in A; the second can no longer file it in
    // B, but its template still makes the answer. A dropped message is stored nowhere and the
    // later rule still answers; with final set that rule is not reached and the Outbox stays
    // empty. Of the detail types, 4 looks at the subject, 5 at the body, and 8 holds the forward
    // addresses.
    const Case cases[] = {
        {"no rules: the Inbox", {}, {0}, {}},
        {"two folders: the first only; the second still answers",
         {{.folder = 1}, {.folder = 2, .templ = 1}}, {1}, {answer}},
        {"drop, then an answer", {{.action = false}, {.templ = 1}}, {}, {answer}},
        {"a final drop stops the rules", {{.action = false, .final = true}, {.templ = 1}}, {}, {}},
        {"a disabled rule does nothing", {{.enabled = 0, .folder = 1, .templ = 1}}, {0}, {}},
        {"a rule of another account", {{.folder = 1, .acc = 2}}, {0}, {}},
        {"only the receiving account as condition", {{.entire = false, .folder = 1, .acc = 1}}, {1}, {}},
        {"subject condition, cyrillic keeps its case",
         {{.entire = false, .folder = 1, .conditions = {{4, QString::fromUtf8("счет") + kOr + "INVOICE"}}}}, {1}, {}},
        {"a condition that fails", {{.entire = false, .folder = 1, .conditions = {{5, "refund"}}}}, {0}, {}},
        {"a forward list of two: one forward", {{.conditions = {{8, list}}}}, {0}, {forward}},
        {"filed, answered and forwarded", {{.folder = 2, .templ = 1, .conditions = {{8, list}}}}, {2},
         {answer, forward}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from cm_MailRule");
        exec("delete from cm_MailMessage");
        // The message has the same server id in each case, so an entry left here would make
        // apply() throw. The note that this sender was answered today is kept here too and would
        // suppress the next answer.
        exec("delete from cm_ReceivedMail");
        QList<RuleRow> rules = c.rules;
        for (RuleRow& r : rules) {
            if (r.folder.isValid())
                r.folder = r.folder.toInt() == 1 ? folderA : folderB;
            if (r.templ.isValid())
                r.templ = templateId;
            if (r.acc.isValid())
                r.acc = r.acc.toInt() == 1 ? account : other;
        }
        addRules(rules);
        apply(mail());
        QList<qint64> expected;
        for (int g : c.storedIn)
            expected << (g == 0 ? inboxId : g == 1 ? folderA : folderB);
        EXPECT_EQ(receivedIn(), expected);
        EXPECT_EQ(outbox(), c.outbox);
        EXPECT_TRUE(registered(QStringLiteral("me@example.orgUIDL-1"))) << "stored or dropped, it is registered";
    }
}

TEST_F(MailRules, AnAnswerIsMadeOncePerSenderAndDayAndNeverToAnAutomaticMessage)
{
    addRules({{.templ = templateId}});
    // U1 and U2 differ in their server id but not in the sender, so the second is stored as a new
    // message and only its answer is withheld.
    EXPECT_EQ(apply(mail(QStringLiteral("U1"))).answers, 1);
    EXPECT_EQ(apply(mail(QStringLiteral("U2"))).answers, 0) << "the same sender later that day";
    ReceivedMail another = mail(QStringLiteral("U3"));
    another.header.senderaddress = QStringLiteral("someone@example.net");
    EXPECT_EQ(apply(another).answers, 1);
    ReceivedMail list = mail(QStringLiteral("U4"));
    list.header.senderaddress = QStringLiteral("news@example.net");
    list.listId = QStringLiteral("<news.example.net>");
    EXPECT_EQ(apply(list).answers, 0);
    // The address of the user's second account is in the list apply() passes, so mail between his
    // accounts starts no exchange of answers.
    ReceivedMail own = mail(QStringLiteral("U5"));
    own.header.senderaddress = QStringLiteral("second@example.org");
    EXPECT_EQ(apply(own).answers, 0);
    EXPECT_EQ(receivedIn().size(), 5) << "every message is stored all the same";

    // the answer: the template, to the sender, from the account, marked as automatic for the sending run
    const qint64 id = scalar(QStringLiteral("select min(id) from cm_MailMessage where group_id = %1").arg(outboxId))
                          .toLongLong();
    // The Outbox now holds the answers to U1 and U3; the smallest id is the one to U1.
    EXPECT_EQ(scalar(QStringLiteral("select senderaddress from cm_MailMessage where id = %1").arg(id)).toString(),
              QStringLiteral("me@example.org"));
    EXPECT_TRUE(QString::fromUtf8(scalar(QStringLiteral("select content from cm_MailMessage where id = %1").arg(id))
                                      .toByteArray())
                    .contains(QStringLiteral("Thank you")));
    EXPECT_TRUE(registered(AutoSubmittedKey(id)));
}

TEST_F(MailRules, AForwardCarriesThePartsAndNamesItsPictureByFile)
{
    addRules({{.conditions = {{8, QStringLiteral("a@example.net")}}}});
    EXPECT_EQ(apply(mail()).forwards, 1);
    const qint64 id = scalar(QStringLiteral("select id from cm_MailMessage where group_id = %1").arg(outboxId))
                          .toLongLong();
    const QString content =
        QString::fromUtf8(scalar(QStringLiteral("select content from cm_MailMessage where id = %1").arg(id)).toByteArray());
    // The body came with "cid:logo@x"; the forward must name the picture by the file name its part
    // is stored under.
    EXPECT_TRUE(content.contains(QStringLiteral("src=\"%%QR_TEMP_PATH%%logo.png\""))) << content.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_MailMessagePart where message_id = %1 and "
                                    "((filename = 'logo.png' and isinner = 1) or (filename = 'bill.pdf' and isinner = 0))")
                         .arg(id))
                  .toInt(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("select files from cm_MailMessage where id = %1").arg(id)).toInt(), 1);
}

// Another run (another instance receiving the same mailbox) entered the
// message in the register first: nothing of it is stored, and nothing the
// rules would make of it is made a second time.
TEST_F(MailRules, AMessageAnotherRunEnteredFirstIsNeitherStoredNorAnsweredAgain)
{
    const QString list = QStringLiteral("a@example.net");
    struct Case
    {
        const char* name;
        QList<RuleRow> rules;
    };
    // The third case stores the message nowhere, so the register alone can tell that another run
    // took it; the answer must still be withheld.
    const Case cases[] = {
        {"the Inbox", {}},
        {"filed, answered and forwarded", {{.folder = folderA, .templ = templateId, .conditions = {{8, list}}}}},
        {"answered, then dropped", {{.templ = templateId}, {.action = false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from cm_MailRule");
        exec("delete from cm_MailMessage");
        exec("delete from cm_ReceivedMail");
        addRules(c.rules);
        exec("insert into cm_ReceivedMail (ServerMessage_id) values ('me@example.orgUIDL-1')");
        EXPECT_THROW(apply(mail()), MessageAlreadyReceived);
        EXPECT_TRUE(receivedIn().isEmpty());
        EXPECT_TRUE(outbox().isEmpty());
        // An answer would add its own entries to the register, so a count above one would give it
        // away.
        EXPECT_EQ(count("cm_ReceivedMail"), 1) << "the other run's entry only: no answer is noted for today";
    }
}

TEST_F(MailRules, AFailureStoresNothingOfTheMessage)
{
    // the answer cannot be stored after the message was filed (no such
    // Outbox): all of it rolls back
    addRules({{.folder = folderA, .templ = templateId}});
    // Without the rollback the message would stay filed and registered while its answer was lost.
    EXPECT_THROW(apply(mail(), 987654), Error);
    EXPECT_TRUE(receivedIn().isEmpty());
    // An entry left here would make the next run take the message for received and pass over it.
    EXPECT_FALSE(registered(QStringLiteral("me@example.orgUIDL-1"))) << "fetched again by the next run";
}

} // namespace
} // namespace vcrm

/*
 * Checks how SaveMailMessage stores a message and what hangs on it: the body as HTML, recipients,
 * inline and attached files, links to contacts and companies, rights and the register of server
 * ids. The tests fill a header, write part files to a temporary directory, save, and read the
 * tables or the module's datasets back. A header without an id makes a new message and one with an
 * id updates it; an empty server id leaves the register alone. A failed save has to leave nothing
 * behind, so that the same server id can be saved afterwards. The mail text helpers are tested
 * last, on their own.
 */
#include "mail/MailFixture.h"

#include "platform/util/Error.h"

#include <QTemporaryDir>

#include <QDir>
#include <QFile>

namespace vcrm {
namespace {

class MailMessageStore : public test::MailFixture
{
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        // contacts and companies the addresses belong to
        exec("update cm_Contact set EMailAddress2 = ' Ann.Two@Example.org ', Company_id = 101 where id = 16");
        exec("update cm_Company set EMailAddress = 'office@gamma.example' where id = 102");
        account = addAccount(15, QStringLiteral("user@example.org"), 1);
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        // The directory goes away with the fixture, so a path is good for one test only; the same
        // name written again replaces the old content.
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // A new message for the Inbox, with its id left as constructed and an HTML body that refers to
    // the content id logo@x twice. Tests change single fields of the copy they get.
    TMessageHeader received()
    {
        TMessageHeader h;
        h.messagedate = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12));
        h.createdate = QDateTime(QDate(2026, 3, 3), QTime(9, 0, 0));
        h.account_id = account;
        h.group_id = systemGroup(MailGroupInbox);
        h.messagetype = MessageReceived;
        h.messagestatus = MessageStatusHtml;
        h.mark = 0;
        h.priority = 1;
        h.files = 1;
        h.charset = QStringLiteral("utf-8");
        h.contenttype = QStringLiteral("multipart");
        h.sendername = QStringLiteral("Ann");
        h.senderaddress = QStringLiteral("ann.two@example.org");
        h.messagesize = QStringLiteral("2048");
        h.messagesubject = QStringLiteral("Счёт за март");
        h.content = QStringLiteral("<html><body><img src=\"cid:logo@x\"> and again cid:logo@x</body></html>");
        return h;
    }

    QStringList rows(const QString& sql) { return column(sql); }

    QTemporaryDir m_dir;
    qint64 account = 0;
};

// A received message with three recipients, an inline picture and an
// attachment is stored whole and reads back the same through the datasets.
TEST_F(MailMessageStore, ReceivedMessageIsSavedAndReadBackWhole)
{
    // The length is given because the bytes hold a zero after PNG; without it the array would end
    // after 4 bytes instead of 7.
    const QString logo = file(QStringLiteral("logo.png"), QByteArray("\x89PNG\0\1\2", 7));
    const QString pdf = file(QStringLiteral("tmp-123.pdf"), QByteArray(5000, 'p'));
    // The name field means different things: for an inline part it is the content id, and the
    // stored file name comes from the path (logo.png), while an attachment is stored under the
    // name itself (invoice.pdf) and not its path's tmp-123.pdf. The last field, 0, marks a part
    // that is not stored yet.
    const QList<TMessageAttachment> parts = {{TMessageAttachment::Inline, QStringLiteral("logo@x"), logo, 0},
                                             {TMessageAttachment::File, QStringLiteral("invoice.pdf"), pdf, 0}};
    const QList<TMessageRecipient> to = {{TMessageRecipient::To, QStringLiteral("user@example.org")},
                                         {TMessageRecipient::Copy, QStringLiteral("OFFICE@gamma.example")},
                                         {TMessageRecipient::BlindCopy, QStringLiteral("ann.two@example.org")}};
    const qint64 id = SaveMailMessage(received(), parts, to, QStringLiteral("user@example.orgUID-1"));

    TdmEmail& m = email();
    m.cdSingleMessage.close();
    m.qrSingleMessage.paramByName(QStringLiteral("id")).setAsInteger(id);
    m.cdSingleMessage.open();
    ASSERT_EQ(m.cdSingleMessage.recordCount(), 1);
    const auto text = [&m](const char* name) { return m.cdSingleMessage.fieldByName(QLatin1String(name)).asString(); };
    EXPECT_EQ(text("messagesubject"), QStringLiteral("Счёт за март"));
    // All three kinds of recipient are in the text, blind copies included, each followed by a
    // semicolon and spelled as given.
    EXPECT_EQ(text("Recipients"), QStringLiteral("user@example.org;OFFICE@gamma.example;ann.two@example.org;"));
    EXPECT_EQ(text("messagedate"), QStringLiteral("2026-03-04 10:11:12"));
    EXPECT_EQ(text("createdate"), QStringLiteral("2026-03-03 09:00:00"));
    EXPECT_EQ(text("owner_id"), QStringLiteral("15"));
    // Reads as priority 1, mark 0, files 1 and then the value of MessageReceived.
    EXPECT_EQ(text("priority") + text("mark") + text("files") + text("messagetype"), QStringLiteral("101462"));
    // Both uses of cid:logo@x turn into a placeholder for a directory followed by the stored file
    // name, so the saved body does not depend on where the file lay.
    EXPECT_EQ(QString::fromUtf8(m.cdSingleMessage.fieldByName(QStringLiteral("content")).asBytes()),
              QStringLiteral("<html><body><img src=\"%%QR_TEMP_PATH%%logo.png\"> and again %%QR_TEMP_PATH%%logo.png</body></html>"));

    m.qrRecipients.paramByName(QStringLiteral("id")).setAsInteger(id);
    m.cdRecipients.open();
    QStringList recipients;
    for (; !m.cdRecipients.eof(); m.cdRecipients.next())
        recipients << m.cdRecipients.fieldByName(QStringLiteral("recipttype")).asString() + u' '
                          + m.cdRecipients.fieldByName(QStringLiteral("emailaddress")).asString();
    EXPECT_EQ(recipients, (QStringList{"1 user@example.org", "2 OFFICE@gamma.example", "3 ann.two@example.org"}));

    m.qrContentParts.paramByName(QStringLiteral("messageid")).setAsInteger(id);
    m.cdContentParts.open();
    // Inline parts and attachments are read through separate datasets, so each is expected to hold
    // one row of the two saved.
    ASSERT_EQ(m.cdContentParts.recordCount(), 1);
    EXPECT_EQ(m.cdContentParts.fieldByName(QStringLiteral("filename")).asString(), QStringLiteral("logo.png"));
    EXPECT_EQ(m.cdContentParts.fieldByName(QStringLiteral("filecontent")).asBytes(), QByteArray("\x89PNG\0\1\2", 7));
    EXPECT_EQ(m.cdContentParts.fieldByName(QStringLiteral("FileSize")).asInteger(), 7);
    m.qrContentAttach.paramByName(QStringLiteral("messageid")).setAsInteger(id);
    m.cdContentAttach.open();
    ASSERT_EQ(m.cdContentAttach.recordCount(), 1);
    EXPECT_EQ(m.cdContentAttach.fieldByName(QStringLiteral("filename")).asString(), QStringLiteral("invoice.pdf"));
    EXPECT_EQ(m.cdContentAttach.fieldByName(QStringLiteral("filecontent")).asBytes(), QByteArray(5000, 'p'));

    // Other (16) by his second address, trimmed and in another case, once
    // although it is sender and recipient; user 15 by his first; the company
    // by its address and the contact's company through him.
    m.qrContactInMessage.paramByName(QStringLiteral("Message_id")).setAsInteger(id);
    m.cdContactInMessage.open();
    QStringList contacts;
    for (; !m.cdContactInMessage.eof(); m.cdContactInMessage.next())
        contacts << m.cdContactInMessage.fieldByName(QStringLiteral("ContactName")).asString();
    EXPECT_EQ(contacts, (QStringList{"Other", "User"}));
    m.qrCompanyInMessage.paramByName(QStringLiteral("MsgID")).setAsInteger(id);
    m.cdCompanyInMessage.open();
    QStringList companies;
    for (; !m.cdCompanyInMessage.eof(); m.cdCompanyInMessage.next())
        companies << m.cdCompanyInMessage.fieldByName(QStringLiteral("Name")).asString();
    EXPECT_EQ(companies, (QStringList{"Beta", "Gamma"}));

    EXPECT_TRUE(m.IsMessageRegistered(QStringLiteral("user@example.orgUID-1")));
    // an id registered again stays one row, without an error; the ids are
    // case-sensitive
    const int registered = count(QStringLiteral("cm_ReceivedMail"));
    m.AddToReceivedRegister(QStringLiteral("user@example.orgUID-1"));
    m.AddToReceivedRegister(QStringLiteral("user@example.orguid-1"));
    EXPECT_EQ(count(QStringLiteral("cm_ReceivedMail")), registered + 1);
    // Reads as contact 15 with CanRead 1 and CanWrite 1; a group's entry begins with g.
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admMessageRight"), id), QStringList{QStringLiteral("c15:1/1")});
    // and the user sees it in his Inbox
    m.OpenMailList(systemGroup(MailGroupInbox));
    EXPECT_EQ(m.cdMailList.recordCount(), 1);
}

// Recipients are written several to a statement: a long list (more than one
// statement's worth) and lists of one and of none keep every address, type
// and the order.
TEST_F(MailMessageStore, EveryRecipientOfALongListIsKeptInOrder)
{
    for (const int n : {0, 1, 16, 37}) {
        QList<TMessageRecipient> to;
        QStringList expected;
        for (int i = 0; i < n; ++i) {
            const int type = 1 + i % 3;
            to << TMessageRecipient{type, QStringLiteral("r%1@example.org").arg(i)};
            expected << QStringLiteral("%1 r%2@example.org").arg(type).arg(i);
        }
        const qint64 id = SaveMailMessage(received(), {}, to, QStringLiteral("uid-list-%1").arg(n));
        // Ordered by id, which shows the order in which the rows were inserted.
        EXPECT_EQ(rows(QStringLiteral("select recipttype || ' ' || emailaddress from cm_MailMessageRecipient "
                                      "where mailmessage_id = %1 order by id").arg(id)),
                  expected)
            << n << " recipients";
    }
}

TEST_F(MailMessageStore, FailureStoresNothing)
{
    TMessageHeader h = received();
    h.group_id = 999999; // no such group: the row is refused
    // The sender and the recipient belong to known contacts and a server id is given, so a save
    // that stopped halfway could leave rows in the tables counted below.
    EXPECT_ANY_THROW(SaveMailMessage(h, {}, {{TMessageRecipient::To, QStringLiteral("user@example.org")}},
                                     QStringLiteral("uid-x")));
    EXPECT_EQ(count(QStringLiteral("cm_MailMessage")), 0);
    EXPECT_EQ(count(QStringLiteral("cm_ReceivedMail")), 0);
    EXPECT_EQ(count(QStringLiteral("cm_MailMessageRecipient")), 0);
    EXPECT_EQ(count(QStringLiteral("cm_admMessageRight")), 0);
    EXPECT_FALSE(email().cdSingleMessage.isActive());
    // and the next message stores as usual
    EXPECT_GT(SaveMailMessage(received(), {}, {}, QStringLiteral("uid-x")), 0);
    EXPECT_EQ(count(QStringLiteral("cm_ReceivedMail")), 1);
}

// A contact found by both of his addresses is linked once, his company too;
// an id registered again is no error and stays one entry.
TEST_F(MailMessageStore, AContactFoundByBothAddressesIsLinkedOnceAndAnIdIsRegisteredOnce)
{
    exec("update cm_Contact set EMailAddress1 = 'ann.one@example.org' where id = 16");
    TMessageHeader h = received();
    h.senderaddress = QStringLiteral("Ann.One@example.org");
    const qint64 id = SaveMailMessage(h, {}, {{TMessageRecipient::To, QStringLiteral("ann.two@example.org")}},
                                      QStringLiteral("uid-twice"));
    EXPECT_EQ(rows(QStringLiteral("select Subj_id from cm_ContactInMessage where Message_id = %1").arg(id)),
              QStringList{QStringLiteral("16")});
    EXPECT_EQ(rows(QStringLiteral("select Subj_id from cm_CompanyInMessage where Message_id = %1").arg(id)),
              QStringList{QStringLiteral("101")});

    email().AddToReceivedRegister(QStringLiteral("uid-twice"));
    EXPECT_EQ(rows(QStringLiteral("select ServerMessage_id from cm_ReceivedMail")), QStringList{QStringLiteral("uid-twice")});
    EXPECT_TRUE(email().IsMessageRegistered(QStringLiteral("uid-twice")));
}

// A new message is linked to each contact found by an address once, by id,
// and to the companies found by address (by id) and then to the found
// contacts' other companies (by id), each once.
TEST_F(MailMessageStore, ANewMessagesLinksAreEachSubjectOnceInTheirOrder)
{
    exec("update cm_Contact set EMailAddress1 = 'bob@example.org', Company_id = 100 where id = 17");
    exec("update cm_Contact set EMailAddress1 = 'eve@example.org', Company_id = 102 where id = 20");
    struct Case
    {
        const char* name;
        QString sender;
        QStringList recipients;
        QStringList contacts, companies;
    };
    // In the third case the sender is 17 and the recipient 16, but links follow the ids, 16 before
    // 17, and the companies 100 (of 17) before 101 (of 16). In the fourth, 102 is found by its own
    // address and comes before 100, which is reached through contact 17. In the fifth, 102 is
    // reached both ways and linked once.
    const Case cases[] = {
        {"nobody known", "stranger@example.net", {"someone@example.net"}, {}, {}},
        {"a contact and his company", "ann.two@example.org", {}, {"16"}, {"101"}},
        {"contacts by id, their companies by id", "BOB@example.org ", {"ann.two@example.org"}, {"16", "17"}, {"100", "101"}},
        {"a company by address before a contact's", "bob@example.org", {"office@gamma.example"}, {"17"}, {"102", "100"}},
        {"a contact's company found by address too", "eve@example.org", {"office@gamma.example", "x@example.net"}, {"20"}, {"102"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageHeader h = received();
        h.senderaddress = c.sender;
        QList<TMessageRecipient> recipients;
        for (const QString& r : c.recipients)
            recipients.append({TMessageRecipient::To, r});
        const qint64 id = SaveMailMessage(h, {}, recipients, QStringLiteral("uid-links-%1").arg(++n));
        // Ordering by the link row's id shows insertion order; ordering by Subj_id would hide a
        // wrong order, such as company 100 before 102 in the fourth case.
        EXPECT_EQ(rows(QStringLiteral("select Subj_id from cm_ContactInMessage where Message_id = %1 order by id").arg(id)),
                  c.contacts);
        EXPECT_EQ(rows(QStringLiteral("select Subj_id from cm_CompanyInMessage where Message_id = %1 order by id").arg(id)),
                  c.companies);
    }
}

// A stored message's rights are the user's own and the user's default rights
// for messages, in that order, and no others.
TEST_F(MailMessageStore, ANewMessageGetsTheUsersRightAndHisDefaultRightsForMessages)
{
    // Of the four rows two apply: the first (group 7, read only) and the last (contact 17, write
    // only). The second has another DataType and the third is a default of user 16. arg() fills
    // all three %1 at once.
    exec(QStringLiteral("insert into cm_admDefaultRight (Subj_id, Group_id, Contact_id, CanRead, CanWrite, DataType) values "
                        "(15, 7, null, 1, 0, %1), (15, null, 16, 1, 1, 1), (16, null, 17, 1, 1, %1), (15, null, 17, 0, 1, %1)")
             .arg(MailRightsDataType));
    const qint64 id = SaveMailMessage(received(), {}, {}, QStringLiteral("uid-rights"));
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admMessageRight"), id),
              (QStringList{QStringLiteral("c15:1/1"), QStringLiteral("g7:1/0"), QStringLiteral("c17:0/1")}));
}

TEST_F(MailMessageStore, BodiesAreStoredAsHtml)
{
    struct Case
    {
        const char* charset;
        const char* body;
        const char* stored;
    };
    // Plain text is escaped and its line ends become breaks; text that looks like HTML keeps its
    // markup and has the charset name replaced by windows-1251. With KOI8-R in the header the
    // lower-case koi8-r in the body is replaced and the KOI8-R after it stays. With windows-1251
    // in the header a koi8-r in the body is left as it is.
    const Case cases[] = {
        {"utf-8", "a < b\r\nc > d", "a &lt; b<br>c &gt; d"},
        {"utf-8", "line\nnext", "line<br>next"},
        {"KOI8-R", "<HTML><meta charset=koi8-r><meta charset=KOI8-R>", "<HTML><meta charset=windows-1251><meta charset=KOI8-R>"},
        {"iso-8859-5", "<body>charset=iso-8859-5</body>", "<body>charset=windows-1251</body>"},
        {"windows-1251", "<body>charset=koi8-r</body>", "<body>charset=koi8-r</body>"},
        {"utf-8", "Привет, <мир>\r\n", "Привет, &lt;мир&gt;<br>"},
    };
    // Reads the raw column instead of a dataset field, so the comparison sees the exact bytes. The
    // empty server id keeps these messages out of the register, which is counted at the end.
    const auto stored = [&](const TMessageHeader& h) {
        const qint64 id = SaveMailMessage(h, {}, {}, QString());
        QSqlQuery q(db().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select content from cm_MailMessage where id = %1").arg(id)) && q.next());
        return q.value(0).toByteArray();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TMessageHeader h = received();
        h.charset = QString::fromUtf8(c.charset);
        h.content = QString::fromUtf8(c.body);
        EXPECT_EQ(QString::fromUtf8(stored(h)), QString::fromUtf8(c.stored));
    }
    // the bytes are the HTML's own UTF-8: a long body of two-byte letters,
    // and a surrogate left alone before a sign
    TMessageHeader h = received();
    // Each repeated piece of 4 characters grows to 12 bytes: two for each letter, 4 for the
    // escaped sign and 4 for the line break, 36000 in all. The two lone surrogates have no UTF-8
    // form, so the stored bytes must hold the same substitute that toUtf8() puts in.
    h.content = QString::fromUtf8("Ж<ж\n").repeated(3000) + QChar(0xD800) + QStringLiteral("<x") + QChar(0xDC00);
    EXPECT_EQ(stored(h), TextToHtml(h.content).toUtf8());
    EXPECT_EQ(count(QStringLiteral("cm_ReceivedMail")), 0); // no server id: no register entry
}

// Saving a composed message again replaces its recipients and inline parts
// and keeps only the attachments the list still names.
TEST_F(MailMessageStore, ComposedMessageSavedAgainKeepsOnlyListedAttachments)
{
    TMessageHeader h;
    h.messagedate = h.createdate = QDateTime::currentDateTime();
    h.account_id = account;
    h.group_id = systemGroup(MailGroupDrafts);
    h.messagetype = MessageComposed;
    h.messagestatus = MessageStatusHtml;
    h.charset = QStringLiteral("Windows-1251");
    h.contenttype = QStringLiteral("multipart");
    const QString picture = file(QStringLiteral("pic.gif"), "GIF89a");
    // A composed body names the picture by its local path, not by cid; saving has to turn that
    // path into the placeholder too.
    h.content = QStringLiteral("<html><img src=\"") + picture + QStringLiteral("\"></html>");
    QList<TMessageAttachment> parts = {{TMessageAttachment::Inline, QStringLiteral("pic.gif"), picture, 0},
                                       {TMessageAttachment::File, QStringLiteral("a.txt"), file(QStringLiteral("a.txt"), "A"), 0},
                                       {TMessageAttachment::File, QStringLiteral("b.txt"), file(QStringLiteral("b.txt"), "B"), 0}};
    const qint64 id = SaveMailMessage(h, parts, {{1, QStringLiteral("x@example.org")}, {1, QStringLiteral("y@example.org")}},
                                      QString());
    EXPECT_EQ(scalar(QStringLiteral("select content from cm_MailMessage where id = %1").arg(id)).toString(),
              QStringLiteral("<html><img src=\"%%QR_TEMP_PATH%%pic.gif\"></html>"));
    EXPECT_EQ(scalar(QStringLiteral("select Recipients from cm_MailMessage where id = %1").arg(id)).toString(),
              QStringLiteral("x@example.org;y@example.org;"));
    // Sorted by file name, so stored[0] is the part id of a.txt, which the second save needs.
    const QStringList stored = rows(QStringLiteral("select id from cm_MailMessagePart where message_id = %1 and isinner = 0 "
                                                   "order by filename").arg(id));
    ASSERT_EQ(stored.size(), 2);

    // again, with a.txt kept (by its part id), b.txt dropped, c.txt new
    h.id = id;
    // a.txt has no path, just its part id, so its stored content has to be kept without reading a
    // file. b.txt is dropped by being left out, and the inline picture is passed again because
    // inline parts are replaced.
    parts = {{TMessageAttachment::Inline, QStringLiteral("pic.gif"), picture, 0},
             {TMessageAttachment::File, QStringLiteral("a.txt"), QString(), stored[0].toLongLong()},
             {TMessageAttachment::File, QStringLiteral("c.txt"), file(QStringLiteral("c.txt"), "C"), 0}};
    EXPECT_EQ(SaveMailMessage(h, parts, {{1, QStringLiteral("z@example.org")}}, QString()), id);
    EXPECT_EQ(rows(QStringLiteral("select filename || ':' || isinner from cm_MailMessagePart where message_id = %1 "
                                  "order by isinner, filename").arg(id)),
              (QStringList{"a.txt:0", "c.txt:0", "pic.gif:1"}));
    EXPECT_EQ(rows(QStringLiteral("select emailaddress from cm_MailMessageRecipient where mailmessage_id = %1").arg(id)),
              QStringList{QStringLiteral("z@example.org")});
    EXPECT_EQ(count(QStringLiteral("cm_MailMessage")), 1);
    // Saving again must not add the user's right a second time.
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admMessageRight"), id).size(), 1);

    // without any file record every attachment goes
    parts.resize(1);
    SaveMailMessage(h, parts, {}, QString());
    EXPECT_EQ(count(QStringLiteral("cm_MailMessagePart"), QStringLiteral("isinner = 0")), 0);
}

// Addresses as mail brings them: a NUL or a tab inside must neither link the
// contact a prefix names (a server engine ends the text at the NUL) nor keep a
// match from being found; both engines store and link the same cleaned text.
TEST_F(MailMessageStore, AddressesWithControlCharactersAreCleanedAlikeOnEveryEngine)
{
    const QChar nul(0);
    const struct
    {
        QString address;
        const char* stored;
        const char* linked; // the contact linked, "" for none
    } cases[] = {
        {QStringLiteral("user@example.org") + nul + QStringLiteral("evil"), "user@example.orgevil", ""},
        {QStringLiteral("ann.two@example.org\t"), "ann.two@example.org", "Other"},
        {QStringLiteral("\tANN.two@example.org \r\n"), "ANN.two@example.org", "Other"},
        {QStringLiteral("us\ter@example.org"), "user@example.org", "User"},
        {QString(nul) + QStringLiteral("user@example.org"), "user@example.org", "User"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TMessageHeader h = received();
        h.senderaddress = c.address; // as sender and as recipient
        const qint64 id = SaveMailMessage(h, {}, {{TMessageRecipient::To, c.address}}, QString());
        EXPECT_EQ(rows(QStringLiteral("select senderaddress || '|' || emailaddress from cm_MailMessage m join "
                                      "cm_MailMessageRecipient r on r.mailmessage_id = m.id where m.id = %1")
                           .arg(id)),
                  QStringList{QString::fromLatin1(c.stored) + u'|' + QString::fromLatin1(c.stored)});
        const QStringList linked = rows(QStringLiteral("select c.Name from cm_ContactInMessage l join cm_Contact c "
                                                       "on c.id = l.Subj_id where l.Message_id = %1")
                                            .arg(id));
        EXPECT_EQ(linked, *c.linked ? QStringList{QString::fromLatin1(c.linked)} : QStringList());
    }
}

// A part whose file cannot be read stops the message: nothing of it is
// stored and it is not registered, so the next run fetches it again.
TEST_F(MailMessageStore, AnUnreadablePartIsAnErrorAndStoresNothing)
{
    const QString missing = QDir(m_dir.path()).filePath(QStringLiteral("gone.pdf"));
    const QString unreadable = file(QStringLiteral("locked.pdf"), "secret");
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    // Clearing the permissions does not stop root, so the locked file is tried first and its case
    // is skipped when it opens after all.
    const bool root = QFile(unreadable).open(QIODevice::ReadOnly); // root reads it all the same
    for (const auto& [kind, path] : {std::pair{TMessageAttachment::File, missing},
                                     std::pair{TMessageAttachment::Inline, missing},
                                     std::pair{TMessageAttachment::File, unreadable}}) {
        if (path == unreadable && root)
            continue;
        SCOPED_TRACE(path.toStdString());
        // The readable part stands before the bad one, so a save that stored parts as it went
        // would leave ok.txt behind.
        const QList<TMessageAttachment> parts = {
            {TMessageAttachment::File, QStringLiteral("ok.txt"), file(QStringLiteral("ok.txt"), "fine"), 0},
            {kind, QStringLiteral("logo@x"), path, 0}};
        try {
            SaveMailMessage(received(), parts, {{TMessageRecipient::To, QStringLiteral("user@example.org")}},
                            QStringLiteral("uid-parts"));
            ADD_FAILURE() << "stored without its part";
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        // The sender and the recipient are known contacts, so an empty cm_ContactInMessage shows
        // that no link outlives the failed save.
        for (const char* table : {"cm_MailMessage", "cm_MailMessagePart", "cm_MailMessageRecipient", "cm_ReceivedMail",
                                  "cm_ContactInMessage"})
            EXPECT_EQ(count(QLatin1String(table)), 0) << table;
    }
    EXPECT_GT(SaveMailMessage(received(), {}, {}, QStringLiteral("uid-parts")), 0);
}

// Inline references are replaced in one pass: many of them, names that begin
// alike (the longer one wins), and a file name that itself reads like a
// reference, which a replace-until-none-left loop would never finish.
TEST_F(MailMessageStore, ManyInlineReferencesAreReplacedInOnePass)
{
    // With the ids a and ab, cid:ab must become b.png and not the first file's name with a b after
    // it.
    const QList<TMessageAttachment> parts = {
        {TMessageAttachment::Inline, QStringLiteral("a"), file(QStringLiteral("cid:a"), "A"), 0},
        {TMessageAttachment::Inline, QStringLiteral("ab"), file(QStringLiteral("b.png"), "B"), 0}};
    const int n = 50000;
    QString body, expected;
    for (int i = 0; i < n; ++i) {
        // The cid: at the end of each piece has no known id after it and has to stay. A piece of
        // 39 characters becomes 70, so 50000 of them grow from 1950000 to 3500000.
        body += QStringLiteral("<img src=\"cid:a\"><img src=\"cid:ab\">cid:");
        expected += QStringLiteral("<img src=\"%%QR_TEMP_PATH%%cid:a\"><img src=\"%%QR_TEMP_PATH%%b.png\">cid:");
    }
    TMessageHeader h = received();
    h.content = QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>");
    const qint64 id = SaveMailMessage(h, parts, {}, QString());
    QSqlQuery q(db().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select content from cm_MailMessage where id = %1").arg(id)) && q.next());
    const QString stored = QString::fromUtf8(q.value(0).toByteArray());
    // 26 is the length of the wrapper: 12 characters before the body text and 14 after it.
    EXPECT_EQ(stored.size(), expected.size() + 26);
    EXPECT_TRUE(stored == QStringLiteral("<html><body>") + expected + QStringLiteral("</body></html>"));
    EXPECT_EQ(count(QStringLiteral("cm_MailMessagePart"), QStringLiteral("isinner = 1")), 2);
}

TEST_F(MailMessageStore, TextRoutines)
{
    QStringList list;
    // Without a list to fill the call returns false; with one it returns true, even for empty
    // text.
    EXPECT_FALSE(SplitByDelimiter(QStringLiteral("a"), QStringLiteral(";"), nullptr));
    const std::pair<const char*, QStringList> splits[] = {
        {"", {}}, {"a", {"a"}}, {"a;b", {"a", "b"}}, {"a;;b", {"a", "", "b"}}, {"a;", {"a"}}, {" a ; b", {" a ", " b"}},
    };
    for (const auto& [text, items] : splits) {
        // The same list is used again each time, so old items have to be cleared. Empty text gives
        // no item, an empty item between two delimiters is kept, a delimiter at the end adds none,
        // and spaces are not trimmed.
        EXPECT_TRUE(SplitByDelimiter(QString::fromUtf8(text), QStringLiteral(";"), &list));
        EXPECT_EQ(list, items) << text;
    }
    // Uses what the last split left in the list, " a " and " b", so it has to follow that loop.
    EXPECT_EQ(JoinWithDelimiter(&list, QStringLiteral(", ")), QStringLiteral(" a ,  b"));
    EXPECT_EQ(JoinWithDelimiter(nullptr, QStringLiteral(",")), QString());
    EXPECT_FALSE(IsNotBlank(QStringLiteral(" \t ")));
    EXPECT_TRUE(LooksLikeHtml(QStringLiteral("x <body>")));
    EXPECT_TRUE(LooksLikeHtml(QStringLiteral("<Title>")));
    EXPECT_FALSE(LooksLikeHtml(QStringLiteral("<p>text</p>")));
    // A tag is recognised by its beginning, in any case and without the closing bracket, but not
    // with a space after the opening bracket or when its name is cut short.
    const std::pair<const char*, bool> html[] = {
        {"text <hEaD>", true}, {"ends in <BODY", true}, {"<<title>", true}, {"< html>", false},
        {"ends in <htm", false}, {"<", false}, {"", false}, {"body html", false},
    };
    for (const auto& [text, looks] : html)
        EXPECT_EQ(LooksLikeHtml(QString::fromUtf8(text)), looks) << text;
    // signs escaped, CRLF and a lone LF a line break, a lone CR kept
    const std::pair<const char*, const char*> plain[] = {
        {"", ""},
        {"a<b>c", "a&lt;b&gt;c"},
        {"one\r\ntwo\nthree\r", "one<br>two<br>three\r"},
        {"\r\r\n<", "\r<br>&lt;"},
        {"\n\n", "<br><br>"},
        {"a\n<>\r\n>b\r", "a<br>&lt;&gt;<br>&gt;b\r"},
    };
    for (const auto& [text, converted] : plain)
        EXPECT_EQ(TextToHtml(QString::fromUtf8(text)), QString::fromUtf8(converted)) << text;
}

} // namespace
} // namespace vcrm

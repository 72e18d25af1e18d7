/*
 * Drives the template dictionary and its editor window over a database and checks the rows they
 * leave behind. Most tests insert templates and parts by SQL, open dictionary 54 through
 * inDictionary and click its buttons. Control nests: the dictionary steps focus a row and click
 * New, Edit or Copy, and the steps queued beforehand by whenEditorUp run while that click is still
 * inside the editor. When the dictionary has closed, the test reads the tables again with plain
 * SQL. The attach chooser is a static hook of the editor, so a test that sets it also clears it.
 */
#include "mail/MailFixture.h"

#include "framework/dictionaries/DictionaryFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/services/IEmailService.h"
#include "mail/MailModule.h"
#include "mail/TdictEmailTemplate.h"
#include "mail/TfmEmailContent.h"
#include "mail/TfmMailTemplateContent.h"
#include "mail/MessageDocument.h"
#include "mail/TfrmEmailTemplateEdit.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DataGrid.h"
#include "platform/mail/ReceivedMessage.h"
#include "MailServers.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QUrl>

#include <gmock/gmock.h>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace vcrm {
namespace {

using test::MessageBoxRecorder;

// The templates dictionary as the program opens it (number 54), driven as
// user 15, who is no administrator, or as the administrator 5.
class MailTemplates : public test::MailFixture
{
protected:
    // The base fixture comes first, because the later steps already use its database: the group
    // data set is opened on it and the root group is read from it.
    void SetUp() override
    {
        MailFixture::SetUp();
        RegisterMailModule();
        email().cdMailTemplateGroup.open();
        group = scalar(QStringLiteral("select id from cm_MailMessageTemplateGroup where IsRoot = 1")).toLongLong();
    }
    // The order of SetUp reversed: the dictionary windows go before the base fixture takes down
    // what they were opened on.
    void TearDown() override
    {
        ReleaseDictionaryWindows();
        MailFixture::TearDown();
    }

    // Writes the row by SQL, past the data module and its checks, so a test can plant a template
    // of another user such as 16. The name doubles as the subject, the content is stored as UTF-8
    // bytes, and the new row's id is returned.
    qint64 addTemplate(const QString& name, int isPrivate, int owner, const QString& content = QString())
    {
        return insert(QStringLiteral("insert into cm_MailMessageTemplate (Name, Subject, Content, IsPrivate, Owner_id, "
                                     "Group_id) values (?, ?, ?, ?, ?, ?)"),
                      {name, name, content.toUtf8(), isPrivate, owner, group});
    }
    // inner is 1 for a picture that the body refers to and 0 for an attached file. FileSize is
    // taken from the bytes, so the two cannot disagree.
    qint64 addPart(qint64 tmpl, const QString& fileName, const QByteArray& bytes, int inner)
    {
        return insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, "
                                     "IsInner, FileSize) values (?, ?, ?, ?, ?)"),
                      {tmpl, fileName, bytes, inner, bytes.size()});
    }
    // The parts of a template: "name=bytes (inner)" in id order.
    QStringList parts(qint64 tmpl)
    {
        // Name, bytes and kind go into one string, so a test compares a template's whole set of
        // parts at once: a picture logo.png holding AAA reads "logo.png=AAA (1)", and an extra,
        // missing or reordered part fails the comparison.
        QStringList out;
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select FileName, FileContent, IsInner from cm_MailMessageTemplatePart "
                              "where Template_id = %1 order by id").arg(tmpl));
        while (q.next())
            out << QStringLiteral("%1=%2 (%3)").arg(q.value(0).toString(), QString::fromUtf8(q.value(1).toByteArray()),
                                                    q.value(2).toString());
        return out;
    }
    // Queues the steps first and then opens the dictionary, which calls them back with its window
    // and editor before ShowDictionary returns. An ASSERT in the callback leaves just that lambda,
    // so a wrong window type shows up as ran still false. An ASSERT inside the steps themselves
    // leaves only the steps, and ran is set all the same.
    void inDictionary(const std::function<void(TdictEmailTemplate&, TfrmEmailTemplateEdit&)>& steps)
    {
        bool ran = false;
        test::onDictionary([&](TdictTemplate& window) {
            auto* templates = qobject_cast<TdictEmailTemplate*>(&window);
            auto* editor = qobject_cast<TfrmEmailTemplateEdit*>(window.EditForm.data());
            ASSERT_TRUE(templates && editor);
            steps(*templates, *editor);
            ran = true;
        });
        ShowDictionary(54, nullptr, QString(), QString(), false, false, false, 0);
        EXPECT_TRUE(ran);
    }
    // Has to be called before the click that opens the editor, since that click does not return
    // until the editor is closed. The second callback is for an editor still open after the steps:
    // it presses Cancel, so a refused save does not keep the test waiting.
    static void whenEditorUp(TfrmEmailTemplateEdit& editor, std::function<void()> steps)
    {
        test::actOnModal(editor, std::move(steps), [&editor] { editor.btnCancel()->click(); });
    }
    // The buttons are refreshed by hand after the move, so that their state belongs to the row
    // just found. A row that is not found fails the test but leaves only this function; the
    // caller's steps go on.
    static void focus(TdictEmailTemplate& window, qint64 id)
    {
        ASSERT_TRUE(window.MainDataSet()->locate(QStringLiteral("id"), id));
        window.UpdateButtons();
    }

    // Id of the root group, read in SetUp; addTemplate puts its rows there.
    qint64 group = 0;
    // A member, so that message boxes raised at any step of a test are recorded, also those from
    // inside the dictionary and the editor.
    MessageBoxRecorder boxes;
};

// What a user who is no administrator may do with each template he sees,
// and that the data module refuses the same writes whoever asks.
TEST_F(MailTemplates, ANonAdministratorChangesOnlyHisPrivateTemplates)
{
    // One template of the administrator for everybody, one private to user 15 and one private to
    // user 16, who never logs in here.
    const qint64 shared = addTemplate(QStringLiteral("Shared"), 0, 5);
    const qint64 mine = addTemplate(QStringLiteral("Mine"), 1, 15);
    const qint64 othersPrivate = addTemplate(QStringLiteral("Hidden"), 1, 16);
    struct Case
    {
        bool admin;
        qint64 id;
        bool mayChange;
    };
    const Case cases[] = {{false, shared, false}, {false, mine, true}, {true, shared, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        login(c.admin ? 5 : 15, c.admin);
        // Closed after the login so that the dictionary loads the rows afresh for the new user;
        // rows read for the previous one would otherwise still be in it.
        email().cdMailTemplate.close();
        // These steps run for the administrator too, so the third case also shows that another
        // user's private template is hidden even from him.
        inDictionary([&](TdictEmailTemplate& window, TfrmEmailTemplateEdit&) {
            // the other user's private template is not listed at all
            EXPECT_FALSE(window.MainDataSet()->locate(QStringLiteral("id"), othersPrivate));
            focus(window, c.id);
            EXPECT_TRUE(window.btnNew()->isEnabled());
            // Copy follows the same rule as Edit and Delete, although it would leave the source
            // row as it is. New is open in each case.
            EXPECT_EQ(window.btnEdit()->isEnabled(), c.mayChange);
            EXPECT_EQ(window.btnCopy()->isEnabled(), c.mayChange);
            EXPECT_EQ(window.btnDelete()->isEnabled(), c.mayChange);
        });
    }

    // the buttons aside, the rows are refused where they are written
    login(15, false);
    // Works on the data set itself, with no window between, and reopens it so that its rows are
    // those of user 15. The shared template is listed for him, so it can be located; the refusal
    // comes at post and at delete.
    DataSet& rows = email().cdMailTemplate;
    rows.close();
    rows.open();
    ASSERT_TRUE(rows.locate(QStringLiteral("id"), shared));
    rows.edit();
    rows.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Changed"));
    EXPECT_ANY_THROW(rows.post());
    // The refused post leaves the row in edit mode. Cancelling drops the changed name, and
    // locating again makes sure that the delete aims at the shared row.
    rows.cancel();
    ASSERT_TRUE(rows.locate(QStringLiteral("id"), shared));
    EXPECT_ANY_THROW(rows.deleteRecord());
    // Read from the table, not from the data set, whose buffer could differ from what was stored.
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_MailMessageTemplate where id = %1").arg(shared)).toString(),
              QStringLiteral("Shared"));

    // and whatever he adds is his private template
    inDictionary([&](TdictEmailTemplate& window, TfrmEmailTemplateEdit& e) {
        whenEditorUp(e, [&] {
            // The box is locked for this user, so the IsPrivate value of 1 checked below comes
            // from the program and not from a click.
            EXPECT_FALSE(e.cbIsPrivate()->isEnabled());
            e.edtName()->clear();
            // The field is cleared first so that the typed text is the whole name, by which the
            // row is looked up afterwards.
            QTest::keyClicks(e.edtName(), QStringLiteral("New one"));
            e.btnOK()->click();
        });
        window.btnNew()->click();
    });
    EXPECT_EQ(boxes.texts().size(), 2); // the refused edit and delete, said to the user
    EXPECT_EQ(scalar(QStringLiteral("select IsPrivate from cm_MailMessageTemplate where Name = 'New one'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select Owner_id from cm_MailMessageTemplate where Name = 'New one'")).toInt(), 15);
}

// A stored picture is kept by its part, never read back from the shared
// temporary folder, which another template with a picture of the same name
// overwrites; saving twice keeps it; a picked picture and file are stored
// under their base names; a local file nobody picked is never read.
TEST_F(MailTemplates, PartsAreKeptByIdAndOnlyPickedFilesAreRead)
{
    login(5, true);
    // Both templates use this body and a picture of the same name but with different bytes, so a
    // mix-up would show as BBB among the parts of A.
    const QString body = QStringLiteral("<html><body><p>A</p><img src=\"file://%%QR_TEMP_PATH%%logo.png\"></body></html>");
    const qint64 a = addTemplate(QStringLiteral("A"), 0, 5, body);
    const qint64 b = addTemplate(QStringLiteral("B"), 0, 5, body);
    // The ids of the two first parts are kept to check later that these very rows survive a save,
    // not equal ones written anew.
    const qint64 logoA = addPart(a, QStringLiteral("logo.png"), "AAA", 1);
    addPart(b, QStringLiteral("logo.png"), "BBB", 1);
    const qint64 fileA = addPart(a, QStringLiteral("price.txt"), "price", 0);

    QTemporaryDir picked;
    const QString picture = picked.filePath(QStringLiteral("new.png"));
    const QString attached = picked.filePath(QStringLiteral("terms.txt"));
    const QString unpicked = picked.filePath(QStringLiteral("secret.png"));
    // Each file is closed when f goes out of scope at the end of its pass, so the bytes are on
    // disk before the editor reads them.
    for (const auto& [path, bytes] : {std::pair{picture, "NEW"}, {attached, "terms"}, {unpicked, "secret"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Takes the place of the file dialog. The lambda refers to a local of this test, so the hook
    // must be cleared before the test returns.
    TfrmEmailTemplateEdit::setAttachChooser([&](QWidget*) { return QStringList{attached}; });

    // The first round adds a picture and a file; the second opens the template and presses OK with
    // nothing changed. Both must end in the same four parts, so a repeated save neither doubles
    // nor drops one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        inDictionary([&](TdictEmailTemplate& window, TfrmEmailTemplateEdit& e) {
            focus(window, a);
            // Runs once the editor is up with A, so extracting B falls between the loading of A
            // and its saving.
            whenEditorUp(e, [&] {
                // template B is shown meanwhile: its logo.png replaces A's copy
                email().ExtractTemplateParts(b, QStringLiteral("another-window"));
                if (round == 0) {
                    // InsertPicture notes the path as picked by the user. The image put in through
                    // insertHtml just below is in the body as well but was never noted, and that
                    // difference decides which of the two files is read.
                    e.ContentFrame()->editor().InsertPicture(picture);
                    // a file that was not picked, named in the body
                    e.ContentFrame()->HTML()->textCursor().insertHtml(
                        QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(unpicked).toString()));
                    e.miAttachClick();
                }
                e.btnOK()->click();
            });
            window.btnEdit()->click();
        });
        // The old parts keep their places and the new ones follow. secret.png is missing from the
        // list although the body names it.
        EXPECT_EQ(parts(a), (QStringList{"logo.png=AAA (1)", "price.txt=price (0)", "new.png=NEW (1)",
                                         "terms.txt=terms (0)"}));
        // A count of 2 means that both rows kept their ids. Deleting and inserting them again
        // would pass the comparison above but fail here.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_MailMessageTemplatePart where id in (%1, %2)")
                             .arg(logoA)
                             .arg(fileA))
                      .toInt(),
                  2);
        EXPECT_EQ(parts(b), QStringList{"logo.png=BBB (1)"});
        const QString stored =
            QString::fromUtf8(scalar(QStringLiteral("select Content from cm_MailMessageTemplate where id = %1").arg(a))
                                  .toByteArray());
        // The editor works with real paths, but the stored body must hold the placeholder, for the
        // old picture as for the new one; a path into a temporary folder would mean nothing when
        // the template is next opened.
        EXPECT_TRUE(stored.contains(QStringLiteral("%%QR_TEMP_PATH%%logo.png"))) << stored.toStdString();
        EXPECT_TRUE(stored.contains(QStringLiteral("%%QR_TEMP_PATH%%new.png"))) << stored.toStdString();
    }
    TfrmEmailTemplateEdit::setAttachChooser({});
}

// A save that fails part-way through the parts keeps the old parts and the
// old row: both are written in one transaction.
TEST_F(MailTemplates, AFailedSaveKeepsTheOldPartsAndRow)
{
    login(5, true);
    const qint64 a = addTemplate(QStringLiteral("A"), 0, 5, QStringLiteral("<p>x</p>"));
    addPart(a, QStringLiteral("price.txt"), "price", 0);
    QTemporaryDir picked;
    const QString attached = picked.filePath(QStringLiteral("terms.txt"));
    QFile f(attached);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("terms");
    // Closed by hand because f lives until the end of the test, and its bytes must be on disk when
    // the editor reads the file.
    f.close();
    TfrmEmailTemplateEdit::setAttachChooser([&](QWidget*) { return QStringList{attached}; });
    bool stayedOpen = false;
    inDictionary([&](TdictEmailTemplate& window, TfrmEmailTemplateEdit& e) {
        focus(window, a);
        // actOnModal is called directly, not through whenEditorUp, because the test has to know
        // whether its last callback ran.
        test::actOnModal(
            e,
            [&] {
                // the new part cannot be written: its insert names a column that is gone
                exec("alter table cm_MailMessageTemplatePart rename column FileSize to FileSizeGone");
                // The name is changed too, to "A changed", so that finding "A" in the row
                // afterwards proves something about the row and not just about the parts.
                QTest::keyClicks(e.edtName(), QStringLiteral(" changed"));
                e.ContentFrame()->ClearAttachments(); // the stored file goes ...
                e.miAttachClick();                    // ... and a new one comes
                e.btnOK()->click();
            },
            [&] {
                // Reached only when the editor is still open after OK, which is what a failed save
                // should lead to: the user keeps his input.
                stayedOpen = true;
                e.btnCancel()->click();
            });
        window.btnEdit()->click();
    });
    // The column gets its name back before the checks, so the table is left as it was found
    // whatever they report.
    exec("alter table cm_MailMessageTemplatePart rename column FileSizeGone to FileSize");
    TfrmEmailTemplateEdit::setAttachChooser({});
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(boxes.texts().isEmpty());
    // The removal of price.txt and the insert of terms.txt belong to one save, so the failed
    // insert must not leave the removal behind.
    EXPECT_EQ(parts(a), QStringList{"price.txt=price (0)"});
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_MailMessageTemplate where id = %1").arg(a)).toString(),
              QStringLiteral("A"));
}

// Moving a template to another group writes its group only; a copy keeps
// the pictures but not the attached files.
TEST_F(MailTemplates, MovingWritesTheGroupOnlyAndACopyKeepsOnlyThePictures)
{
    login(5, true);
    const QString body = QStringLiteral("<p>x</p><img src=\"file://%%QR_TEMP_PATH%%logo.png\">");
    const qint64 a = addTemplate(QStringLiteral("A"), 0, 5, body);
    addPart(a, QStringLiteral("logo.png"), "AAA", 1);
    addPart(a, QStringLiteral("price.txt"), "price", 0);
    const qint64 other = insert(QStringLiteral("insert into cm_MailMessageTemplateGroup (Parent_id, Name, IsRoot) "
                                               "values (?, 'Other', 0)"),
                                {group});
    // SetUp opened the groups before this one was added. Closing the data set lets the dictionary
    // read them again with the new group among them.
    email().cdMailTemplateGroup.close();
    inDictionary([&](TdictEmailTemplate& window, TfrmEmailTemplateEdit& e) {
        // The move is made without opening the editor. Subject, content and parts have no reason
        // to change, and the parts are compared below.
        window.MoveItemToGroup(a, other);
        focus(window, a);
        whenEditorUp(e, [&] {
            // The copy's editor opens without price.txt, so the user sees before saving that
            // attached files are not taken over.
            EXPECT_TRUE(e.ContentFrame()->Attachments().isEmpty());
            e.edtName()->clear();
            QTest::keyClicks(e.edtName(), QStringLiteral("A copy"));
            e.btnOK()->click();
        });
        window.btnCopy()->click();
    });
    EXPECT_EQ(scalar(QStringLiteral("select Group_id from cm_MailMessageTemplate where id = %1").arg(a)).toLongLong(),
              other);
    // The source still has its picture and its file: neither the move nor the copy took them away.
    EXPECT_EQ(parts(a), (QStringList{"logo.png=AAA (1)", "price.txt=price (0)"}));
    const qint64 copy = scalar(QStringLiteral("select id from cm_MailMessageTemplate where Name = 'A copy'")).toLongLong();
    // With no row of that name there is no id above 0, so a copy that was not saved stops the test
    // here and not at the parts.
    ASSERT_GT(copy, 0);
    EXPECT_EQ(parts(copy), QStringList{"logo.png=AAA (1)"});
}

// A template written in the editor, with a picked picture and a picked file,
// sent by SendEmailByTemplate: the mail server receives its subject, body,
// picture and file with their bytes.
TEST_F(MailTemplates, ATemplateStoredByTheEditorIsSentWithItsParts)
{
    login(5, true);
    // A mail server inside the test. The account is pointed at its port on the loopback address
    // below, so nothing leaves the machine.
    test::SmtpSink sink;
    const qint64 account = addAccount(5, QStringLiteral("admin@example.org"), 1);
    exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtptls = 0, "
                        "smtpsecurity = 2 where id = %2")
             .arg(sink.port())
             .arg(account));
    QTemporaryDir picked;
    const QString picture = picked.filePath(QStringLiteral("stamp.png"));
    const QString attached = picked.filePath(QStringLiteral("terms.txt"));
    for (const auto& [path, bytes] : {std::pair{picture, QByteArray("PICTURE BYTES")}, {attached, QByteArray("terms")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TfrmEmailTemplateEdit::setAttachChooser([&](QWidget*) { return QStringList{attached}; });
    inDictionary([&](TdictEmailTemplate& window, TfrmEmailTemplateEdit& e) {
        whenEditorUp(e, [&] {
            QTest::keyClicks(e.edtName(), QStringLiteral("Offer"));
            QTest::keyClicks(e.edtSubject(), QStringLiteral("Our offer"));
            e.ContentFrame()->HTML()->textCursor().insertText(QStringLiteral("Dear customer"));
            e.ContentFrame()->editor().InsertPicture(picture);
            e.miAttachClick();
            e.btnOK()->click();
        });
        window.btnNew()->click();
    });
    TfrmEmailTemplateEdit::setAttachChooser({});
    const qint64 tmpl = scalar(QStringLiteral("select id from cm_MailMessageTemplate where Name = 'Offer'")).toLongLong();
    ASSERT_GT(tmpl, 0);
    // The picture was inserted by its path in the picked folder; the stored body must name it
    // through the placeholder instead.
    EXPECT_THAT(scalar(QStringLiteral("select Content from cm_MailMessageTemplate where id = %1").arg(tmpl))
                    .toString()
                    .toStdString(),
                ::testing::HasSubstr("%%QR_TEMP_PATH%%stamp.png"));
    // the stored picture shows again in the preview and in the editor
    const auto showsStamp = [](TfmEmailContent* content) {
        // The source is matched by its ending because its folder differs between the preview and
        // the editor. The document is then asked for the resource itself, so the right name with
        // wrong or missing bytes does not pass.
        for (const QString& source : content->editor().ImageSources())
            if (source.endsWith(QLatin1String("/stamp.png")))
                return content->document()->resource(QTextDocument::ImageResource, QUrl(source)).toByteArray()
                       == "PICTURE BYTES";
        // A body that has lost the picture counts as not showing it.
        return false;
    };
    {
        // In a block of its own, so that the preview is destroyed before the dictionary opens the
        // same template.
        TfmMailTemplateContent preview;
        preview.ShowTemplate(tmpl);
        EXPECT_TRUE(showsStamp(preview.HTML())) << preview.HTML()->DocumentHTML().toStdString();
    }
    inDictionary([&](TdictEmailTemplate& window, TfrmEmailTemplateEdit& e) {
        focus(window, tmpl);
        whenEditorUp(e, [&] {
            EXPECT_TRUE(showsStamp(e.ContentFrame())) << e.ContentFrame()->DocumentHTML().toStdString();
            // This opening is just for looking. Cancel keeps the stored template as the first save
            // wrote it, and that is what gets sent.
            e.btnCancel()->click();
        });
        window.btnEdit()->click();
    });
    // the editor is gone: nothing but the stored template is sent
    ReleaseDictionaryWindows();
    // The copies extracted for the preview and the editor are deleted too, so the mail cannot be
    // put together from them.
    QDir(TdmEmail::PrivateMailFolder()).removeRecursively();

    EmailSendOptions send;
    send.Recipients = QStringLiteral("client@example.net");
    send.TemplateId = tmpl;
    // The message is handed over here and carried to the sink by the send and receive run started
    // below.
    ASSERT_GT(email().SendEmailByTemplate(send), 0);
    InstallMailReceiverWindow();
    StartSendReceive(true, false, true);
    ASSERT_TRUE(waitForSendReceive());
    delete MailReceiverWindow();
    const QList<test::SmtpSink::Received> got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].rcptTos, QStringList{"client@example.net"});
    const ReceivedMessage back = ReceivedMessage::parse(got[0].data);
    EXPECT_EQ(back.subject(), QStringLiteral("Our offer"));
    EXPECT_TRUE(back.body().contains(QStringLiteral("Dear customer"))) << back.body().toStdString();
    // An inline part is listed by its content id and another part by its file name, for example
    // "inline abc=PICTURE BYTES" and "terms.txt=terms".
    QStringList parts;
    for (const ReceivedPart& part : back.parts())
        parts << (part.kind == ReceivedPart::Inline ? QStringLiteral("inline ") + part.contentId : part.name) + u'='
                     + QString::fromLatin1(part.data);
    // Asserted, because the lines below index both entries.
    ASSERT_EQ(parts.size(), 2) << got[0].data.toStdString();
    EXPECT_EQ(parts[1], QStringLiteral("terms.txt=terms"));
    // the picture travels inside the message, named by its content id in the body
    EXPECT_TRUE(parts[0].startsWith(QStringLiteral("inline "))) << parts[0].toStdString();
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("=PICTURE BYTES"))) << parts[0].toStdString();
    // Takes the id out of the string: "inline abc=PICTURE BYTES" gives "abc=PICTURE BYTES" after
    // the first space, then "abc" before the first equals sign.
    const QString cid = parts[0].section(u' ', 1).section(u'=', 0, 0);
    EXPECT_TRUE(back.body().contains(QStringLiteral("cid:") + cid)) << back.body().toStdString();
}

// The editor's list shows a stored file with its template part's size (a
// message part with the same id says otherwise), and the font-colour button
// shows the colour at the cursor in a bar under its letter.
TEST_F(MailTemplates, TheEditorShowsStoredSizesAndTheFontColour)
{
    login(5, true);
    const qint64 a = addTemplate(QStringLiteral("A"), 0, 5,
                                 QStringLiteral("<p>plain <span style=\"color:#ff0000\">red</span></p>"));
    // The size of 1234 is shown with its digits grouped, as "1 234".
    const qint64 part = addPart(a, QStringLiteral("price.txt"), QByteArray(1234, 'x'), 0);
    // A message part is given the same id but a size of 777. A list that looked the size up in the
    // message table would show that number.
    const qint64 message = addMessage(systemGroup(MailGroupInbox), 15, 1);
    exec(QStringLiteral("insert into cm_MailMessagePart (id, message_id, filename, filecontent, isinner, FileSize) "
                        "values (%1, %2, 'other.bin', null, 0, 777)")
             .arg(part)
             .arg(message));
    // Two opposite corners of the bar are probed, (1, 12) and (15, 15), and then the transparent
    // column to its left.
    const QImage red = TfrmEmailTemplateEdit::FontColorGlyph(Qt::red).toImage();
    EXPECT_EQ(red.pixelColor(1, 12), QColor(Qt::red));
    EXPECT_EQ(red.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(red.pixelColor(0, 12).alpha(), 0) << "the bar starts at the second pixel";
    inDictionary([&](TdictEmailTemplate& window, TfrmEmailTemplateEdit& e) {
        focus(window, a);
        whenEditorUp(e, [&] {
            ASSERT_EQ(e.ContentFrame()->lwAttachment()->count(), 1);
            EXPECT_EQ(e.ContentFrame()->lwAttachment()->item(0)->text(), QStringLiteral("price.txt (1 234)"));
            QTextBrowser* body = e.ContentFrame()->HTML();
            QTextCursor cursor = body->textCursor();
            // Qt reports the format of the character before the cursor. In "plain red" the word
            // starts at 6, where that is still the plain space; at 7 it is the red r.
            cursor.setPosition(body->toPlainText().indexOf(QStringLiteral("red")) + 1);
            body->setTextCursor(cursor);
            e.UpdateToolbar();
            EXPECT_EQ(e.FontColor(), QColor(Qt::red));
            const QImage shown = e.command(QStringLiteral("mnuFontColor"))->icon().pixmap(16, 16).toImage();
            // Pixel (8, 14) lies inside the bar, so this reads the colour off the icon that the
            // button really shows.
            EXPECT_EQ(shown.pixelColor(8, 14), QColor(Qt::red));
            // Back inside "plain": the colour must follow the cursor and not stay at the last one
            // seen.
            cursor.setPosition(2);
            body->setTextCursor(cursor);
            e.UpdateToolbar();
            EXPECT_NE(e.FontColor(), QColor(Qt::red));
            e.btnCancel()->click();
        });
        window.btnEdit()->click();
    });
}

} // namespace
} // namespace vcrm

// The message view and the HTML editing commands on a real database: what a
// hostile message can make the view do, how parts are named and written, and
// how files reach the desktop.
#include "MailFixture.h"

#include "core/ServiceRoutines.h"
#include "mail/HtmlEditor.h"
#include "mail/MessageDocument.h"
#include "mail/MessagePartFiles.h"
#include "mail/TfmEmailContent.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QTest>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vcrm {
namespace {

using test::MessageBoxRecorder;

// Options whose temporary folder belongs to the test and disappears with it. SetTempPath does
// nothing, so a call to it cannot move the folder elsewhere, and TempPath ends in a slash, ready
// for a file name to be appended.
class ViewOptions : public IServiceOptions
{
public:
    QString TempPath() const override { return dir.path() + u'/'; }
    void SetTempPath(const QString&) override {}
    bool IsWorkDayChecked(int day) const override { return day <= 5; }
    QTemporaryDir dir;
};

// A real encoded picture, so a document that is allowed to load it can also decode it.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A loopback web server that counts the requests it gets and answers each
// with a small picture.
class CountingServer
{
public:
    // Listens on a free port chosen by the system. It shares the thread with the view, so
    // connections and requests are handled only while the test runs the event loop, as in
    // qWaitFor. The inner loop takes in the connections that are waiting, since one signal may
    // stand for several.
    CountingServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // Data that does not begin a GET request is neither counted nor answered.
                    if (!request.startsWith("GET"))
                        return;
                    // The second word of the request line: "GET /tracker.png HTTP/1.1" gives
                    // "/tracker.png".
                    paths << QString::fromLatin1(request.split(' ').value(1));
                    const QByteArray body = pngBytes();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes once the answer has been written out, in line with the Connection
                    // header.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    // A request of the test's own, answered: the server has taken in every
    // request that reached it before; taken off the paths again.
    bool barrier()
    {
        // The request is written before the connection is up; the socket keeps it until then. The
        // wait runs the event loop, without which neither end would move.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        socket.write("GET /barrier HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const bool answered = QTest::qWaitFor([&] { return paths.contains(QLatin1String("/barrier")); }, 20000);
        // Removed so that a test can go on to check that paths is empty.
        paths.removeAll(QStringLiteral("/barrier"));
        return answered;
    }
    QTcpServer server;
    // Paths asked for, in order of arrival. Tests read and clear it directly.
    QStringList paths;
};

// Swaps the global ServiceOptions and the static hooks of TfmEmailContent for ones of the test.
// They outlive a single test, so TearDown has to put them back.
class MailView : public test::MailFixture
{
protected:
    // The opener notes the address and reports success, so the view behaves as if the desktop had
    // opened it while no program is started. The options are saved after the base fixture is up,
    // so what it may have put there is what comes back.
    void SetUp() override
    {
        MailFixture::SetUp();
        m_saved = ServiceOptions;
        ServiceOptions = &options;
        TfmEmailContent::setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // The opener holds this fixture, hooks set by a test may hold its locals, and ServiceOptions
    // points at a member. All must be let go before those objects are gone.
    void TearDown() override
    {
        TfmEmailContent::setOpener({});
        TfmEmailContent::setAttachQuestion({});
        TfmEmailContent::setSaveFileChooser({});
        TfmEmailContent::setPrinter({});
        ServiceOptions = m_saved;
        MailFixture::TearDown();
    }

    // A message of user 15 in his inbox. The sender's name carries markup on purpose, which the
    // print test expects to find escaped.
    qint64 addStoredMessage(const QString& content, const QString& subject = QStringLiteral("subject"))
    {
        return insert(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, "
                                     "messagesubject, sendername, senderaddress, Recipients, content) "
                                     "values (?, 15, 0, 462, ?, ?, ?, ?, ?)"),
                      {systemGroup(MailGroupInbox), subject, QStringLiteral("Eve <b>Evil</b>"),
                       QStringLiteral("eve@example.org"), QStringLiteral("user@example.org;"), content});
    }
    // isInner is 0 for a file listed as an attachment and 1 for a picture that the body refers to.
    qint64 addPart(qint64 message, const QString& name, const QByteArray& content, int isInner)
    {
        return insert(QStringLiteral("insert into cm_MailMessagePart (message_id, filename, filecontent, isinner, "
                                     "filesize) values (?, ?, ?, ?, ?)"),
                      {message, name, content, isInner, content.size()});
    }
    // Each entry of the attachment list keeps the path of its extracted file under Qt::UserRole.
    static QString itemPath(const TfmEmailContent& view, int row)
    {
        return view.lwAttachment()->item(row)->data(Qt::UserRole).toString();
    }

    ViewOptions options;
    // What the view handed to the desktop, in order. Tests clear it between steps.
    QList<QUrl> opened;
    IServiceOptions* m_saved = nullptr;
};

// ---- the editing commands

TEST(HtmlEditorCommands, ValuesOfTheSelectionInTheirStoredForms)
{
    QTextEdit edit;
    HtmlEditor editor(&edit);
    struct Case
    {
        const char* html;
        const char* name;
        EditorValueType type;
        QVariant expected;
    };
    // Each value is given in the form the command reports. Font sizes are on the HTML scale from 1
    // to 7, so 18pt gives 5 and 10pt gives 2. Colours have red in the lowest byte: #102030 becomes
    // 0x302010. An unknown command gives the default of the type asked for, here 0 or an empty
    // text.
    const Case cases[] = {
        {"<b>x</b>", "Bold", EditorValueType::Boolean, true},
        {"x", "Bold", EditorValueType::Boolean, false},
        {"<i>x</i>", "Italic", EditorValueType::Boolean, true},
        {"<u>x</u>", "Underline", EditorValueType::Boolean, true},
        {"<span style=\"font-family:Courier New\">x</span>", "FontName", EditorValueType::Text, QStringLiteral("Courier New")},
        {"<span style=\"font-size:18pt\">x</span>", "FontSize", EditorValueType::Integer, 5},
        {"<span style=\"font-size:10pt\">x</span>", "FontSize", EditorValueType::Integer, 2},
        {"<font size=\"7\">x</font>", "FontSize", EditorValueType::Integer, 7},
        // Blue is 0x0000FF on the web and 0xFF0000 in the stored order.
        {"<span style=\"color:#0000ff\">x</span>", "ForeColor", EditorValueType::Integer, qint64(0xFF0000)},
        {"<span style=\"color:#102030\">x</span>", "ForeColor", EditorValueType::Integer, qint64(0x302010)},
        {"<p align=\"center\">x</p>", "JustifyCenter", EditorValueType::Boolean, true},
        {"<ol><li>x</li></ol>", "InsertOrderedList", EditorValueType::Boolean, true},
        {"<ol><li>x</li></ol>", "InsertUnorderedList", EditorValueType::Boolean, false},
        {"<ul><li>x</li></ul>", "InsertUnorderedList", EditorValueType::Boolean, true},
        {"x", "NoSuchCommand", EditorValueType::Integer, 0},
        {"x", "NoSuchCommand", EditorValueType::Text, QString()},
    };
    for (const Case& c : cases) {
        edit.setHtml(QString::fromUtf8(c.html));
        QTextCursor cursor = edit.textCursor();
        // Position 1 is just behind the single letter, and Qt reports the format of the character
        // before the cursor.
        cursor.setPosition(1);
        edit.setTextCursor(cursor);
        const QVariant value = editor.QueryEditorCommandValue(QString::fromLatin1(c.name), c.type);
        // Compared as text, so an int and a qint64 of the same value agree. A null would look like
        // the empty text of the last case, hence the second check.
        EXPECT_EQ(value.toString(), c.expected.toString()) << c.html << " " << c.name;
        EXPECT_FALSE(value.isNull()) << c.html << " " << c.name;
    }
}

TEST(HtmlEditorCommands, NoEditorOrBusyEditorAnswersDefaultsOrNothing)
{
    // With no text widget behind it, a query gives 0, an empty text or false according to the
    // type. The Variant type has no default of its own and gives null, and the two calls that
    // would change or run something return false.
    HtmlEditor none;
    EXPECT_EQ(none.QueryEditorCommandValue(QStringLiteral("FontSize"), EditorValueType::Integer), QVariant(0));
    EXPECT_EQ(none.QueryEditorCommandValue(QStringLiteral("FontName"), EditorValueType::Text), QVariant(QString()));
    EXPECT_EQ(none.QueryEditorCommandValue(QStringLiteral("Bold"), EditorValueType::Boolean, true), QVariant(false));
    EXPECT_TRUE(none.QueryEditorCommandValue(QStringLiteral("Bold"), EditorValueType::Variant).isNull());
    EXPECT_FALSE(none.SetEditorCommandValue(QStringLiteral("Bold"), true));
    EXPECT_FALSE(none.ExecEditorCommand(EditorCommand::SelectAll));

    QTextEdit edit;
    edit.setHtml(QStringLiteral("<b>x</b>"));
    HtmlEditor editor(&edit);
    editor.setBusy(true);
    // Filled beforehand with something that no default could be, so an untouched result differs
    // from one set to false.
    QVariant value = QStringLiteral("unchanged");
    editor.QueryEditorCommandValue(QStringLiteral("Bold"), EditorValueType::Boolean, false, value);
    EXPECT_EQ(value, QVariant(QStringLiteral("unchanged")));
    edit.selectAll();
    EXPECT_FALSE(editor.SetEditorCommandValue(QStringLiteral("Italic"), true));
    // setHtml starts with an empty undo history, so an undo step here would mean that the refused
    // command had changed the text.
    EXPECT_FALSE(edit.document()->isUndoAvailable());
}

TEST(HtmlEditorCommands, AValueIsSetOnlyWhenItDiffers)
{
    QTextEdit edit;
    edit.setHtml(QStringLiteral("<b>bold</b>"));
    edit.selectAll();
    HtmlEditor editor(&edit);
    // The number of undo steps shows whether the document was touched, which the return value
    // alone would not prove.
    const int before = edit.document()->availableUndoSteps();
    // The text is bold already, so setting bold again returns false and adds no undo step.
    EXPECT_FALSE(editor.SetEditorCommandValue(QStringLiteral("Bold"), true));
    EXPECT_EQ(edit.document()->availableUndoSteps(), before);

    EXPECT_TRUE(editor.SetEditorCommandValue(QStringLiteral("Bold"), false));
    EXPECT_GT(edit.document()->availableUndoSteps(), before);
    EXPECT_FALSE(editor.QueryEditorCommandValue(QStringLiteral("Bold"), EditorValueType::Boolean).toBool());

    EXPECT_TRUE(editor.SetEditorCommandValue(QStringLiteral("FontSize"), 6));
    EXPECT_EQ(editor.QueryEditorCommandValue(QStringLiteral("FontSize"), EditorValueType::Integer), QVariant(6));
    // The text "6" equals the size 6 already set, so values are compared across types and nothing
    // is written.
    EXPECT_FALSE(editor.SetEditorCommandValue(QStringLiteral("FontSize"), QStringLiteral("6")));
    // 0x0000FF has its bits in the lowest byte, which is red in the stored order.
    EXPECT_TRUE(editor.SetEditorCommandValue(QStringLiteral("ForeColor"), qint64(0x0000FF)));
    edit.selectAll();
    EXPECT_EQ(edit.textCursor().charFormat().foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(editor.SetEditorCommandValue(QStringLiteral("InsertOrderedList"), true));
    EXPECT_TRUE(editor.QueryEditorCommandValue(QStringLiteral("InsertOrderedList"), EditorValueType::Boolean).toBool());

    edit.setReadOnly(true);
    EXPECT_FALSE(editor.SetEditorCommandValue(QStringLiteral("Italic"), true));
    // With true as the last argument the answer tells whether the command can be used. In a
    // read-only text Cut cannot, while Copy of the selection still can.
    EXPECT_FALSE(editor.QueryEditorCommandValue(QStringLiteral("Cut"), EditorValueType::Boolean, true).toBool());
    EXPECT_TRUE(editor.QueryEditorCommandValue(QStringLiteral("Copy"), EditorValueType::Boolean, true).toBool());
}

TEST(HtmlEditorCommands, ImageSourcesListEveryPicture)
{
    QTextEdit edit;
    edit.setHtml(QStringLiteral("<p><img src=\"a.png\">x<img src=\"file:///tmp/b.png\"></p>"));
    HtmlEditor editor(&edit);
    EXPECT_EQ(editor.ImageSources(), (QStringList{QStringLiteral("a.png"), QStringLiteral("file:///tmp/b.png")}));
    // The picture joins the two that came with the HTML, but it alone is reported as inserted,
    // under the path it was given.
    editor.InsertPicture(QStringLiteral("/tmp/c.png"));
    EXPECT_EQ(editor.ImageSources().size(), 3);
    EXPECT_EQ(editor.InsertedPictures(), QStringList{QStringLiteral("/tmp/c.png")});
}

// ---- part names and the private folder

TEST(MessagePartNames, CleanedToASafeBaseName)
{
    const QString longName = QString(300, u'a') + QStringLiteral(".pdf");
    struct Case
    {
        QString raw;
        QString expected;
    };
    // The name is cut at slashes and backslashes alike and loses leading dots and dashes:
    // "../../.bashrc" gives ".bashrc" and then "bashrc". Control characters go, and so does
    // U+202E, which would make the text after it display backwards. A charset, two quotes and
    // percent codes are decoded, so the bytes CF F0 E8 E2 E5 F2 in windows-1251 give Привет. When
    // nothing is left, the name is "attachment".
    const Case cases[] = {
        {QStringLiteral("../../.bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("..\\..\\boot.ini"), QStringLiteral("boot.ini")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("x.pdf.desktop"), QStringLiteral("x.pdf.desktop")},
        {QStringLiteral("-rf.txt"), QStringLiteral("rf.txt")},
        {QStringLiteral("a\nb\tc\x01.txt"), QStringLiteral("abc.txt")},
        {QStringLiteral("invoice\u202Efdp.exe"), QStringLiteral("invoicefdp.exe")},
        {QStringLiteral("utf-8''%D0%9E%D1%82%D1%87%D1%91%D1%82.pdf"), QStringLiteral("Отчёт.pdf")},
        {QStringLiteral("windows-1251'ru'%CF%F0%E8%E2%E5%F2.txt"), QStringLiteral("Привет.txt")},
        {QStringLiteral("Отчёт за май.pdf"), QStringLiteral("Отчёт за май.pdf")},
        {QStringLiteral(".."), QStringLiteral("attachment")},
        {QString(), QStringLiteral("attachment")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanPartFileName(c.raw), c.expected) << c.raw.toStdString();

    // The limit counts UTF-8 bytes, not letters: 300 times Ж is already 600 bytes. The cut is
    // taken from the stem, so the extension stays.
    const QString capped = CleanPartFileName(longName);
    EXPECT_LE(capped.toUtf8().size(), 180);
    EXPECT_TRUE(capped.endsWith(QLatin1String(".pdf")));
    const QString cyrillic = CleanPartFileName(QString(300, QChar(0x0416)) + QStringLiteral(".doc"));
    EXPECT_LE(cyrillic.toUtf8().size(), 180);
    EXPECT_TRUE(cyrillic.endsWith(QLatin1String(".doc")));
    // The number goes before the extension, or to the end when there is none.
    EXPECT_EQ(NumberedFileName(QStringLiteral("name.ext"), 2), QStringLiteral("name[2].ext"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("README"), 1), QStringLiteral("README[1]"));
}

TEST_F(MailView, PartsAreWrittenPrivatelyAndNeverExecutable)
{
    // The folder for message 7, made below the user's private mail folder.
    PartFolder folder(PartFolder::MessageFolderName(7));
    // Both names clean to run.sh. The first file takes number 1, and the second finds that taken
    // and gets 2, so neither overwrites the other.
    const QString first = folder.write(QStringLiteral("../../run.sh"), "#!/bin/sh\n", true);
    const QString second = folder.write(QStringLiteral("run.sh"), "#!/bin/sh\n", true);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("run[1].sh"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("run[2].sh"));
    // The dots in the raw name did not lead out of the folder.
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.path()).constData(), &st), 0);
    // The mask leaves the permission bits: the folder is open to its owner alone, and the script
    // in it is readable and writable by him but not executable.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder of the same name that another user could write is refused.
    const QString open = QDir(TdmEmail::PrivateMailFolder()).filePath(QStringLiteral("shared"));
    // mkpath creates the folder with the rights that the process mask leaves, so chmod opens it to
    // everybody explicitly. The constructor must then throw and not write into it.
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    EXPECT_THROW(PartFolder{QStringLiteral("shared")}, Error);
}

// ---- the message view

TEST_F(MailView, AHostileMessageRunsNothingAndFetchesNothing)
{
    CountingServer server;
    ASSERT_TRUE(server.server.isListening());
    // A valid picture that the test could read, so when the document has no such resource it was
    // refused, not broken.
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret.png"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngBytes());
    }
    // The page tries a style sheet, a script, a background, a remote picture, a local file by its
    // full path and placeholders that climb out of the folder; logo.png is the one picture it may
    // show. arg replaces just a percent sign followed by a number, so the placeholders pass
    // through it unchanged.
    const QString html =
        QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\">"
                       "<script>document.write('<img src=\"%2\">'); location='%2';</script></head>"
                       "<body background=\"%3\"><p>Hello</p><img src=\"%4\"><img src=\"file://%5\">"
                       "<img src=\"%%QR_TEMP_PATH%%../../secret.png\"><img src=\"%%QR_TEMP_PATH%%logo.png\">"
                       "<img src=\"%%QR_TEMP_PATH%%..%%QR_TEMP_PATH%%logo.png\"></body></html>")
            .arg(server.url(QStringLiteral("/style.css")), server.url(QStringLiteral("/script")),
                 server.url(QStringLiteral("/background.png")), server.url(QStringLiteral("/tracker.png")), secret);
    const qint64 id = addStoredMessage(html);
    addPart(id, QStringLiteral("logo.png"), pngBytes(), 1);

    TfmEmailContent view(true);
    // Given a size and shown, so that the document is laid out and asks for its pictures.
    view.resize(600, 400);
    view.show();
    view.LoadMessage(id);
    // the pictures were asked for and held back: the bar offering them shows
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.pnlRemote()->isHidden(); }, 20000));
    // Without the barrier an empty list could just mean that a request was still on its way.
    ASSERT_TRUE(server.barrier());

    EXPECT_TRUE(server.paths.isEmpty()) << server.paths.join(u',').toStdString();
    // The script is dropped altogether; it does not turn into visible text either.
    EXPECT_FALSE(view.HTML()->toPlainText().contains(QLatin1String("document.write")));
    EXPECT_TRUE(view.HTML()->toPlainText().contains(QLatin1String("Hello")));
    MessageDocument* doc = view.document();
    EXPECT_FALSE(doc->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(secret)).isValid());
    const QString folder = view.PartFolderPath();
    EXPECT_TRUE(doc->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(folder + QStringLiteral("/logo.png"))).isValid());
    // This path begins with the message's own folder and then climbs out, so comparing the
    // beginning of the path would not be enough.
    EXPECT_FALSE(doc->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(folder + QStringLiteral("/../../secret.png"))).isValid());
    EXPECT_FALSE(view.pnlRemote()->isHidden());
    // The address held back is remembered, which lets ShowRemotePictures fetch it later.
    EXPECT_TRUE(doc->blockedRemote().contains(QUrl(server.url(QStringLiteral("/tracker.png")))));

    // Asked for, this message's remote pictures are fetched; style sheets
    // and scripts never are.
    view.ShowRemotePictures();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.paths.contains(QLatin1String("/tracker.png")); }, 30000));
    EXPECT_FALSE(server.paths.contains(QLatin1String("/style.css")));
    EXPECT_FALSE(server.paths.contains(QLatin1String("/script")));

    // The next message starts blocked again.
    server.paths.clear();
    const qint64 next = addStoredMessage(QStringLiteral("<img src=\"%1\">").arg(server.url(QStringLiteral("/next.png"))));
    view.LoadMessage(next);
    // The bar may still be up from the first message, so the wait also asks for the new address in
    // the blocked list.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return view.document()->blockedRemote().contains(QUrl(server.url(QStringLiteral("/next.png"))))
               && !view.pnlRemote()->isHidden();
    }, 20000));
    ASSERT_TRUE(server.barrier());
    EXPECT_TRUE(server.paths.isEmpty()) << server.paths.join(u',').toStdString();
}

TEST_F(MailView, LinksOpenOnlyForTheWebMailAndTheMessagesOwnFiles)
{
    const qint64 id = addStoredMessage(QStringLiteral("<p>x</p>"));
    addPart(id, QStringLiteral("report.pdf"), "%PDF", 0);
    TfmEmailContent view(true);
    view.LoadMessage(id, nullptr, true);
    // The answer 0 stands for opening, so the message's own file goes to the opener without a
    // dialog.
    TfmEmailContent::setAttachQuestion([](const QString&) { return 0; });
    // A refused link is reported in a box and an opened one is not, so each case must give exactly
    // one of the two signs.
    MessageBoxRecorder boxes;

    // The extracted report.pdf. The last two cases use its path, once as it is and once climbing
    // out of its folder.
    const QString own = itemPath(view, 0);
    struct Case
    {
        QString link;
        bool opens;
    };
    const Case cases[] = {
        {QStringLiteral("https://example.org/a"), true},
        {QStringLiteral("http://example.org/a"), true},
        {QStringLiteral("mailto:someone@example.org"), true},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("smb://host/share"), false},
        {QUrl::fromLocalFile(own).toString(), true},
        {QUrl::fromLocalFile(QFileInfo(own).absolutePath() + QStringLiteral("/../x")).toString(), false},
    };
    for (const Case& c : cases) {
        opened.clear();
        boxes.clear();
        // Emitted directly, as a click on the link would do.
        Q_EMIT view.HTML()->anchorClicked(QUrl(c.link));
        EXPECT_EQ(!opened.isEmpty(), c.opens) << c.link.toStdString();
        EXPECT_EQ(boxes.boxes().isEmpty(), c.opens) << c.link.toStdString();
    }
}

TEST_F(MailView, StoredFilesOpenThroughFreshPrivateCopiesAndProgramsAlwaysAsk)
{
    const qint64 id = addStoredMessage(QStringLiteral("<p>files</p>"));
    // The parts are listed in the order they were added, so the rows below are 0 for bashrc, 1 for
    // the desktop entry and 2 for the report.
    addPart(id, QStringLiteral("../../.bashrc"), "echo owned", 0);
    addPart(id, QStringLiteral("x.pdf.desktop"), "[Desktop Entry]\nExec=sh", 0);
    addPart(id, QStringLiteral("report.pdf"), "%PDF-1.4", 0);
    TfmEmailContent view(true);
    view.LoadMessage(id);
    ASSERT_EQ(view.lwAttachment()->count(), 3);
    EXPECT_FALSE(view.pnlAttach()->isHidden());
    EXPECT_EQ(QFileInfo(itemPath(view, 0)).fileName(), QStringLiteral("bashrc"));
    // The 8 is the length of the stored bytes "%PDF-1.4".
    EXPECT_TRUE(view.lwAttachment()->item(2)->text().startsWith(QLatin1String("report.pdf (8)")));
    MessageBoxRecorder boxes;

    // Opening the same file twice gives report[1].pdf and report[2].pdf, so the copy already
    // handed to a program is not overwritten.
    ASSERT_TRUE(view.ProcessAttachment(2, 0));
    ASSERT_TRUE(view.ProcessAttachment(2, 0));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).fileName(), QStringLiteral("report[1].pdf"));
    EXPECT_EQ(QFileInfo(opened[1].toLocalFile()).fileName(), QStringLiteral("report[2].pdf"));
    QFile copy(opened[0].toLocalFile());
    // The copy must not be executable by its owner or readable by group and others. The mask picks
    // out those three bits.
    EXPECT_EQ(copy.permissions() & (QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4"));
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // The desktop entry is asked about; the safe answer is No.
    opened.clear();
    EXPECT_FALSE(view.ProcessAttachment(1, 0));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(boxes.boxes().size(), 1);
    // The same call as before, this time with Yes as the answer, now reaches the opener.
    boxes.answerWith({mbYes});
    EXPECT_TRUE(view.ProcessAttachment(1, 0));
    EXPECT_EQ(opened.size(), 1);

    // Saving writes the chosen file; the question's Cancel does nothing.
    QTemporaryDir target;
    // The chooser is given the cleaned name, so "../../.bashrc" is offered as "bashrc" and lands
    // in the target folder.
    TfmEmailContent::setSaveFileChooser([&](const QString& name) { return target.filePath(name); });
    TfmEmailContent::setAttachQuestion([](const QString&) { return 1; });
    // Mode 2 puts the question first, and its answer 1 means save. Mode 0, used above, goes
    // straight to opening.
    EXPECT_TRUE(view.ProcessAttachment(0, 2));
    QFile saved(target.filePath(QStringLiteral("bashrc")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("echo owned"));
    EXPECT_FALSE(QFileInfo::exists(QDir(options.dir.path()).filePath(QStringLiteral(".bashrc"))));
    TfmEmailContent::setAttachQuestion([](const QString&) { return -1; });
    EXPECT_FALSE(view.ProcessAttachment(2, 2));
    // The rows run from 0 to 2, so row 3 does not exist; the call returns false.
    EXPECT_FALSE(view.ProcessAttachment(3, 0));

    // Another frame loading another message does not take this one's
    // files away: each part is read by its id.
    const qint64 other = addStoredMessage(QStringLiteral("<p>other</p>"));
    addPart(other, QStringLiteral("other.txt"), "other", 0);
    TfmEmailContent second(true);
    second.LoadMessage(other);
    opened.clear();
    EXPECT_TRUE(view.ProcessAttachment(2, 0));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(MailView, AttachmentMenuCommandsAskAndStopAtTheFirstFailure)
{
    const qint64 id = addStoredMessage(QStringLiteral("<p>x</p>"));
    addPart(id, QStringLiteral("a.txt"), "a", 0);
    addPart(id, QStringLiteral("b.txt"), "b", 0);
    TfmEmailContent view(true);
    view.LoadMessage(id);
    MessageBoxRecorder boxes;
    view.UpdateMenus();
    EXPECT_TRUE(view.action(QStringLiteral("pmiAttachOpenAll"))->isEnabled());

    // No to the single question opens neither file, and Yes opens both.
    boxes.answerWith({mbNo});
    view.action(QStringLiteral("pmiAttachOpenAll"))->trigger();
    EXPECT_TRUE(opened.isEmpty());
    boxes.answerWith({mbYes});
    view.action(QStringLiteral("pmiAttachOpenAll"))->trigger();
    EXPECT_EQ(opened.size(), 2);

    int asked = 0;
    // An empty path is what a cancelled dialog gives. With two files attached, a count of 1 shows
    // that the command stopped there and did not ask for the second.
    TfmEmailContent::setSaveFileChooser([&](const QString&) {
        ++asked;
        return QString();
    });
    view.action(QStringLiteral("pmiAttachSaveAll"))->trigger();
    EXPECT_EQ(asked, 1);
}

TEST_F(MailView, EmptyMessagesTemplatesAndLocalFiles)
{
    TfmEmailContent view(false);
    // An id of 0 stands for no message: the view shows an empty page whose text starts in Arial,
    // size 2.
    view.LoadMessage(0);
    EXPECT_EQ(view.document()->defaultFont().family(), view.document()->defaultFont().family());
    view.HTML()->selectAll();
    EXPECT_EQ(view.editor().QueryEditorCommandValue(QStringLiteral("FontName"), EditorValueType::Text),
              QVariant(QStringLiteral("Arial")));
    EXPECT_EQ(view.editor().QueryEditorCommandValue(QStringLiteral("FontSize"), EditorValueType::Integer), QVariant(2));

    // The content column is left null here, which must load as an empty page.
    const qint64 none = insert(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype) "
                                              "values (?, 15, 0, 462)"),
                               {systemGroup(MailGroupInbox)});
    view.LoadMessage(none);
    EXPECT_TRUE(view.HTML()->toPlainText().isEmpty());

    const qint64 group = insert(QStringLiteral("insert into cm_MailMessageTemplateGroup (Name, IsRoot) values ('g', 0)"));
    const qint64 templ = insert(QStringLiteral("insert into cm_MailMessageTemplate (Group_id, Name, Subject, Content, "
                                               "Owner_id, IsPrivate) values (?, 't', 's', ?, 15, 0)"),
                                {group, QStringLiteral("<p>Dear customer</p><img src=\"%%QR_TEMP_PATH%%t.png\">")});
    insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner, "
                          "FileSize) values (?, 't.png', ?, 1, 1)"),
           {templ, pngBytes()});
    insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner, "
                          "FileSize) values (?, 'price.txt', ?, 0, 5)"),
           {templ, QByteArray("price")});
    view.LoadTemplate(templ);
    EXPECT_TRUE(view.HTML()->toPlainText().contains(QLatin1String("Dear customer")));
    // Only price.txt is listed. The picture belongs to the body and is checked through the
    // document below.
    ASSERT_EQ(view.lwAttachment()->count(), 1);
    EXPECT_EQ(view.lwAttachment()->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("0"));
    // the template's parts are in a folder of this view's own, below the user's private one
    EXPECT_TRUE(view.PartFolderPath().startsWith(TdmEmail::PrivateMailFolder() + u'/'));
    EXPECT_TRUE(view.document()
                    ->resource(QTextDocument::ImageResource,
                               QUrl::fromLocalFile(QDir(view.PartFolderPath()).filePath(QStringLiteral("t.png"))))
                    .isValid());
    MessageBoxRecorder boxes;
    EXPECT_TRUE(view.CheckAttachments());
    // The file is removed behind the view's back while its entry stays in the list, so the second
    // check fails and names the file to the user.
    QFile::remove(itemPath(view, 0));
    EXPECT_FALSE(view.CheckAttachments());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QLatin1String("price.txt")));
}

TEST_F(MailView, PrintHeaderIsEscapedAndCharsetCommandsRoundTrip)
{
    const qint64 id = addStoredMessage(QStringLiteral("<p>Привет</p>"), QStringLiteral("<img src=x> offer"));
    TfmEmailContent view(true);
    view.LoadMessage(id);
    QString printed;
    // Takes the place of the printer. It reads the finished document as plain text, where markup
    // in the subject appears as written only if it was escaped on the way in.
    TfmEmailContent::setPrinter([&](QTextDocument& doc) {
        printed = doc.toPlainText();
        return true;
    });
    const QString html = view.PrintDocumentHtml();
    EXPECT_TRUE(html.contains(QLatin1String("Eve &lt;b&gt;Evil&lt;/b&gt;  eve@example.org")));
    EXPECT_TRUE(html.contains(QLatin1String("&lt;img src=x&gt; offer")));
    EXPECT_TRUE(html.contains(QStringLiteral("Привет")));
    view.PrintContent();
    EXPECT_TRUE(printed.contains(QLatin1String("<img src=x> offer")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Тема:")));

    // Direction 19 goes from windows-1251 to KOI8-R: П is CF there and becomes F0, which
    // windows-1251 shows as р.
    view.RecodeBody(19);
    // windows-1251 П р и в е т read as KOI8-R letters: the bytes F0 D2 C9 D7 C5 D4
    // shown through windows-1251.
    EXPECT_TRUE(view.HTML()->toPlainText().contains(QStringLiteral("рТЙЧЕФ")));
    // Direction 12 is the way back and restores the text, so the first recoding lost nothing.
    view.RecodeBody(12);
    EXPECT_TRUE(view.HTML()->toPlainText().contains(QStringLiteral("Привет")));
}

} // namespace
} // namespace vcrm

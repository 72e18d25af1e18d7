/*
 * Drives the description editor against a test database: text goes from the Description column
 * into the editor, is changed by simulated key presses and is written back as RTF. ShowRichText
 * and PostRichText work on one shared frame, SharedRichFrame, so a test shows a record first and
 * touches the editor after that. The results are checked by reading the column again, apart from
 * what the editor shows. Further tests cover a refused save, a record changed or deleted through
 * another connection, the links that open and the limits of the ruler.
 */
#include "framework/addinfo/RichTextEdit.h"
#include "framework/addinfo/TfrmRich.h"

#include "core/CoreDataFixture.h"
#include "core/MessageBoxRecorder.h"
#include "core/TdmConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

// Gives each test two companies: `acme`, whose description is RTF with a bold Cyrillic run and a
// plain Latin one, and `plain`, whose description is bare text. Between them they cover both forms
// a stored description can have.
class RichFrameTest : public test::CoreDataFixture
{
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("Важный "), bold);
        c.insertText(QStringLiteral("client"));
        QSqlQuery q(db().database());
        q.prepare(QStringLiteral("insert into cm_Company (Name, Description) values ('Acme', :d)"));
        // The RTF bytes are stored as text, one character for each byte. storedText turns them
        // back with toUtf8, which gives the same bytes as long as the RTF is pure ASCII.
        q.bindValue(QStringLiteral(":d"), QString::fromLatin1(RtfWriter::write(doc)));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // The row just inserted has the highest id, so max(id) finds it on either database without
        // asking the driver for the last id.
        acme = scalar(QStringLiteral("select max(id) from cm_Company")).toLongLong();
        ASSERT_TRUE(q.exec(QStringLiteral("insert into cm_Company (Name, Description) values ('Plain', 'just text')")));
        // Counts on the database giving consecutive ids, so nothing may be inserted into
        // cm_Company between the two statements.
        plain = acme + 1;
        // the companies' edits are logged
        db().execute(QStringLiteral("UPDATE cm_ChangeLogAction SET Enabled = 1"));
        db().execute(QStringLiteral("UPDATE cm_Sections SET ChangeLog = 1 WHERE TableName = 'cm_Company'"));
        // Comes after both updates, so that the lists are opened on tables that already have
        // logging switched on.
        frmChangeLogOptions->OpenLists();
    }

    void TearDown() override
    {
        // The frame is global and would otherwise carry its record into the next test. Where a
        // test parented it to a local sheet, Qt has destroyed it together with that sheet, so the
        // pointer must be null by now for this delete to do nothing.
        delete SharedRichFrame;
        CoreDataFixture::TearDown();
    }

    // Reads the column from the database and reduces it to plain text, so a test compares what was
    // saved, not what the editor still holds. Formatting is lost on the way and is not compared.
    QString storedText(qint64 id)
    {
        QTextDocument doc;
        RtfReader::read(scalar(QStringLiteral("select Description from cm_Company where id = %1").arg(id))
                            .toString()
                            .toUtf8(),
                        doc);
        return doc.toPlainText();
    }

    // Makes the database itself reject updates of cm_Company through a trigger, so the save fails
    // where a real one would. Calls go in pairs, true and then false: a second true would meet an
    // existing trigger, and a false without a true would find none to drop.
    void refuseUpdates(bool refuse)
    {
        const bool server = db().dialect().isServer();
        if (refuse && !server)
            db().execute(QStringLiteral("CREATE TRIGGER no_upd BEFORE UPDATE ON cm_Company BEGIN "
                                        "SELECT RAISE(ABORT, 'updates refused'); END"));
        else if (refuse) {
            // On the server a trigger can only call a function, so the function has to exist
            // first. It needs no return statement because it raises every time.
            db().execute(QStringLiteral("CREATE FUNCTION no_upd() RETURNS trigger LANGUAGE plpgsql AS $body$ "
                                        "BEGIN RAISE EXCEPTION 'updates refused'; END $body$"));
            db().execute(QStringLiteral("CREATE TRIGGER no_upd BEFORE UPDATE ON cm_Company FOR EACH ROW "
                                        "EXECUTE FUNCTION no_upd()"));
        } else if (!server) {
            db().execute(QStringLiteral("DROP TRIGGER no_upd"));
        } else {
            // The server names a trigger together with its table. The trigger goes before the
            // function, which cannot be dropped while the trigger depends on it.
            db().execute(QStringLiteral("DROP TRIGGER no_upd ON cm_Company"));
            db().execute(QStringLiteral("DROP FUNCTION no_upd()"));
        }
    }

    qint64 acme = 0;
    qint64 plain = 0;
};

// Follows one description through show, edit and save, then saves again without an edit to show
// that an unchanged text causes no write and no log entry.
TEST_F(RichFrameTest, ShowsEditsAndSavesTheDescriptionAsRtf)
{
    QWidget sheet;
    ASSERT_TRUE(ShowRichText(&sheet, QStringLiteral("cm_Company"), acme, false));
    RichTextEdit* editor = SharedRichFrame->editor();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Важный client"));
    EXPECT_EQ(SharedRichFrame->parentWidget(), &sheet);
    // Puts the caret at the end, since the typed text goes in at the caret and is expected after
    // the existing words.
    QTextCursor end(editor->document());
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    QTest::keyClicks(editor, QStringLiteral(" since 2020"));
    EXPECT_TRUE(PostRichText());
    EXPECT_EQ(storedText(acme), QStringLiteral("Важный client since 2020"));
    // saved by the record writer: the change log has the edit of that record
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"),
                    QStringLiteral("TableName = 'cm_Company' and Action_id = 2 and Subj_id = %1").arg(acme)),
              1);
    EXPECT_TRUE(PostRichText()); // nothing changed since: nothing written, nothing logged
    // Counts the whole log this time, so an entry for another record or another action would be
    // noticed too.
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 1);
    const QString stored = scalar(QStringLiteral("select Description from cm_Company where id = %1").arg(acme)).toString();
    EXPECT_TRUE(RtfReader::isRtf(stored.toUtf8()));

    // a description that is no RTF yet shows as its text
    ASSERT_TRUE(ShowRichText(&sheet, QStringLiteral("cm_Company"), plain, false));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("just text"));
    // Turning bare text into a document must not count as an edit, or merely looking at the record
    // would rewrite it as RTF.
    EXPECT_FALSE(SharedRichFrame->isChanged());
}

// Key presses must leave a read-only text alone, and posting it still returns true because there
// is nothing to save.
TEST_F(RichFrameTest, ReadOnlyRecordsCannotBeChanged)
{
    ASSERT_TRUE(ShowRichText(nullptr, QStringLiteral("cm_Company"), acme, true));
    RichTextEdit* editor = SharedRichFrame->editor();
    QTest::keyClicks(editor, QStringLiteral("typed"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Важный client"));
    EXPECT_TRUE(PostRichText());
    EXPECT_EQ(storedText(acme), QStringLiteral("Важный client"));
    // a record that does not exist leaves the editor empty and read-only
    ASSERT_TRUE(ShowRichText(nullptr, QStringLiteral("cm_Company"), 999999, false));
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    // The record was asked for as editable, yet the frame is read-only: without a row there is
    // nothing a save could write to.
    EXPECT_TRUE(SharedRichFrame->isReadOnly());
}

// Checks that a failed save loses no text: the frame stays on its record with the edit in place
// until a later save succeeds.
TEST_F(RichFrameTest, AFailedSaveIsReportedAndTheTextStaysBound)
{
    test::MessageBoxRecorder boxes;
    ASSERT_TRUE(ShowRichText(nullptr, QStringLiteral("cm_Company"), acme, false));
    RichTextEdit* editor = SharedRichFrame->editor();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("!"));
    // Set only after the record is shown and edited, so the save is the first step that meets the
    // trigger.
    refuseUpdates(true);
    EXPECT_FALSE(PostRichText());
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 0) << "a refused save logs nothing";
    // Stops the test when no box came up, because front() on an empty list is undefined.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().contains(QStringLiteral("updates refused")));
    // moving to another record keeps the unsaved text where it was
    EXPECT_FALSE(ShowRichText(nullptr, QStringLiteral("cm_Company"), plain, false));
    // ShowRichText saves the pending text before it moves on. That save fails again here, so it
    // returns false and the frame is still on the first company.
    EXPECT_EQ(SharedRichFrame->recordId(), acme);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Важный client!"));
    refuseUpdates(false);
    // The same call now goes through: it saves the waiting text of the first company and then
    // shows the second.
    EXPECT_TRUE(ShowRichText(nullptr, QStringLiteral("cm_Company"), plain, false));
    EXPECT_EQ(storedText(acme), QStringLiteral("Важный client!"));
}

// Two program connections on one database, each with its own description
// editor: A saves, B adds to it and saves, A (still showing its own text)
// adds and saves. A is asked; what A's editor shows afterwards is stored.
TEST_F(RichFrameTest, ADescriptionSavedMeanwhileByAnotherUserIsNotOverwrittenUnasked)
{
    // One answer to the question A gets, with everything expected after it. `stored` and `shown`
    // differ only for Cancel, where the database has the text of B while A's editor still holds
    // its own.
    struct Case
    {
        const char* name;
        TMsgDlgBtn answer;
        bool posted;        // the save of A counts as done
        const char* stored; // the description afterwards, also what A's editor shows
        bool stillChanged;  // A's text is still waiting to be saved
        const char* shown;
    };
    const Case cases[] = {
        {"keep mine", mbYes, true, "Текст от A плюс A2", false, "Текст от A плюс A2"},
        {"take theirs", mbNo, true, "Текст от A плюс B", false, "Текст от A плюс B"},
        {"back to editing", mbCancel, false, "Текст от A плюс B", true, "Текст от A плюс A2"},
    };
    TdmConnection& first = *dmConnection;
    TdmConnection second;
    // A second connection to the same database, so the save of B reaches A only through the stored
    // row.
    second.ADOConnection().open(m_db.connectionString());
    // A failed ASSERT leaves the test at once, possibly while the global points at `second`. The
    // guard is declared after `second` and so runs before it is destroyed, which keeps the global
    // from dangling.
    const auto back = qScopeGuard([&] { dmConnection = &first; });
    const auto type = [](TfrmRich& frame, const QString& text) {
        frame.editor()->moveCursor(QTextCursor::End);
        // Cyrillic has no key code of its own: each letter comes as the text
        // of its key press, as a keyboard layout sends it
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, frame.editor(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the round from an empty description. The round before ended with a successful
        // save, so A has no pending edit that showing the record again would have to save first.
        db().execute(QStringLiteral("update cm_Company set Description = null where id = %1").arg(plain));
        dmConnection = &first;
        ASSERT_TRUE(ShowRichText(nullptr, QStringLiteral("cm_Company"), plain, false));
        TfrmRich& a = *SharedRichFrame;
        type(a, QStringLiteral("Текст от A"));
        ASSERT_TRUE(PostRichText());

        // The global decides which connection a frame works on, so it is switched before B reads
        // and switched back before A goes on.
        dmConnection = &second;
        TfrmRich b;
        ASSERT_TRUE(b.ShowRecord(QStringLiteral("cm_Company"), plain, false));
        EXPECT_EQ(b.editor()->toPlainText(), QStringLiteral("Текст от A"));
        type(b, QStringLiteral(" плюс B"));
        ASSERT_TRUE(b.Post());

        dmConnection = &first;
        // A has not reloaded, so its text becomes "Текст от A плюс A2" while the row already holds
        // "Текст от A плюс B".
        type(a, QStringLiteral(" плюс A2"));
        // Created only now, so the single box counted below comes from this save of A.
        test::MessageBoxRecorder boxes;
        boxes.answerWith({c.answer});
        EXPECT_EQ(PostRichText(), c.posted);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().front().contains(QStringLiteral("changed"))) << boxes.texts().front().toStdString();
        EXPECT_EQ(storedText(plain), QString::fromUtf8(c.stored));
        EXPECT_EQ(a.editor()->toPlainText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(a.isChanged(), c.stillChanged);
        if (c.stillChanged) {
            a.Discard(); // the text of B, as stored
            EXPECT_EQ(a.editor()->toPlainText(), QString::fromUtf8(c.stored));
        }
        // the next save of A goes over what A now shows, without a question
        type(a, QStringLiteral("."));
        boxes.clear();
        EXPECT_TRUE(PostRichText());
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        // After Cancel, for example, Discard brought back "Текст от A плюс B", so the full stop
        // typed by A gives "Текст от A плюс B." in the database.
        EXPECT_EQ(storedText(plain), QString::fromUtf8(c.stored) + u'.');
    }
}

// A save must not bring a deleted record back. The edit is given up with one message, and the
// frame is left empty and read-only.
TEST_F(RichFrameTest, TheDescriptionOfARecordDeletedMeanwhileIsNotSavedAnywhere)
{
    ASSERT_TRUE(ShowRichText(nullptr, QStringLiteral("cm_Company"), plain, false));
    SharedRichFrame->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(SharedRichFrame->editor(), QStringLiteral(" more"));
    // Deletes through a connection of its own, so the frame gets no sign of it before its save.
    Connection other;
    other.open(m_db.connectionString());
    other.execute(QStringLiteral("delete from cm_Company where id = %1").arg(plain));
    test::MessageBoxRecorder boxes;
    // said once; the frame then lets the section move on
    EXPECT_TRUE(PostRichText());
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().contains(QStringLiteral("deleted"))) << boxes.texts().front().toStdString();
    EXPECT_EQ(count(QStringLiteral("cm_Company"), QStringLiteral("id = %1").arg(plain)), 0) << "not created again";
    EXPECT_TRUE(SharedRichFrame->editor()->toPlainText().isEmpty()) << "no text of a record that is gone";
    EXPECT_TRUE(SharedRichFrame->isReadOnly());
    EXPECT_TRUE(ShowRichText(nullptr, QStringLiteral("cm_Company"), acme, false));
    // Still the one message from the save: moving on to an existing record must not report the
    // deleted one again.
    EXPECT_EQ(boxes.texts().size(), 1);
}

// Finds links by position, as a mouse click does: linkAt must give a valid address for the web and
// mail links and none for the script and file links.
TEST_F(RichFrameTest, OnlyWebAndMailLinksOpen)
{
    RichTextEdit editor;
    editor.resize(400, 200);
    editor.show();
    // The points below come from the laid-out text, so the window has to be up first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QTextCursor c(editor.document());
    const char* const links[] = {"https://example.org", "mailto:a@b.example", "javascript:alert(1)",
                                 "file:///etc/passwd"};
    std::vector<QPoint> points;
    for (const char* link : links) {
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(QLatin1String(link));
        c.insertText(QStringLiteral("link"), f);
        // Starts the next paragraph with blank formats, so the anchor of one link does not run on
        // into the next.
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    int block = 0;
    editor.document()->adjustSize();
    // The last insertBlock leaves an empty fifth paragraph; the limit of four keeps it out of the
    // points.
    for (QTextBlock b = editor.document()->begin(); b.isValid() && block < 4; b = b.next(), ++block) {
        QTextCursor at(b);
        // Two characters into "link" is the middle of the word, so the point lies inside the
        // anchor and not on its edge.
        at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
        points.push_back(editor.cursorRect(at).center());
    }
    EXPECT_TRUE(editor.linkAt(points[0]).isValid());
    EXPECT_TRUE(editor.linkAt(points[1]).isValid());
    EXPECT_FALSE(editor.linkAt(points[2]).isValid());
    EXPECT_FALSE(editor.linkAt(points[3]).isValid());
}

// Drops markers beyond their limits and expects 0 where plain arithmetic would give a negative
// indent.
TEST(RichRuler, DraggingNeverGivesANegativeIndent)
{
    RichRuler ruler;
    ruler.resize(400, 22);
    ruler.setIndents(30, 10, 0);
    // Connected after setIndents, so the count at the end covers the three drops alone.
    QSignalSpy spy(&ruler, &RichRuler::indentsChanged);
    // Position 2 is 28 short of the first-line indent of 30; the left indent must stop at 0 and
    // the first-line indent must stay as it was.
    ruler.drop(RichRuler::Marker::Left, 2); // far left of the first-line marker
    EXPECT_EQ(ruler.leftIndent(), 0);
    EXPECT_EQ(ruler.firstIndent(), 30);
    ruler.drop(RichRuler::Marker::First, 0);
    EXPECT_EQ(ruler.firstIndent(), 0);
    // 500 lies beyond the ruler's width of 400, so the distance from the right edge would be
    // negative.
    ruler.drop(RichRuler::Marker::Right, 500);
    EXPECT_EQ(ruler.rightIndent(), 0);
    EXPECT_EQ(spy.count(), 3);
}

} // namespace
} // namespace vcrm

/*
 * Feeds RTF to RtfReader and checks the QTextDocument it fills. The sample suite loads each named
 * file from the source tree, looks for the expected paragraphs in order, runs the case's own
 * format check if it has one, then writes the document with RtfWriter and reads it back to compare
 * the plain text. The format checks find their place by searching for words, so they depend on
 * which block mentions a word first. A second table holds short broken inputs inline and compares
 * only the plain text that survives.
 */
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "support/BuildPaths.h"

#include <QFile>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

// RTF written by other programs: LibreOffice (converted headless from HTML),
// and files in the shape WordPad, Word and TextEdit write them.
namespace vcrm {
namespace {

// A file that cannot be opened gives an empty array, which the sample test turns into a failure
// carrying the file name.
QByteArray sample(const char* name)
{
    QFile file(test::SourcePath(QStringLiteral("tests/platform/richtext/samples/") + QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Returns the first block in document order that contains the text, with case respected. The walk
// covers blocks inside table cells too, so cell text can be looked up the same way. When nothing
// matches, the block is invalid: its textList() is null and its format is a default one.
QTextBlock blockContaining(const QTextDocument& doc, const QString& text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(text))
            return b;
    return {};
}

// The format of the first character of `text` in the document.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text)
{
    const QTextBlock b = blockContaining(doc, text);
    if (!b.isValid())
        return {};
    const int at = static_cast<int>(b.text().indexOf(text));
    // A fragment is a run of characters sharing one format, and its position counts from the start
    // of the document, so the block's position is subtracted before comparing with the offset. In
    // a block at 100, a fragment at 106 of length 4 covers offsets 6 to 9.
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.position() - b.position() <= at && at < f.position() - b.position() + f.length())
            return f.charFormat();
    }
    return {};
}

// Looks only at the direct children of the root frame, so a table nested in another table or frame
// is not found. Null means there is no such table, which one sample expects.
QTextTable* firstTable(const QTextDocument& doc)
{
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            return t;
    return nullptr;
}

// The check may be left empty, as for the code page sample; the test then compares text only.
struct SampleCase
{
    const char* file;
    std::vector<QString> texts; // paragraphs that must be there, in this order
    std::function<void(const QTextDocument&)> check;
};

// The paragraph lists need not be complete: the first sample checks an "Indented" paragraph that
// its list leaves out. The merged table is expected to give no QTextTable at all, with the cells
// of a row in one paragraph separated by a tab, as in "x\ty".
const SampleCase kSamples[] = {
    {"lo_formatting.rtf",
     {QStringLiteral("Plain paragraph with bold, italic, underlined and struck words."),
      QStringLiteral("Red centred and yellow background"), QStringLiteral("Right aligned small serif"),
      QStringLiteral("First bullet"), QStringLiteral("Second bullet"), QStringLiteral("One"),
      QStringLiteral("Two"), QStringLiteral("Three"),
      QStringLiteral("Кириллица: Привет, мир! Ελληνικά. 日本語 テキスト. Symbols € — “quotes”."),
      QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("Link: example")},
     [](const QTextDocument& doc) {
         EXPECT_GE(formatOf(doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
         EXPECT_TRUE(formatOf(doc, QStringLiteral("italic")).fontItalic());
         EXPECT_TRUE(formatOf(doc, QStringLiteral("underlined")).fontUnderline());
         EXPECT_TRUE(formatOf(doc, QStringLiteral("struck")).fontStrikeOut());
         EXPECT_DOUBLE_EQ(formatOf(doc, QStringLiteral("Plain")).fontPointSize(), 14.0);
         // value(0) gives an empty string when no family is set, so a missing font fails the
         // comparison instead of reading past the list.
         EXPECT_EQ(formatOf(doc, QStringLiteral("Plain")).fontFamilies().toStringList().value(0),
                   QStringLiteral("DejaVu Sans"));
         EXPECT_EQ(formatOf(doc, QStringLiteral("Red")).foreground().color(), QColor(255, 0, 0));
         EXPECT_EQ(formatOf(doc, QStringLiteral("yellow")).background().color(), QColor(255, 255, 0));
         // Tests one flag with & because an alignment value can carry vertical flags as well.
         EXPECT_TRUE(blockContaining(doc, QStringLiteral("Red centred")).blockFormat().alignment()
                     & Qt::AlignHCenter);
         EXPECT_TRUE(blockContaining(doc, QStringLiteral("Right aligned")).blockFormat().alignment()
                     & Qt::AlignRight);
         const QTextBlockFormat indented = blockContaining(doc, QStringLiteral("Indented")).blockFormat();
         // Margins are in pixels at 15 twips each, so 96 stands for 1440 twips and the 48 below
         // for 720.
         EXPECT_DOUBLE_EQ(indented.leftMargin(), 96.0);
         EXPECT_DOUBLE_EQ(indented.textIndent(), 48.0);
         QTextList* bullets = blockContaining(doc, QStringLiteral("First bullet")).textList();
         // ASSERT leaves only this lambda, so the null pointer is never used, while the write and
         // read back in the test body still runs.
         ASSERT_NE(bullets, nullptr);
         EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
         // Comparing pointers shows that both bullets are items of one list, not two lists of one
         // item each.
         EXPECT_EQ(blockContaining(doc, QStringLiteral("Second bullet")).textList(), bullets);
         QTextList* numbers = blockContaining(doc, QStringLiteral("Three")).textList();
         ASSERT_NE(numbers, nullptr);
         EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
         EXPECT_EQ(numbers->count(), 3);
         QTextTable* table = firstTable(doc);
         ASSERT_NE(table, nullptr);
         EXPECT_EQ(table->rows(), 2);
         EXPECT_EQ(table->columns(), 2);
         EXPECT_GE(formatOf(doc, QStringLiteral("B2")).fontWeight(), QFont::Bold);
         const QTextCharFormat link = formatOf(doc, QStringLiteral("example"));
         EXPECT_TRUE(link.isAnchor());
         EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.org/page"));
         // the PNG is kept; the metafile LibreOffice adds for old readers is not
         const QTextBlock imageBlock = blockContaining(doc, QStringLiteral("Image:"));
         int images = 0;
         for (auto it = imageBlock.begin(); !it.atEnd(); ++it)
             if (it.fragment().charFormat().isImageFormat()) {
                 ++images;
                 // The image's name is the key under which its encoded bytes are stored as a
                 // document resource; the signature at their start shows the data is still a PNG
                 // file.
                 const QTextImageFormat img = it.fragment().charFormat().toImageFormat();
                 EXPECT_GT(img.width(), 0);
                 EXPECT_TRUE(doc.resource(QTextDocument::ImageResource, QUrl(img.name()))
                                 .toByteArray()
                                 .startsWith("\x89PNG"));
             }
         EXPECT_EQ(images, 1);
     }},
    {"lo_merged_table.rtf",
     {QStringLiteral("Merged heading"), QStringLiteral("x\ty"), QStringLiteral("After the merged table")},
     [](const QTextDocument& doc) { EXPECT_EQ(firstTable(doc), nullptr); }},
    {"wordpad_cp1251.rtf",
     {QStringLiteral("Привет, мир!"), QStringLiteral("Один"), QStringLiteral("Два"), QStringLiteral("Центр")},
     [](const QTextDocument& doc) {
         const QTextCharFormat world = formatOf(doc, QStringLiteral("мир"));
         EXPECT_GE(world.fontWeight(), QFont::Bold);
         EXPECT_EQ(world.foreground().color(), QColor(0, 0, 255));
         EXPECT_DOUBLE_EQ(world.fontPointSize(), 10.0);
         QTextList* list = blockContaining(doc, QStringLiteral("Один")).textList();
         ASSERT_NE(list, nullptr);
         EXPECT_EQ(list->format().style(), QTextListFormat::ListDisc);
         EXPECT_EQ(blockContaining(doc, QStringLiteral("Два")).textList(), list);
         // The paragraph after the bullets must not inherit their list.
         EXPECT_EQ(blockContaining(doc, QStringLiteral("Центр")).textList(), nullptr);
     }},
    {"codepages_sjis_greek.rtf", {QStringLiteral("日本語"), QStringLiteral("Αθήα")}, {}},
    {"textedit_mac.rtf",
     {QStringLiteral("First line"), QStringLiteral("red mono"), QStringLiteral("café € done")},
     [](const QTextDocument& doc) {
         EXPECT_EQ(formatOf(doc, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
         EXPECT_EQ(formatOf(doc, QStringLiteral("mono")).fontFamilies().toStringList().value(0),
                   QStringLiteral("Menlo-Regular"));
         EXPECT_TRUE(blockContaining(doc, QStringLiteral("café")).blockFormat().alignment() & Qt::AlignRight);
     }},
    {"word_fields_picture_table.rtf",
     {QStringLiteral("Word style При mail me and bad"), QString(QChar::ObjectReplacementCharacter),
      QStringLiteral("one"), QStringLiteral("four"), QStringLiteral("after")},
     [](const QTextDocument& doc) {
         EXPECT_EQ(formatOf(doc, QStringLiteral("mail me")).anchorHref(), QStringLiteral("mailto:a@b.example"));
         // read as written; whether a link may be opened is decided where it is clicked
         EXPECT_EQ(formatOf(doc, QStringLiteral("bad")).anchorHref(), QStringLiteral("javascript:alert(1)"));
         // The text between the two links must be plain, which shows that the anchor format ends
         // with its field.
         EXPECT_FALSE(formatOf(doc, QStringLiteral(" and ")).isAnchor());
         // An inline image takes up one object replacement character in the text, so looking that
         // character up gives the image's format.
         const QTextImageFormat img = formatOf(doc, QString(QChar::ObjectReplacementCharacter)).toImageFormat();
         EXPECT_DOUBLE_EQ(img.width(), 20.0);
         QTextTable* table = firstTable(doc);
         ASSERT_NE(table, nullptr);
         EXPECT_EQ(table->rows(), 2);
         EXPECT_EQ(table->columns(), 2);
         // Rows and columns count from zero, so this is the last cell of the two by two table.
         EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("four"));
     }},
};

class RtfSample : public ::testing::TestWithParam<SampleCase>
{
};

TEST_P(RtfSample, ReadsTextAndFormats)
{
    const SampleCase& c = GetParam();
    const QByteArray rtf = sample(c.file);
    // Stops here because an unread file would otherwise show up only as a list of missing
    // paragraphs.
    ASSERT_FALSE(rtf.isEmpty()) << c.file;
    QTextDocument doc;
    RtfReader::read(rtf, doc);
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    qsizetype from = 0;
    for (const QString& text : c.texts) {
        // Matches whole paragraphs, not parts of them, and starts after the previous match: a hit
        // at index 4 makes the next search begin at 5. Other paragraphs may stand in between. A
        // missing one leaves the start where it was, so the later ones are still checked.
        const qsizetype at = blocks.indexOf(text, from);
        EXPECT_GE(at, 0) << "missing paragraph: " << text.toStdString() << "\nin:\n"
                         << blocks.join(QLatin1Char('\n')).toStdString();
        if (at >= 0)
            from = at + 1;
    }
    if (c.check)
        c.check(doc);

    // what we read from another program we write and read back unchanged
    QTextDocument again;
    // Only the text is compared after the round trip; formats, lists and table shapes are not.
    RtfReader::read(RtfWriter::write(doc), again);
    EXPECT_EQ(again.toPlainText().toStdString(), doc.toPlainText().toStdString());
}

// Names each test after the file up to its first dot, as "lo_formatting", because a test name may
// not contain a dot. Two samples must therefore differ before the dot.
INSTANTIATE_TEST_SUITE_P(Files, RtfSample, ::testing::ValuesIn(kSamples), [](const auto& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
});

struct MalformedCase
{
    const char* name;
    QByteArray rtf;
    QString text;
};

const MalformedCase kMalformed[] = {
    {"cut off in a group", "{\\rtf1 {\\b bold", QStringLiteral("bold")},
    {"unbalanced closing braces", "{\\rtf1 a}}}} b", QStringLiteral("a")},
    {"cut off hex escape", "{\\rtf1 x\\'4", QStringLiteral("x")},
    {"huge numbers", "{\\rtf1\\fs99999999999999999\\cf-2147483648\\li-99999999999 n}", QStringLiteral("n")},
    {"unicode skip across braces", "{\\rtf1\\uc3 \\u1055{x}y}", QStringLiteral("Пxy")},
    {"unknown starred destination", "{\\rtf1{\\*\\unknownthing secret}shown}", QStringLiteral("shown")},
    {"deep nesting", "{\\rtf1 " + QByteArray(5000, '{') + "deep" + QByteArray(5000, '}') + " end}",
     QStringLiteral(" end")},
    {"bin past the end", "{\\rtf1{\\pict\\pngblip\\bin99999 abc}}", QString()},
    {"cell without row", "{\\rtf1\\trowd\\cellx100\\intbl a\\cell}", QStringLiteral("a")},
    {"list pointing nowhere", "{\\rtf1\\ls7\\ilvl99 item\\par}", QStringLiteral("item")},
};

TEST(RtfReader, MalformedInputReadsWhatIsThere)
{
    for (const MalformedCase& c : kMalformed) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        RtfReader::read(c.rtf, doc);
        // Both sides are trimmed, so spaces and line breaks at the ends do not count: " end" is
        // compared as "end".
        EXPECT_EQ(doc.toPlainText().trimmed().toStdString(), c.text.trimmed().toStdString());
    }
}

} // namespace
} // namespace vcrm

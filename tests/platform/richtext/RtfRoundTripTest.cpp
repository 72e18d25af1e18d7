/*
 * Checks that the RTF writer and reader agree with each other. Each case builds a document through
 * a cursor, which is then written as RTF, read into an empty document and compared with the
 * original by its text dump; the copy is also written again and must give the same bytes. Two
 * smaller tests cover the writer's use of 7-bit characters and the reader's handling of input that
 * is not RTF. A new document feature is covered by adding a case to the table, with no new test
 * body.
 */
#include "RtfDocumentDump.h"

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace vcrm {
namespace {

// Encodes a plain one-colour picture in memory, so the tests need no files. The format is a Qt
// writer name such as "PNG" or "JPEG".
QByteArray imageBytes(const char* format, QColor color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// Starts from an empty format, so just the properties touched by the callback are set and a run
// tests them alone.
QTextCharFormat charFormat(const std::function<void(QTextCharFormat&)>& set)
{
    QTextCharFormat f;
    set(f);
    return f;
}

struct RoundTripCase
{
    // Also becomes part of the test name, where punctuation and spaces turn into underscores;
    // names must still differ after that.
    const char* name;
    // Gets a cursor at the start of an empty document, which already holds one block.
    std::function<void(QTextCursor&)> build;
};

const RoundTripCase kRoundTrips[] = {
    {"plain paragraphs and escapes",
     [](QTextCursor& c) {
         // Braces and the backslash are RTF syntax, so the writer must escape them and the reader
         // must turn them back.
         c.insertText(QStringLiteral("Braces {x} and back\\slash"));
         c.insertBlock();
         c.insertBlock(); // an empty paragraph between two
         // U+2028 breaks the line without ending the paragraph, so it must not come back as a new
         // block. The no-break space must not turn into an ordinary one.
         c.insertText(QStringLiteral("tab\there, line") + QChar(0x2028) + QStringLiteral("break, nbsp")
                      + QChar(0x00A0) + QStringLiteral("end"));
     }},
    {"character formats",
     [](QTextCursor& c) {
         c.insertText(QStringLiteral("family "), charFormat([](auto& f) { f.setFontFamilies({"DejaVu Serif"}); }));
         // RTF counts font sizes in half points, so 10.5 is stored exactly, as 21.
         c.insertText(QStringLiteral("size "), charFormat([](auto& f) { f.setFontPointSize(10.5); }));
         c.insertText(QStringLiteral("bold "), charFormat([](auto& f) { f.setFontWeight(QFont::Bold); }));
         c.insertText(QStringLiteral("italic "), charFormat([](auto& f) { f.setFontItalic(true); }));
         c.insertText(QStringLiteral("under "), charFormat([](auto& f) { f.setFontUnderline(true); }));
         c.insertText(QStringLiteral("strike "), charFormat([](auto& f) { f.setFontStrikeOut(true); }));
         c.insertText(QStringLiteral("red "), charFormat([](auto& f) { f.setForeground(QColor(255, 0, 0)); }));
         c.insertText(QStringLiteral("on yellow "),
                      charFormat([](auto& f) { f.setBackground(QColor(255, 255, 0)); }));
         c.insertText(QStringLiteral("sup"),
                      charFormat([](auto& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
         c.insertText(QStringLiteral("sub "),
                      charFormat([](auto& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
         // Sets many properties on one run, to show that they do not cancel each other when
         // written together.
         c.insertText(QStringLiteral("all at once"), charFormat([](auto& f) {
                          f.setFontFamilies({"DejaVu Sans Mono"});
                          f.setFontPointSize(14);
                          f.setFontWeight(QFont::Bold);
                          f.setFontItalic(true);
                          f.setFontUnderline(true);
                          f.setFontStrikeOut(true);
                          f.setForeground(QColor(0, 0, 128));
                          f.setBackground(QColor(0xC0, 0xC0, 0xC0));
                      }));
     }},
    {"alignment, indents and spacing",
     [](QTextCursor& c) {
         const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
         bool first = true;
         for (Qt::Alignment a : aligns) {
             QTextBlockFormat b;
             b.setAlignment(a);
             // The first paragraph reuses the block the document starts with; inserting one would
             // leave an empty paragraph on top.
             if (first)
                 c.setBlockFormat(b);
             else
                 c.insertBlock(b);
             first = false;
             c.insertText(QStringLiteral("aligned"));
         }
         QTextBlockFormat indented;
         indented.setLeftMargin(48);
         // A negative indent pulls the first line left of the margin: 48 - 16 = 32.
         indented.setTextIndent(-16);
         indented.setRightMargin(20);
         indented.setTopMargin(6);
         indented.setBottomMargin(12);
         c.insertBlock(indented);
         c.insertText(QStringLiteral("hanging indent"));
         // A fresh format, so none of the margins above carry over into this paragraph.
         QTextBlockFormat firstLine;
         firstLine.setTextIndent(30);
         c.insertBlock(firstLine);
         c.insertText(QStringLiteral("first line indent"));
     }},
    {"lists of every style, nested and interrupted",
     [](QTextCursor& c) {
         const QTextListFormat::Style styles[] = {
             QTextListFormat::ListDisc, QTextListFormat::ListCircle, QTextListFormat::ListSquare,
             QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha, QTextListFormat::ListUpperAlpha,
             QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperRoman};
         c.insertText(QStringLiteral("lists"));
         for (auto style : styles) {
             c.insertBlock();
             QTextListFormat lf;
             lf.setStyle(style);
             // createList() makes the current block the first item of the new list, so each style
             // ends up with two items.
             QTextList* list = c.createList(lf);
             c.insertText(QStringLiteral("item one"));
             c.insertBlock();
             c.insertText(QStringLiteral("item two"));
             list->add(c.block());
         }
         // a nested level, then the outer list goes on
         c.insertBlock();
         QTextListFormat outerFormat;
         outerFormat.setStyle(QTextListFormat::ListDecimal);
         QTextList* outer = c.createList(outerFormat);
         c.insertText(QStringLiteral("outer"));
         c.insertBlock();
         QTextListFormat innerFormat;
         innerFormat.setStyle(QTextListFormat::ListLowerAlpha);
         // Sets the inner list one level deeper than the outer one, which keeps the default indent
         // of 1.
         innerFormat.setIndent(2);
         c.createList(innerFormat);
         c.insertText(QStringLiteral("inner"));
         c.insertBlock();
         // The new block takes over the format of the inner item before it, so it has to be added
         // to the outer list to leave the inner one.
         outer->add(c.block());
         c.insertText(QStringLiteral("outer again"));
         // a plain paragraph, then the same list continues its numbering
         c.insertBlock(QTextBlockFormat());
         // The empty block format passed to insertBlock() keeps this paragraph out of the list.
         c.insertText(QStringLiteral("interruption"));
         c.insertBlock(QTextBlockFormat());
         // Joins the same list object again. The dump must show the outer list's number here, not
         // a new one.
         outer->add(c.block());
         c.insertText(QStringLiteral("outer continued"));
     }},
    {"table with widths and formatted cells",
     [](QTextCursor& c) {
         c.insertText(QStringLiteral("before"));
         QTextTableFormat tf;
         // Three different widths, so that swapped or evened-out columns show up in the dump.
         tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                       QTextLength(QTextLength::FixedLength, 60),
                                       QTextLength(QTextLength::FixedLength, 140)});
         QTextTable* table = c.insertTable(2, 3, tf);
         table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("A1"));
         table->cellAt(0, 1).firstCursorPosition().insertText(
             QStringLiteral("B1 bold"), charFormat([](auto& f) { f.setFontWeight(QFont::Bold); }));
         // This cell gets two paragraphs, the second one centred, to check that a paragraph break
         // inside a cell does not end the cell. Cells (0,2), (1,0) and (1,1) stay empty and must
         // be kept as well.
         QTextCursor cell = table->cellAt(1, 2).firstCursorPosition();
         cell.insertText(QStringLiteral("two"));
         QTextBlockFormat centred;
         centred.setAlignment(Qt::AlignHCenter);
         cell.insertBlock(centred);
         cell.insertText(QStringLiteral("paragraphs"));
         // insertTable() leaves the cursor inside the table; moving to the end puts it in the
         // block after the table, so "after" is not written into a cell.
         c.movePosition(QTextCursor::End);
         c.insertText(QStringLiteral("after"));
     }},
    {"pictures and links",
     [](QTextCursor& c) {
         QTextDocument* doc = c.document();
         // The pictures exist just as encoded bytes under made-up names, and the image formats
         // below refer to them by these names.
         doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:png")),
                          imageBytes("PNG", Qt::red, QSize(12, 8)));
         doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:jpg")),
                          imageBytes("JPEG", Qt::blue, QSize(10, 10)));
         c.insertText(QStringLiteral("png: "));
         QTextImageFormat png;
         png.setName(QStringLiteral("mem:png"));
         // Twice the picture's real size of 12 by 8, so the shown size must be stored apart from
         // the pixel size.
         png.setWidth(24);
         png.setHeight(16);
         c.insertImage(png);
         c.insertText(QStringLiteral(" jpeg at its own size: "));
         // No width or height is set. The dump shows them as 0, and the copy must not come back
         // with a size filled in.
         QTextImageFormat jpg;
         jpg.setName(QStringLiteral("mem:jpg"));
         c.insertImage(jpg);
         c.insertBlock();
         c.insertText(QStringLiteral("see "));
         c.insertText(QStringLiteral("the site"), charFormat([](auto& f) {
                          f.setAnchor(true);
                          // The address holds characters that are easily damaged on the way: a
                          // query with "&", percent codes and a fragment mark.
                          f.setAnchorHref(QStringLiteral("https://example.org/a?b=c&d=%22e%22#f"));
                          f.setFontUnderline(true);
                      }));
     }},
    {"text beyond Latin-1",
     [](QTextCursor& c) {
         c.insertText(QStringLiteral("Привет, мир — Ελληνικά, 日本語, café, emoji ") + QString::fromUtf8("\xF0\x9F\x98\x80"));
         c.insertBlock();
         // The non-breaking hyphen and the soft hyphen have RTF symbols of their own, and they
         // must come back as the same characters, not as plain hyphens.
         c.insertText(QStringLiteral("€ “quotes” ‘single’ … ") + QChar(0x2011) + QChar(0x00AD));
     }},
};

class RtfRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RtfRoundTrip, OwnOutputReadsBackUnchanged)
{
    QTextDocument original;
    QTextCursor cursor(&original);
    GetParam().build(cursor);

    const QByteArray rtf = RtfWriter::write(original);
    // Stops here if the output is not recognised, since the reader would then take it as plain
    // text and the comparison would only confuse.
    ASSERT_TRUE(RtfReader::isRtf(rtf));
    QTextDocument copy;
    RtfReader::read(rtf, copy);

    // Compared as std::string so that a failure prints readable text, followed by the RTF itself.
    EXPECT_EQ(test::describeDocument(copy).toStdString(), test::describeDocument(original).toStdString())
        << rtf.constData();
    // and what we write of the copy is what we wrote of the original
    EXPECT_EQ(RtfWriter::write(copy).toStdString(), rtf.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) {
                             // GoogleTest accepts just letters, digits and underscores here:
                             // "pictures and links" becomes "pictures_and_links".
                             std::string name = info.param.name;
                             // The cast matters because isalnum() is undefined for negative char
                             // values.
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(RtfWriter, WritesOnlySevenBitText)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Привет ÿ 日本"));
    const QByteArray rtf = RtfWriter::write(doc);
    // Checks the raw bytes and stops at the first one outside ASCII.
    for (char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80u) << rtf.constData();
    // 1055 is the decimal code of the first letter, U+041F; the "?" after it is what a reader
    // without Unicode support shows instead.
    EXPECT_TRUE(rtf.contains("\\u1055?")) << rtf.constData();
}

TEST(RtfReader, PlainTextThatIsNoRtfStaysText)
{
    QTextDocument doc;
    // Input without an RTF header is not an error: it is taken as text, and its line break is
    // kept.
    RtfReader::read(QByteArray("just text\nsecond line"), doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("just text\nsecond line"));
}

} // namespace
} // namespace vcrm

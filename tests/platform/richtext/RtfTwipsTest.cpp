// Lengths at the ends of the int range (the fuzz corpus's twips-* inputs):
// read, written and read again, every length stays one that fits a page and
// no cell is of negative width. Built with the undefined-behaviour sanitizer,
// an overflow on the way fails the run too.
#include "platform/richtext/RtfDocumentModel.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "support/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

// One pixel is 15 twips, from 1440 twips and 96 pixels to the inch. Dividing by 15.0 keeps the
// fraction.
constexpr qreal kPagePixels = rtf::kMaxTwips / 15.0;

// Adds to the caller's counter, which must start at zero. Tables inside cells are child frames of
// the outer table, so the recursion reaches and counts them too.
void expectSaneTables(const QTextFrame* frame, int& tables)
{
    for (const QTextFrame* child : frame->childFrames()) {
        if (const auto* table = qobject_cast<const QTextTable*>(child)) {
            ++tables;
            for (const QTextLength& width : table->format().columnWidthConstraints()) {
                EXPECT_GE(width.rawValue(), 0);
                EXPECT_LE(width.rawValue(), kPagePixels);
            }
        }
        expectSaneTables(child, tables);
    }
}

// Returns how many tables the document has.
int expectSaneLengths(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        for (qreal margin : {format.leftMargin(), format.rightMargin(), format.topMargin(), format.bottomMargin()}) {
            EXPECT_TRUE(std::isfinite(margin));
            EXPECT_GE(margin, 0);
            EXPECT_LE(margin, kPagePixels);
        }
        // Unlike the margins, a first line indent may be negative, as in a hanging paragraph, so
        // only its size is bounded.
        EXPECT_LE(std::abs(format.textIndent()), kPagePixels);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat chars = it.fragment().charFormat();
            if (!chars.isImageFormat())
                continue;
            const QTextImageFormat image = chars.toImageFormat();
            EXPECT_GE(image.width(), 0);
            EXPECT_LE(image.width(), kPagePixels * 10); // scaled up at most tenfold
            EXPECT_GE(image.height(), 0);
            EXPECT_LE(image.height(), kPagePixels * 10);
        }
    }
    int tables = 0;
    expectSaneTables(document.rootFrame(), tables);
    return tables;
}

TEST(RtfTwips, ExtremeLengthsReadAndWriteAsOnesThatFitAPage)
{
    const QDir corpus(test::SourcePath(QStringLiteral("tests/platform/richtext/fuzz/corpus")));
    const QStringList files = corpus.entryList({QStringLiteral("twips-*")}, QDir::Files, QDir::Name);
    // Without this, an empty or missing folder would let the loop below pass without reading
    // anything.
    ASSERT_GE(files.size(), 4) << "the reproducers are missing from " << corpus.path().toStdString();
    // The number is optional because \trowd carries none.
    static const QRegularExpression kLength(
        QStringLiteral("\\\\(trowd|cellx|li|ri|fi|sb|sa|picwgoal|pichgoal)(-?\\d+)?"));
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QTextDocument document;
        RtfReader::read(file.readAll(), document);
        const int tables = expectSaneLengths(document);

        const QByteArray written = RtfWriter::write(document);
        // \cellx gives the right edge of a cell measured from the start of its row, so the edges
        // within a row may repeat but not go back: 1000 followed by 900 would be a cell 100 twips
        // wide in the negative.
        qint64 previousEdge = 0;
        for (auto m = kLength.globalMatch(QString::fromLatin1(written)); m.hasNext();) {
            const auto match = m.next();
            if (match.captured(1) == QLatin1String("trowd")) {
                previousEdge = 0; // a row starts at the left edge
                continue;
            }
            // Parsed as 64 bits, so a value at or just past the ends of the int range is compared
            // as written, and taking its absolute value does not overflow.
            const qint64 value = match.captured(2).toLongLong();
            EXPECT_LE(std::abs(value), rtf::kMaxTwips) << match.captured(0).toStdString();
            if (match.captured(1) == QLatin1String("cellx")) {
                EXPECT_GE(value, previousEdge) << "a cell of negative width";
                previousEdge = value;
            }
        }
        QTextDocument again;
        RtfReader::read(written, again);
        // The second reading must keep every length within the same limits and find as many tables
        // as the first, so nothing is lost by clamping.
        EXPECT_EQ(expectSaneLengths(again), tables);
    }
}

} // namespace
} // namespace vcrm

/*
 * Turns a text document into one RTF byte string. The writer walks the frames, tables and blocks
 * recursively and appends to a body buffer; on the way each font, colour and list it meets gets a
 * number, which goes into the body at once. The header with the font, colour and list tables is
 * built from those collections, so it can be made only after the walk, though it stands first in
 * the result. Numbers are handed out in order of first use and never change, which keeps body and
 * tables in step.
 */
#include "platform/richtext/RtfWriter.h"

#include "platform/richtext/RtfDocumentModel.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>

namespace vcrm {

namespace {

// RTF measures in twips (1/1440 inch); the document in pixels of 1/96 inch.
// Held to the largest page: a document may carry any length (one read from
// RTF that said anything), and an int must hold it and the sums of it.
int twips(qreal pixels)
{
    // 1440 / 96 = 15 twips to the pixel, so a 10 pixel margin gives 150. NaN and infinity must go
    // before the clamp, which would let NaN through to lround.
    const qreal t = pixels * 15;
    if (!std::isfinite(t))
        return 0;
    return static_cast<int>(std::lround(std::clamp<qreal>(t, -rtf::kMaxTwips, rtf::kMaxTwips)));
}

QByteArray number(qint64 n) { return QByteArray::number(n); }

// The number style as \levelnfc counts it. 23 is the bullet, and it also takes every style not
// named here; writeBlock and listTables compare with 23 to tell bullets from numbers.
int listNumberFormat(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    default: return 23;
    }
}

// Makes text 7-bit and keeps it from being read as markup. Words such as \tab and \line carry a
// blank that ends them, or a following letter would join the word; symbols such as \~ need none.
QByteArray escaped(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        case u'\t': out += "\\tab "; continue;
        case 0x2028: out += "\\line "; continue;
        case 0x00A0: out += "\\~"; continue;
        case 0x00AD: out += "\\-"; continue;
        case 0x2011: out += "\\_"; continue;
        default: break;
        }
        if (u >= 0x20 && u < 0x7F)
            out += static_cast<char>(u);
        else if (u >= 0x80)
            out += "\\u" + number(u > 32767 ? static_cast<int>(u) - 65536 : u) + '?';
        // other control characters carry nothing
    }
    return out;
}

// Holds the state of a single run: the body grows while the font, colour and list collections
// fill. It keeps only a reference to the document, which must outlive it.
class Writer
{
public:
    explicit Writer(const QTextDocument& document)
        : m_document(document)
    {
        // The default font takes index 0 before anything else is added, because the header names
        // font 0 as the default with \deff0.
        m_fonts.append(document.defaultFont().family());
    }

    QByteArray write();

private:
    void writeFrame(const QTextFrame* frame);
    void writeTable(const QTextTable* table);
    void collectBlocks(const QTextFrame::iterator& begin, std::vector<QTextBlock>& blocks) const;
    void writeBlock(const QTextBlock& block, bool inTable, const char* end);
    void writeFragment(const QTextFragment& fragment);
    void writeImage(const QTextImageFormat& format);
    QByteArray charWords(const QTextCharFormat& format);
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    int listIndex(const QTextList* list);
    QByteArray header() const;
    QByteArray listTables() const;

    const QTextDocument& m_document;
    QByteArray m_body;
    QStringList m_fonts;
    QList<QRgb> m_colors; // index + 1 in the colour table; 0 is "automatic"
    // List ids start at 1; the style of list id n is m_listStyles[n - 1].
    std::map<const QTextList*, int> m_lists;
    std::vector<QTextListFormat::Style> m_listStyles;
};

// The body must be written before header() is called, since writing it fills the tables the header
// prints. The closing brace ends the group that header() leaves open.
QByteArray Writer::write()
{
    writeFrame(m_document.rootFrame());
    return header() + m_body + "}";
}

// Goes through a frame in document order. Frames that are no tables leave no trace of their own:
// their blocks are written as ordinary paragraphs at the place where the frame stands.
void Writer::writeFrame(const QTextFrame* frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child))
                writeTable(table);
            else
                writeFrame(child);
        } else {
            writeBlock(it.currentBlock(), false, "\\par\n");
        }
    }
}

void Writer::collectBlocks(const QTextFrame::iterator& begin, std::vector<QTextBlock>& blocks) const
{
    // a cell's nested frames and tables are written as their paragraphs
    for (auto it = begin; !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame())
            collectBlocks(child->begin(), blocks);
        else
            blocks.push_back(it.currentBlock());
    }
}

// RTF has no table object, only rows that each repeat their cell definitions (\cellx) and then
// give the contents. Both loops over a row therefore cover every grid column, including those
// hidden by a merge.
void Writer::writeTable(const QTextTable* table)
{
    const int columns = table->columns();
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    std::vector<int> edges;
    qint64 edge = 0;
    for (int c = 0; c < columns; ++c) {
        // Fixed widths count only when there is one constraint for each column; any other column
        // gets an equal share of 9000 twips. \cellx wants right edges, not widths: 100 and 200
        // pixels give 1500 and 4500, and three columns without widths give 3000, 6000 and 9000.
        // The sum is kept in 64 bits until it is clamped.
        const bool fixed = widths.size() == columns && widths[c].type() == QTextLength::FixedLength;
        edge += fixed ? std::max(0, twips(widths[c].rawValue())) : 9000 / columns;
        edges.push_back(rtf::clampTwips(edge)); // never a cell of negative width
    }
    for (int r = 0; r < table->rows(); ++r) {
        m_body += "\\trowd\\trgaph30\\trleft0";
        for (int c = 0; c < columns; ++c) {
            // For a position covered by a merged cell, cellAt returns that cell, whose row() and
            // column() are its top left corner. With a cell spanning columns 0 and 1, position 1
            // reports column 0 and so becomes a continuation (\clmrg).
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.column() != c)
                m_body += "\\clmrg";
            else if (cell.row() != r)
                m_body += "\\clvmrg";
            else {
                if (cell.rowSpan() > 1)
                    m_body += "\\clvmgf";
                if (cell.columnSpan() > 1)
                    m_body += "\\clmgf";
            }
            m_body += "\\cellx" + number(edges[c]);
        }
        m_body += '\n';
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A covered position still needs an empty \cell, or the contents after it would move
            // one column to the left.
            if (cell.row() != r || cell.column() != c) {
                m_body += "\\pard\\intbl\\cell\n";
                continue;
            }
            std::vector<QTextBlock> blocks;
            collectBlocks(cell.begin(), blocks);
            // \cell ends the last paragraph of the cell itself; a \par before it would add an
            // empty paragraph.
            for (size_t i = 0; i < blocks.size(); ++i)
                writeBlock(blocks[i], true, i + 1 < blocks.size() ? "\\par\n" : "\\cell\n");
            if (blocks.empty())
                m_body += "\\pard\\intbl\\cell\n";
        }
        m_body += "\\row\n";
    }
}

// Writes one paragraph, ended by the word the caller passes: \par in running text or between the
// paragraphs of a cell, \cell for a cell's last one.
void Writer::writeBlock(const QTextBlock& block, bool inTable, const char* end)
{
    const QTextBlockFormat format = block.blockFormat();
    // \pard resets what the previous paragraph set, so below only values that differ from the
    // defaults need writing. It also resets \intbl, which is why that word is repeated for each
    // paragraph in a table.
    m_body += "\\pard";
    if (inTable)
        m_body += "\\intbl";
    const qreal left = format.leftMargin() + format.indent() * m_document.indentWidth();
    const QTextList* list = block.textList();
    if (list) {
        // List indents count from 1, RTF levels from 0 to 8. An indent of 2 gives level 1 and
        // \li1200, plus the block's own left margin; \fi-360 hangs the marker to the left of the
        // text. The 600 and 360 match the levels written by listTables.
        const int level = std::clamp(list->format().indent() - 1, 0, 8);
        m_body += "\\ls" + number(listIndex(list)) + "\\ilvl" + number(level) + "\\li"
            + number(rtf::clampTwips(600 * (level + 1) + twips(left))) + "\\fi-360";
    } else {
        // The rounded value is tested, not the pixels, so that a tiny margin such as 0.03 pixels
        // (0.45 twips) writes no word at all.
        if (twips(left) != 0)
            m_body += "\\li" + number(twips(left));
        if (twips(format.textIndent()) != 0)
            m_body += "\\fi" + number(twips(format.textIndent()));
    }
    if (twips(format.rightMargin()) > 0)
        m_body += "\\ri" + number(twips(format.rightMargin()));
    if (twips(format.topMargin()) > 0)
        m_body += "\\sb" + number(twips(format.topMargin()));
    if (twips(format.bottomMargin()) > 0)
        m_body += "\\sa" + number(twips(format.bottomMargin()));
    // Without an alignment of its own the block gets no word, so reading it back does not turn the
    // default into an explicit left alignment.
    if (format.hasProperty(QTextFormat::BlockAlignment)) {
        const Qt::Alignment align = format.alignment();
        m_body += align & Qt::AlignHCenter ? "\\qc"
            : align & Qt::AlignJustify     ? "\\qj"
            : align & Qt::AlignRight       ? "\\qr"
                                           : "\\ql";
    }
    if (list) {
        // the marker for readers that know no list tables
        const bool bullet = listNumberFormat(list->format().style()) == 23;
        m_body += "{\\listtext " + (bullet ? QByteArray("\\u8226?") : escaped(list->itemText(block)))
            + "\\tab}";
    }
    // every run is a group of its own: no blank needed to end the words above
    for (auto it = block.begin(); !it.atEnd(); ++it)
        writeFragment(it.fragment());
    m_body += end;
}

void Writer::writeFragment(const QTextFragment& fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
        // Equal neighbouring images share one fragment with one placeholder character for each, so
        // the picture is written once per character.
        for (qsizetype i = 0; i < fragment.text().size(); ++i)
            writeImage(format.toImageFormat());
        return;
    }
    // the blank ends the last control word; without one it would be text
    const QByteArray words = charWords(format);
    const QByteArray run =
        "{" + words + (words.isEmpty() ? "" : " ") + escaped(fragment.text()) + "}";
    // An anchor without a target, such as a mere name, is written as plain text.
    const QString href = format.isAnchor() ? format.anchorHref() : QString();
    if (href.isEmpty()) {
        m_body += run;
        return;
    }
    QString target = href;
    // The target stands between quotes in the field instruction, where a quote of its own would
    // end it early.
    target.replace(QLatin1Char('"'), QLatin1String("%22"));
    m_body += "{\\field{\\*\\fldinst{HYPERLINK \"" + escaped(target) + "\"}}{\\fldrslt" + run + "}}";
}

// Embeds PNG and JPEG bytes unchanged, recognised by their first bytes and not by the name; any
// other image is decoded and stored as PNG. An image that cannot be found or decoded is left out.
void Writer::writeImage(const QTextImageFormat& format)
{
    const QVariant resource = m_document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QByteArray data;
    if (resource.userType() == QMetaType::QByteArray)
        data = resource.toByteArray();
    bool png = data.startsWith("\x89PNG\r\n\x1a\n");
    const bool jpeg = !png && data.startsWith("\xFF\xD8\xFF");
    if (!png && !jpeg) {
        QImage image;
        if (resource.userType() == QMetaType::QImage)
            image = resource.value<QImage>();
        else if (resource.userType() == QMetaType::QPixmap)
            image = resource.value<QPixmap>().toImage();
        else if (!data.isEmpty())
            image = QImage::fromData(data);
        if (image.isNull())
            return; // nothing we could embed
        data.clear();
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        png = true;
    }
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The reader takes the size from the image data without decoding the whole picture. An unknown
    // size is -1 by -1, hence the floor of 0 below.
    const QSize size = QImageReader(&buffer).size();
    m_body += png ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
    m_body += "\\picw" + number(std::max(0, size.width())) + "\\pich" + number(std::max(0, size.height()));
    // \picw and \pich give the size in pixels, the goal words the displayed size in twips: a width
    // of 100 pixels becomes 1500. They are left out when the format sets no size.
    if (format.width() > 0)
        m_body += "\\picwgoal" + number(twips(format.width()));
    if (format.height() > 0)
        m_body += "\\pichgoal" + number(twips(format.height()));
    const QByteArray hex = data.toHex();
    // Each line holds 128 hex digits, that is 64 bytes. The line break comes before the digits
    // because it also ends the last control word; otherwise the first digits would be read as part
    // of its number.
    for (qsizetype i = 0; i < hex.size(); i += 128)
        m_body += '\n' + hex.mid(i, 128);
    m_body += "}";
}

// Gives the control words for what the format sets, without a blank at the end; writeFragment adds
// that. An empty result means plain text in the default font. Asking for a font or colour here may
// add it to the tables.
QByteArray Writer::charWords(const QTextCharFormat& format)
{
    QByteArray words;
    // The first family of the list counts; the single family property is looked at only when the
    // list gives nothing.
    QString family = format.fontFamilies().toStringList().value(0);
    if (family.isEmpty() && format.hasProperty(QTextFormat::FontFamily))
        family = format.stringProperty(QTextFormat::FontFamily);
    if (!family.isEmpty())
        words += "\\f" + number(fontIndex(family));
    // \fs counts half points, so 10.5 points become \fs21.
    if (format.fontPointSize() > 0)
        words += "\\fs" + number(std::lround(format.fontPointSize() * 2));
    // RTF knows bold only as on or off, so weights from DemiBold up become bold and lighter ones
    // are written as normal.
    if (format.fontWeight() >= QFont::DemiBold)
        words += "\\b";
    if (format.fontItalic())
        words += "\\i";
    if (format.fontUnderline())
        words += "\\ul";
    if (format.fontStrikeOut())
        words += "\\strike";
    if (format.foreground().style() != Qt::NoBrush)
        words += "\\cf" + number(colorIndex(format.foreground().color()));
    if (format.background().style() != Qt::NoBrush)
        words += "\\highlight" + number(colorIndex(format.background().color()));
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        words += "\\super";
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        words += "\\sub";
    return words;
}

// The position in m_fonts is the N of \fN. header() numbers the fonts in the same order, so the
// list may only grow at its end.
int Writer::fontIndex(const QString& family)
{
    const qsizetype found = m_fonts.indexOf(family);
    if (found >= 0)
        return static_cast<int>(found);
    m_fonts.append(family);
    return static_cast<int>(m_fonts.size() - 1);
}

int Writer::colorIndex(const QColor& color)
{
    // Alpha is set to opaque because the table stores red, green and blue only; colours that
    // differ just in transparency share an entry. The first colour gets 1, after the empty entry
    // that header() writes in front.
    const QRgb rgb = color.rgb() | 0xFF000000u;
    const qsizetype found = m_colors.indexOf(rgb);
    if (found >= 0)
        return static_cast<int>(found + 1);
    m_colors.append(rgb);
    return static_cast<int>(m_colors.size());
}

// Gives each list object its id on first sight and the same id afterwards, so paragraphs of one
// list continue one numbering even with other text between them.
int Writer::listIndex(const QTextList* list)
{
    const auto found = m_lists.find(list);
    if (found != m_lists.end())
        return found->second;
    m_listStyles.push_back(list->format().style());
    const int id = static_cast<int>(m_listStyles.size());
    m_lists.emplace(list, id);
    return id;
}

// Defines each list met in the body and an override for it. Paragraphs refer to the override by
// \ls, which here has the same number as the list, so list 2 is \listid2 and \ls2. Without lists
// both tables are left out.
QByteArray Writer::listTables() const
{
    if (m_listStyles.empty())
        return {};
    QByteArray table = "{\\*\\listtable";
    QByteArray overrides = "{\\listoverridetable";
    for (size_t i = 0; i < m_listStyles.size(); ++i) {
        const QTextListFormat::Style style = m_listStyles[i];
        const int nfc = listNumberFormat(style);
        const QByteArray id = number(static_cast<qint64>(i + 1));
        table += "\n{\\list\\listtemplateid" + id + "\\listsimple0";
        // All nine levels get the list's one style, so whichever \ilvl a paragraph names is
        // defined.
        for (int level = 0; level < 9; ++level) {
            QByteArray text;
            if (nfc != 23)
                text = "\\'02\\'0" + number(level) + ".;}{\\levelnumbers\\'01;";
            else if (style == QTextListFormat::ListCircle)
                text = "\\'01o;}{\\levelnumbers;";
            else if (style == QTextListFormat::ListSquare)
                text = "\\'01\\u9642 ?;}{\\levelnumbers;";
            else
                text = "\\'01\\u8226 ?;}{\\levelnumbers;";
            table += "{\\listlevel\\levelnfc" + number(nfc) + "\\leveljc0\\levelstartat1{\\leveltext"
                + text + "}\\fi-360\\li" + number(600 * (level + 1)) + "}";
        }
        table += "\\listid" + id + "}";
        overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
    }
    return table + "}\n" + overrides + "}\n";
}

// Leaves the outermost group open for the body; write() closes it.
QByteArray Writer::header() const
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        QString name = m_fonts[i];
        // A semicolon ends an entry of the font table, so one inside a family name would cut the
        // name short.
        name.replace(QLatin1Char(';'), QLatin1Char(','));
        out += "{\\f" + number(i) + "\\fnil\\fcharset0 " + escaped(name) + ";}";
    }
    // The semicolon right after \colortbl makes the empty entry 0, the automatic colour, which is
    // why colorIndex counts from 1.
    out += "}\n{\\colortbl;";
    for (QRgb rgb : m_colors)
        out += "\\red" + number(qRed(rgb)) + "\\green" + number(qGreen(rgb)) + "\\blue"
            + number(qBlue(rgb)) + ';';
    out += "}\n";
    return out + listTables();
}

} // namespace

// Each call has a writer of its own, so no font, colour or list number carries over from one
// document to the next.
QByteArray RtfWriter::write(const QTextDocument& document)
{
    return Writer(document).write();
}

} // namespace vcrm

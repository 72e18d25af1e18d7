/*
 * Writes the parsed items into a QTextDocument in order, through one cursor that stays at the end
 * of the document. add() sends a paragraph to addParagraph(), a regular table to addTable() and
 * any other table to addTableAsText(), which flattens it into paragraphs. The fresh flag ties
 * these together: it tells addParagraph() whether to fill the empty block at the cursor or to
 * start a new one. List objects are remembered across items, so later paragraphs can join an
 * earlier list.
 */
#include "platform/richtext/RtfDocumentBuilder.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace vcrm::rtf {

namespace {

constexpr int kMaxColumns = 64;

} // namespace

DocumentBuilder::DocumentBuilder(QTextDocument& document)
    : m_document(document)
    , m_cursor(&document)
{
}

// A table item needs at least one row, because isSimple() reads the first row unchecked;
// Parser::closeTable() emits no table without rows.
void DocumentBuilder::add(const Item& item)
{
    if (!item.isTable) {
        addParagraph(item.paragraph, m_cursor, m_fresh);
        return;
    }
    if (isSimple(item.table))
        addTable(item.table);
    else
        addTableAsText(item.table);
}

QString DocumentBuilder::imageName()
{
    return QStringLiteral("rtfimage:%1").arg(++m_imageCount);
}

void DocumentBuilder::addParagraph(const Paragraph& paragraph, QTextCursor& cursor, bool& fresh)
{
    QTextCharFormat blockChar;
    // The block takes the character format of its first text run. For a paragraph that is empty or
    // starts with an image it stays at the default.
    if (!paragraph.runs.empty() && paragraph.runs.front().image < 0)
        blockChar = paragraph.runs.front().format;
    if (fresh) {
        // Filling the existing empty block avoids a blank line at the top of the document, of each
        // cell and after each table.
        cursor.setBlockFormat(paragraph.format);
        cursor.setBlockCharFormat(blockChar);
        fresh = false;
    } else {
        cursor.insertBlock(paragraph.format, blockChar);
    }
    if (paragraph.list.id != 0) {
        const auto key = std::make_pair(paragraph.list.id, paragraph.list.level);
        const auto found = m_lists.find(key);
        // The same list and level continue one QTextList even when other paragraphs stand between,
        // so its numbering runs on.
        if (found != m_lists.end() && found->second) {
            found->second->add(cursor.block());
        } else {
            QTextListFormat format;
            format.setStyle(paragraph.list.style);
            format.setIndent(paragraph.list.level + 1);
            m_lists[key] = cursor.createList(format);
        }
    }
    for (const Run& run : paragraph.runs) {
        if (run.image < 0) {
            cursor.insertText(run.text, run.format);
            continue;
        }
        const Image& image = paragraph.images[run.image];
        // The counter makes each name unique, so that one picture's resource does not replace
        // another's.
        const QString name = imageName();
        // kept as the file's own bytes: written back unchanged, decoded when shown
        m_document.addResource(QTextDocument::ImageResource, QUrl(name), image.data);
        QTextImageFormat format;
        format.merge(run.format);
        format.setName(name);
        if (image.width > 0)
            format.setWidth(image.width);
        if (image.height > 0)
            format.setHeight(image.height);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }
}

// True when the rows form a plain grid: none is merged and each has as many cells as the first.
// Otherwise cellAt() positions would not match the parsed cells.
bool DocumentBuilder::isSimple(const Table& table)
{
    const size_t columns = table.rows.front().cells.size();
    if (columns == 0 || columns > kMaxColumns)
        return false;
    return std::all_of(table.rows.begin(), table.rows.end(), [columns](const Row& row) {
        return !row.merged && row.cells.size() == columns;
    });
}

void DocumentBuilder::addTable(const Table& table)
{
    const int rows = static_cast<int>(table.rows.size());
    const int columns = static_cast<int>(table.rows.front().cells.size());
    QTextTableFormat format;
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setBorder(1);
    format.setBorderCollapse(true);
    const std::vector<int>& edges = table.rows.front().rightEdges;
    // Widths are set only when each column has its edge; otherwise the layout chooses them.
    if (static_cast<int>(edges.size()) == columns) {
        QList<QTextLength> widths;
        int left = 0;
        for (int edge : edges) {
            // Edges are absolute positions in twips, 15 to a pixel: edges 1440 and 2880 give two
            // columns of 96 pixels. An edge that does not advance counts as one twip, so no width
            // is zero or negative.
            widths.append(QTextLength(QTextLength::FixedLength, std::max(1, edge - left) / 15.0));
            left = std::max(left, edge);
        }
        format.setColumnWidthConstraints(widths);
    }
    QTextTable* textTable = m_cursor.insertTable(rows, columns, format);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            QTextCursor cursor = textTable->cellAt(r, c).firstCursorPosition();
            // Each new cell already holds one empty block, which its first paragraph fills.
            bool fresh = true;
            for (const Paragraph& paragraph : table.rows[r].cells[c].paragraphs)
                addParagraph(paragraph, cursor, fresh);
        }
    }
    // Leaves the table for the empty block behind it, which the next paragraph takes over.
    m_cursor.movePosition(QTextCursor::End);
    m_fresh = true;
}

void DocumentBuilder::addTableAsText(const Table& table)
{
    // merged, nested or ragged rows: one paragraph per row, cells split by tabs
    for (const Row& row : table.rows) {
        Paragraph line;
        bool firstCell = true;
        for (const Cell& cell : row.cells) {
            if (!firstCell)
                line.runs.push_back(Run{QStringLiteral("\t"), {}, -1});
            firstCell = false;
            bool firstParagraph = true;
            for (const Paragraph& paragraph : cell.paragraphs) {
                // A line separator breaks the line without ending the block, so the row stays one
                // paragraph.
                if (!firstParagraph)
                    line.runs.push_back(Run{QString(QChar(0x2028)), {}, -1});
                firstParagraph = false;
                for (const Run& original : paragraph.runs) {
                    Run run = original;
                    if (original.image >= 0) {
                        // Image indexes count within their own paragraph. When two cells each hold
                        // an image 0, the second must become image 1 of the joined line.
                        run.image = static_cast<int>(line.images.size());
                        line.images.push_back(paragraph.images[static_cast<size_t>(original.image)]);
                    }
                    line.runs.push_back(std::move(run));
                }
            }
        }
        addParagraph(line, m_cursor, m_fresh);
    }
}

} // namespace vcrm::rtf

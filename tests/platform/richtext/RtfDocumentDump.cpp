/*
 * Turns a rich text document into plain lines that two documents can be compared by. The walk
 * starts at the root frame and goes down through child frames and tables to blocks, and from each
 * block to its fragments, with each step appending to one output string. Properties that may be
 * stored in different ways are first brought to one form, and lists and pictures are identified
 * without pointers or resource names, which differ between equal documents.
 */
#include "RtfDocumentDump.h"

#include <QCryptographicHash>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <map>

namespace vcrm::test {

namespace {

// Meant for one dump per object: the output and the list numbers build up in the members and are
// not reset.
class Dumper
{
public:
    explicit Dumper(const QTextDocument& document)
        : m_document(document)
    {
    }

    QString dump()
    {
        frame(m_document.rootFrame(), 0);
        return m_out;
    }

private:
    void frame(const QTextFrame* f, int depth)
    {
        // At each step the iterator stands on either a child frame or a block; currentFrame() is
        // null for a block. Tables are frames too, so they are picked out by the cast before the
        // general case.
        for (auto it = f->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame* child = it.currentFrame()) {
                if (const auto* t = qobject_cast<const QTextTable*>(child))
                    table(t, depth);
                else
                    frame(child, depth);
            } else {
                block(it.currentBlock(), depth);
            }
        }
    }

    void table(const QTextTable* t, int depth)
    {
        QStringList widths;
        for (const QTextLength& w : t->format().columnWidthConstraints())
            widths << QString::number(w.rawValue(), 'f', 2);
        m_out += QStringLiteral("%1TABLE %2x%3 [%4]\n")
                     .arg(QString(depth * 2, QLatin1Char(' ')))
                     .arg(t->rows())
                     .arg(t->columns())
                     .arg(widths.join(QLatin1Char(',')));
        // Goes over grid positions, not cells, so a merged cell comes up once for each position it
        // covers.
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                m_out += QStringLiteral("%1CELL %2,%3 span %4x%5\n")
                             .arg(QString(depth * 2 + 1, QLatin1Char(' ')))
                             .arg(r)
                             .arg(c)
                             .arg(cell.rowSpan())
                             .arg(cell.columnSpan());
                // cellAt() returns the same merged cell for all the positions it covers. Its text
                // is written just at its top left corner; for a cell spanning columns 0 and 1, the
                // position at column 1 gets the CELL line alone.
                if (cell.row() != r || cell.column() != c)
                    continue;
                for (auto it = cell.begin(); !it.atEnd(); ++it)
                    if (!it.currentFrame())
                        block(it.currentBlock(), depth + 1);
            }
    }

    void block(const QTextBlock& b, int depth)
    {
        const QTextBlockFormat f = b.blockFormat();
        // Drops the AlignAbsolute flag, which would otherwise make two left-aligned paragraphs
        // look different.
        const int align = f.alignment() & (Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute);
        // Margin and indent levels are added up, because both move the paragraph: at an indent
        // width of 40, one level equals a left margin of 40. The first-line indent of a list item
        // is written as 0, so it does not count as a difference.
        QString line = QStringLiteral("%1P align=%2 left=%3 indent=%4 right=%5 top=%6 bottom=%7")
                           .arg(QString(depth * 2, QLatin1Char(' ')))
                           .arg(align)
                           .arg(f.leftMargin() + f.indent() * m_document.indentWidth(), 0, 'f', 2)
                           .arg(b.textList() ? 0.0 : f.textIndent(), 0, 'f', 2)
                           .arg(f.rightMargin(), 0, 'f', 2)
                           .arg(f.topMargin(), 0, 'f', 2)
                           .arg(f.bottomMargin(), 0, 'f', 2);
        if (const QTextList* list = b.textList()) {
            // Lists get the numbers 1, 2, 3 as they are first met. An item that returns to an
            // earlier list shows that list's number again, so a list wrongly split in two is
            // noticed.
            if (!m_lists.count(list))
                m_lists.emplace(list, static_cast<int>(m_lists.size()) + 1);
            line += QStringLiteral(" list#%1 style=%2 indent=%3")
                        .arg(m_lists[list])
                        .arg(list->format().style())
                        .arg(list->format().indent());
        }
        m_out += line + QLatin1Char('\n');
        for (auto it = b.begin(); !it.atEnd(); ++it)
            fragment(it.fragment(), depth);
    }

    void fragment(const QTextFragment& fr, int depth)
    {
        const QTextCharFormat f = fr.charFormat();
        QString props;
        if (f.isImageFormat()) {
            const QTextImageFormat img = f.toImageFormat();
            // The picture is compared by a hash of its bytes, since its resource name need not
            // survive a round trip.
            const QVariant res = m_document.resource(QTextDocument::ImageResource, QUrl(img.name()));
            const QByteArray bytes = res.toByteArray();
            props = QStringLiteral("IMAGE md5=%1 w=%2 h=%3")
                        .arg(QString::fromLatin1(
                            QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()))
                        .arg(img.width(), 0, 'f', 2)
                        .arg(img.height(), 0, 'f', 2);
        } else {
            // Any weight from DemiBold up counts as bold. A missing brush is written as "-", which
            // keeps an unset colour apart from one set to black or white.
            props = QStringLiteral("family=%1 size=%2 bold=%3 italic=%4 ul=%5 strike=%6 fg=%7 bg=%8 "
                                   "valign=%9")
                        .arg(f.fontFamilies().toStringList().value(0))
                        .arg(f.fontPointSize())
                        .arg(f.fontWeight() >= QFont::DemiBold)
                        .arg(f.fontItalic())
                        .arg(f.fontUnderline())
                        .arg(f.fontStrikeOut())
                        .arg(f.foreground().style() == Qt::NoBrush ? QStringLiteral("-")
                                                                    : f.foreground().color().name())
                        .arg(f.background().style() == Qt::NoBrush ? QStringLiteral("-")
                                                                    : f.background().color().name())
                        .arg(f.verticalAlignment());
            // Appended after the arg() calls, so percent codes in the address, such as %22, are
            // not taken for placeholders.
            if (f.isAnchor())
                props += QStringLiteral(" href=") + f.anchorHref();
        }
        QString text = fr.text();
        // Makes line separators and tabs visible, which keeps the fragment on one line and the
        // difference readable.
        text.replace(QChar(0x2028), QLatin1String("<LS>"));
        text.replace(QLatin1Char('\t'), QLatin1String("<TAB>"));
        // The three strings are filled in by a single arg() call; in a chain, a "%3" within the
        // text or address would be replaced in turn.
        m_out += QStringLiteral("%1  [%2] %3\n").arg(QString(depth * 2, QLatin1Char(' ')), props, text);
    }

    // Held by reference, so the document must live as long as the dumper.
    const QTextDocument& m_document;
    QString m_out;
    std::map<const QTextList*, int> m_lists;
};

} // namespace

QString describeDocument(const QTextDocument& document)
{
    // A new dumper for each call starts the list numbers at 1, which makes two dumps comparable.
    return Dumper(document).dump();
}

} // namespace vcrm::test

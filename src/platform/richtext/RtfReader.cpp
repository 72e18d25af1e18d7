/*
 * Fills a text document either from RTF, parsed into items that a builder adds in order, or from
 * plain UTF-8 text; the signature after an optional byte order mark and blanks decides which.
 */
#include "platform/richtext/RtfReader.h"

#include "platform/richtext/RtfDocumentBuilder.h"
#include "platform/richtext/RtfParser.h"

#include <QTextDocument>

namespace vcrm {

bool RtfReader::isRtf(const QByteArray& data)
{
    qsizetype start = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < data.size() && (data[start] == ' ' || data[start] == '\r' || data[start] == '\n'
                                   || data[start] == '\t'))
        ++start;
    return data.mid(start, 5) == "{\\rtf";
}

void RtfReader::read(const QByteArray& rtf, QTextDocument& document)
{
    // Off before clear(), so that neither the clearing nor the inserts are recorded for undo; the
    // caller's setting is put back last.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    if (!isRtf(rtf)) {
        document.setPlainText(QString::fromUtf8(rtf));
    } else {
        rtf::Parser parser;
        const std::vector<rtf::Item> items = parser.parse(rtf);
        rtf::DocumentBuilder builder(document);
        for (const rtf::Item& item : items)
            builder.add(item);
    }
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
}

} // namespace vcrm

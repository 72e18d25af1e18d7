#pragma once

#include <QByteArray>

class QTextDocument;

namespace vcrm {

// Writes a QTextDocument as RTF that RtfReader reads back to the same
// document (text, character and paragraph formats, lists, tables, links,
// pictures) and that word processors read: 7-bit text with \uN for every
// other character, pictures as PNG or JPEG.
class RtfWriter
{
public:
    static QByteArray write(const QTextDocument& document);
};

} // namespace vcrm

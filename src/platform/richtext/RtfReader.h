#pragma once

#include <QByteArray>

class QTextDocument;

namespace vcrm {

// Reads RTF into a QTextDocument: paragraphs with alignment, indents and
// spacing; fonts, sizes, bold, italic, underline, strike-out, colours; bullet
// and numbered lists; links; simple tables as tables, other tables as text;
// embedded PNG and JPEG pictures; text in any Windows code page and \uN.
//
// Input from outside never makes it fail: what it does not understand is
// skipped, nesting deeper than it follows is dropped, cut-off input ends the
// text where it ends.
class RtfReader
{
public:
    // Whether `data` begins as an RTF file does ("{\rtf").
    static bool isRtf(const QByteArray& data);

    // Replaces the content of `document` (and its image resources) with the
    // text of `rtf`. Data that is no RTF is read as plain UTF-8 text.
    static void read(const QByteArray& rtf, QTextDocument& document);
};

} // namespace vcrm

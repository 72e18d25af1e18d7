#pragma once

#include <QByteArray>
#include <QString>

#include <map>

namespace vcrm {

// Turns the 8-bit text of an RTF file into Unicode. RTF names its encodings
// by Windows code page (\ansicpgN, \cpgN) or by font character set
// (\fcharsetN); the conversion itself is glibc's iconv, which knows them all.
class RtfCodePage
{
public:
    RtfCodePage() = default;
    ~RtfCodePage();
    RtfCodePage(const RtfCodePage&) = delete;
    RtfCodePage& operator=(const RtfCodePage&) = delete;

    // The code page a font character set stands for; 0 for "the document's
    // own code page" (ANSI, default and unknown sets).
    static int codePageOfCharset(int charset);

    // Decodes bytes of code page `codePage`; bytes the code page does not
    // define become U+FFFD. An unknown code page reads as Windows-1252.
    QString decode(const QByteArray& bytes, int codePage);

private:
    void* converterFor(int codePage);

    std::map<int, void*> m_converters; // iconv_t, owned; (void*)-1 when unavailable
};

} // namespace vcrm

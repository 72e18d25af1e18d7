#pragma once

// Charset conversions of the mail library (iconv through vmime).

#include <QString>

#include <string>

namespace vcrm::mail {

QString fromStd(const std::string& s);
std::string toStd(const QString& s);

// The name iconv knows for a charset label as mailers write it ("win-1251",
// "cp1251", "KOI8R" ...), lower case; "us-ascii" for an empty label.
std::string canonicalCharset(const std::string& label);

// Bytes in `charset` as text. Bytes without a charset, in ASCII or in an
// unknown charset read as UTF-8 when they are valid UTF-8, else as Russian
// 8-bit text (windows-1251 or KOI8-R, whichever reads as running text) or
// windows-1252; invalid sequences become '?'. `guessed`, when given, gets the
// charset guessed for 8-bit bytes without a known charset (else it is
// cleared).
QString decodeText(const std::string& bytes, const std::string& charset, std::string* guessed = nullptr);

// The text in `charset`, or nullopt-like false when some character cannot be
// written in it (the caller then falls back to UTF-8).
bool encodeText(const QString& text, const std::string& charset, std::string& out);

} // namespace vcrm::mail

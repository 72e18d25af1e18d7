#pragma once

// Decoding of header encoded words and quoted-printable bodies that keeps
// what cannot be decoded as it was written, where a mail library would turn
// it into NUL bytes, a guessed charset or nothing.

#include <QByteArray>
#include <QString>

#include <string>

namespace vcrm::mail {

// An unstructured header value (unfolded, as written) as text: its encoded
// words decoded, adjacent words of one charset together (mailers split a
// character between two words), the blanks between two encoded words
// dropped. A run of words that cannot be decoded (a bad escape, bytes that
// are no text in their charset, a NUL) is kept as it stands. 8-bit bytes
// outside encoded words are read in `undeclared` when it is given and they
// are no UTF-8, else as decodeText guesses.
QString decodeHeaderText(const QByteArray& value, const std::string& undeclared = {});

// Quoted-printable content decoded: soft line breaks removed, "=XX" escapes
// (either case) turned into their bytes; an "=" followed by anything else is
// kept with what follows it.
std::string decodeQuotedPrintable(const std::string& encoded);

} // namespace vcrm::mail

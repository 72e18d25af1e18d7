#pragma once

#include <QString>

class QTextDocument;

namespace vcrm::test {

// The document as text: every block with the paragraph and character
// properties the RTF codec keeps, lists by their order of appearance, tables
// by cell, pictures by their bytes. Two documents the codec treats as the
// same give the same text.
QString describeDocument(const QTextDocument& document);

} // namespace vcrm::test

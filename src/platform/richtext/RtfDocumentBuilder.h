#pragma once

#include "platform/richtext/RtfDocumentModel.h"

#include <QTextCursor>

#include <map>
#include <utility>
#include <vector>

class QTextDocument;
class QTextList;

namespace vcrm::rtf {

// Puts the paragraphs and tables the reader collected into a QTextDocument.
class DocumentBuilder
{
public:
    explicit DocumentBuilder(QTextDocument& document);

    void add(const Item& item);

private:
    void addParagraph(const Paragraph& paragraph, QTextCursor& cursor, bool& fresh);
    void addTable(const Table& table);
    void addTableAsText(const Table& table);
    static bool isSimple(const Table& table);
    QString imageName();

    QTextDocument& m_document;
    QTextCursor m_cursor;
    bool m_fresh = true; // the cursor's block is empty and may take the next paragraph
    std::map<std::pair<int, int>, QTextList*> m_lists; // (list, level) -> list; not owned
    int m_imageCount = 0;
};

} // namespace vcrm::rtf

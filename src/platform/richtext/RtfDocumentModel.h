#pragma once

#include <QByteArray>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextListFormat>

#include <algorithm>
#include <vector>

namespace vcrm::rtf {

// What the reader collects before it builds the QTextDocument: RTF states a
// paragraph's properties at its end (\par), and a table is known to be simple
// only once its last row was read.

// Lengths are held to what fits on the largest page (22 inches) either way:
// a control word may say anything up to the range of an int, and sums and
// differences of such values would overflow.
inline constexpr int kMaxTwips = 31680;

inline int clampTwips(qint64 twips)
{
    return static_cast<int>(std::clamp<qint64>(twips, -kMaxTwips, kMaxTwips));
}

struct Image
{
    QByteArray data; // PNG or JPEG, as embedded
    qreal width = 0; // shown size in pixels; 0 when the file gave none
    qreal height = 0;
};

struct Run
{
    QString text;
    QTextCharFormat format;
    int image = -1; // index into Paragraph::images; then text is U+FFFC
};

struct ListRef
{
    int id = 0; // 0: not a list item
    int level = 0;
    QTextListFormat::Style style = QTextListFormat::ListDisc;
};

struct Paragraph
{
    QTextBlockFormat format;
    ListRef list;
    std::vector<Run> runs;
    std::vector<Image> images;
};

struct Cell
{
    std::vector<Paragraph> paragraphs;
};

struct Row
{
    std::vector<Cell> cells;
    std::vector<int> rightEdges; // \cellx, twips
    bool merged = false;         // merged or nested cells: not a simple table
};

struct Table
{
    std::vector<Row> rows;
};

struct Item
{
    bool isTable = false;
    Paragraph paragraph;
    Table table;
};

} // namespace vcrm::rtf

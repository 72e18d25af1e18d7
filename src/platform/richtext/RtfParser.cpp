/*
 * Turns RTF bytes into a list of paragraphs and tables. parse() splits the input into braces,
 * control words and text, and keeps a stack with one state per open group. Text bytes gather in
 * m_pendingBytes until flushText() decodes them with the state then current and appendText() hands
 * the result to the current destination. At the end of a paragraph, cell or row the finish methods
 * move the collected parts one level up, and closeTable() emits the finished table.
 */
#include "platform/richtext/RtfParser.h"

#include "platform/util/HexDigit.h"

#include <QFont>

#include <algorithm>
#include <limits>

namespace vcrm::rtf {

namespace {

// Deeper nesting than any writer produces; beyond it groups are skipped so
// that hostile input cannot grow the stack without bound.
constexpr int kMaxDepth = 200;
// Longer words are cut, but their remaining letters are still consumed and do not leak into the
// text.
constexpr int kMaxWordLength = 32;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Resets only the position and the group stack. Fonts, colours, lists and m_done keep their
// values, so each file needs a new Parser.
std::vector<Item> Parser::parse(const QByteArray& rtf)
{
    m_data = rtf.constData();
    m_size = rtf.size();
    m_pos = 0;
    m_stack.assign(1, State{});
    bool started = false;

    while (m_pos < m_size && !m_done) {
        const char c = m_data[m_pos++];
        if (m_overflowDepth > 0) {
            // inside a group too deep to follow: only its braces count
            if (c == '\\' && m_pos < m_size)
                ++m_pos;
            else if (c == '{')
                ++m_overflowDepth;
            else if (c == '}')
                --m_overflowDepth;
            continue;
        }
        switch (c) {
        case '{':
            openGroup();
            started = true;
            break;
        case '}':
            // Depth 2 means that the file's outermost group is closing: the base state and that
            // group. This must run before closeGroup(), which pops the paragraph properties.
            if (started && m_stack.size() == 2) {
                // the file's last paragraph may lack its \par: it keeps its own format
                flushText();
                if (!m_paragraph.runs.empty())
                    finishParagraph();
            }
            closeGroup();
            if (started && m_stack.size() == 1)
                m_done = true; // the end of the file's group
            break;
        case '\\': {
            if (m_pos >= m_size)
                break;
            if (isLetter(m_data[m_pos])) {
                QByteArray word;
                while (m_pos < m_size && isLetter(m_data[m_pos])) {
                    if (word.size() < kMaxWordLength)
                        word.append(m_data[m_pos]);
                    ++m_pos;
                }
                bool negative = false;
                // A minus sign belongs to the parameter only when a digit follows; otherwise it
                // stays in the input as text.
                if (m_pos + 1 < m_size && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
                    negative = true;
                    ++m_pos;
                }
                bool hasParam = false;
                qint64 value = 0;
                while (m_pos < m_size && isDigit(m_data[m_pos])) {
                    hasParam = true;
                    // Growth stops once the value reaches the int maximum, so the 64-bit sum
                    // cannot overflow however many digits follow. The min() below then brings it
                    // into range, and negating it still fits an int.
                    if (value < std::numeric_limits<int>::max())
                        value = value * 10 + (m_data[m_pos] - '0');
                    ++m_pos;
                }
                value = std::min<qint64>(value, std::numeric_limits<int>::max());
                // One space ends the control word and is part of it; a second space is text.
                if (m_pos < m_size && m_data[m_pos] == ' ')
                    ++m_pos;
                controlWord(word, hasParam, static_cast<int>(negative ? -value : value));
            } else {
                controlSymbol(m_data[m_pos++]);
            }
            break;
        }
        case '\r':
        case '\n':
            break;
        default:
            textByte(c);
        }
    }
    // For input that ends before its closing brace: whatever was collected is still delivered.
    flushText();
    if (!m_paragraph.runs.empty())
        finishParagraph();
    closeTable();
    return std::move(m_items);
}

void Parser::openGroup()
{
    // The pending bytes belong to the outer group and must be decoded before the new state is on
    // top.
    flushText();
    m_ucSkip = 0;
    if (static_cast<int>(m_stack.size()) >= kMaxDepth) {
        // Counts the group's own brace. No state is pushed for it, and the matching brace brings
        // the count back to 0 without popping one.
        m_overflowDepth = 1;
        return;
    }
    State child = state();
    // groups inside a picture hold its properties, never picture data
    if (child.dest == Dest::Pict)
        child.dest = Dest::Skip;
    // The child inherits the destination but did not open it; with owner set, endDestination()
    // would run once for each nested group.
    child.owner = false;
    m_stack.push_back(std::move(child));
    m_star = false;
}

// Flushes while the group's own state is still current, then pops it. endDestination() therefore
// sees the parent as state(), which is where a finished picture or list style has to go.
void Parser::closeGroup()
{
    flushText();
    m_ucSkip = 0;
    m_star = false;
    // The base state stays even when there are more closing braces than opening ones, so state()
    // is always valid.
    if (m_stack.size() <= 1)
        return;
    const State closed = std::move(m_stack.back());
    m_stack.pop_back();
    if (closed.owner)
        endDestination(closed);
}

void Parser::textByte(char c)
{
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (state().dest) {
    case Dest::Normal:
    case Dest::FieldInst:
    case Dest::LevelText:
        m_pendingBytes.append(c);
        break;
    case Dest::FontTable:
        // The semicolon ends a font entry. Flushing first moves the last bytes of the name into
        // m_fontName; an explicit \cpg wins over the character set.
        if (c == ';') {
            flushText();
            if (m_fontId >= 0) {
                int codePage = m_fontCodePage;
                if (codePage == 0 && m_fontCharset >= 0)
                    codePage = RtfCodePage::codePageOfCharset(m_fontCharset);
                m_fonts[m_fontId] = Font{m_fontName.trimmed(), codePage};
            }
            m_fontName.clear();
        } else {
            m_pendingBytes.append(c);
        }
        break;
    case Dest::ColorTable:
        if (c == ';') {
            // An entry without any component is the automatic colour and is stored as an invalid
            // QColor, so that later indexes keep their place. With only red 255 given, the missing
            // parts clamp to 0 and the result is (255, 0, 0).
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                m_colors.emplace_back();
            else
                m_colors.emplace_back(std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255),
                                      std::clamp(m_blue, 0, 255));
            m_red = m_green = m_blue = -1;
        }
        break;
    case Dest::Pict: {
        const int v = hexDigitValue(c);
        // Line breaks and blanks between the hex digits are passed over without disturbing a
        // waiting half byte.
        if (v < 0)
            break;
        if (m_picture.nibble < 0) {
            m_picture.nibble = v;
        } else {
            // Digits 8 and 9 give 8 * 16 + 9 = 137, the byte 0x89.
            m_picture.data.append(static_cast<char>(m_picture.nibble * 16 + v));
            m_picture.nibble = -1;
        }
        break;
    }
    default:
        break;
    }
}

// The current font decides first, with the default font standing in when none is set. A font that
// is unknown or has no code page of its own leaves the choice to the document's code page.
int Parser::currentCodePage() const
{
    const int font = state().ch.font >= 0 ? state().ch.font : m_defaultFont;
    const auto found = m_fonts.find(font);
    if (found != m_fonts.end() && found->second.codePage > 0)
        return found->second.codePage;
    return m_ansiCodePage;
}

// Must run before anything that changes the font, the format or the destination, because the bytes
// are decoded and placed with the state current at this moment. Gathering them first also lets a
// multi-byte character be converted whole.
void Parser::flushText()
{
    if (m_pendingBytes.isEmpty())
        return;
    const int codePage = state().dest == Dest::FontTable && m_fontCodePage + m_fontCharset > 0
        ? (m_fontCodePage > 0 ? m_fontCodePage : RtfCodePage::codePageOfCharset(m_fontCharset))
        : currentCodePage();
    // A character set without a code page of its own yields 0, which selects the document's code
    // page here.
    const QString text = m_codePages.decode(m_pendingBytes, codePage > 0 ? codePage : m_ansiCodePage);
    m_pendingBytes.clear();
    appendText(text);
}

void Parser::appendText(const QString& text)
{
    if (text.isEmpty())
        return;
    switch (state().dest) {
    case Dest::Normal: {
        const QTextCharFormat format = charFormat();
        // Text in an unchanged format extends the last run. An image run is never extended, since
        // its text must remain the single placeholder character.
        if (!m_paragraph.runs.empty() && m_paragraph.runs.back().image < 0
            && m_paragraph.runs.back().format == format)
            m_paragraph.runs.back().text += text;
        else
            m_paragraph.runs.push_back(Run{text, format, -1});
        break;
    }
    case Dest::FieldInst:
        if (state().field >= 0)
            m_fields[state().field].instruction += text;
        break;
    case Dest::LevelText:
        m_level.text += text;
        break;
    case Dest::FontTable:
        m_fontName += text;
        break;
    default:
        break;
    }
}

// Sets only the properties the state actually names, so everything else is left to the document's
// defaults.
QTextCharFormat Parser::charFormat() const
{
    const CharState& ch = state().ch;
    QTextCharFormat format;
    if (ch.font >= 0) {
        const auto found = m_fonts.find(ch.font);
        if (found != m_fonts.end() && !found->second.name.isEmpty())
            format.setFontFamilies(QStringList{found->second.name});
    }
    // Sizes are in half points: 24 gives 12 points.
    if (ch.size > 0)
        format.setFontPointSize(ch.size / 2.0);
    if (ch.bold)
        format.setFontWeight(QFont::Bold);
    if (ch.italic)
        format.setFontItalic(true);
    if (ch.underline)
        format.setFontUnderline(true);
    if (ch.strike)
        format.setFontStrikeOut(true);
    const auto color = [this](int index) {
        // Index 0 and indexes beyond the table yield an invalid colour, which the callers below
        // take as "leave unset".
        return index > 0 && index < static_cast<int>(m_colors.size()) ? m_colors[index] : QColor();
    };
    if (color(ch.foreground).isValid())
        format.setForeground(color(ch.foreground));
    if (color(ch.background).isValid())
        format.setBackground(color(ch.background));
    if (ch.vertical == 1)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.vertical == 2)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (!ch.href.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(ch.href);
    }
    return format;
}

// Follows \ls through m_overrides to a list id and from there to the list's levels. An id of 0 in
// the result means that the paragraph is not in a list.
ListRef Parser::listOf(const ParaState& para) const
{
    ListRef ref;
    if (para.ls > 0) {
        ref.id = para.ls;
        ref.level = std::clamp(para.level, 0, 8);
        const auto override = m_overrides.find(para.ls);
        const auto definition =
            m_listDefinitions.find(override != m_overrides.end() ? override->second : -1);
        if (definition == m_listDefinitions.end()
            || ref.level >= static_cast<int>(definition->second.size()))
            return ref; // a list we know nothing about: bullets
        const ListLevel& level = definition->second[ref.level];
        switch (level.nfc) {
        case 23:
            // A bullet's shape is judged by its level text: an "o" gives a circle, U+25AA or 0xA7
            // a square, anything else a disc.
            ref.style = level.text.contains(QLatin1Char('o')) ? QTextListFormat::ListCircle
                : level.text.contains(QChar(0x25AA)) || level.text.contains(QChar(0xA7))
                ? QTextListFormat::ListSquare
                : QTextListFormat::ListDisc;
            break;
        case 1: ref.style = QTextListFormat::ListUpperRoman; break;
        case 2: ref.style = QTextListFormat::ListLowerRoman; break;
        case 3: ref.style = QTextListFormat::ListUpperAlpha; break;
        case 4: ref.style = QTextListFormat::ListLowerAlpha; break;
        case 255: ref.id = 0; break; // "no number": a plain paragraph
        default: ref.style = QTextListFormat::ListDecimal;
        }
        return ref;
    }
    if (para.pnStyle != 0) {
        ref.style = static_cast<QTextListFormat::Style>(para.pnStyle);
        ref.level = std::clamp(para.pnLevel, 0, 8);
        // The style values are negative, so the ids are too: ListDecimal is -4 and gives -104.
        // They cannot meet an \ls id, which is above 0 here.
        ref.id = -100 + para.pnStyle; // old-style lists: one list per style
    }
    return ref;
}

// Takes the collected runs and gives them the paragraph properties in force now, at the
// paragraph's end. The state keeps those properties, so the next paragraph inherits them until
// \pard.
Paragraph Parser::takeParagraph()
{
    const ParaState& para = state().para;
    Paragraph paragraph = std::move(m_paragraph);
    m_paragraph = Paragraph{};
    QTextBlockFormat& format = paragraph.format;
    switch (para.align) {
    case 1: format.setAlignment(Qt::AlignLeft); break;
    case 2: format.setAlignment(Qt::AlignHCenter); break;
    case 3: format.setAlignment(Qt::AlignRight); break;
    case 4: format.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    paragraph.list = listOf(para);
    // RTF measures in twips; the document in pixels of 1/96 inch
    if (paragraph.list.id != 0) {
        // a list item's indent is the list's: only what goes beyond it is the paragraph's
        const int beyond = para.left - 600 * (paragraph.list.level + 1);
        if (beyond > 0)
            format.setLeftMargin(beyond / 15.0);
    } else {
        if (para.left != 0)
            format.setLeftMargin(std::max(0, para.left) / 15.0);
        // Unlike the margins this may be negative, which makes a hanging indent.
        if (para.first != 0)
            format.setTextIndent(para.first / 15.0);
    }
    if (para.right > 0)
        format.setRightMargin(para.right / 15.0);
    if (para.before > 0)
        format.setTopMargin(para.before / 15.0);
    if (para.after > 0)
        format.setBottomMargin(para.after / 15.0);
    return paragraph;
}

// A paragraph marked as in a table goes to the open cell. The first one outside it closes the
// table before it is added, which keeps m_items in document order.
void Parser::finishParagraph()
{
    flushText();
    if (state().para.inTable) {
        m_cell.paragraphs.push_back(takeParagraph());
        return;
    }
    closeTable();
    Item item;
    item.paragraph = takeParagraph();
    m_items.push_back(std::move(item));
}

void Parser::finishCell()
{
    flushText();
    // Text after the last \par of the cell becomes its final paragraph. An empty cell gets one
    // empty paragraph, while a cell that ended with \par gets no extra one.
    if (!m_paragraph.runs.empty() || m_cell.paragraphs.empty())
        m_cell.paragraphs.push_back(takeParagraph());
    m_rowCells.push_back(std::move(m_cell));
    m_cell = Cell{};
}

void Parser::finishRow()
{
    flushText();
    // Content that no \cell closed still becomes the last cell of the row.
    if (!m_paragraph.runs.empty() || !m_cell.paragraphs.empty())
        finishCell();
    Row row;
    row.cells = std::move(m_rowCells);
    m_rowCells.clear();
    // Copied, not moved: the edges stay valid for following rows that bring no \trowd of their
    // own.
    row.rightEdges = m_rightEdges;
    row.merged = m_rowMerged || m_tableNested;
    m_table.rows.push_back(std::move(row));
}

// Closes from the inside out, cell, row, then table, and does nothing when no row results. Callers
// can therefore use it without checking whether a table is open.
void Parser::closeTable()
{
    if (!m_cell.paragraphs.empty())
        finishCell();
    if (!m_rowCells.empty())
        finishRow();
    if (m_table.rows.empty())
        return;
    Item item;
    item.isTable = true;
    item.table = std::move(m_table);
    m_table = Table{};
    m_tableNested = false;
    m_items.push_back(std::move(item));
}

// Called once the picture's group is popped, so the state tested and the format used are those of
// the surrounding text. Pictures that are neither PNG nor JPEG are dropped.
void Parser::finishPicture()
{
    Picture picture = std::move(m_picture);
    m_picture = Picture{};
    if (!(picture.png || picture.jpeg) || picture.data.isEmpty() || state().dest != Dest::Normal)
        return;
    Image image;
    image.data = std::move(picture.data);
    // A goal of 1440 twips is 96 pixels, and a scale of 50 percent makes it 48.
    if (picture.widthGoal > 0)
        image.width = picture.widthGoal / 15.0 * std::clamp(picture.scaleX, 1, 1000) / 100.0;
    if (picture.heightGoal > 0)
        image.height = picture.heightGoal / 15.0 * std::clamp(picture.scaleY, 1, 1000) / 100.0;
    Run run;
    run.text = QString(QChar::ObjectReplacementCharacter);
    run.format = charFormat();
    // The index is taken before the push and so names the image added next.
    run.image = static_cast<int>(m_paragraph.images.size());
    m_paragraph.images.push_back(std::move(image));
    m_paragraph.runs.push_back(std::move(run));
}

} // namespace vcrm::rtf

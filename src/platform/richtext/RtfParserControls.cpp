#include "platform/richtext/RtfParser.h"

#include "platform/util/HexDigit.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <string_view>

namespace vcrm::rtf {

namespace {

// Destinations whose text is not part of the document.
constexpr std::array<std::string_view, 36> kSkipped = {
    "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
    "footerr", "footerf", "footnote", "annotation", "pntext", "listtext", "nonshppict",
    "shpinst", "objdata", "xe", "tc", "tcn", "rxe", "txe", "template", "revtbl", "rsidtbl",
    "filetbl", "private", "userprops", "docvar", "themedata", "colorschememapping",
    "latentstyles", "datastore", "xmlnstbl", "generator", "fldtype"};

// Compares the whole word with case, so "headerx" or "Header" is not skipped.
bool isSkipped(const QByteArray& word)
{
    const std::string_view w(word.constData(), static_cast<size_t>(word.size()));
    return std::find(kSkipped.begin(), kSkipped.end(), w) != kSkipped.end();
}

// Returns the link target of a HYPERLINK instruction, quoted or bare, and an empty string for
// other fields. A \l switch marks a place inside the document: HYPERLINK \l "top" gives "#top".
QString hrefOfField(const QString& instruction)
{
    static const QRegularExpression hyperlink(
        QStringLiteral(R"re(^\s*HYPERLINK\s+(?:\\l\s+)?(?:"([^"]*)"|(\S+)))re"));
    const auto match = hyperlink.match(instruction);
    if (!match.hasMatch())
        return {};
    QString target = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    if (instruction.contains(QLatin1String("\\l")) && !target.contains(QLatin1Char(':')))
        target.prepend(QLatin1Char('#'));
    return target.trimmed();
}

} // namespace

void Parser::controlSymbol(char symbol)
{
    if (symbol == '\'') {
        // a byte of the current code page, as two hex digits
        int value = -1;
        // Both digits must lie within the input, and the position moves only when both are valid.
        if (m_pos + 1 < m_size) {
            const int high = hexDigitValue(m_data[m_pos]);
            const int low = hexDigitValue(m_data[m_pos + 1]);
            if (high >= 0 && low >= 0) {
                value = high * 16 + low;
                m_pos += 2;
            }
        }
        if (value < 0) {
            // a broken escape: its stray digit is no text either
            if (m_pos < m_size && hexDigitValue(m_data[m_pos]) >= 0)
                ++m_pos;
            return;
        }
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        const Dest dest = state().dest;
        // The byte is stored undecoded, as \'82\'a0 is a single character in code page 932. It
        // bypasses textByte(), so an escaped semicolon in the font table is part of the name and
        // does not end the entry.
        if (dest == Dest::Normal || dest == Dest::FieldInst || dest == Dest::LevelText
            || dest == Dest::FontTable)
            m_pendingBytes.append(static_cast<char>(value));
        return;
    }
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // Escaped delimiters are ordinary bytes and join the pending text.
        textByte(symbol);
        return;
    case '*':
        // Only noted here; the control word that follows decides whether the group is skipped.
        m_star = true;
        return;
    default:
        break;
    }
    // The earlier bytes must come out first, or the special character would land in front of them.
    flushText();
    if (state().dest == Dest::Skip)
        return;
    switch (symbol) {
    case '~': appendText(QString(QChar(0x00A0))); break;
    case '_': appendText(QString(QChar(0x2011))); break;
    case '-': appendText(QString(QChar(0x00AD))); break;
    // A backslash before a line break means the same as \par.
    case '\n':
    case '\r':
        if (state().dest == Dest::Normal)
            finishParagraph();
        break;
    default: break;
    }
}

// The order of the checks matters: \bin before the skip test, so that its raw bytes are passed
// over in skipped groups too, and known destinations before the star test, so that \* hides only
// the unknown ones.
void Parser::controlWord(const QByteArray& word, bool hasParam, int param)
{
    // A whole control word counts as one fallback character. \bin is exempt because its data could
    // hold braces that would be read as groups.
    if (m_ucSkip > 0 && word != "bin") {
        --m_ucSkip;
        return;
    }
    flushText();
    const bool star = m_star;
    m_star = false;
    if (word == "bin") {
        // raw bytes follow; only a picture keeps them
        const qsizetype length = std::clamp<qsizetype>(param, 0, m_size - m_pos);
        if (state().dest == Dest::Pict)
            m_picture.data.append(m_data + m_pos, length);
        m_pos += length;
        return;
    }
    if (state().dest == Dest::Skip)
        return;
    if (destinationWord(word))
        return;
    if (star) {
        // an optional destination we do not know: its text is not ours
        state().dest = Dest::Skip;
        return;
    }
    // These destinations keep their words to themselves: \f in the font table starts an entry,
    // while in text it selects a font.
    switch (state().dest) {
    case Dest::FontTable:
        if (word == "f") {
            m_fontId = param;
            m_fontCharset = -1;
            m_fontCodePage = 0;
            m_fontName.clear();
        } else if (word == "fcharset") {
            m_fontCharset = param;
        } else if (word == "cpg") {
            m_fontCodePage = param;
        }
        return;
    case Dest::ColorTable:
        if (word == "red") m_red = param;
        else if (word == "green") m_green = param;
        else if (word == "blue") m_blue = param;
        return;
    case Dest::Pict:
        pictWord(word, param);
        return;
    case Dest::ListTable:
    case Dest::List:
    case Dest::ListLevel:
    case Dest::OverrideTable:
    case Dest::Override:
    case Dest::Pn:
        listWord(word, param);
        return;
    default:
        break;
    }
    if (word == "u") {
        // The parameter is a signed 16-bit number, so values above 32767 arrive negative: -3913 +
        // 65536 = 61623, which is U+F0B7.
        appendText(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))));
        // Set after the character is added; the fallback characters that follow are then dropped
        // one by one.
        m_ucSkip = state().uc;
        return;
    }
    if (word == "uc") {
        state().uc = std::clamp(param, 0, 16);
        return;
    }
    if (word == "ansicpg") {
        // Bytes whose font names no code page are decoded with this one.
        m_ansiCodePage = param > 0 ? param : 1252;
        return;
    }
    if (word == "mac" || word == "pc" || word == "pca" || word == "ansi") {
        m_ansiCodePage = word == "mac" ? 10000 : word == "pc" ? 437 : word == "pca" ? 850 : 1252;
        return;
    }
    if (word == "deff") {
        m_defaultFont = param;
        return;
    }
    // The first handler that knows the word ends the chain, and a word none of them knows is
    // ignored.
    if (specialCharacterWord(word) || characterWord(word, hasParam, param)
        || paragraphWord(word, hasParam, param) || tableWord(word, param))
        return;
}

// Returns true when the word was used up here. Several words count only inside their proper
// parent, such as \listlevel in a \list; elsewhere they are reported as unknown, and a \* then
// skips the group.
bool Parser::destinationWord(const QByteArray& word)
{
    State& s = state();
    if (isSkipped(word)) {
        // Returns before owner is set, as a skipped group has nothing to store when it closes.
        s.dest = Dest::Skip;
        return true;
    }
    if (word == "fonttbl") {
        s.dest = Dest::FontTable;
        // No entry is stored until \f supplies an id.
        m_fontId = -1;
    } else if (word == "colortbl") {
        s.dest = Dest::ColorTable;
        // \cf and its relatives index this table from 0, so a second table must replace the first
        // and not extend it.
        m_colors.clear();
        m_red = m_green = m_blue = -1;
    } else if (word == "pict") {
        // A picture counts only in ordinary text; inside another destination its data is skipped.
        s.dest = s.dest == Dest::Normal ? Dest::Pict : Dest::Skip;
        m_picture = Picture{};
    } else if (word == "field") {
        m_fields.push_back(Field{});
        // The index sits in the group state, so a field nested in another one's result uses its
        // own entry and the outer index returns when it closes.
        s.field = static_cast<int>(m_fields.size()) - 1;
    } else if (word == "fldinst") {
        s.dest = s.field >= 0 ? Dest::FieldInst : Dest::Skip;
    } else if (word == "fldrslt") {
        // The target is known only after the instruction group has closed, so the instruction must
        // come before the result. The link is set in this group's state and ends with it.
        if (s.field >= 0 && !m_fields[s.field].href.isEmpty())
            s.ch.href = m_fields[s.field].href;
    } else if (word == "shppict" || word == "result" || word == "shprslt") {
        // the picture or text a shape or object shows: read as ordinary text
    } else if (word == "listtable") {
        s.dest = Dest::ListTable;
    } else if (word == "list" && s.dest == Dest::ListTable) {
        s.dest = Dest::List;
        m_listLevels.clear();
        m_listId = 0;
    } else if (word == "listlevel" && s.dest == Dest::List) {
        s.dest = Dest::ListLevel;
        m_level = ListLevel{};
    } else if (word == "leveltext" && s.dest == Dest::ListLevel) {
        s.dest = Dest::LevelText;
    } else if (word == "listoverridetable") {
        s.dest = Dest::OverrideTable;
    } else if (word == "listoverride" && s.dest == Dest::OverrideTable) {
        s.dest = Dest::Override;
        m_overrideList = m_overrideLs = 0;
    } else if (word == "pn" && s.dest == Dest::Normal) {
        s.dest = Dest::Pn;
        m_pn = ParaState{};
    } else {
        return false;
    }
    // Makes closeGroup() call endDestination() for this group and not for those nested in it.
    s.owner = true;
    return true;
}

void Parser::endDestination(const State& closed)
{
    switch (closed.dest) {
    case Dest::Pict:
        finishPicture();
        break;
    case Dest::FieldInst:
        // Nested groups have added their pieces to the same instruction by now, so the text is
        // complete.
        if (closed.field >= 0)
            m_fields[closed.field].href = hrefOfField(m_fields[closed.field].instruction);
        break;
    case Dest::ListLevel:
        // Nine levels at most, matching the range 0 to 8 that listOf() allows.
        if (m_listLevels.size() < 9)
            m_listLevels.push_back(m_level);
        break;
    case Dest::List:
        // Stored at the closing brace because \listid may come after the levels it belongs to.
        m_listDefinitions[m_listId] = m_listLevels;
        break;
    case Dest::Override:
        m_overrides[m_overrideLs] = m_overrideList;
        break;
    case Dest::Pn:
        // Only the style and level pass to the paragraph around the group; its indents and
        // alignment stay as they were.
        if (state().dest == Dest::Normal) {
            state().para.pnStyle = m_pn.pnStyle;
            state().para.pnLevel = m_pn.pnLevel;
        }
        break;
    default:
        break;
    }
}

void Parser::listWord(const QByteArray& word, int param)
{
    switch (state().dest) {
    case Dest::List:
        if (word == "listid")
            m_listId = param;
        break;
    case Dest::ListLevel:
        if (word == "levelnfc" || word == "levelnfcn")
            m_level.nfc = param;
        break;
    case Dest::Override:
        if (word == "listid")
            m_overrideList = param;
        else if (word == "ls")
            m_overrideLs = param;
        break;
    case Dest::Pn:
        if (word == "pnlvlblt") {
            m_pn.pnStyle = QTextListFormat::ListDisc;
        } else if (word == "pnlvlbody" || word == "pnlvl") {
            // \pnlvl counts from 1 and the model from 0, so \pnlvl3 becomes level 2. Decimal is
            // only a starting value that a word such as \pnucrm replaces, and a style set earlier
            // is kept.
            m_pn.pnLevel = word == "pnlvl" ? std::clamp(param - 1, 0, 8) : 0;
            if (m_pn.pnStyle == 0)
                m_pn.pnStyle = QTextListFormat::ListDecimal;
        } else if (word == "pndec") {
            m_pn.pnStyle = QTextListFormat::ListDecimal;
        } else if (word == "pnucltr") {
            m_pn.pnStyle = QTextListFormat::ListUpperAlpha;
        } else if (word == "pnlcltr") {
            m_pn.pnStyle = QTextListFormat::ListLowerAlpha;
        } else if (word == "pnucrm") {
            m_pn.pnStyle = QTextListFormat::ListUpperRoman;
        } else if (word == "pnlcrm") {
            m_pn.pnStyle = QTextListFormat::ListLowerRoman;
        }
        break;
    default:
        break;
    }
}

// Goal sizes are limited here, while the scales are stored as given and limited in
// finishPicture().
void Parser::pictWord(const QByteArray& word, int param)
{
    if (word == "pngblip")
        m_picture.png = true;
    else if (word == "jpegblip")
        m_picture.jpeg = true;
    else if (word == "picwgoal")
        m_picture.widthGoal = std::clamp(param, 0, kMaxTwips);
    else if (word == "pichgoal")
        m_picture.heightGoal = std::clamp(param, 0, kMaxTwips);
    else if (word == "picscalex")
        m_picture.scaleX = param;
    else if (word == "picscaley")
        m_picture.scaleY = param;
}

// Adds a character that RTF spells as a word. A nested table's cells and rows become tabs and line
// separators within the outer cell, and the outer table is marked as nested so that it is built as
// text.
bool Parser::specialCharacterWord(const QByteArray& word)
{
    static const std::map<QByteArray, char16_t> characters = {
        {"tab", u'\t'}, {"line", 0x2028}, {"emdash", 0x2014}, {"endash", 0x2013},
        {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
        {"zwj", 0x200D}, {"zwnj", 0x200C}, {"ltrmark", 0x200E}, {"rtlmark", 0x200F},
        {"nestcell", u'\t'}, {"nestrow", 0x2028}};
    const auto found = characters.find(word);
    if (found == characters.end())
        return false;
    if (word.startsWith("nest"))
        m_tableNested = true;
    appendText(QString(QChar(found->second)));
    return true;
}

bool Parser::characterWord(const QByteArray& word, bool hasParam, int param)
{
    CharState& ch = state().ch;
    // A toggle without a parameter switches on: \b and \b1 set bold, \b0 clears it.
    const bool on = !hasParam || param != 0;
    if (word == "plain") {
        const QString href = ch.href; // a link lasts as long as its field result
        ch = CharState{};
        ch.href = href;
    } else if (word == "b") {
        ch.bold = on;
    } else if (word == "i") {
        ch.italic = on;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "uldash"
               || word == "ulw" || word == "ulwave" || word == "ulth" || word == "uldashd"
               || word == "uldashdd" || word == "ulhwave" || word == "ulldash"
               || word == "ulthd" || word == "ulthdash" || word == "ululdbwave") {
        ch.underline = on;
    } else if (word == "ulnone") {
        ch.underline = false;
    } else if (word == "strike" || word == "striked") {
        ch.strike = on;
    } else if (word == "fs") {
        // Half points, so \fs24 is 12 points; 0 leaves the size unset.
        ch.size = std::clamp(param, 0, 3276);
    } else if (word == "f") {
        ch.font = param;
    } else if (word == "cf") {
        ch.foreground = param;
    } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
        // The three words share one field, so the last one read decides the background.
        ch.background = param;
    } else if (word == "super") {
        ch.vertical = 1;
    } else if (word == "sub") {
        ch.vertical = 2;
    } else if (word == "nosupersub") {
        ch.vertical = 0;
    } else {
        return false;
    }
    return true;
}

bool Parser::paragraphWord(const QByteArray& word, bool hasParam, int param)
{
    ParaState& para = state().para;
    if (word == "par" || word == "sect" || word == "page") {
        // Ends the paragraph but leaves its properties in the state; only \pard resets them.
        // Section and page breaks are treated as paragraph ends.
        finishParagraph();
    } else if (word == "pard") {
        // This also clears the table and list membership, so a paragraph in a table has to repeat
        // \intbl after \pard.
        para = ParaState{};
    } else if (word == "ql") {
        para.align = 1;
    } else if (word == "qc") {
        para.align = 2;
    } else if (word == "qr") {
        para.align = 3;
    } else if (word == "qj" || word == "qd") {
        para.align = 4;
    } else if (word == "li") {
        // Clamping here keeps the later sums and differences of indents within an int.
        para.left = clampTwips(param);
    } else if (word == "ri") {
        para.right = clampTwips(param);
    } else if (word == "fi") {
        para.first = clampTwips(param);
    } else if (word == "sb") {
        para.before = clampTwips(param);
    } else if (word == "sa") {
        para.after = clampTwips(param);
    } else if (word == "ls") {
        para.ls = param;
    } else if (word == "ilvl") {
        para.level = param;
    } else {
        return false;
    }
    return true;
}

bool Parser::tableWord(const QByteArray& word, int param)
{
    if (word == "intbl") {
        state().para.inTable = true;
    } else if (word == "itap") {
        // The parameter is the nesting depth: 0 leaves the table, 1 is an ordinary cell, and from
        // 2 on the whole table is marked as nested.
        state().para.inTable = param > 0;
        if (param > 1)
            m_tableNested = true;
    } else if (word == "cell") {
        finishCell();
    } else if (word == "row") {
        finishRow();
    } else if (word == "trowd") {
        // Starts a new row definition and leaves the cells already collected alone.
        m_rightEdges.clear();
        m_rowMerged = false;
    } else if (word == "cellx") {
        // With 64 edges held, a further one marks the row as merged, which makes the builder write
        // the table as text and keeps the list bounded.
        if (m_rightEdges.size() < 64)
            m_rightEdges.push_back(clampTwips(param));
        else
            m_rowMerged = true;
    } else if (word == "clmgf" || word == "clmrg" || word == "clvmgf" || word == "clvmrg") {
        m_rowMerged = true;
    } else {
        return false;
    }
    return true;
}

} // namespace vcrm::rtf

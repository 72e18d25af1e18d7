/*
 * Holds the state behind a single pass over an RTF file. What lies in State is copied into each
 * nested group and dropped at its closing brace, which is how formatting ends with its group. What
 * lies in plain members, such as fonts, colours, list definitions and the unfinished paragraph,
 * cell and row, outlives the groups that filled it. Pending bytes link the two and have to be
 * flushed before the top state changes.
 */
#pragma once

#include "platform/richtext/RtfCodePage.h"
#include "platform/richtext/RtfDocumentModel.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <map>
#include <vector>

namespace vcrm::rtf {

// The RTF tokenizer and its group-state machine; the result is a list of
// paragraphs and tables (RtfDocumentModel.h). Used by RtfReader only.
class Parser
{
public:
    std::vector<Item> parse(const QByteArray& rtf);

private:
    enum class Dest {
        Normal, Skip, FontTable, ColorTable, Pict, FieldInst,
        ListTable, List, ListLevel, LevelText, OverrideTable, Override, Pn
    };

    struct CharState
    {
        int font = -1;
        int size = 0; // half points; 0: not set
        bool bold = false, italic = false, underline = false, strike = false;
        int foreground = 0, background = 0; // colour table indexes; 0: automatic
        int vertical = 0; // 1 superscript, 2 subscript
        QString href;
    };

    struct ParaState
    {
        int align = 0; // 0 not set, 1 left, 2 centre, 3 right, 4 justify
        int left = 0, right = 0, first = 0, before = 0, after = 0; // twips
        bool inTable = false;
        int ls = 0, level = 0;
        int pnStyle = 0; // old-style list: a QTextListFormat::Style, 0 none
        int pnLevel = 0;
    };

    struct State
    {
        Dest dest = Dest::Normal;
        CharState ch;
        ParaState para;
        int uc = 1;
        // Index into m_fields, -1 outside a field. Instruction and result groups inherit it and so
        // reach the same entry.
        int field = -1;
        bool owner = false; // this group opened its destination
    };

    struct Font
    {
        QString name;
        int codePage = 0;
    };

    struct Field
    {
        QString instruction;
        QString href;
    };

    struct ListLevel
    {
        int nfc = 0;
        QString text;
    };

    // tokens
    void openGroup();
    void closeGroup();
    void controlWord(const QByteArray& word, bool hasParam, int param);
    void controlSymbol(char symbol);
    void textByte(char c);

    // control words by the destination they belong to
    bool destinationWord(const QByteArray& word);
    bool characterWord(const QByteArray& word, bool hasParam, int param);
    bool paragraphWord(const QByteArray& word, bool hasParam, int param);
    bool tableWord(const QByteArray& word, int param);
    bool specialCharacterWord(const QByteArray& word);
    void pictWord(const QByteArray& word, int param);
    void listWord(const QByteArray& word, int param);
    // The closed state is passed in because it has already left the stack; state() is its parent.
    void endDestination(const State& closed);

    // text
    void flushText();
    void appendText(const QString& text);
    int currentCodePage() const;
    QTextCharFormat charFormat() const;
    void finishParagraph();
    void finishCell();
    void finishRow();
    void closeTable();
    Paragraph takeParagraph();
    ListRef listOf(const ParaState& para) const;
    void finishPicture();

    // Needs a non-empty stack: parse() puts in a base state that closeGroup() never removes.
    State& state() { return m_stack.back(); }
    const State& state() const { return m_stack.back(); }

    const char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;

    std::vector<State> m_stack;
    int m_overflowDepth = 0; // groups deeper than we follow, being skipped
    // Set by \* and taken over by the next control word that is handled.
    bool m_star = false;
    int m_ucSkip = 0;
    bool m_done = false;

    RtfCodePage m_codePages;
    int m_ansiCodePage = 1252;
    int m_defaultFont = -1;
    QByteArray m_pendingBytes;

    std::map<int, Font> m_fonts;
    int m_fontId = -1;
    // -1 means that no \fcharset was given, since 0 is itself a character set.
    int m_fontCharset = -1;
    int m_fontCodePage = 0;
    QString m_fontName;

    std::vector<QColor> m_colors;
    // -1 marks a component that was not given, which tells an empty entry from black.
    int m_red = -1, m_green = -1, m_blue = -1;

    std::vector<Field> m_fields;

    std::map<int, std::vector<ListLevel>> m_listDefinitions; // listid -> levels
    std::map<int, int> m_overrides;                          // ls -> listid
    std::vector<ListLevel> m_listLevels;
    ListLevel m_level;
    int m_listId = 0;
    int m_overrideList = 0, m_overrideLs = 0;
    // Filled inside a \pn group; only its style and level reach the surrounding paragraph.
    ParaState m_pn;

    struct Picture
    {
        bool png = false, jpeg = false;
        int widthGoal = 0, heightGoal = 0, scaleX = 100, scaleY = 100;
        QByteArray data;
        // The first hex digit of a byte while it waits for the second, otherwise -1.
        int nibble = -1;
    } m_picture;

    Paragraph m_paragraph;
    std::vector<Item> m_items;
    Table m_table;
    std::vector<Cell> m_rowCells;
    Cell m_cell;
    std::vector<int> m_rightEdges;
    bool m_rowMerged = false;
    // Lasts until the table is closed, whereas \trowd clears m_rowMerged.
    bool m_tableNested = false;
};

} // namespace vcrm::rtf

#pragma once

#include <QPointer>
#include <QStringList>
#include <QVariant>

class QTextEdit;

namespace vcrm {

// The numbered editing commands the mail screens run on their HTML editors.
namespace EditorCommand {
inline constexpr int Copy = 15;
inline constexpr int Cut = 16;
inline constexpr int Delete = 17;
inline constexpr int Paste = 26;
inline constexpr int Print = 27;
inline constexpr int Redo = 29;
inline constexpr int SelectAll = 31;
inline constexpr int Undo = 43;
inline constexpr int JustifyCenter = 57;
inline constexpr int JustifyLeft = 59;
inline constexpr int JustifyRight = 60;
inline constexpr int SaveAs = 71;
inline constexpr int Link = 2124;
inline constexpr int Line = 2150;
inline constexpr int Picture = 2168;
inline constexpr int OrderedList = 2184;
inline constexpr int UnorderedList = 2185;
inline constexpr int PasteText = 5032;
} // namespace EditorCommand

// What a command value is read as when it has none: integer 0, Boolean
// false, text ""; Variant keeps the empty value.
enum class EditorValueType { Integer = 3, Boolean = 11, Variant = 12, Text = 256 };

// The HTML editing commands of the composer, the message view and the
// template editor, over a rich-text editor. Values are read from and written
// to the current selection: "Bold", "Italic", "Underline" (Boolean),
// "FontName" (text), "FontSize" (HTML size 1-7), "ForeColor" (0x00BBGGRR),
// "JustifyLeft/Center/Right", "InsertOrderedList", "InsertUnorderedList";
// enabled states also for "Cut", "Copy", "Paste", "Delete", "SelectAll",
// "Undo" and "Redo".
class HtmlEditor
{
public:
    explicit HtmlEditor(QTextEdit* editor = nullptr) : m_editor(editor) {}

    QTextEdit* editor() const { return m_editor; }
    void setEditor(QTextEdit* editor) { m_editor = editor; }

    // While the editor loads a document no value is read or written.
    bool isBusy() const { return m_busy || !m_editor; }
    void setBusy(bool busy) { m_busy = busy; }

    // Runs command `commandId`; Prompt lets the commands that need the user
    // (picture, link, save, print) ask through their dialogs, without it
    // they do nothing. False when there is no editor or the command did not
    // run.
    bool ExecEditorCommand(int commandId, bool prompt = true);

    // Reads a value or, with AskEnabled, whether the command can run now.
    // While busy `value` is left as it is; a value that cannot be read
    // becomes the default of `type`.
    void QueryEditorCommandValue(const QString& name, EditorValueType type, bool askEnabled, QVariant& value) const;
    QVariant QueryEditorCommandValue(const QString& name, EditorValueType type, bool askEnabled = false) const;

    // Applies a value to the selection, only when it differs from the value
    // in force (so an unchanged toolbar runs no command). True when applied.
    bool SetEditorCommandValue(const QString& name, const QVariant& value);

    // The sources of every picture of the document, in order.
    QStringList ImageSources() const;
    // Pictures the user inserted with the Picture command (their paths).
    const QStringList& InsertedPictures() const { return m_insertedPictures; }
    // Inserts a picture as the Picture command does after its dialog.
    void InsertPicture(const QString& path);

    // The HTML size (1-7) nearest to a point size, and the point size of one.
    static int HtmlFontSize(qreal pointSize);
    static qreal PointSizeOfHtmlSize(int htmlSize);
    // 0x00BBGGRR of a colour and back.
    static qint64 ColorToBgr(const QColor& color);
    static QColor BgrToColor(qint64 value);

private:
    QVariant readValue(const QString& name) const;
    QVariant readEnabled(const QString& name) const;

    QPointer<QTextEdit> m_editor;
    bool m_busy = false;
    QStringList m_insertedPictures;
};

} // namespace vcrm

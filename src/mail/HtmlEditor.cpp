/*
 * Turns named values and numbered commands into operations on a QTextEdit, and reads the state of
 * the selection back in HTML terms such as font sizes 1 to 7. ExecEditorCommand handles the
 * numbered commands and passes alignment on to SetEditorCommandValue, which first reads the
 * current value and stops if nothing would change. Queries go through readValue or readEnabled,
 * where an unknown name gives an empty value that the public query replaces with the default of
 * the requested type. The busy flag blocks value queries and value changes while a document loads.
 */
#include "mail/HtmlEditor.h"

#include "mail/MessageDocument.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/widgets/FileDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputDialog>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTextList>
#include <QUrl>

#include <array>
#include <cmath>

namespace vcrm {

namespace {

// The point sizes of the seven HTML font sizes.
constexpr std::array<qreal, 7> kHtmlSizes = {7.5, 10, 12, 13.5, 18, 24, 36};

// Decimal, alphabetic and roman styles count as ordered and every other style as unordered. A
// cursor outside any list gives false for both kinds, so false for one does not imply the other.
bool isListOf(const QTextCursor& cursor, bool ordered)
{
    const QTextList* list = cursor.currentList();
    if (!list)
        return false;
    const QTextListFormat::Style style = list->format().style();
    const bool isOrdered = style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha
                           || style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman
                           || style == QTextListFormat::ListUpperRoman;
    return isOrdered == ordered;
}

// Three cases: a list of the asked kind is dissolved, while a list of the other kind and plain
// paragraphs both get a new list of the asked kind. The edit block makes the whole change a single
// undo step.
void toggleList(QTextCursor cursor, bool ordered)
{
    cursor.beginEditBlock();
    if (QTextList* list = cursor.currentList(); list && isListOf(cursor, ordered)) {
        // Leave the list: the blocks become plain paragraphs again.
        const QTextBlock first = cursor.document()->findBlock(cursor.selectionStart());
        const QTextBlock last = cursor.document()->findBlock(cursor.selectionEnd());
        // The end test comes after the work, so the last block is treated too. With no selection
        // first and last are the same block, and only the caret's paragraph leaves the list.
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            if (b.textList())
                b.textList()->remove(b);
            // QTextList::remove hands the list's indent on to the block, so the indent is set to 0
            // afterwards; otherwise the paragraph would stay shifted to the right.
            QTextCursor c(b);
            QTextBlockFormat f = c.blockFormat();
            f.setIndent(0);
            c.setBlockFormat(f);
            if (b == last)
                break;
        }
    } else {
        cursor.createList(ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
    }
    cursor.endEditBlock();
}

// Decides whether a change can be skipped, comparing by the type of the current value. A current 3
// equals a wanted "3", while a wanted "x" does not convert and counts as different. Text ignores
// case, so "arial" matches "Arial". An unknown current value or an invalid wanted one is never the
// same, which leaves the decision to the command itself.
bool sameValue(const QVariant& current, const QVariant& wanted)
{
    if (current.isNull() || !wanted.isValid())
        return false;
    switch (current.typeId()) {
    case QMetaType::Bool:
        return current.toBool() == wanted.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: {
        bool ok = false;
        const qlonglong w = wanted.toLongLong(&ok);
        return ok && current.toLongLong() == w;
    }
    default:
        return current.toString().compare(wanted.toString(), Qt::CaseInsensitive) == 0;
    }
}

} // namespace

// Sizes are 1-based and the array 0-based, hence best - 1 and i + 1. The strict comparison keeps
// the smaller size on a tie: 11 points is 1 away from both 10 (size 2) and 12 (size 3), and the
// result is 2.
int HtmlEditor::HtmlFontSize(qreal pointSize)
{
    int best = 1;
    for (int i = 1; i < int(kHtmlSizes.size()); ++i)
        if (std::abs(kHtmlSizes[size_t(i)] - pointSize) < std::abs(kHtmlSizes[size_t(best - 1)] - pointSize))
            best = i + 1;
    return best;
}

// Out-of-range sizes are clamped: 0 is read as size 1 and gives 7.5 points, 9 is read as size 7
// and gives 36.
qreal HtmlEditor::PointSizeOfHtmlSize(int htmlSize)
{
    return kHtmlSizes[size_t(std::clamp(htmlSize, 1, 7) - 1)];
}

// Red goes into the lowest byte: red 0x11, green 0x22 and blue 0x33 give 0x332211. The alpha
// channel is not carried.
qint64 HtmlEditor::ColorToBgr(const QColor& color)
{
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

// The reverse of ColorToBgr; bits above the lowest 24 are ignored and the colour comes back
// opaque.
QColor HtmlEditor::BgrToColor(qint64 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QVariant HtmlEditor::readValue(const QString& name) const
{
    const QTextCursor cursor = m_editor->textCursor();
    const QTextCharFormat format = m_editor->currentCharFormat();
    if (name == QLatin1String("Bold"))
        return format.fontWeight() >= QFont::Bold;
    if (name == QLatin1String("Italic"))
        return format.fontItalic();
    if (name == QLatin1String("Underline"))
        return format.fontUnderline();
    if (name == QLatin1String("FontName")) {
        // The first family of the list stands for the selection; text without a family of its own
        // shows the document's default font.
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty())
            return families.first();
        return m_editor->document()->defaultFont().family();
    }
    if (name == QLatin1String("FontSize")) {
        // The adjustment is relative to HTML size 3 and is looked at before any point size: 0
        // gives 3, +1 gives 4, -2 gives 1, and the result is kept within 1 to 7.
        if (format.hasProperty(QTextFormat::FontSizeAdjustment))
            return std::clamp(format.intProperty(QTextFormat::FontSizeAdjustment) + 3, 1, 7);
        const qreal points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                                            : m_editor->document()->defaultFont().pointSizeF();
        // A font set in pixels reports -1 as its point size; the value is then left empty instead
        // of being matched to size 1.
        return points > 0 ? QVariant(HtmlFontSize(points)) : QVariant();
    }
    if (name == QLatin1String("ForeColor")) {
        // Text without a foreground of its own is drawn in the palette's text colour, so that
        // colour is reported.
        const QColor color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                               : m_editor->palette().text().color();
        return ColorToBgr(color);
    }
    // The mask drops the vertical bits, which would spoil the equality tests below. A paragraph
    // with no horizontal alignment counts as left-aligned.
    const Qt::Alignment align = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (name == QLatin1String("JustifyLeft"))
        return align == Qt::AlignLeft || align == Qt::AlignLeading || align == 0;
    if (name == QLatin1String("JustifyCenter"))
        return align == Qt::AlignHCenter;
    if (name == QLatin1String("JustifyRight"))
        return align == Qt::AlignRight || align == Qt::AlignTrailing;
    if (name == QLatin1String("InsertOrderedList"))
        return isListOf(cursor, true);
    if (name == QLatin1String("InsertUnorderedList"))
        return isListOf(cursor, false);
    return QVariant();
}

// Copy and SelectAll do not change the text and so stay available in a read-only editor; the other
// known names need an editable one.
QVariant HtmlEditor::readEnabled(const QString& name) const
{
    const bool editable = !m_editor->isReadOnly();
    const bool selection = m_editor->textCursor().hasSelection();
    if (name == QLatin1String("Copy"))
        return selection;
    if (name == QLatin1String("Cut") || name == QLatin1String("Delete"))
        return editable && selection;
    if (name == QLatin1String("Paste"))
        return editable && m_editor->canPaste();
    if (name == QLatin1String("SelectAll"))
        return !m_editor->document()->isEmpty();
    if (name == QLatin1String("Undo"))
        return editable && m_editor->document()->isUndoAvailable();
    if (name == QLatin1String("Redo"))
        return editable && m_editor->document()->isRedoAvailable();
    // These commands need only an editable document, not a selection. A new formatting command has
    // to be added here as well as in readValue and SetEditorCommandValue, or its enabled state
    // reads as the default of the type.
    static const QStringList formatting = {
        QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline"), QStringLiteral("FontName"),
        QStringLiteral("FontSize"), QStringLiteral("ForeColor"), QStringLiteral("JustifyLeft"),
        QStringLiteral("JustifyCenter"), QStringLiteral("JustifyRight"), QStringLiteral("InsertOrderedList"),
        QStringLiteral("InsertUnorderedList")};
    if (formatting.contains(name))
        return editable;
    return QVariant();
}

void HtmlEditor::QueryEditorCommandValue(const QString& name, EditorValueType type, bool askEnabled,
                                         QVariant& value) const
{
    // isBusy is also true when there is no editor, so the second test singles out loading. While
    // loading, the caller's value stays untouched; without an editor the code goes on and delivers
    // the default.
    if (isBusy() && m_editor)
        return;
    QVariant result = m_editor ? (askEnabled ? readEnabled(name) : readValue(name)) : QVariant();
    if (result.isNull()) {
        switch (type) {
        case EditorValueType::Integer:
            result = 0;
            break;
        case EditorValueType::Boolean:
            result = false;
            break;
        case EditorValueType::Text:
            result = QString();
            break;
        case EditorValueType::Variant:
            break;
        }
    }
    value = result;
}

// The value starts out invalid, so while a document loads this overload returns an invalid
// QVariant whatever the type, not the type's default.
QVariant HtmlEditor::QueryEditorCommandValue(const QString& name, EditorValueType type, bool askEnabled) const
{
    QVariant value;
    QueryEditorCommandValue(name, type, askEnabled, value);
    return value;
}

bool HtmlEditor::SetEditorCommandValue(const QString& name, const QVariant& value)
{
    // isBusy covers the missing editor too, which is why m_editor can be used without a further
    // test from here on.
    if (isBusy() || m_editor->isReadOnly())
        return false;
    // Asked for as Variant so that an unreadable value stays empty and is not mistaken for a real
    // 0, false or "" equal to the wanted one.
    const QVariant current = QueryEditorCommandValue(name, EditorValueType::Variant, false);
    if (sameValue(current, value))
        return false;
    QTextCharFormat format;
    if (name == QLatin1String("Bold"))
        format.setFontWeight(value.toBool() ? QFont::Bold : QFont::Normal);
    else if (name == QLatin1String("Italic"))
        format.setFontItalic(value.toBool());
    else if (name == QLatin1String("Underline"))
        format.setFontUnderline(value.toBool());
    else if (name == QLatin1String("FontName")) {
        if (value.toString().trimmed().isEmpty())
            return false;
        format.setFontFamilies(QStringList{value.toString().trimmed()});
    } else if (name == QLatin1String("FontSize")) {
        bool ok = false;
        const int size = value.toInt(&ok);
        // A size outside 1 to 7 is refused here, so the clamping in PointSizeOfHtmlSize does not
        // come into play.
        if (!ok || size < 1 || size > 7)
            return false;
        format.setFontPointSize(PointSizeOfHtmlSize(size));
        format.setProperty(QTextFormat::FontSizeAdjustment, QVariant()); // the point size rules
    } else if (name == QLatin1String("ForeColor")) {
        bool ok = false;
        const qint64 bgr = value.toLongLong(&ok);
        if (!ok)
            return false;
        format.setForeground(BgrToColor(bgr));
    } else {
        QTextCursor cursor = m_editor->textCursor();
        QTextBlockFormat block;
        if (name == QLatin1String("JustifyLeft"))
            block.setAlignment(Qt::AlignLeft);
        else if (name == QLatin1String("JustifyCenter"))
            block.setAlignment(Qt::AlignHCenter);
        else if (name == QLatin1String("JustifyRight"))
            block.setAlignment(Qt::AlignRight);
        else if (name == QLatin1String("InsertOrderedList") || name == QLatin1String("InsertUnorderedList")) {
            // Toggling gives the wanted state because an equal value has already returned above:
            // true outside such a list creates one, false inside it dissolves it.
            toggleList(cursor, name == QLatin1String("InsertOrderedList"));
            return true;
        } else
            return false;
        // Merging sets the alignment on the paragraphs the selection touches and leaves their
        // other block properties, such as list membership and indent, alone.
        cursor.mergeBlockFormat(block);
        return true;
    }
    // Only the properties set in format are changed, so making text bold keeps its colour and
    // font. With no selection the format applies to what is typed next.
    m_editor->mergeCurrentCharFormat(format);
    return true;
}

// Qt keeps a picture as a character with an image format, so every fragment of every block is
// tested. The result reflects the document as it stands now, unlike InsertedPictures.
QStringList HtmlEditor::ImageSources() const
{
    QStringList sources;
    if (!m_editor)
        return sources;
    for (QTextBlock b = m_editor->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                sources << fragment.charFormat().toImageFormat().name();
        }
    return sources;
}

void HtmlEditor::InsertPicture(const QString& path)
{
    if (!m_editor || path.isEmpty())
        return;
    // the document shows the chosen file, as it sends it
    if (auto* document = qobject_cast<MessageDocument*>(m_editor->document()))
        document->allowFile(path);
    QTextImageFormat image;
    image.setName(QUrl::fromLocalFile(path).toString());
    m_editor->textCursor().insertImage(image);
    m_insertedPictures << path;
}

// True means that the command was issued, not that the text changed: Copy without a selection
// still returns true. The alignment commands are the exception, since they return false when the
// paragraph is already aligned that way.
bool HtmlEditor::ExecEditorCommand(int commandId, bool prompt)
{
    if (!m_editor)
        return false;
    QTextEdit& e = *m_editor;
    const bool editable = !e.isReadOnly();
    switch (commandId) {
    case EditorCommand::Copy:
        e.copy();
        return true;
    case EditorCommand::Cut:
        if (!editable)
            return false;
        e.cut();
        return true;
    case EditorCommand::Delete:
        if (!editable)
            return false;
        // textCursor returns a copy, but one that works on the same document, so editing through
        // it needs no setTextCursor.
        e.textCursor().removeSelectedText();
        return true;
    case EditorCommand::Paste:
        if (!editable)
            return false;
        e.paste();
        return true;
    case EditorCommand::PasteText: {
        if (!editable)
            return false;
        // Only the clipboard's plain text is inserted, so formatting from the source is lost; a
        // clipboard without text makes the command fail.
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasText())
            return false;
        e.textCursor().insertText(data->text());
        return true;
    }
    case EditorCommand::SelectAll:
        e.selectAll();
        return true;
    case EditorCommand::Undo:
        if (!editable)
            return false;
        e.undo();
        return true;
    case EditorCommand::Redo:
        if (!editable)
            return false;
        e.redo();
        return true;
    case EditorCommand::JustifyLeft:
        return SetEditorCommandValue(QStringLiteral("JustifyLeft"), true);
    case EditorCommand::JustifyCenter:
        return SetEditorCommandValue(QStringLiteral("JustifyCenter"), true);
    case EditorCommand::JustifyRight:
        return SetEditorCommandValue(QStringLiteral("JustifyRight"), true);
    case EditorCommand::OrderedList:
    case EditorCommand::UnorderedList:
        if (!editable)
            return false;
        // Calls toggleList directly because running the command again has to leave the list.
        // SetEditorCommandValue with true would find the value already in force and do nothing.
        toggleList(e.textCursor(), commandId == EditorCommand::OrderedList);
        return true;
    case EditorCommand::Line:
        if (!editable)
            return false;
        e.textCursor().insertHtml(QStringLiteral("<hr>"));
        return true;
    case EditorCommand::Picture: {
        // The path can come only from the dialog, so without prompt there is nothing to insert;
        // callers that already have a path use InsertPicture.
        if (!editable || !prompt)
            return false;
        const QString path = ChooseOpenFile(&e, TranslateText(QStringLiteral("msgMailInsertPicture")),
                                                          QString(), QStringLiteral("*.png *.jpg *.jpeg *.gif *.bmp"));
        if (path.isEmpty())
            return false;
        InsertPicture(path);
        return true;
    }
    case EditorCommand::Link: {
        if (!editable || !prompt)
            return false;
        bool ok = false;
        const QString href = QInputDialog::getText(&e, TranslateText(QStringLiteral("msgMailInsertLink")),
                                                   QStringLiteral("URL"), QLineEdit::Normal, QStringLiteral("https://"),
                                                   &ok).trimmed();
        // A cancelled dialog and an entry without a scheme, such as a bare word, both leave the
        // document unchanged.
        const QUrl url(href);
        if (!ok || !url.isValid() || url.scheme().isEmpty())
            return false;
        QTextCursor cursor = e.textCursor();
        // Selected text becomes the text of the link, and with no selection the address itself is
        // shown. The text is inserted again with only the link's format, so earlier bold or colour
        // in the selection is not kept.
        const QString text = cursor.hasSelection() ? cursor.selectedText() : href;
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(url.toString());
        link.setFontUnderline(true);
        cursor.insertText(text, link);
        return true;
    }
    // Saving and printing do not alter the document, so they test prompt but not editable and also
    // work in a read-only view.
    case EditorCommand::SaveAs: {
        if (!prompt)
            return false;
        const QString path = ChooseSaveFile(&e, QString(), QString(), QStringLiteral("*.htm *.html"));
        if (path.isEmpty())
            return false;
        writeChosenFile(path, e.document()->toHtml().toUtf8());
        return true;
    }
    case EditorCommand::Print: {
        if (!prompt)
            return false;
        QPrinter printer;
        QPrintDialog dialog(&printer, &e);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        e.document()->print(&printer);
        return true;
    }
    default:
        return false;
    }
}

} // namespace vcrm

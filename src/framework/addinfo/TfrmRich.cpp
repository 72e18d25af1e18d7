/*
 * Edits the Description text of one database row as rich text, in a frame that ShowRichText moves
 * from sheet to sheet. ShowRecord saves the text on show, then load reads the new row and showRow
 * puts its RTF into the editor. Post writes the document back through m_record, whose before-post
 * step hands the row to the record writer; it runs when the editor loses focus, on Save
 * description and before another row is shown. The document's modified flag and m_bound together
 * tell whether there is unsaved text, and m_updating keeps the toolbar from formatting text while
 * it only follows the cursor.
 */
#include "framework/addinfo/TfrmRich.h"

#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/ShellOpen.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "framework/addinfo/RichTextEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/print/ReportLink.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"
#include "platform/widgets/FileDialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontComboBox>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vcrm {

// Made by ShowRichText on first use. A sheet that is destroyed takes the frame with it as its
// child; the destructor then sets this to null, and the next call makes a new frame.
TfrmRich* SharedRichFrame = nullptr;

namespace {

// A point is 1/72 inch and a pixel here 1/96, so 36 points are 48 pixels.
constexpr qreal kPixelsPerPoint = 4.0 / 3.0;

// Built on first use and returned by reference, so that setLinkHandler can replace the one handler
// all frames share.
std::function<void(const QUrl&)>& linkHandler()
{
    static std::function<void(const QUrl&)> handler = [](const QUrl& url) { openExternalLink(url.toString()); };
    return handler;
}

// Table names come from the sections' code; checked all the same, they are
// put into the statement.
QString checkedTable(const QString& table)
{
    // A table name cannot be bound as a parameter. cm_Company passes; Company, or a name with a
    // blank in it, is refused.
    static const QRegularExpression name(QStringLiteral("^cm_[A-Za-z0-9_]+$"));
    if (!name.match(table).hasMatch())
        throw Error(QStringLiteral("Not a table of descriptions: ") + table);
    return table;
}

struct NamedColor
{
    const char* caption;
    QColor color;
};

const NamedColor kColors[] = {
    {"Black", QColor(0, 0, 0)},         {"Maroon", QColor(128, 0, 0)},   {"Green", QColor(0, 128, 0)},
    {"Olive", QColor(128, 128, 0)},     {"Navy", QColor(0, 0, 128)},     {"Purple", QColor(128, 0, 128)},
    {"Teal", QColor(0, 128, 128)},      {"Gray", QColor(128, 128, 128)}, {"Silver", QColor(192, 192, 192)},
    {"Red", QColor(255, 0, 0)},         {"Lime", QColor(0, 255, 0)},     {"Yellow", QColor(255, 255, 0)},
    {"Blue", QColor(0, 0, 255)},        {"Fuchsia", QColor(255, 0, 255)}, {"Aqua", QColor(0, 255, 255)},
    {"White", QColor(255, 255, 255)}};

QIcon swatch(const QColor& color)
{
    QPixmap pixmap(20, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QApplication::palette().color(QPalette::Text));
    p.setBrush(color);
    // The outline reaches one pixel past the given width and height, so 19 by 13 fills the 20 by
    // 14 picture exactly.
    p.drawRect(0, 0, 19, 13);
    return QIcon(pixmap);
}

} // namespace

// The toolbar is built before the signals are connected, because the undo, redo, cut and paste
// actions used there are made in buildToolbar. The frame starts read-only, as no record is shown
// yet.
TfrmRich::TfrmRich(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRich"));
    m_query = new SqlQuery(this);
    m_query->setObjectName(QStringLiteral("qrDescription"));
    m_record = new ClientDataSet(this);
    m_record->setObjectName(QStringLiteral("cdDescription"));
    m_record->setProvider(m_query);
    m_record->setAfterOpen([](DataSet& d) {
        Field& description = d.fieldByName(QStringLiteral("Description"));
        description.setReadOnly(false);
        description.setTag(description.tag() | kWrittenFieldTag);
    });
    // through the record writer, as every edit of a record: the change log
    // and the automation events see a changed description too, and a row
    // saved meanwhile by someone else is asked about, never overwritten
    m_record->setBeforePost([this](DataSet& d) {
        if (!dmModify)
            throw Error(QStringLiteral("The descriptions have no record writer"));
        dmModify->SaveRecord(checkedTable(m_table), d);
    });
    m_editor = new RichTextEdit(this);
    m_ruler = new RichRuler(this);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("StandardToolBar"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_formatBar = new QToolBar(this);
    m_formatBar->setObjectName(QStringLiteral("FormatToolBar"));
    buildToolbar();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_formatBar);
    layout->addWidget(m_ruler);
    layout->addWidget(m_editor, 1);

    connect(m_editor, &QTextEdit::cursorPositionChanged, this, &TfrmRich::selectionChanged);
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this, &TfrmRich::selectionChanged);
    connect(m_editor, &QTextEdit::undoAvailable, m_undo, &QAction::setEnabled);
    connect(m_editor, &QTextEdit::redoAvailable, m_redo, &QAction::setEnabled);
    connect(m_editor, &QTextEdit::copyAvailable, m_cut, [this](bool yes) {
        m_cut->setEnabled(yes && !m_readOnly);
        m_copy->setEnabled(yes);
    });
    connect(m_editor, &RichTextEdit::linkActivated, this, [](const QUrl& url) { linkHandler()(url); });
    // A failed save needs no handling here: the text stays changed in the editor, and the next
    // Post tries again.
    connect(m_editor, &RichTextEdit::focusLost, this, [this] { Post(); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        m_paste->setEnabled(!m_readOnly && data && (data->hasText() || data->hasImage() || data->hasHtml()));
    });
    connect(m_ruler, &RichRuler::indentsChanged, this, [this](qreal first, qreal left, qreal right) {
        if (m_readOnly)
            return;
        // With first at 9 and left at 18 points the left margin is 27 points or 36 pixels and the
        // text indent -24 pixels: the first line starts at 12 pixels, the others at 36. Merging
        // leaves the paragraph's other properties alone.
        QTextBlockFormat f;
        // the ruler's left indent counts from the first line's
        f.setLeftMargin((first + left) * kPixelsPerPoint);
        f.setTextIndent(-left * kPixelsPerPoint);
        f.setRightMargin(right * kPixelsPerPoint);
        m_editor->textCursor().mergeBlockFormat(f);
    });
    SetReadOnly(true);
}

TfrmRich::~TfrmRich()
{
    if (SharedRichFrame == this)
        SharedRichFrame = nullptr;
}

// Takes effect for every frame at the next click. The handler is called without a test, so an
// empty function must not be passed.
void TfrmRich::setLinkHandler(std::function<void(const QUrl&)> handler)
{
    linkHandler() = std::move(handler);
}

void TfrmRich::buildToolbar()
{
    // two rows: the file, clipboard and undo commands, then the formatting
    QToolBar* bar = m_toolbar;
    // With edit true the command joins m_editActions, which SetReadOnly switches off; saving to a
    // file, printing and copying pass false and stay usable in a read-only text.
    const auto action = [this, &bar](const QString& text, const QKeySequence& key, auto slot, bool edit = true) {
        QAction* a = bar->addAction(TranslateText(text));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { runCommand(this, slot); });
        if (edit)
            m_editActions.append(a);
        return a;
    };
    action(QStringLiteral("Save description"), {}, [this] { Post(); })
        ->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    action(QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { openFile(); });
    action(QStringLiteral("Paste Picture"), {}, [this] { pastePicture(); });
    action(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saveFile(); }, false);
    action(QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { print(); }, false);
    bar->addSeparator();
    m_cut = action(QStringLiteral("Cu&t"), QKeySequence::Cut, [this] { m_editor->cut(); });
    m_copy = action(QStringLiteral("&Copy"), QKeySequence::Copy, [this] { m_editor->copy(); }, false);
    m_paste = action(QStringLiteral("&Paste"), QKeySequence::Paste, [this] { m_editor->paste(); });
    m_undo = action(QStringLiteral("&Undo"), QKeySequence::Undo, [this] { m_editor->undo(); });
    m_redo = action(QStringLiteral("&Redo"), QKeySequence::Redo, [this] { m_editor->redo(); });
    bar = m_formatBar;
    m_fontName = new QFontComboBox(bar);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    m_fontName->setMaximumWidth(150);
    bar->addWidget(m_fontName);
    // selectionChanged also sets this box, which fires the same signal; applyCharFormat ignores it
    // while m_updating is set.
    connect(m_fontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        applyCharFormat(f);
    });
    m_fontSize = new QSpinBox(bar);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setRange(1, 200);
    bar->addWidget(m_fontSize);
    connect(m_fontSize, &QSpinBox::valueChanged, this, [this](int size) {
        QTextCharFormat f;
        f.setFontPointSize(size);
        applyCharFormat(f);
    });
    for (bool background : {false, true}) {
        auto* button = new QToolButton(bar);
        button->setText(TranslateText(background ? QStringLiteral("Background") : QStringLiteral("Color")));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(colorMenu(background));
        // addWidget returns an action that stands for the button, so it can be switched off along
        // with the other edit actions.
        m_editActions.append(bar->addWidget(button));
    }
    // toggled also fires when selectionChanged sets the check marks. The test here is needed
    // beside the one in applyCharFormat, because alignment and bullets change the text without
    // going through it.
    const auto check = [&](const QString& text, const QKeySequence& key, auto apply) {
        QAction* a = bar->addAction(TranslateText(text));
        a->setCheckable(true);
        a->setShortcut(key);
        connect(a, &QAction::toggled, this, [this, apply](bool on) {
            if (!m_updating && !m_readOnly)
                apply(on);
        });
        m_editActions.append(a);
        return a;
    };
    m_bold = check(QStringLiteral("Bold"), QKeySequence::Bold, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        applyCharFormat(f);
    });
    m_italic = check(QStringLiteral("Italic"), QKeySequence::Italic, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        applyCharFormat(f);
    });
    m_underline = check(QStringLiteral("Underline"), QKeySequence::Underline, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        applyCharFormat(f);
    });
    bar->addSeparator();
    // The group is exclusive: choosing one alignment unchecks another, whose signal with on =
    // false is ignored. The value kept as data lets selectionChanged find the matching button.
    m_align = new QActionGroup(this);
    const std::pair<const char*, Qt::Alignment> aligns[] = {
        {"Align Left", Qt::AlignLeft}, {"Center", Qt::AlignHCenter}, {"Align Right", Qt::AlignRight}};
    for (const auto& [text, align] : aligns) {
        QAction* a = check(QLatin1String(text), {}, [this, align = align](bool on) {
            if (on)
                m_editor->setAlignment(align);
        });
        a->setData(int(align));
        m_align->addAction(a);
    }
    m_bullets = check(QStringLiteral("Bullets"), {}, [this](bool on) {
        QTextCursor cursor = m_editor->textCursor();
        if (on) {
            QTextListFormat f;
            f.setStyle(QTextListFormat::ListDisc);
            cursor.createList(f);
        } else if (QTextList* list = cursor.currentList()) {
            // Only the paragraph at the cursor leaves the list. It keeps the list's indent as its
            // own, so the format is read after remove and its indent set back to 0.
            list->remove(cursor.block());
            QTextBlockFormat plain = cursor.blockFormat();
            plain.setIndent(0);
            cursor.setBlockFormat(plain);
        }
    });
}

// Serves both the text and the background colour. The automatic entry takes the palette's colour
// when the menu is built and puts it into the text as a fixed colour like the others.
QMenu* TfrmRich::colorMenu(bool background)
{
    auto* menu = new QMenu(this);
    auto* group = new QActionGroup(menu);
    const auto add = [&](const QString& caption, const QColor& color) {
        QAction* a = menu->addAction(swatch(color), caption);
        a->setCheckable(true);
        a->setData(color);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, background, color] {
            QTextCharFormat f;
            if (background)
                f.setBackground(color);
            else
                f.setForeground(color);
            applyCharFormat(f);
        });
    };
    for (const NamedColor& c : kColors)
        add(TranslateText(QLatin1String(c.caption)), c.color);
    add(TranslateText(QStringLiteral("(automatic)")),
        QApplication::palette().color(background ? QPalette::Base : QPalette::Text));
    connect(menu, &QMenu::aboutToShow, this, [this, menu, background] {
        const QTextCharFormat f = m_editor->currentCharFormat();
        const QColor current = background ? f.background().color() : f.foreground().color();
        for (QAction* a : menu->actions())
            a->setChecked(a->data().value<QColor>() == current);
    });
    return menu;
}

// The format holds only the properties to change, and merging leaves the rest: making a word bold
// keeps its font and colour.
void TfrmRich::applyCharFormat(const QTextCharFormat& format)
{
    if (m_updating || m_readOnly)
        return;
    // the selection when there is one, else what is typed next
    QTextCursor cursor = m_editor->textCursor();
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    m_editor->mergeCurrentCharFormat(format);
}

// Setting the controls fires their change signals, which would format the text by themselves;
// m_updating stays up until the last one is set.
void TfrmRich::selectionChanged()
{
    m_updating = true;
    const QTextCharFormat f = m_editor->currentCharFormat();
    const QTextBlockFormat b = m_editor->textCursor().blockFormat();
    m_bold->setChecked(f.fontWeight() >= QFont::DemiBold);
    m_italic->setChecked(f.fontItalic());
    m_underline->setChecked(f.fontUnderline());
    m_bullets->setChecked(m_editor->textCursor().currentList() != nullptr);
    // An unset size reads as 0 and falls back to the editor's font. A size of 10.5 shows as 10,
    // but that is not written back to the text.
    m_fontSize->setValue(int(f.fontPointSize() > 0 ? f.fontPointSize() : m_editor->font().pointSizeF()));
    const QString family = f.fontFamilies().toStringList().value(0);
    m_fontName->setCurrentFont(QFont(family.isEmpty() ? m_editor->font().family() : family));
    for (QAction* a : m_align->actions()) {
        const Qt::Alignment align = Qt::Alignment(a->data().toInt());
        // The mask drops the vertical and absolute bits, which would make the comparison fail.
        // Justified text matches no button and leaves all three off.
        a->setChecked((b.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) == align);
    }
    // The reverse of the ruler's handler: a margin of 36 and an indent of -24 pixels give 18 for
    // left and 9 for first. A positive text indent gives a left of 0 instead of a negative one.
    const qreal left = std::max<qreal>(0, -b.textIndent() / kPixelsPerPoint);
    m_ruler->setIndents(std::max<qreal>(0, (b.leftMargin() + b.textIndent()) / kPixelsPerPoint), left,
                        b.rightMargin() / kPixelsPerPoint);
    m_updating = false;
}

// Post saves nothing while the text is read-only, so changed text has to be posted before this is
// switched on. The loop enables every edit action alike; undo, redo and cut are set after it
// because they also depend on the undo history and the selection.
void TfrmRich::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_editor->setReadOnly(readOnly);
    m_editor->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                               : Qt::TextEditorInteraction);
    for (QAction* a : m_editActions)
        a->setEnabled(!readOnly);
    m_fontName->setEnabled(!readOnly);
    m_fontSize->setEnabled(!readOnly);
    m_ruler->setEnabled(!readOnly);
    m_undo->setEnabled(!readOnly && m_editor->document()->isUndoAvailable());
    m_redo->setEnabled(!readOnly && m_editor->document()->isRedoAvailable());
    m_cut->setEnabled(!readOnly && m_editor->textCursor().hasSelection());
}

bool TfrmRich::isChanged() const
{
    return m_bound && m_editor->document()->isModified();
}

// Reads the row of m_table and m_id afresh and drops whatever the editor holds, so a caller that
// wants to keep the text posts first.
void TfrmRich::load()
{
    m_record->close();
    m_query->setConnection(&dmConnection->ADOConnection());
    m_query->setSql(QStringLiteral("select id, Description from ") + checkedTable(m_table)
                    + QStringLiteral(" where id = :id"));
    m_query->paramByName(QStringLiteral("id")).setAsInteger(m_id);
    m_record->open();
    showRow();
}

// Shows the row m_record already holds, without reading again. Filling the document must not count
// as the user's edit, so the undo history and the modified flag are reset afterwards; otherwise
// Undo could bring back the previous record's text.
void TfrmRich::showRow()
{
    QTextDocument* doc = m_editor->document();
    doc->setDefaultFont(QApplication::font());
    m_bound = m_record->isActive() && !m_record->isEmpty();
    if (!m_bound) {
        doc->clear();
    } else {
        const QString text = m_record->fieldByName(QStringLiteral("Description")).asString();
        RtfReader::read(text.toUtf8(), *doc);
    }
    doc->clearUndoRedoStacks();
    doc->setModified(false);
    selectionChanged();
}

// The table name is checked first, so a bad one throws before anything changes. Post has to come
// before m_table, m_id and the read-only state are replaced, because it saves with the old ones.
// False means the old text could not be saved and is still on show.
bool TfrmRich::ShowRecord(const QString& table, qint64 id, bool readOnly)
{
    checkedTable(table);
    if (!Post())
        return false;
    m_table = table;
    m_id = id;
    SetReadOnly(readOnly);
    load();
    if (!m_bound)
        SetReadOnly(true); // no record: nothing to edit
    return true;
}

// True lets the caller go on: there was nothing to save, the text is saved, the row is gone or the
// user took the stored text. False leaves the text bound and changed, and ShowRecord then stays
// with the old record.
bool TfrmRich::Post()
{
    if (!isChanged() || m_readOnly)
        return true;
    // A message shown during the save can take the focus from the editor, and focusLost calls Post
    // again; the inner call is turned away.
    if (m_posting)
        return false;
    m_posting = true;
    const auto done = qScopeGuard([this] { m_posting = false; });
    try {
        // RTF is 7-bit text: it goes into the long-text column as it is
        const QString rtf = QString::fromLatin1(RtfWriter::write(*m_editor->document()));
        // the row as it was read, not as it is now: the writer compares the
        // stored text with the one the user started from
        m_record->edit();
        m_record->fieldByName(QStringLiteral("Description")).setAsString(rtf);
        m_record->post();
        // Only a post that did not throw gets here; clearing the flag earlier would let a failed
        // text pass as saved.
        m_editor->document()->setModified(false);
        return true;
    } catch (const RecordDeletedMeanwhile&) {
        // the user has been told: there is no record to hold the text any more
        showRow();
        SetReadOnly(true);
        return true;
    } catch (const Abort&) {
        // the writer asked about a newer row
        if (m_record->isEditing()) {
            // back to editing: the text stays bound and changed
            m_record->cancel();
            return false;
        }
        // he took the stored description instead of his: it is what he sees
        showRow();
        return true;
    } catch (const std::exception& e) {
        // The document holds the text, so the edit on the row can be cancelled; the next Post
        // starts it anew.
        if (m_record->isEditing())
            m_record->cancel();
        // the text stays bound and changed: saved later or discarded, never lost quietly
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantSaveDescription"), QString::fromUtf8(e.what())),
                       mtError, MsgButtons::OK, 0);
        return false;
    }
}

// Reads the row again instead of undoing step by step, so changes that others saved meanwhile
// appear too.
void TfrmRich::Discard()
{
    if (!m_bound)
        return;
    load();
}

void TfrmRich::openFile()
{
    const QString file = ChooseOpenFile(this, QString(), QString(),
                                                      QStringLiteral("Rich Text Files (*.rtf *.RTF);;Text Files (*.txt *.TXT)"));
    refuseLiveDatabaseFile(file);
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return; // file errors are the user's to see in the dialog; nothing changes
    const QByteArray data = in.readAll();
    QTextDocument loaded;
    // The content decides, not the extension: RTF in a .txt file is read as RTF, anything else as
    // UTF-8 text.
    if (RtfReader::isRtf(data))
        RtfReader::read(data, loaded);
    else
        loaded.setPlainText(QString::fromUtf8(data));
    // Inserting through a cursor makes the opened file an edit of the current document: it can be
    // undone, and the modified flag makes Post save it.
    QTextCursor cursor(m_editor->document());
    cursor.select(QTextCursor::Document);
    cursor.insertFragment(QTextDocumentFragment(&loaded));
}

// Writes a copy: the modified flag stays, so a changed description is still to be saved. A name
// ending in .txt gets plain text without formatting, any other name RTF.
void TfrmRich::saveFile()
{
    const QString file = ChooseSaveFile(this, QString(), QString(),
                                                      QStringLiteral("Rich Text Files (*.rtf);;Text Files (*.txt)"));
    if (file.isEmpty())
        return;
    writeChosenFile(file, file.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)
                              ? m_editor->toPlainText().toUtf8()
                              : RtfWriter::write(*m_editor->document()));
}

void TfrmRich::pastePicture()
{
    const QString file = ChooseOpenFile(this, QString(), QString(),
                                                      QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    refuseLiveDatabaseFile(file);
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = in.readAll();
    if (QImage::fromData(data).isNull())
        return;
    // The address of the bytes makes the name. The resource shares the same buffer, as QByteArray
    // copies do, so no other picture can get that address while the document holds this one.
    const QString name = QStringLiteral("picture:%1").arg(reinterpret_cast<quintptr>(data.constData()));
    m_editor->document()->addResource(QTextDocument::ImageResource, QUrl(name), data);
    QTextImageFormat f;
    f.setName(name);
    m_editor->textCursor().insertImage(f);
}

// Prints the text as it stands in the editor, saved or not.
void TfrmRich::print()
{
    QPrinter printer;
    NamePrintedDocument(printer, TranslateText(ReportFooterTitle));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_editor->document()->print(&printer);
}

// The record is changed first; if the old text cannot be saved, the frame stays on its old sheet.
// setParent hides a widget, hence the show at the end. Without a sheet the frame keeps its present
// parent.
bool ShowRichText(QWidget* sheet, const QString& tableName, qint64 id, bool readOnly)
{
    if (!SharedRichFrame)
        SharedRichFrame = new TfrmRich;
    if (!SharedRichFrame->ShowRecord(tableName, id, readOnly))
        return false;
    if (sheet && SharedRichFrame->parentWidget() != sheet) {
        SharedRichFrame->setParent(sheet);
        if (!sheet->layout()) {
            auto* layout = new QVBoxLayout(sheet);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        sheet->layout()->addWidget(SharedRichFrame);
    }
    SharedRichFrame->show();
    return true;
}

// Also true when there is no frame, as nothing can be unsaved then.
bool PostRichText()
{
    return !SharedRichFrame || SharedRichFrame->Post();
}

} // namespace vcrm

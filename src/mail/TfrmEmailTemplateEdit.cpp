/*
 * Builds and runs the window in which a mail template is written: name, description and subject
 * bound to the dataset row, and a rich text body with a second tab for its HTML source.
 * LoadTemplate fills the body from the database, after the template's pictures have been written
 * to the window's own folder. Saving is driven from outside: the constructor puts two callbacks
 * into dmEmail, and these return the body and store the parts while m_editing is set, which is
 * between FormShow and FormClose. The toolbar works in both directions, sending commands to the
 * editor and being refreshed from the text at the cursor, with m_updating marking the refresh.
 */
#include "mail/TfrmEmailTemplateEdit.h"

#include "controls/ControlTypes.h"
#include "core/ServiceRoutines.h"
#include "mail/MessagePartFiles.h"
#include "mail/MailRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/MessageDocument.h"
#include "mail/TfmEmailContent.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/FileDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Returns a reference to one function-local static, so what setAttachChooser assigns here is
// shared by all windows of this class. It stays empty until set, and miAttachClick then uses the
// file dialog.
std::function<QStringList(QWidget*)>& attachChooser()
{
    static std::function<QStringList(QWidget*)> chooser;
    return chooser;
}

// The local file a picture source names, or empty for a web address.
QString localPicturePath(const QString& source)
{
    if (!source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QString();
    return QUrl(source).toLocalFile();
}

} // namespace

// The order of construction matters: the content frame must exist before its editor is captured by
// the command slots, and each action must exist before it is looked up by its object name.
TfrmEmailTemplateEdit::TfrmEmailTemplateEdit(QWidget* parent)
    : TfrmEditTemplate(parent), m_partFolder(std::make_unique<WindowPartFolder>())
{
    setObjectName(QStringLiteral("frmEmailTemplateEdit"));
    setSizeGripEnabled(true);
    auto* layout = new QGridLayout(pnlControls());
    const auto label = [&](const char* text, int row, QWidget* editor) {
        auto* l = new QLabel(TranslateText(QLatin1String(text)), pnlControls());
        l->setBuddy(editor);
        layout->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addWidget(editor, row, 1);
    };
    m_edtName = new QLineEdit(pnlControls());
    m_edtName->setObjectName(QStringLiteral("edtName"));
    label("eName:", 0, m_edtName);
    m_edtDescription = new QPlainTextEdit(pnlControls());
    m_edtDescription->setObjectName(QStringLiteral("dxDBMemo1"));
    m_edtDescription->setFixedHeight(48);
    label("eDescription:", 1, m_edtDescription);
    m_edtSubject = new QLineEdit(pnlControls());
    m_edtSubject->setObjectName(QStringLiteral("edtSubject"));
    label("Subject:", 2, m_edtSubject);
    m_cbIsPrivate = new QCheckBox(TranslateText(QStringLiteral("ePrivateTemplate")), pnlControls());
    m_cbIsPrivate->setObjectName(QStringLiteral("cbIsPrivate"));
    layout->addWidget(m_cbIsPrivate, 3, 1);

    m_pnlEditor = new QToolBar(pnlControls());
    m_pnlEditor->setObjectName(QStringLiteral("pnlEditor"));
    m_pnlEditor->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // the insert commands and the font on a second row, so that nothing
    // hides behind the bar's overflow button
    m_pnlInsert = new QToolBar(pnlControls());
    m_pnlInsert->setObjectName(QStringLiteral("pnlInsert"));
    m_pnlInsert->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* bars = new QVBoxLayout;
    bars->setSpacing(0);
    bars->addWidget(m_pnlEditor);
    bars->addWidget(m_pnlInsert);
    layout->addLayout(bars, 4, 0, 1, 2);
    m_pcDisplay = new QTabBar(pnlControls());
    m_pcDisplay->setObjectName(QStringLiteral("pcDisplay"));
    m_pcDisplay->addTab(TranslateText(QStringLiteral("eMessage")));
    m_pcDisplay->addTab(TranslateText(QStringLiteral("eSource")));
    layout->addWidget(m_pcDisplay, 5, 0, 1, 2);
    m_content = new TfmEmailContent(false, pnlControls());
    m_content->setMinimumSize(520, 260);
    layout->addWidget(m_content, 6, 0, 1, 2);
    layout->setRowStretch(6, 1);
    m_content->HideAttachments();

    // the format bar
    HtmlEditor& editor = m_content->editor();
    // Captures the editor by reference, which outlives the constructor because the object belongs
    // to m_content and not to this scope. The toolbar is refreshed after the command because a
    // click has already toggled a checkable button, whatever the text at the cursor now says.
    const auto run = [this, &editor](int commandId) {
        editor.ExecEditorCommand(commandId, true);
        UpdateToolbar();
    };
    connect(addCommand("mnuPicture", "Picture"), &QAction::triggered, this,
            [run] { run(EditorCommand::Picture); });
    for (const auto& [name, text, value] :
         {std::tuple{"mnuBold", "Bold", "Bold"}, {"mnuItalic", "Italic", "Italic"},
          {"mnuUnderline", "Underline", "Underline"}}) {
        QAction* a = addCommand(name, text, true);
        const QString valueName = QLatin1String(value);
        connect(a, &QAction::triggered, this, [this, &editor, valueName](bool on) {
            if (!m_updating)
                editor.SetEditorCommandValue(valueName, on);
        });
    }
    for (const auto& [name, text, id] :
         {std::tuple{"mnuJustifyLeft", "Align left", EditorCommand::JustifyLeft},
          {"mnuJustifyCenter", "Center", EditorCommand::JustifyCenter},
          {"mnuJustifyRight", "Align right", EditorCommand::JustifyRight},
          {"mnuOrder", "Numbering", EditorCommand::OrderedList},
          {"mnuUnorder", "Bullets", EditorCommand::UnorderedList}, {"mnuLine", "Line", EditorCommand::Line}}) {
        // Copied to a plain variable because a structured binding cannot be captured by a lambda
        // before C++20.
        const int commandId = id;
        // Line inserts something and has no on or off state at the cursor, so it alone in this
        // list is not checkable.
        QAction* a = addCommand(name, text, commandId != EditorCommand::Line);
        connect(a, &QAction::triggered, this, [this, run, commandId] {
            if (!m_updating)
                run(commandId);
        });
    }
    m_pmnuMacroses = new QMenu(this);
    m_pmnuMacroses->setObjectName(QStringLiteral("pmnuMacroses"));
    if (dmEmail)
        for (const TMacros& macro : std::as_const(dmEmail->Macros)) {
            // A macro without a text of its own is inserted as its name. The choice is made here
            // and captured by value, so the slot does not depend on the macro list later.
            const QString text = macro.InsertText.isEmpty() ? macro.Macro : macro.InsertText;
            QAction* item = m_pmnuMacroses->addAction(QStringLiteral("%1 (%2)").arg(macro.Description, macro.Macro));
            connect(item, &QAction::triggered, this, [this, text] { InsertMacro(text); });
        }
    // addCommand adds to whichever bar m_pnlEditor points at, so the member is redirected to the
    // second row and put back once that row is filled. Code that runs later, such as the macro
    // slot, has to name m_pnlInsert to find these buttons.
    QToolBar* const formatBar = m_pnlEditor;
    m_pnlEditor = m_pnlInsert; // addCommand puts the rest on the second row
    QAction* macros = addCommand("mnuMacros", "Macroses");
    macros->setMenu(m_pmnuMacroses);
    // Opens the menu at the button's lower left corner: the point (0, height) is in the button's
    // coordinates and is mapped to the screen.
    connect(macros, &QAction::triggered, this, [this] {
        if (auto* button = qobject_cast<QToolButton*>(m_pnlInsert->widgetForAction(command(QStringLiteral("mnuMacros")))))
            m_pmnuMacroses->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    connect(addCommand("miAttach", "Attach"), &QAction::triggered, this, [this] { miAttachClick(); });
    QAction* link = addCommand("mnuLink", "Link");
    link->setToolTip(TranslateText(QStringLiteral("Insert hyperlink")));
    connect(link, &QAction::triggered, this, [run] { run(EditorCommand::Link); });
    m_pnlEditor->addWidget(new QLabel(TranslateText(QStringLiteral("Font")), m_pnlEditor));
    m_edtFont = new QFontComboBox(m_pnlEditor);
    m_edtFont->setObjectName(QStringLiteral("edtFont"));
    m_pnlEditor->addWidget(m_edtFont);
    m_edtFontSize = new QComboBox(m_pnlEditor);
    m_edtFontSize->setObjectName(QStringLiteral("edtFontSize"));
    // The sizes are added in order from 1, so size n sits at index n - 1; UpdateToolbar relies on
    // this.
    for (int size = 1; size <= 7; ++size)
        m_edtFontSize->addItem(QString::number(size), size);
    m_pnlEditor->addWidget(m_edtFontSize);
    QAction* fontColor = addCommand("mnuFontColor", "Font color");
    connect(fontColor, &QAction::triggered, this, [this] { fontColorClick(); });
    // the only button of the bars with a picture: the colour it sets
    if (auto* button = qobject_cast<QToolButton*>(m_pnlEditor->widgetForAction(fontColor)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Must follow addCommand for this action, since the icon is set on the action found by name.
    showFontColor(m_fontColor);
    m_pnlEditor = formatBar;
    connect(m_edtFont, &QFontComboBox::currentFontChanged, this, [this, &editor](const QFont& font) {
        // currentFontChanged also fires when UpdateToolbar sets the box from code. Without this
        // check, merely moving the cursor into text of another font would write a font back into
        // the template.
        if (!m_updating)
            editor.SetEditorCommandValue(QStringLiteral("FontName"), font.family());
    });
    connect(m_edtFontSize, &QComboBox::activated, this, [this, &editor](int index) {
        if (!m_updating)
            editor.SetEditorCommandValue(QStringLiteral("FontSize"), m_edtFontSize->itemData(index));
    });
    if (QTextBrowser* body = m_content->HTML())
        connect(body, &QTextBrowser::cursorPositionChanged, this, [this] { UpdateToolbar(); });
    // Connected after both tabs were added, so that building the bar does not run pageChanged.
    connect(m_pcDisplay, &QTabBar::currentChanged, this, [this](int index) { pageChanged(index); });

    new LineEditBinding(m_edtName, dsMainEdit(), QStringLiteral("Name"));
    new PlainTextEditBinding(m_edtDescription, dsMainEdit(), QStringLiteral("Description"));
    new LineEditBinding(m_edtSubject, dsMainEdit(), QStringLiteral("Subject"));
    new CheckBoxBinding(m_cbIsPrivate, dsMainEdit(), QStringLiteral("IsPrivate"));

    if (dmEmail) {
        dsMainEdit()->setDataSet(&dmEmail->cdMailTemplate);
        // While the window is open the body comes from the editor, because the content has no
        // binding to the row as the other fields do. At other times the row's own Content is
        // returned, decoded from UTF-8, so a write made with the window closed keeps what is
        // stored; a null field gives a null string.
        dmEmail->editors.templateContent = [this](DataSet& row) {
            if (m_editing)
                return StoredContent();
            const Field& content = row.fieldByName(QStringLiteral("Content"));
            return content.isNull() ? QString() : QString::fromUtf8(content.asBytes());
        };
        // Does nothing unless the window is open, since the part list is read from the editor and
        // describes the template shown there.
        dmEmail->editors.storeTemplateParts = [this](qint64 templateId) {
            if (m_editing && dmEmail)
                StoreTemplateParts(dmEmail->connection(), templateId, PartSources());
        };
    }
    resize(760, 620);
}

// Both callbacks capture this window, so they are cleared before it goes; dmEmail would otherwise
// call into a destroyed object.
TfrmEmailTemplateEdit::~TfrmEmailTemplateEdit()
{
    if (dmEmail) {
        dmEmail->editors.templateContent = nullptr;
        dmEmail->editors.storeTemplateParts = nullptr;
    }
}

// Replaces the file dialog of miAttachClick for all windows of the class; passing an empty
// function brings the dialog back.
void TfrmEmailTemplateEdit::setAttachChooser(std::function<QStringList(QWidget*)> chooser)
{
    attachChooser() = std::move(chooser);
}

// The object name is the key by which command() later finds the action. The new action lands on
// the bar m_pnlEditor points at during the call.
QAction* TfrmEmailTemplateEdit::addCommand(const char* name, const char* text, bool checkable)
{
    QAction* a = m_pnlEditor->addAction(TranslateText(QLatin1String(text)));
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    return a;
}

QAction* TfrmEmailTemplateEdit::command(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

// Resets what was kept for the previous template, then loads the given one; an id of 0 or below,
// or no dmEmail, leaves an empty message. With asCopy the inner pictures are still recorded, since
// the body refers to them, but the attachments are not listed.
void TfrmEmailTemplateEdit::LoadTemplate(qint64 templateId, bool asCopy)
{
    m_storedPictures.clear();
    m_pickedFiles.clear();
    m_content->ClearAttachments();
    m_content->editor().setBusy(false);
    m_pcDisplay->setCurrentIndex(0);
    // Setting the tab emits no signal when tab 0 is already current, so the page is switched
    // directly as well.
    m_content->ShowSource(false);
    if (templateId <= 0 || !dmEmail) {
        m_content->SetDocumentHTML(TfmEmailContent::EmptyMessageHtml());
        return;
    }
    // The files have to be on disk before the body is set below, because the body's picture links
    // are pointed at this folder.
    dmEmail->ExtractTemplateParts(templateId, m_partFolder->name());
    const QString folder = m_partFolder->path();
    QString subject = QStringLiteral(" ");
    QString html;
    dmEmail->GetTemplateText(templateId, subject, html);
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("select id, FileName, IsInner from cm_MailMessageTemplatePart where Template_id = :tid "
                            "order by id"));
    q.paramByName(QStringLiteral("tid")).setAsInteger(templateId);
    for (q.open(); !q.eof(); q.next()) {
        const qint64 id = q.fieldByName(QStringLiteral("id")).asInteger();
        // Any directory in the stored name is dropped, so "img/logo.png" is kept as "logo.png",
        // the form in which PartSources looks it up.
        const QString name = QFileInfo(q.fieldByName(QStringLiteral("FileName")).asString()).fileName();
        if (q.fieldByName(QStringLiteral("IsInner")).asInteger() != 0)
            m_storedPictures.insert(name, id);
        else if (!asCopy)
            m_content->AddAttachment(QDir(folder).filePath(name), id, true);
    }
    // the template's pictures were just written there: the body may show them
    m_content->document()->setPartFolder(folder);
    m_content->SetDocumentHTML(html.isEmpty() ? TfmEmailContent::EmptyMessageHtml()
                                              : TemplateBodyForFolder(html, folder));
    if (!m_content->Attachments().isEmpty())
        m_content->ShowAttachments();
}

// Returns the body as it is to be stored, with the links to local picture files rewritten.
// Although const, it can switch the content frame back from the source page, while the tab bar
// stays where it is.
QString TfrmEmailTemplateEdit::StoredContent() const
{
    if (m_pcDisplay->currentIndex() == 1)
        m_content->ShowSource(false); // the source page's text is what is stored
    return ReplaceLocalImageLinks(m_content->DocumentHTML());
}

// Lists the parts the template should have after saving, inner pictures first and attachments
// after them. An entry with an id stands for a part already stored and carries no path; an entry
// with id 0 names a file to be read. A body showing stored "logo.png" with id 7 and a newly
// inserted "/tmp/x.png", plus attachment 9, gives {7, "", true}, {0, "/tmp/x.png", true} and {9,
// "", false}. A stored picture no longer in the body is left out.
QList<TemplatePartSource> TfrmEmailTemplateEdit::PartSources() const
{
    QList<TemplatePartSource> parts;
    const QString folder = QDir(m_partFolder->path()).absolutePath();
    const QStringList& inserted = m_content->editor().InsertedPictures();
    QSet<QString> seen;
    for (const QString& source : m_content->editor().ImageSources()) {
        const QString path = localPicturePath(source);
        // A picture used twice in the body yields one part.
        if (path.isEmpty() || seen.contains(path))
            continue; // a web picture is neither rewritten nor stored
        seen.insert(path);
        const QFileInfo file(path);
        // Tested before the folder, so a file the user inserted counts as new even if its name
        // matches a stored picture.
        if (inserted.contains(path))
            parts.append({0, path, true});
        else if (file.absolutePath() == folder && m_storedPictures.contains(file.fileName()))
            parts.append({m_storedPictures.value(file.fileName()), QString(), true});
        // any other local file was not picked by the user: never read
    }
    for (const TfmEmailContent::AttachmentItem& item : m_content->Attachments()) {
        if (item.partId > 0)
            parts.append({item.partId, QString(), false});
        else if (m_pickedFiles.contains(item.path))
            parts.append({0, item.path, false});
    }
    return parts;
}

// Inserting replaces the selection, if there is one. On the message page the macro goes in as
// plain text, so markup in it is not interpreted; the cursor is a copy, but edits made through it
// change the document.
void TfrmEmailTemplateEdit::InsertMacro(const QString& text)
{
    // at the cursor of the shown page; the clipboard is left alone
    if (m_pcDisplay->currentIndex() == 1) {
        if (auto* source = m_content->findChild<QPlainTextEdit*>(QStringLiteral("Source")))
            source->insertPlainText(text);
        return;
    }
    if (QTextBrowser* body = m_content->HTML())
        body->textCursor().insertText(text);
}

void TfrmEmailTemplateEdit::miAttachClick()
{
    const QStringList files =
        attachChooser() ? attachChooser()(this)
                        : ChooseOpenFiles(this, TranslateText(QStringLiteral("Attach")));
    for (const QString& file : files) {
        // Both steps are needed: the list below shows the file, while this record is what lets
        // PartSources include it. The id 0 marks the attachment as not yet stored.
        m_pickedFiles << file;
        m_content->AddAttachment(file, 0);
    }
    if (!files.isEmpty())
        m_content->ShowAttachments();
}

// Draws a 16 by 16 icon: a black letter in the upper 12 rows and a bar of the given colour in the
// 4 rows beneath it.
QPixmap TfrmEmailTemplateEdit::FontColorGlyph(const QColor& color)
{
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, QStringLiteral("A"));
    // the bar: pixels 1 to 15 across, 12 to 15 down
    painter.fillRect(QRect(1, 12, 15, 4), color);
    return glyph;
}

// Updates the button and the colour the dialog starts from; the text itself is not touched, so
// UpdateToolbar can call this on cursor moves.
void TfrmEmailTemplateEdit::showFontColor(const QColor& color)
{
    m_fontColor = color;
    if (QAction* a = command(QStringLiteral("mnuFontColor")))
        a->setIcon(QIcon(FontColorGlyph(color)));
}

void TfrmEmailTemplateEdit::fontColorClick()
{
    const QColor color = QColorDialog::getColor(m_fontColor, this);
    // Cancelling the dialog returns an invalid colour, which leaves both the button and the text
    // as they were.
    if (!color.isValid())
        return;
    showFontColor(color);
    m_content->editor().SetEditorCommandValue(QStringLiteral("ForeColor"), HtmlEditor::ColorToBgr(color));
}

// Sets the buttons and boxes from the text at the cursor. It runs on cursor moves, after commands
// and when the window is shown, and returns at once while the editor is busy. m_updating must stay
// set until the last control is filled, because the font box signals changes made from code too.
void TfrmEmailTemplateEdit::UpdateToolbar()
{
    HtmlEditor& editor = m_content->editor();
    if (editor.isBusy())
        return;
    m_updating = true;
    const auto down = [&](const char* name, const char* value) {
        if (QAction* a = command(QLatin1String(name)))
            a->setChecked(editor.QueryEditorCommandValue(QLatin1String(value), EditorValueType::Boolean).toBool());
    };
    down("mnuBold", "Bold");
    down("mnuItalic", "Italic");
    down("mnuUnderline", "Underline");
    down("mnuJustifyLeft", "JustifyLeft");
    down("mnuJustifyCenter", "JustifyCenter");
    down("mnuJustifyRight", "JustifyRight");
    down("mnuOrder", "InsertOrderedList");
    down("mnuUnorder", "InsertUnorderedList");
    const QVariant color = editor.QueryEditorCommandValue(QStringLiteral("ForeColor"), EditorValueType::Integer);
    // Without a usable colour at the cursor the button keeps the last one.
    if (color.isValid() && !color.isNull())
        showFontColor(HtmlEditor::BgrToColor(color.toLongLong()));
    const QString family = editor.QueryEditorCommandValue(QStringLiteral("FontName"), EditorValueType::Text).toString();
    if (!family.isEmpty())
        m_edtFont->setCurrentFont(QFont(family));
    const int size = editor.QueryEditorCommandValue(QStringLiteral("FontSize"), EditorValueType::Integer).toInt();
    // A missing value converts to 0 and falls outside the range, leaving the box unchanged; size 3
    // selects index 2.
    if (size >= 1 && size <= 7)
        m_edtFontSize->setCurrentIndex(size - 1);
    m_updating = false;
}

// Index 1 is the source page, and other indexes show the message. On the way back a blank source
// is first replaced by the empty message, before ShowSource(false) takes over the source text.
void TfrmEmailTemplateEdit::pageChanged(int index)
{
    if (index == 1) {
        m_content->ShowSource(true);
        return;
    }
    auto* source = m_content->findChild<QPlainTextEdit*>(QStringLiteral("Source"));
    if (source && source->toPlainText().trimmed().isEmpty())
        source->setPlainText(TfmEmailContent::EmptyMessageHtml());
    m_content->ShowSource(false);
}

// Setting m_editing here is what makes the dmEmail callbacks use the editor. A user who is not an
// administrator cannot change the private box, and the row is set to private for them; the field
// is written only while the row is being edited.
void TfrmEmailTemplateEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    m_editing = true;
    m_pcDisplay->setCurrentIndex(0);
    const bool admin = IsCurrentUserAdmin();
    m_cbIsPrivate->setEnabled(admin);
    if (DataSet* row = MainDataSet(); !admin && row && row->isEditing())
        row->fieldByName(QStringLiteral("IsPrivate")).setValue(1);
    UpdateToolbar();
}

bool TfrmEmailTemplateEdit::FormCloseQuery(int Result)
{
    // The attachments are checked only when closing with OK; a failed check keeps the window open,
    // and cancelling skips it.
    if (Result == ModalResult::mrOk && !m_content->CheckAttachments())
        return false;
    return TfrmEditTemplate::FormCloseQuery(Result);
}

void TfrmEmailTemplateEdit::FormClose()
{
    TfrmEditTemplate::FormClose();
    // Cleared after the base class has closed, so the callbacks still read the editor during that
    // step and fall back to the stored row afterwards.
    m_editing = false;
}

} // namespace vcrm

#include "moc_TfrmEmailTemplateEdit.cpp"

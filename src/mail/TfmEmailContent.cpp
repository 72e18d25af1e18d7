/*
 * Shows one mail message, or edits the body of one being written, with its attached files listed
 * below the text. A load clears the former message, puts the pictures into a part folder, lists
 * the files, and hands the body to the document only after its folder is set, because pictures are
 * resolved while the text is laid out. A list entry carries a path and a part id; id 0 marks a
 * file on disk, any other id a part kept in the database, and opening, saving and checking all
 * branch on that. Links, printing and the menus work on the same document and list, and in edit
 * mode the owning composer supplies the header fields and has its toolbar updated.
 */
#include "mail/TfmEmailContent.h"

#include "core/MessageDlg.h"
#include "framework/addinfo/FileStore.h"
#include "mail/EmailContentOwner.h"
#include "mail/MailRoutines.h"
#include "mail/MailTools.h"
#include "mail/MailTemplateParts.h"
#include "mail/MessageDocument.h"
#include "mail/MessagePartFiles.h"
#include "mail/TdmEmail.h"
#include "platform/print/ReportLink.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"
#include "platform/widgets/FileDialogs.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The path and the part id travel with the list item, so removing an item removes them too and no
// parallel list has to be kept in step.
constexpr int kPathRole = Qt::UserRole;
constexpr int kPartIdRole = Qt::UserRole + 1;

// The four hooks are function-local statics, so they are created at first use and shared by all
// instances of the widget. An empty hook means the real desktop, dialog or printer is used.
std::function<bool(const QUrl&)>& openerHook()
{
    static std::function<bool(const QUrl&)> hook;
    return hook;
}
std::function<int(const QString&)>& questionHook()
{
    static std::function<int(const QString&)> hook;
    return hook;
}
std::function<QString(const QString&)>& saveHook()
{
    static std::function<QString(const QString&)> hook;
    return hook;
}
std::function<bool(QTextDocument&)>& printHook()
{
    static std::function<bool(QTextDocument&)> hook;
    return hook;
}

bool openWithDesktop(const QUrl& url)
{
    return openerHook() ? openerHook()(url) : QDesktopServices::openUrl(url);
}

// Expects text that is already translated. No is the default button, so pressing Enter without
// reading does not agree to anything.
bool confirmed(const QString& text)
{
    return ShowMessageDlg(text, mtConfirmation, MsgButtons::YesNo, 0, mbNo) == msgDlgModalResult(mbYes);
}

void showError(const QString& text, TMsgDlgType type)
{
    ShowMessageDlg(text, type, MsgButtons::OK, 0, mbOK);
}

// Saves an attachment to the file the user chose through `write` (one of the
// chosen-file writers): the open database is refused with its own warning,
// any other failure said as "cannot save". A received file is saved without
// the right to run it.
bool saveChosen(const QString& target, const std::function<void()>& write)
{
    // Refusal is caught first because it brings its own wording, shown as a warning; the general
    // handler would replace that with the "cannot save" text. Other exception types pass through
    // to the caller.
    try {
        write();
    } catch (const Refusal& refusal) {
        showError(refusal.message(), mtWarning);
        return false;
    } catch (const Error&) {
        showError(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), target), mtError);
        return false;
    }
    // Runs only after a successful write, and removes just the execute bits from whatever
    // permissions the new file was given.
    QFile::setPermissions(target, QFile::permissions(target)
                                      & ~(QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    return true;
}

// The attachment question: open the file or save it to disk (saving first).
int askWhatToDo(QWidget* parent, const QString& fileName)
{
    // Returns 0 for open, 1 for save and -1 when the dialog is cancelled; ProcessAttachment relies
    // on these values. Saving is preselected, so accepting the dialog unchanged does not open the
    // file.
    QDialog dialog(parent);
    dialog.setWindowTitle(TranslateText(QStringLiteral("Warning")));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(TranslateText(QStringLiteral("eAttachWarningForm")), &dialog));
    auto* name = new QLabel(fileName, &dialog);
    // The name comes from the message. As plain text, any markup in it is shown literally and not
    // rendered by the label.
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    layout->addWidget(new QLabel(TranslateText(QStringLiteral("eWhatToDoWithFile")), &dialog));
    auto* open = new QRadioButton(TranslateText(QStringLiteral("eOpenFile")), &dialog);
    auto* save = new QRadioButton(TranslateText(QStringLiteral("eSaveFileToDisk")), &dialog);
    save->setChecked(true);
    layout->addWidget(open);
    layout->addWidget(save);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return open->isChecked() ? 0 : 1;
}

// The 64 letters А..я are the bytes C0..FF in windows-1251 and KOI8-R alike,
// so the shown text is re-coded letter by letter without a codec.
QString recodeLetters(const QString& text, int direction)
{
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        // Characters outside the 64 letters stay as they are, which includes ё (U+0451), digits
        // and the ASCII of HTML tags.
        if (u < 0x0410 || u > 0x044F)
            continue;
        // The letter's place in the alphabet is added to 0xC0: а (U+0430) is 0x20 past U+0410 and
        // becomes byte 0xE0. On the way back a result of 0xC1 becomes U+0411. A result below 0xC0
        // is not one of the letters, and the character is kept.
        const QByteArray from(1, char(0xC0 + (u - 0x0410)));
        const auto to = static_cast<unsigned char>(RecodeCyrillic(from, direction).at(0));
        if (to >= 0xC0)
            c = QChar(char16_t(0x0410 + (to - 0xC0)));
    }
    return result;
}

// The value is escaped but the label is not, because the labels contain &nbsp; entities. The value
// is appended after arg() has run, so a percent sign in a subject cannot be taken for a
// placeholder.
QString headerLine(const QString& label, const QString& value, const QString& end = QStringLiteral("</br>"))
{
    return QStringLiteral("<STRONG> %1 </STRONG>").arg(label) + value.toHtmlEscaped() + end;
}

} // namespace

// The controls have to exist before the empty body is set, as SetDocumentHTML works on the
// document and the menus.
TfmEmailContent::TfmEmailContent(bool browseMode, QWidget* parent) : QWidget(parent), m_browse(browseMode)
{
    buildControls();
    SetDocumentHTML(EmptyMessageHtml());
}

TfmEmailContent::~TfmEmailContent() = default;

QString TfmEmailContent::EmptyMessageHtml()
{
    return QStringLiteral("<HTML><STYLE>body {font-family:Arial;font-size: 10pt;color: black;background-color: "
                          "#FFFFFF} P {margin-top: 0;margin-bottom: 0;}</STYLE><BODY></BODY></HTML>");
}

// Replaces the action for the whole process, not for one widget, and the same holds for the three
// setters below. Passing an empty function brings the built-in behaviour back.
void TfmEmailContent::setOpener(std::function<bool(const QUrl&)> opener)
{
    openerHook() = std::move(opener);
}
void TfmEmailContent::setAttachQuestion(std::function<int(const QString&)> question)
{
    questionHook() = std::move(question);
}
void TfmEmailContent::setSaveFileChooser(std::function<QString(const QString&)> chooser)
{
    saveHook() = std::move(chooser);
}
void TfmEmailContent::setPrinter(std::function<bool(QTextDocument&)> printer)
{
    printHook() = std::move(printer);
}

// Stacks the remote pictures bar over a splitter that holds the body pages above and the
// attachment panel below. Signals are connected before the menus are built, which is why
// UpdateMenus returns early while there is no edit menu.
void TfmEmailContent::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pnlRemote = new QWidget(this);
    m_pnlRemote->setObjectName(QStringLiteral("pnlRemote"));
    auto* remoteLayout = new QHBoxLayout(m_pnlRemote);
    remoteLayout->setContentsMargins(4, 2, 4, 2);
    remoteLayout->addWidget(new QLabel(TranslateText(QStringLiteral("msgMailRemotePicturesBlocked")), m_pnlRemote), 1);
    auto* showPictures = new QPushButton(TranslateText(QStringLiteral("msgMailShowRemotePictures")), m_pnlRemote);
    showPictures->setObjectName(QStringLiteral("btnShowRemote"));
    remoteLayout->addWidget(showPictures);
    connect(showPictures, &QPushButton::clicked, this, &TfmEmailContent::ShowRemotePictures);
    m_pnlRemote->hide();
    layout->addWidget(m_pnlRemote);

    m_splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(m_splitter, 1);

    m_pages = new QStackedWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("pcContent"));
    m_htmlView = new QTextBrowser(m_pages);
    m_htmlView->setObjectName(QStringLiteral("HTML"));
    m_document = new MessageDocument(m_htmlView);
    m_htmlView->setDocument(m_document);
    // The browser must not follow links by itself: with both settings off a click only emits
    // anchorClicked, and linkClicked decides what may be opened.
    m_htmlView->setOpenLinks(false);
    m_htmlView->setOpenExternalLinks(false);
    m_htmlView->setReadOnly(m_browse);
    // setReadOnly resets the interaction flags, so they are set after it. Plain editor interaction
    // would leave links in a message being written without a mouse response.
    if (!m_browse)
        m_htmlView->setTextInteractionFlags(Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
    m_htmlView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_editor.setEditor(m_htmlView);
    connect(m_htmlView, &QTextBrowser::anchorClicked, this, &TfmEmailContent::linkClicked);
    // Queued: the document asks for pictures while it lays itself out, and
    // showing the bar then would lay the editor out again from inside that.
    // A report still queued when the next message is loaded belongs to the
    // one before: the bar shows only for pictures the shown message has.
    connect(
        m_document, &MessageDocument::remotePicturesBlocked, m_pnlRemote,
        [this] {
            if (!m_document->blockedRemote().isEmpty())
                m_pnlRemote->show();
        },
        Qt::QueuedConnection);
    connect(m_htmlView, &QTextBrowser::cursorPositionChanged, this, &TfmEmailContent::UpdateMenus);
    connect(m_htmlView, &QTextBrowser::selectionChanged, this, &TfmEmailContent::UpdateMenus);
    m_pages->addWidget(m_htmlView);
    m_source = new QPlainTextEdit(m_pages);
    m_source->setObjectName(QStringLiteral("Source"));
    m_source->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_source->setReadOnly(m_browse);
    m_pages->addWidget(m_source);

    m_pnlAttach = new QWidget(m_splitter);
    m_pnlAttach->setObjectName(QStringLiteral("pnlAttach"));
    auto* attachLayout = new QVBoxLayout(m_pnlAttach);
    attachLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(m_pnlAttach);
    m_list->setObjectName(QStringLiteral("lwAttachment"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(32, 32));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key releases in the list reach listKeyPressed through this widget's eventFilter.
    m_list->installEventFilter(this);
    attachLayout->addWidget(m_list);
    // however small the window, a row of files shows its icons with their
    // names, and the body keeps a few lines of its own
    const int line = m_list->fontMetrics().height();
    m_list->setWordWrap(true);
    // With a line height of 16 and a frame of 1 this gives 32 + 32 + 2 + 12 = 78 pixels.
    // ShowAttachments uses the same minimum as the panel's height.
    m_pnlAttach->setMinimumHeight(m_list->iconSize().height() + 2 * line + 2 * m_list->frameWidth() + 12);
    m_pages->setMinimumHeight(5 * line);
    // Neither pane can be dragged down to nothing. The stretch factor gives extra height to the
    // body, so the row of files keeps its size when the window grows.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(0, 1);
    m_pnlAttach->hide();
    // Action 2 makes ProcessAttachment ask whether to open or save.
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ProcessAttachment(m_list->row(item), 2); });
    connect(m_list, &QListWidget::currentRowChanged, this, &TfmEmailContent::UpdateMenus);

    // The object name is how action() and UpdateMenus find an entry later. UpdateMenus uses the
    // four attachment entries without testing for null, so those names have to be changed in both
    // places together.
    const auto addAction = [this](QMenu* menu, const char* name, const char* text, auto slot) {
        QAction* a = menu->addAction(TranslateText(QString::fromLatin1(text)));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_pmnuEdit = new QMenu(this);
    m_pmnuEdit->setObjectName(QStringLiteral("pmnuEdit"));
    addAction(m_pmnuEdit, "pmiCut", "Cut", [this] { runCommand(EditorCommand::Cut); });
    addAction(m_pmnuEdit, "pmiCopy", "Copy", [this] { runCommand(EditorCommand::Copy); });
    addAction(m_pmnuEdit, "pmiPaste", "Paste", [this] { runCommand(EditorCommand::Paste); });
    addAction(m_pmnuEdit, "pmiDelete", "Delete", [this] { runCommand(EditorCommand::Delete); });
    addAction(m_pmnuEdit, "pmiSelectAll", "Select all", [this] { runCommand(EditorCommand::SelectAll); });
    m_pmnuEdit->addSeparator();
    addAction(m_pmnuEdit, "pmiUndo", "Undo", [this] { runCommand(EditorCommand::Undo); });
    addAction(m_pmnuEdit, "pmiRedo", "Redo", [this] { runCommand(EditorCommand::Redo); });
    m_pmnuEdit->addSeparator();
    QMenu* charset = m_pmnuEdit->addMenu(TranslateText(QStringLiteral("Charset")));
    charset->menuAction()->setObjectName(QStringLiteral("pmiCharset"));
    addAction(charset, "pmiConverttoKOI8R1", "Convert to KOI8-R", [this] { RecodeBody(19); });
    addAction(charset, "pmiConverttoWindows12511", "Convert to  Windows-1251", [this] { RecodeBody(12); });
    connect(m_pmnuEdit, &QMenu::aboutToShow, this, &TfmEmailContent::UpdateMenus);
    connect(m_htmlView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmnuEdit->popup(m_htmlView->viewport()->mapToGlobal(pos)); });

    m_pmnuAttach = new QMenu(this);
    m_pmnuAttach->setObjectName(QStringLiteral("pmnuAttach"));
    addAction(m_pmnuAttach, "pmiAttachSave", "Save...", [this] { attachMenuCommand(false, 1, QString()); });
    addAction(m_pmnuAttach, "pmiAttachOpen", "Open",
              [this] { attachMenuCommand(false, 0, QStringLiteral("Open selected attaches?")); });
    m_pmnuAttach->addSeparator();
    addAction(m_pmnuAttach, "pmiAttachSaveAll", "Save all...", [this] { attachMenuCommand(true, 1, QString()); });
    addAction(m_pmnuAttach, "pmiAttachOpenAll", "Open all",
              [this] { attachMenuCommand(true, 0, QStringLiteral("Open all attaches?")); });
    connect(m_pmnuAttach, &QMenu::aboutToShow, this, &TfmEmailContent::UpdateMenus);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmnuAttach->popup(m_list->viewport()->mapToGlobal(pos)); });
}

// Searches the whole tree of children, submenus included, and gives null for an unknown name.
QAction* TfmEmailContent::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

// The text is written anew by the document from its own structure, so it can differ in form from
// the HTML that was set, even when nothing was edited.
QString TfmEmailContent::DocumentHTML() const
{
    return m_document->toHtml();
}

// Common way in for a new body: loading, templates, the source page and recoding all pass here.
// The editor is marked busy only around the replacement, and the menus are then set once for the
// finished text.
void TfmEmailContent::SetDocumentHTML(const QString& html)
{
    m_editor.setBusy(true);
    m_document->setHtml(html);
    m_editor.setBusy(false);
    UpdateMenus();
}

QString TfmEmailContent::PartFolderPath() const
{
    return m_document->partFolder();
}

// In edit mode the text of the source page is parsed back into the body on return; in browse mode
// it is a read-only view and is dropped.
void TfmEmailContent::ShowSource(bool source)
{
    if (source) {
        m_source->setPlainText(DocumentHTML());
        m_pages->setCurrentWidget(m_source);
    } else {
        // The source text is taken over only when its page is the current one. Otherwise it may be
        // empty or left from an earlier visit and would overwrite the body.
        if (!m_browse && m_pages->currentWidget() == m_source)
            SetDocumentHTML(m_source->toPlainText());
        m_pages->setCurrentWidget(m_htmlView);
    }
}

// With id 0, or without the mail module, this leaves an empty message. With writeFiles the
// attached files are put on disk during the load; without it they are listed by name and read when
// wanted. A given grid gets the focus at the end, so the user can go on moving through the list.
void TfmEmailContent::LoadMessage(qint64 messageId, QWidget* grid, bool writeFiles)
{
    m_list->clear();
    HideAttachments();
    m_messageId = messageId;
    // Cleared before anything is read, so that PrintDocumentHtml cannot print the former sender
    // and subject over a message whose row is not found.
    m_header = Header();
    // the message shown before goes first: a new base URL lays the old text
    // out again, and its remote pictures would be reported for this one
    m_document->clear();
    m_document->resetRemote();
    m_document->setPartFolder(QString());
    m_pnlRemote->hide();
    QString html = EmptyMessageHtml();

    if (messageId > 0 && dmEmail) {
        std::unique_ptr<PartFolder> folder;
        try {
            folder = std::make_unique<PartFolder>(PartFolder::MessageFolderName(messageId));
        } catch (const Error&) {
            // Without a private folder nothing is written: the body shows
            // without its pictures and the files cannot be opened.
        }
        QList<QPair<QString, QString>> inlineNames; // stored name, written path
        // The body's pictures and the attached files in one reading; the
        // files' contents stay on the server until a file is wanted. The
        // pictures are written before any file, as the body needs them.
        QList<QPair<qint64, QString>> attached; // part id, stored name
        SqlQuery parts(&dmEmail->connection());
        parts.setSql(QStringLiteral("select id, filename, isinner, case when isinner = 1 then filecontent end "
                                    "as filecontent from cm_MailMessagePart "
                                    "where message_id = :id and isinner in (0, 1) order by id"));
        parts.paramByName(QStringLiteral("id")).setAsInteger(messageId);
        for (parts.open(); !parts.eof(); parts.next()) {
            const QString name = parts.fieldByName(QStringLiteral("filename")).asString();
            if (parts.fieldByName(QStringLiteral("isinner")).asInteger() == 0) {
                attached.append({parts.fieldByName(QStringLiteral("id")).asInteger(), name});
            } else if (folder) {
                const QString path = folder->write(name, parts.fieldByName(QStringLiteral("filecontent")).asBytes());
                // A picture that could not be written has an empty path and is left out of the
                // list, and the rest of the message still loads.
                if (!path.isEmpty())
                    inlineNames.append({name, path});
            }
        }
        parts.close();

        const QString folderPath = folder ? folder->path() : QString();
        for (const auto& [id, storedName] : std::as_const(attached)) {
            const QString name = CleanPartFileName(storedName);
            // Without writeFiles no file exists at this path; it carries the name for the list and
            // the tooltip, while the part id is what the contents are later read by.
            QString path = QDir(folderPath).filePath(name);
            if (writeFiles && folder) {
                SqlQuery content(&dmEmail->connection());
                content.setSql(QStringLiteral("select filecontent from cm_MailMessagePart where id = :id"));
                content.paramByName(QStringLiteral("id")).setAsInteger(id);
                content.open();
                path = folder->write(name, content.fieldByName(QStringLiteral("filecontent")).asBytes());
                // When the files were asked for, one that cannot be written ends the load with an
                // error before the body is read. Pictures are treated more leniently above.
                if (path.isEmpty())
                    throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), name));
            }
            AddAttachment(path, id);
        }

        SqlQuery content(&dmEmail->connection());
        content.setSql(QStringLiteral("select id, messagedate, content, charset, Recipients, messagesubject, "
                                      "sendername, senderaddress, messagetype, mark from cm_mailmessage "
                                      "where id = :message_id"));
        content.paramByName(QStringLiteral("message_id")).setAsInteger(messageId);
        content.open();
        if (!content.eof()) {
            // When the message row is missing, found stays false and the body stays the empty one
            // prepared at the start.
            m_header.found = true;
            m_header.senderName = content.fieldByName(QStringLiteral("sendername")).asString();
            m_header.senderAddress = content.fieldByName(QStringLiteral("senderaddress")).asString();
            // Trimming removes the two joining spaces when either part is missing, so a sender
            // without a name appears as the bare address.
            m_header.fullStyle = QString(m_header.senderName + QStringLiteral("  ") + m_header.senderAddress).trimmed();
            m_header.messageType = int(content.fieldByName(QStringLiteral("messagetype")).asInteger());
            m_header.mark = int(content.fieldByName(QStringLiteral("mark")).asInteger());
            m_header.recipients = content.fieldByName(QStringLiteral("Recipients")).asString();
            m_header.date = content.fieldByName(QStringLiteral("messagedate")).asDateTime();
            m_header.subject = content.fieldByName(QStringLiteral("messagesubject")).asString();
            const Field& body = content.fieldByName(QStringLiteral("content"));
            if (!body.isNull()) {
                html = body.asString();
                const QString macro = QLatin1String(kTempPathMacro);
                // a body kept from a template names its pictures as file:// + placeholder
                html.replace(QStringLiteral("file://") + macro, macro, Qt::CaseInsensitive);
                if (folder) {
                    // Pictures whose names had to be cleaned are pointed at
                    // the files as written; any other reference resolves
                    // inside the folder or is refused when shown.
                    const QString base = QUrl::fromLocalFile(folderPath).toString() + u'/';
                    // The pairs go first, because the loop below uses up every placeholder that is
                    // left. Placeholder plus stored name becomes the URL of the file under the
                    // name it was really written with, which may differ from the stored one.
                    for (const auto& [stored, written] : std::as_const(inlineNames))
                        html.replace(macro + stored, QUrl::fromLocalFile(written).toString());
                    while (html.contains(macro))
                        html.replace(macro, base);
                } else {
                    // Without a folder the placeholders are cut out, which leaves bare names that
                    // point to no written file.
                    html.remove(macro);
                }
            }
        }
        // Set before the text, since the document looks for its pictures in this folder as soon as
        // it lays the new body out.
        m_document->setPartFolder(folderPath);
    }
    SetDocumentHTML(html);
    ShowSource(false);
    if (grid) {
        grid->show();
        grid->setFocus();
    }
}

// Adds to the attachments already listed and does not clear them, unlike LoadMessage. The folder
// stays in a member because the listed files are used from it later; it is created at the first
// template and shared by those that follow.
void TfmEmailContent::LoadTemplate(qint64 templateId)
{
    if (!dmEmail)
        return;
    QString subject = QStringLiteral(" "); // only the body is wanted
    QString html;
    if (!m_templateFolder)
        m_templateFolder = std::make_unique<WindowPartFolder>();
    const QStringList files = dmEmail->ExtractTemplateParts(templateId, m_templateFolder->name());
    dmEmail->GetTemplateText(templateId, subject, html);
    const QString folder = m_templateFolder->path();
    html = TemplateBodyForFolder(html, folder);
    m_document->setPartFolder(folder);
    SetDocumentHTML(html.isEmpty() ? EmptyMessageHtml() : html);
    // Part id 0 makes these ordinary files on disk: they are opened and saved by path, and
    // CheckAttachments tests that they still exist.
    for (const QString& file : files)
        AddAttachment(file, 0);
}

// For a file on disk (partId 0) the path is checked first, and a refused one gives a warning and
// adds no item. For a stored part the size comes from the database, since there may be no file to
// measure.
void TfmEmailContent::AddAttachment(const QString& path, qint64 partId, bool templatePart)
{
    if (partId == 0) {
        try {
            refuseLiveDatabaseFile(path); // said when chosen, not first when sent
        } catch (const Error& e) {
            showError(e.message(), mtWarning);
            return;
        }
    }
    const qint64 size =
        partId != 0 && dmEmail ? dmEmail->GetPartFileSize(partId, templatePart) : GetLocalFileSize(path);
    const QString name = QFileInfo(path).fileName();
    auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(name, FormatByteCount(size)), m_list);
    item->setData(kPathRole, path);
    // Kept as text, and CheckAttachments compares it with the string "0", so MakeAttachmentsLocal
    // writes that same form.
    item->setData(kPartIdRole, QString::number(partId));
    item->setToolTip(path);
    QFileIconProvider& icons = NameOnlyFileIcons(); // the attached file is never opened for its icon
    QIcon icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    // An existing file gets the icon for its name. For a listed part with no file yet the theme's
    // generic icon is used, and the provider's plain file icon only if the theme has none.
    if (QFileInfo::exists(path))
        icon = icons.icon(QFileInfo(path));
    else if (icon.isNull())
        icon = icons.icon(QFileIconProvider::File);
    item->setIcon(icon);
    // isHidden looks at the panel's own flag and not at whether it is on the screen. isVisible
    // would be false for as long as the window is not shown, and each file added by then would
    // reset the splitter.
    if (m_pnlAttach->isHidden())
        ShowAttachments();
    UpdateMenus();
}

QList<TfmEmailContent::AttachmentItem> TfmEmailContent::Attachments() const
{
    QList<AttachmentItem> items;
    for (int i = 0; i < m_list->count(); ++i)
        items.append({m_list->item(i)->data(kPathRole).toString(),
                      m_list->item(i)->data(kPartIdRole).toString().toLongLong()});
    return items;
}

void TfmEmailContent::ClearAttachments()
{
    m_list->clear();
    HideAttachments();
    UpdateMenus();
}

// Turns stored parts into files on disk by clearing their ids. From then on only the path is used,
// so the files must have been written before, as LoadMessage does with writeFiles.
void TfmEmailContent::MakeAttachmentsLocal()
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setData(kPartIdRole, QStringLiteral("0"));
}

void TfmEmailContent::ShowAttachments()
{
    m_pnlAttach->show();
    // In a splitter 400 high with a panel minimum of 78, the body gets 322 and the files 78. In a
    // very low window the body's share does not fall below its own minimum.
    const int files = m_pnlAttach->minimumHeight();
    m_splitter->setSizes({qMax(m_pages->minimumHeight(), m_splitter->height() - files), files});
}

void TfmEmailContent::HideAttachments()
{
    m_pnlAttach->hide();
}

// Tests only files on disk, as a stored part needs no file. It stops at the first missing one, so
// the user sees one warning at a time; an empty list passes.
bool TfmEmailContent::CheckAttachments()
{
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (item->data(kPartIdRole).toString() != QLatin1String("0"))
            continue;
        const QString path = item->data(kPathRole).toString();
        if (!QFileInfo::exists(path)) {
            showError(TranslateText(QStringLiteral("msgMailFileNotExists"), path), mtWarning);
            return false;
        }
    }
    return true;
}

QListWidgetItem* TfmEmailContent::itemAt(int index) const
{
    return index >= 0 && index < m_list->count() ? m_list->item(index) : nullptr;
}

// Returns what the desktop reported, or false when the user declines to run a program. Both the
// file on disk and the written-out part end here, so neither way skips the question.
bool TfmEmailContent::openFile(const QString& path)
{
    // Opening a program or a desktop entry runs it: always asked, as the
    // files page does.
    if (FileStore::isExecutableType(path)
        && !confirmed(TranslateText(QStringLiteral("msgOpenExecutableFile"), path)))
        return false;
    return openWithDesktop(QUrl::fromLocalFile(path));
}

// Action 0 opens, 1 saves and 2 asks first. A file on disk is used from its path, while a stored
// part is read from the database and then saved or written out to be opened. False means cancelled
// or failed, and attachMenuCommand stops its run on it.
bool TfmEmailContent::ProcessAttachment(int index, int action)
{
    const QListWidgetItem* item = itemAt(index);
    if (!item)
        return false;
    const QString path = item->data(kPathRole).toString();
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return false;
    const qint64 partId = item->data(kPartIdRole).toString().toLongLong();
    if (action == 2) {
        const int answer = questionHook() ? questionHook()(name) : askWhatToDo(this, name);
        if (answer < 0)
            return false;
        // A negative answer has already left; 0 opens and any other answer saves, so action is 0
        // or 1 from here on.
        action = answer == 0 ? 0 : 1;
    }
    if (partId <= 0) {
        if (action == 0)
            return openFile(path);
        const QString target = saveHook() ? saveHook()(name)
                                          : ChooseSaveFile(this, TranslateText(QStringLiteral("Save...")), name);
        if (target.isEmpty())
            return false;
        // Choosing the file itself as the target counts as saved. Copying would mean overwriting
        // the very file being read.
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            return true;
        return saveChosen(target, [&] { copyToChosenFile(path, target); });
    }

    QString target;
    // The target is asked for before the contents are read, so cancelling costs no transfer from
    // the server.
    if (action == 1) {
        target = saveHook() ? saveHook()(name)
                            : ChooseSaveFile(this, TranslateText(QStringLiteral("Save...")), name);
        if (target.isEmpty())
            return false;
    }
    // The part is read by its id, and only as a file part of this message.
    QByteArray bytes;
    // Kept apart from the contents because a file of zero bytes is valid: it gives empty bytes
    // with found true, while a part that is gone leaves found false and is reported.
    bool found = false;
    if (dmEmail) {
        SqlQuery q(&dmEmail->connection());
        q.setSql(QStringLiteral("select filecontent from cm_MailMessagePart "
                                "where id = :id and message_id = :message_id and isinner = 0"));
        q.paramByName(QStringLiteral("id")).setAsInteger(partId);
        q.paramByName(QStringLiteral("message_id")).setAsInteger(m_messageId);
        q.open();
        found = !q.eof();
        if (found)
            bytes = q.fieldByName(QStringLiteral("filecontent")).asBytes();
    }
    if (!found) {
        showError(TranslateText(QStringLiteral("msgMailAttachNotFound")), mtError);
        return false;
    }
    if (action == 1)
        return saveChosen(target, [&] { writeChosenFile(target, bytes); });
    try {
        // Opening needs a real file, so the part is written into the message's folder now. The
        // path returned by write is opened, not the one in the list, as the file may not have been
        // there until this moment.
        PartFolder folder(PartFolder::MessageFolderName(m_messageId));
        target = folder.write(name, bytes, true);
    } catch (const Error& e) {
        showError(QString::fromUtf8(e.what()), mtError);
        return false;
    }
    if (target.isEmpty()) {
        showError(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), name), mtError);
        return false;
    }
    return openFile(target);
}

// The question is asked once for the whole run; the save commands pass an empty one and so skip
// it. The loop ends at the first false, so cancelling one save dialog also cancels the files after
// it.
void TfmEmailContent::attachMenuCommand(bool all, int action, const QString& question)
{
    if (!question.isEmpty() && !confirmed(TranslateText(question)))
        return;
    for (int i = 0; i < m_list->count(); ++i) {
        if (!all && !m_list->item(i)->isSelected())
            continue;
        if (!ProcessAttachment(i, action))
            break;
    }
}

bool TfmEmailContent::eventFilter(QObject* watched, QEvent* event)
{
    // The key is acted on here but still passed on, so the list's own handling goes on as usual.
    if (watched == m_list && event->type() == QEvent::KeyRelease)
        listKeyPressed(static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

void TfmEmailContent::listKeyPressed(int key)
{
    if (key == Qt::Key_Delete && !m_browse) {
        // Deleting a QListWidgetItem takes it out of its list. selectedItems returns a separate
        // list of pointers, so the loop is not disturbed while the items disappear.
        qDeleteAll(m_list->selectedItems());
        m_list->doItemsLayout();
    }
    // Checked after every key and not just Delete; hiding a panel that is already hidden changes
    // nothing.
    if (m_list->count() == 0)
        HideAttachments();
    UpdateMenus();
}

// Web and mail links go straight to the desktop. Anything else must lead to a file in the
// attachment list, and then gets the same open-or-save question as a double click; what matches
// nothing is refused with a message naming the link.
void TfmEmailContent::linkClicked(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        openWithDesktop(url);
        return;
    }
    // A local link may only name one of this message's own files.
    const QUrl resolved = url.isRelative() ? m_document->baseUrl().resolved(url) : url;
    if (resolved.isLocalFile() && MessageDocument::IsInsideFolder(resolved.toLocalFile(), m_document->partFolder())) {
        // Canonical paths are compared because one file can be spelled in several ways, for
        // example through ".." or a symbolic link.
        const QString path = QFileInfo(resolved.toLocalFile()).canonicalFilePath();
        for (int i = 0; i < m_list->count(); ++i)
            if (QFileInfo(m_list->item(i)->data(kPathRole).toString()).canonicalFilePath() == path) {
                ProcessAttachment(i, 2);
                return;
            }
    }
    showError(TranslateText(QStringLiteral("msgMailLinkRefused"), url.toDisplayString()), mtWarning);
}

void TfmEmailContent::runCommand(int commandId)
{
    m_editor.ExecEditorCommand(commandId, true);
    UpdateMenus();
}

void TfmEmailContent::UpdateMenus()
{
    // Also reached from cursor and selection signals, which may come before the menus exist.
    if (!m_pmnuEdit)
        return;
    static const char* const names[][2] = {{"pmiCut", "Cut"},   {"pmiCopy", "Copy"},          {"pmiPaste", "Paste"},
                                           {"pmiDelete", "Delete"}, {"pmiSelectAll", "SelectAll"}, {"pmiUndo", "Undo"},
                                           {"pmiRedo", "Redo"}};
    for (const auto& [object, command] : names)
        if (QAction* a = action(QString::fromLatin1(object)))
            a->setEnabled(m_editor.QueryEditorCommandValue(QString::fromLatin1(command), EditorValueType::Boolean, true)
                              .toBool());
    // Save and Open depend on a current item, the two commands for all files on the list not being
    // empty.
    const bool current = m_list->currentItem() != nullptr;
    const bool any = m_list->count() > 0;
    action(QStringLiteral("pmiAttachSave"))->setEnabled(current);
    action(QStringLiteral("pmiAttachOpen"))->setEnabled(current);
    action(QStringLiteral("pmiAttachSaveAll"))->setEnabled(any);
    action(QStringLiteral("pmiAttachOpenAll"))->setEnabled(any);
    // The composer's toolbar shows the state of the same editor, so it is updated along with the
    // menus. A widget that only browses has no toolbar to tell.
    if (!m_browse && OwnerComposer)
        OwnerComposer->UpdateToolbar();
}

// Recodes the whole HTML and sets it again. Tags and entities are ASCII, which recodeLetters
// leaves alone, so only the Cyrillic letters of the text change.
void TfmEmailContent::RecodeBody(int direction)
{
    SetDocumentHTML(recodeLetters(DocumentHTML(), direction));
}

void TfmEmailContent::ShowRemotePictures()
{
    m_pnlRemote->hide();
    m_document->FetchRemotePictures();
}

// The header lines come from the loaded message when there is one, otherwise from the composer's
// present fields with the current time, and are left out when there is neither. The body is always
// the document as it stands, including unsaved edits.
QString TfmEmailContent::PrintDocumentHtml() const
{
    QString sender, recipients, date, subject;
    bool header = true;
    if (m_messageId != 0) {
        sender = m_header.fullStyle;
        recipients = m_header.recipients;
        date = QLocale().toString(m_header.date, QLocale::ShortFormat);
        subject = m_header.subject;
    } else if (OwnerComposer) {
        sender = (OwnerComposer->AccountText() + u' ' + OwnerComposer->AccountAddress());
        const QString to = OwnerComposer->ToText();
        const QString copy = OwnerComposer->CopyText();
        // The semicolon is added only between two non-empty parts: "A" and "B" give "A;B", while
        // an empty first part and "B" give "B".
        recipients = !to.isEmpty() && !copy.isEmpty() ? QString(to + u';' + copy) : QString(to + copy);
        date = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        subject = OwnerComposer->SubjectText();
    } else {
        header = false;
    }
    QString text;
    if (header)
        text = headerLine(QStringLiteral("От:&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"), sender)
               + headerLine(QStringLiteral("Кому:&nbsp;&nbsp;&nbsp;&nbsp;"), recipients)
               + headerLine(QStringLiteral("Дата:&nbsp;&nbsp;&nbsp;&nbsp;"), date)
               + headerLine(QStringLiteral("Тема:&nbsp;&nbsp;&nbsp;&nbsp;"), subject,
                            QStringLiteral("</br></br><HR SIZE=3></br>"));
    QString body = DocumentHTML();
    // Cuts out what lies between the body tags, so the header is not put in front of a second
    // <html>. In "<html><body>Hi</body></html>" the tag opens at 6, start is 12 and end is 14,
    // which leaves "Hi". Without a body tag start is 0, and without a closing one the length -1
    // takes the rest.
    const qsizetype open = body.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    const qsizetype start = open >= 0 ? body.indexOf(u'>', open) + 1 : 0;
    const qsizetype end = body.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    body = body.mid(start, end > start ? end - start : -1);
    return text + body;
}

void TfmEmailContent::PrintContent()
{
    // A second document is printed, so the header lines do not get into the shown text. The folder
    // and the allowed files are copied before setHtml, as the pictures are looked up while that
    // text is laid out.
    MessageDocument printArea;
    printArea.setPartFolder(m_document->partFolder());
    for (const QString& file : m_document->allowedFiles())
        printArea.allowFile(file);
    printArea.setHtml(PrintDocumentHtml());
    // With a print hook set, neither a printer nor a dialog is created.
    if (printHook()) {
        printHook()(printArea);
        return;
    }
    QPrinter printer;
    // The print job is named after the loaded message's subject, or the composer's when a new
    // message is printed, and gets an empty name when there is neither.
    NamePrintedDocument(printer, m_messageId != 0 ? m_header.subject
                                 : OwnerComposer ? OwnerComposer->SubjectText()
                                                 : QString());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printArea.print(&printer);
}

} // namespace vcrm

#include "moc_TfmEmailContent.cpp"

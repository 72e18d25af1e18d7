/*
 * Edits one script in a modal dialog: the stored text is loaded into a memo, can be checked,
 * exchanged with files or filled with a default, and is stored again on OK. Execute lends the
 * editor the script's caller, the engine and the dataset; FormShow reads the script under the
 * caller's object name and btnOKClick writes it under the same name. Files and the default script
 * both enter through ReplaceText, which keeps the change undoable. The event filter sits on the
 * memo and on its viewport, and turns key presses into indentation and drags from the object
 * browser into inserted text. Failures are thrown as Error, so button and menu commands run inside
 * runCommand.
 */
#include "forms/TfrmScriptEdit.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAddInfo.h"
#include "forms/IScriptCaller.h"
#include "forms/TScriptObjectBrowser.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/ScriptHighlighter.h"

#include <QBoxLayout>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// What a drag from an item view carries; the browser is the only one here.
const QString kItemDragFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");

// The message texts keep the marks of their source ("%d", "%s"): the
// arguments go in place of the marks, in order.
QString formatMarks(const QString& format, const QStringList& args)
{
    // With the format "[Error] (%d:%d): %s" and the arguments 3, 14 and "x" the result is "[Error]
    // (3:14): x". Inserted arguments are not scanned again, so a "%s" inside an error message
    // stays as it is.
    QString text;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u'd' || format[i + 1] == u's')) {
            // value() gives an empty string when there are more marks than arguments, so a
            // translation with an extra mark does not read past the list.
            text += args.value(next++);
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

QString fileFilter()
{
    // Qt separates the filters of one string by ";;". The open and the save dialog share this
    // list.
    return TranslateText(QStringLiteral("Vantorell Script Files")) + QStringLiteral(" (*.vls);;")
           + TranslateText(QStringLiteral("All files")) + QStringLiteral(" (*)");
}

// A script file's text: UTF-8 (with or without its mark), no NUL and no
// control characters but tabs, line and page breaks.
bool isScriptText(const QByteArray& bytes, QString& text)
{
    // Stateless makes a multi-byte character cut off at the end of the data an error, instead of
    // keeping it for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    // The text is already filled in when this check fails, so the caller may use it only after a
    // true result. Empty data passes as an empty script.
    for (const QChar c : std::as_const(text))
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
            return false;
    // A mark left at the start would become an invisible first character of the script.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return true;
}

} // namespace

TfrmScriptEdit::TfrmScriptEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
    , m_toolBar(new QToolBar(pnlControls()))
    , m_splitter(new QSplitter(Qt::Horizontal, pnlControls()))
    , m_pnlObj(new QWidget(m_splitter))
    , m_tvObj(new TScriptObjectBrowser(m_pnlObj))
    , m_memo(new QPlainTextEdit(m_splitter))
    , m_highlighter(new ScriptHighlighter(m_memo->document()))
    , m_statusBar(new QStatusBar(this))
    , m_caretPanel(new QLabel(m_statusBar))
    , m_resultPanel(new QLabel(m_statusBar))
    , m_btnFillByDefault(new TWebStyleButton(Panel1()))
    , m_popup(new QMenu(this))
{
    setObjectName(QStringLiteral("frmScriptEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Script edit")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    // The actions must exist before buildEditor, which puts them on the tool bar.
    buildActions();
    buildEditor();
    resize(820, 560);
}

TfrmScriptEdit::~TfrmScriptEdit() = default;

void TfrmScriptEdit::buildActions()
{
    // Makes an action owned by the dialog. Only an action with keys is also added to the dialog
    // itself; the others act just through the tool bar.
    const auto action = [this](const char* name, const char* caption, const QKeySequence& keys = {}) {
        auto* a = new QAction(TranslateText(QString::fromLatin1(caption)), this);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a); // the keys work wherever the focus is in the editor
        }
        return a;
    };
    m_actOpen = action("OpenButton", "Open");
    m_actSave = action("SVButton", "Save");
    m_actCheck = action("CheckButton", "Check syntax");
    m_actObjBrowser = action("btnObjBrowser", "Object Browser");
    m_actObjBrowser->setCheckable(true);
    m_actObjBrowser->setChecked(true);
    // Each command has two actions, and only the menu's one carries the keys. With the same keys
    // on two enabled actions of one window, Qt would report an ambiguous shortcut and trigger
    // neither.
    QAction* pmiOpen = action("pmiOpen", "Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* pmiSave = action("pmiSave", "Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* pmiCheck = action("pmiCheck", "Check Syntax", QKeySequence(Qt::Key_F9));
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    m_popup->addActions({pmiOpen, pmiSave, pmiCheck});

    // The handlers may throw Error, so each runs inside runCommand and not straight from the
    // signal.
    for (QAction* open : {m_actOpen, pmiOpen})
        connect(open, &QAction::triggered, this, [this] { runCommand(this, [this] { OpenButtonClick(); }); });
    for (QAction* save : {m_actSave, pmiSave})
        connect(save, &QAction::triggered, this, [this] { runCommand(this, [this] { SVButtonClick(); }); });
    for (QAction* check : {m_actCheck, pmiCheck})
        connect(check, &QAction::triggered, this, [this] { runCommand(this, [this] { CheckSyntax(); }); });
    // Connected after the button was checked above, so the initial state does not call the
    // handler. The panel starts visible, which matches the checked button.
    connect(m_actObjBrowser, &QAction::toggled, this, &TfrmScriptEdit::btnObjBrowserClick);
}

void TfrmScriptEdit::buildEditor()
{
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->addActions({m_actOpen, m_actSave});
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_actCheck);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_actObjBrowser);

    m_pnlObj->setObjectName(QStringLiteral("pnlObj"));
    auto* objLayout = new QVBoxLayout(m_pnlObj);
    objLayout->setContentsMargins(0, 0, 0, 0);
    objLayout->addWidget(m_tvObj);

    m_memo->setObjectName(QStringLiteral("ScriptMemo"));
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A tab is shown as wide as two blanks, the same step that MemoKeyPress falls back to for the
    // Tab key.
    m_memo->setTabStopDistance(m_memo->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed: key presses go to the memo itself, while drag and drop events arrive
    // at its viewport.
    m_memo->installEventFilter(this);
    m_memo->viewport()->installEventFilter(this);
    connect(m_memo, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popup->popup(m_memo->mapToGlobal(pos)); });
    connect(m_memo, &QPlainTextEdit::cursorPositionChanged, this, &TfrmScriptEdit::RefreshCaretPanel);

    // the browser on the left, the splitter to its right, the memo in the rest
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->addWidget(m_pnlObj);
    m_splitter->addWidget(m_memo);
    // Only the memo has a stretch factor, so it takes the extra width when the dialog grows and
    // the browser keeps its own.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({260, 540});
    // Dragging the handle cannot squeeze the browser to nothing; it disappears only through the
    // Object Browser button, whose checked state therefore stays true to the screen.
    m_splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(pnlControls());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter, 1);

    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_caretPanel->setObjectName(QStringLiteral("CaretPanel"));
    m_caretPanel->setMinimumWidth(90);
    m_resultPanel->setObjectName(QStringLiteral("ResultPanel"));
    m_statusBar->addWidget(m_caretPanel);
    m_statusBar->addWidget(m_resultPanel, 1);
    // The status bar and, further below, the default button are inserted into layouts built by the
    // base class, in each case behind the first item. The casts are tested because insertWidget
    // exists only in box layouts.
    if (auto* main = qobject_cast<QBoxLayout*>(this->layout()))
        main->insertWidget(1, m_statusBar);

    m_btnFillByDefault->setObjectName(QStringLiteral("WebStyleButton2"));
    m_btnFillByDefault->setCaption(TranslateText(QStringLiteral("Fill by default...")));
    m_btnFillByDefault->setAlignment(ControlTypes::taCenter);
    m_btnFillByDefault->setFixedSize(120, 21);
    connect(m_btnFillByDefault, &QPushButton::clicked, this, [this] { runCommand(this, [this] { FillByDefault(); }); });
    if (auto* buttons = qobject_cast<QBoxLayout*>(Panel1()->layout()))
        buttons->insertWidget(1, m_btnFillByDefault);
    btnScript()->hide();
}

// Returns the modal result once the dialog has closed. The caller, the engine and the dataset are
// borrowed and must live until then. The type is written vcrm::DataSet because the class has a
// member named DataSet that hides it here.
int TfrmScriptEdit::Execute(IScriptCaller& Caller, ScriptEngine& Scripter, vcrm::DataSet* Data, QWidget* Parent)
{
    TfrmScriptEdit editor(Parent);
    editor.ScriptCaller = &Caller;
    editor.Scripter = &Scripter;
    editor.DataSet = Data;
    const int result = editor.ShowModal();
    // Cleared before the editor is destroyed, so nothing that runs during its destruction can
    // reach the caller through it.
    editor.ScriptCaller = nullptr;
    return result;
}

void TfrmScriptEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    // setPlainText also clears the undo history, so the user cannot undo back to the state before
    // the stored script was loaded. Without a caller or a data module the memo starts empty.
    m_memo->setPlainText(ScriptCaller && dmAddInfo ? dmAddInfo->GetScriptBody(ScriptCaller->GetScriptObjectName())
                                                   : QString());
    // Repeated after the base class's FormShow, so the button stays hidden whatever ran there.
    btnScript()->hide();
    RefreshCaretPanel();
    SetResult(QString());
    FillObjectTree();
    m_memo->setFocus(Qt::OtherFocusReason);
}

void TfrmScriptEdit::FillObjectTree()
{
    // The type frame comes from the caller, so without a caller the browser is filled with null in
    // its place.
    m_tvObj->Fill(Scripter, DataSet, ScriptCaller ? ScriptCaller->GetTypeFrame() : nullptr);
}

QString TfrmScriptEdit::CaretPanelText() const
{
    return m_caretPanel->text();
}

QString TfrmScriptEdit::ResultPanelText() const
{
    return m_resultPanel->text();
}

void TfrmScriptEdit::RefreshCaretPanel()
{
    const QTextCursor cursor = m_memo->textCursor();
    // Qt counts blocks and positions from 0 and the panel from 1, so the start of the text reads
    // "1: 1". A tab counts as one column, however wide it is drawn.
    m_caretPanel->setText(QStringLiteral("%1: %2").arg(cursor.blockNumber() + 1).arg(cursor.positionInBlock() + 1));
}

void TfrmScriptEdit::SetResult(const QString& text)
{
    m_resultPanel->setText(text);
}

// Checks the text in the memo, which may differ from the stored one, and reports the outcome in
// the status bar and in a message. Without an engine it returns false and shows nothing.
bool TfrmScriptEdit::CheckSyntax()
{
    if (!Scripter)
        return false;
    const std::optional<ScriptSyntaxError> error = Scripter->checkSyntaxOf(m_memo->toPlainText());
    if (!error) {
        const QString text = TranslateText(QStringLiteral("Syntax checked"));
        SetResult(text);
        ShowMessageDlg(text, mtInformation, MsgButtons::OK, 0);
        return true;
    }
    const QString text = formatMarks(TranslateText(QStringLiteral("[Error] (%d:%d): %s")),
                                     {QString::number(error->line), QString::number(error->column), error->message});
    const QTextBlock block = m_memo->document()->findBlockByNumber(error->line - 1);
    if (block.isValid()) {
        QTextCursor cursor(block);
        // A block's length includes its separator, so length - 1 is the end of the line. In a line
        // of 10 characters a reported column 50 is cut from 49 steps to 10, and column 0 gives 0
        // steps instead of -1.
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                            qBound(0, error->column - 1, qMax(0, block.length() - 1)));
        m_memo->setTextCursor(cursor);
    }
    // Focus and status text are set before the modal message, so the caret already stands at the
    // error when the message closes.
    m_memo->setFocus(Qt::OtherFocusReason);
    SetResult(text);
    ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0);
    return false;
}

// Replaces the whole text as one edit block, so a single undo brings the former script back.
// setPlainText would drop the undo history instead.
void TfrmScriptEdit::ReplaceText(const QString& text)
{
    QTextCursor cursor(m_memo->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::Start);
    m_memo->setTextCursor(cursor);
}

void TfrmScriptEdit::FillByDefault()
{
    // An empty memo has nothing to lose, so the question is skipped.
    if (!m_memo->toPlainText().isEmpty()) {
        const QString question = TranslateText(QStringLiteral("Are you sure you want to set default script?"))
                                 + QStringLiteral("\n")
                                 + TranslateText(QStringLiteral("Existing script will be overwrited."));
        if (ShowMessageDlg(question, mtConfirmation, MsgButtons::YesNo, 0, mbNo) != ModalResult::mrYes)
            return;
    }
    // Without a caller this clears the memo. The default text is only in the editor now; it is
    // stored when the user confirms with OK.
    ReplaceText(ScriptCaller ? ScriptCaller->GetDefaultScript() : QString());
}

// Every check comes before ReplaceText, so a file that is refused leaves the memo as it was.
void TfrmScriptEdit::LoadFromFile(const QString& FileName)
{
    const QFileInfo info(FileName);
    // This is false for a folder as well as for a name that does not exist.
    if (!info.isFile())
        throw Error(TranslateText(QStringLiteral("The file %1 could not be read: %2"))
                        .arg(FileName, TranslateText(QStringLiteral("it is not a file"))));
    // Called before the file is opened, so an error thrown here means that this function has not
    // touched its content.
    refuseLiveDatabaseFile(FileName);
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(TranslateText(QStringLiteral("The file %1 could not be read: %2")).arg(FileName, file.errorString()));
    // read one byte past the limit: the size the file system tells may be stale
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    // A file of exactly kMaxFileSize bytes passes. The one extra byte asked for above is enough to
    // show that a file is larger, without reading the rest of it.
    if (bytes.size() > kMaxFileSize)
        throw Error(TranslateText(QStringLiteral("The file %1 is larger than %2 KB and is not read as a script."))
                        .arg(FileName)
                        .arg(kMaxFileSize / 1024));
    QString text;
    if (!isScriptText(bytes, text))
        throw Error(TranslateText(QStringLiteral("The file %1 is not a script: it holds no UTF-8 text.")).arg(FileName));
    ReplaceText(text);
}

// Writes the memo's current text as UTF-8 without a mark, which LoadFromFile accepts again. The
// stored script is not changed by this.
void TfrmScriptEdit::SaveToFile(const QString& FileName) const
{
    ChosenSaveFile file(FileName);
    // The steps run in this order and the first failure skips the rest, so nothing is committed
    // after a failed write. Only a negative count is a failure: an empty script writes 0 bytes and
    // is still saved.
    if (!file.open() || file.write(m_memo->toPlainText().toUtf8()) < 0 || !file.commit())
        throw Error(TranslateText(QStringLiteral("The file %1 could not be saved: %2")).arg(FileName, file.errorString()));
}

void TfrmScriptEdit::OpenButtonClick()
{
    const auto made = MakeFileDialog(this, TranslateText(QStringLiteral("Open")), QString(), fileFilter());
    QFileDialog& dialog = *made;
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog offers only existing files, but LoadFromFile tests again because the file may
    // vanish in between.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("vls"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        LoadFromFile(dialog.selectedFiles().constFirst());
}

void TfrmScriptEdit::SVButtonClick()
{
    const auto made = MakeFileDialog(this, TranslateText(QStringLiteral("Save")), QString(), fileFilter());
    QFileDialog& dialog = *made;
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("vls"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveToFile(dialog.selectedFiles().constFirst());
}

void TfrmScriptEdit::btnObjBrowserClick(bool down)
{
    // a hidden child of the splitter takes its handle with it
    m_pnlObj->setVisible(down);
}

void TfrmScriptEdit::btnOKClick()
{
    // The base class goes first, as it decides whether the dialog may close at all. If it does not
    // end with mrOk, nothing is checked or stored.
    TfrmEditTemplate::btnOKClick();
    if (ModalResult() != ModalResult::mrOk)
        return;
    // the dialog closes only once the text is stored
    SetModalResult(ModalResult::mrNone);
    // The result is mrNone from here on, so each throw and each early return below keeps the
    // dialog open with the user's text.
    if (!CurrentUserIsAdmin)
        throw Error(TranslateText(QStringLiteral("Only an administrator may change scripts.")));
    // A text that does not compile may be stored, but every action of its
    // section or dialog then fails: the administrator is told where, and asked.
    if (Scripter) {
        // The memo's text is checked, not the stored one. Without an engine the text is stored
        // unchecked.
        if (const std::optional<ScriptSyntaxError> error = Scripter->checkSyntaxOf(m_memo->toPlainText())) {
            const QString question = TranslateText(QStringLiteral("msgScriptStoreWithError"),
                                                   error->line, error->column, error->message);
            // Any answer but Yes, also closing the question, returns to the editor with nothing
            // stored.
            if (ShowMessageDlg(question, mtWarning, MsgButtons::YesNo, 0, mbNo) != ModalResult::mrYes)
                return;
        }
    }
    // An editor without a caller has no key to store under; it skips this step and still closes
    // with OK.
    if (ScriptCaller) {
        if (!dmAddInfo)
            throw Error(QStringLiteral("No data module for cm_EditFormScript"));
        dmAddInfo->SaveScriptBody(ScriptCaller->GetScriptObjectName(), m_memo->toPlainText());
    }
    // Reached only when nothing above threw or returned, so mrOk tells the caller of Execute that
    // the store call has completed.
    SetModalResult(ModalResult::mrOk);
}

// ---- the memo: drops from the browser and typing

bool TfrmScriptEdit::ScriptMemoDragOver(const QPoint& pos)
{
    // With no text to drop the drag is refused, and eventFilter ignores the event.
    if (m_tvObj->DragText().isEmpty())
        return false;
    // The caret follows the mouse during the drag and so shows where the text would go.
    m_memo->setTextCursor(m_memo->cursorForPosition(pos));
    m_memo->setFocus(Qt::OtherFocusReason);
    return true;
}

void TfrmScriptEdit::ScriptMemoDragDrop(const QPoint& pos)
{
    const QString text = m_tvObj->DragText();
    if (text.isEmpty())
        return;
    // The place is computed from the drop point itself. This new cursor has no selection, so the
    // dropped text replaces nothing even if the memo had a selection. The caret ends up behind the
    // inserted text.
    QTextCursor cursor = m_memo->cursorForPosition(pos);
    cursor.insertText(text);
    m_memo->setTextCursor(cursor);
}

// Returns true when it has handled the key, and the memo then never sees it. False leaves the key
// to the memo.
bool TfrmScriptEdit::MemoKeyPress(QKeyEvent* event)
{
    // Combinations with Ctrl, Alt or Meta are left to the memo. The keypad flag has to pass,
    // because Enter on the numeric keypad carries it.
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    QTextCursor cursor = m_memo->textCursor();
    const QString line = cursor.block().text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // auto-indent: the new line starts where the current one does
        qsizetype indent = 0;
        while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t'))
            ++indent;
        // The indent is cut at the caret, as blanks to its right move down with the rest of the
        // line. In "    foo" with the caret at column 2, two blanks are inserted and the other two
        // follow, so "foo" keeps its indent of 4. Copying from the line also keeps its tabs.
        cursor.insertText(QStringLiteral("\n") + line.left(qMin(indent, qsizetype(cursor.positionInBlock()))));
        m_memo->setTextCursor(cursor);
        return true;
    }
    // With a selection Tab keeps the memo's own behaviour. Shift+Tab does not come here, since Qt
    // reports it as Key_Backtab.
    if (event->key() == Qt::Key_Tab && !cursor.hasSelection()) {
        // smart tab: to the next word start of the line above, else two blanks
        const QString above = cursor.block().previous().isValid() ? cursor.block().previous().text() : QString();
        qsizetype column = cursor.positionInBlock();
        qsizetype target = column;
        // Skips the rest of the word above the caret and then the blanks behind it. Under "if a
        // then b" with the caret at column 3 the target goes to 4 and then to 5, the start of
        // "then", so two blanks are inserted. Only blanks separate words here; a tab counts as
        // part of a word.
        while (target < above.size() && above[target] != u' ')
            ++target;
        while (target < above.size() && above[target] == u' ')
            ++target;
        // When the line above has no further word, the caret goes to the next even column: from 3
        // to 4, from 4 to 6. At least one blank is therefore always inserted.
        if (target >= above.size() || target <= column)
            target = column + 2 - column % 2;
        cursor.insertText(QString(target - column, u' '));
        m_memo->setTextCursor(cursor);
        return true;
    }
    return false;
}

bool TfrmScriptEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The result goes straight back to Qt: true stops the key press here, false lets the memo
    // process it.
    if (watched == m_memo && event->type() == QEvent::KeyPress)
        return MemoKeyPress(static_cast<QKeyEvent*>(event));
    if (watched != m_memo->viewport())
        return TfrmEditTemplate::eventFilter(watched, event);
    switch (event->type()) {
    // Both events share one branch, since QDragEnterEvent derives from QDragMoveEvent and the cast
    // fits both.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Other item views use the same format, so the source is compared with the browser. A drag
        // without a known source is let through, and DragText then decides.
        const bool fromBrowser = drag->mimeData()->hasFormat(kItemDragFormat)
                                 && (!drag->source() || drag->source() == m_tvObj);
        if (!fromBrowser)
            return false; // text from elsewhere: the memo's own handling
        if (ScriptMemoDragOver(drag->position().toPoint()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        // True also after ignore(): otherwise the memo would handle the event itself and could
        // accept what was just refused.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The test of the drag is repeated for the drop, so foreign text that the memo accepted on
        // its own is also inserted by the memo.
        if (!drop->mimeData()->hasFormat(kItemDragFormat) || (drop->source() && drop->source() != m_tvObj))
            return false;
        ScriptMemoDragDrop(drop->position().toPoint());
        drop->acceptProposedAction();
        return true;
    }
    default:
        return TfrmEditTemplate::eventFilter(watched, event);
    }
}

} // namespace vcrm

#include "moc_TfrmScriptEdit.cpp"

/*
 * Edits a caller's script in a dialog and stores it as one database row. The constructor keeps a
 * copy of the caller's text, and each check hands the memo's text to the caller before compiling,
 * so the caller holds the edited text while the dialog is open. OK runs the same check, then the
 * store, and closes only when both succeed. On any other way out the destructor compares the
 * caller's text with the copy and puts the copy back if they differ.
 */
#include "forms/TfrmScriptTextEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "forms/IScriptCaller.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Translates the caption here, so pass the untranslated text; the object name is used as given.
TWebStyleButton* makeButton(QWidget* parent, const QString& name, const QString& caption, int width)
{
    auto* button = new TWebStyleButton(parent);
    button->setObjectName(name);
    button->setCaption(TranslateText(caption));
    button->setAlignment(ControlTypes::taCenter);
    button->setFixedSize(width, 21);
    return button;
}

} // namespace

TfrmScriptTextEdit::TfrmScriptTextEdit(IScriptCaller& caller, ScriptEngine& scripter, QWidget* parent)
    : QDialog(parent)
    , m_caller(caller)
    , m_scripter(scripter)
    , m_originalText(caller.GetScriptText())
    , m_memScript(new QPlainTextEdit(this))
    , m_lblStatus(new QLabel(this))
{
    setObjectName(QStringLiteral("frmScriptTextEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Script")) + QStringLiteral(" - ") + caller.GetScriptObjectName());
    m_memScript->setObjectName(QStringLiteral("memScript"));
    m_memScript->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_memScript->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memScript->setPlainText(m_originalText);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* btnDefault = makeButton(this, QStringLiteral("btnDefault"), QStringLiteral("Default script"), 110);
    auto* btnCheck = makeButton(this, QStringLiteral("btnCheck"), QStringLiteral("Check syntax"), 110);
    auto* btnOK = makeButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"), 75);
    auto* btnCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), 75);
    btnCancel->setCancelButton(true);
    btnCancel->setModalResult(ModalResult::mrCancel);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmScriptTextEdit::LoadDefaultScript);
    connect(btnCheck, &QPushButton::clicked, this, [this] { CheckSyntax(); });
    // The handler runs inside runCommand because storing can throw; the other two buttons call
    // their methods directly.
    connect(btnOK, &QPushButton::clicked, this, [this] { runCommand(this, [this] { okClicked(); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addWidget(btnCheck);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memScript, 1);
    layout->addWidget(m_lblStatus);
    layout->addLayout(buttons);
    resize(640, 480);
}

TfrmScriptTextEdit::~TfrmScriptTextEdit()
{
    // The syntax check put the edited text into the caller's scripter; the
    // caller reloads the stored script after the editor closed, but until
    // then it must run what it ran before.
    if (m_caller.GetScriptText() != m_originalText && result() != ModalResult::mrOk)
        m_caller.SetScriptText(m_originalText);
}

// Changes only the memo: the caller keeps its present text until the next CheckSyntax.
// setPlainText also clears the undo history.
void TfrmScriptTextEdit::LoadDefaultScript()
{
    m_memScript->setPlainText(m_caller.GetDefaultScript());
}

bool TfrmScriptTextEdit::CheckSyntax()
{
    // The scripter compiles what the caller holds, so the memo's text has to get there before
    // checkSyntax.
    m_caller.SetScriptText(m_memScript->toPlainText());
    const std::optional<ScriptSyntaxError> error = m_scripter.checkSyntax();
    if (!error) {
        m_lblStatus->setText(TranslateText(QStringLiteral("The script compiles.")));
        return true;
    }
    m_lblStatus->setText(TranslateText(QStringLiteral("Line %1, column %2")).arg(error->line).arg(error->column)
                         + QStringLiteral(": ") + error->message);
    const QTextBlock block = m_memScript->document()->findBlockByNumber(error->line - 1);
    if (block.isValid()) {
        QTextCursor cursor(block);
        // A block's length includes its end mark, so "abc" has length 4 and allows at most 3
        // steps. The bound keeps the cursor from running on into the next line when the column
        // lies past the end.
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                            qBound(0, error->column - 1, qMax(0, block.length() - 1)));
        m_memScript->setTextCursor(cursor);
    }
    m_memScript->setFocus();
    return false;
}

void TfrmScriptTextEdit::okClicked()
{
    // Checks again because the text may have changed since the last check; on failure the dialog
    // stays open with the error shown.
    if (!CheckSyntax())
        return;
    StoreScript(m_caller.GetScriptObjectName(), m_memScript->toPlainText());
    // Reached only after the store returned. If it throws, the result is not mrOk and the dialog
    // stays open with the text.
    done(ModalResult::mrOk);
}

void TfrmScriptTextEdit::StoreScript(const QString& Code, const QString& Text)
{
    QObject owner;
    const DataChain chain = MakeDataChain(&owner, QStringLiteral("EditFormScript"),
                                          QStringLiteral("select id, Code, ScriptBody from cm_EditFormScript "
                                                         "where Code = :Code"),
                                          false);
    SetChainBeforeOpen(chain, [Code](SqlQuery& provider) { provider.paramByName(QStringLiteral("Code")).setAsString(Code); });
    WireRecordWriter(*chain.cd, QStringLiteral("cm_EditFormScript"), {QStringLiteral("Code!100"), QStringLiteral("ScriptBody")},
                     QString());
    chain.cd->open();
    // No row for this Code yet: a new one needs its key filled in as well. An existing row already
    // has it, and only ScriptBody changes.
    if (chain.cd->isEmpty()) {
        chain.cd->append();
        chain.cd->fieldByName(QStringLiteral("Code")).setAsString(Code);
    } else {
        chain.cd->edit();
    }
    chain.cd->fieldByName(QStringLiteral("ScriptBody")).setAsString(Text);
    chain.cd->post();
}

} // namespace vcrm

#include "moc_TfrmScriptTextEdit.cpp"

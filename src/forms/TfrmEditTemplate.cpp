#include "forms/TfrmEditTemplate.h"

#include "forms/ScriptRunError.h"
#include "forms/RequiredFields.h"

#include "core/registry/ScriptLibraryRegistry.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "forms/EditFormRoutines.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmConnection.h"
#include "forms/IAddInfoFrame.h"
#include "core/TdmAddInfo.h"
#include "forms/TfrmScriptEdit.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/db/DatabaseError.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/widgets/FocusChain.h"
#include "platform/script/ScriptError.h"
#include "platform/util/Colors.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"
#include "platform/widgets/DialogInProgress.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace vcrm {

namespace {

QPointer<TfrmEditTemplate>& currentEditForm()
{
    static QPointer<TfrmEditTemplate> form;
    return form;
}

TfrmEditTemplate::ScriptEditorHook& scriptEditorHook()
{
    static TfrmEditTemplate::ScriptEditorHook hook;
    return hook;
}

// Field variables are at most this long (the first letter plus the name).
constexpr int kMaxVariableLength = 100;

// Where the background of the editor panel and the button strip comes from.
constexpr WinColor kControlsColor = 0xF7F3F0;
constexpr WinColor kButtonStripColor = 0xE9E2DC;

TWebStyleButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new TWebStyleButton(parent);
    button->setObjectName(name);
    button->setCaption(TranslateText(caption));
    button->setAlignment(ControlTypes::taCenter);
    button->setFixedSize(75, 21);
    return button;
}

// Runs a step of the dialog's OK or close (where the record is saved) as a
// command. A value the database requires that the dialog let through empty
// is named as the dialog shows the field, as the dialog's own check names
// the fields it knows to be required.
void runSavingCommand(TfrmEditTemplate& form, const std::function<void()>& step)
{
    runCommand(&form, [&] {
        try {
            step();
        } catch (const DatabaseError& error) {
            DataSet* data = form.MainDataSet();
            const Field* field = error.kind() == DatabaseError::Kind::MissingValue && data && !error.column().isEmpty()
                                     ? data->findField(error.column())
                                     : nullptr;
            if (!field)
                throw;
            throw Refusal(FormatPercentS(TranslateText(QStringLiteral("msgNeedToSetDataForField")),
                                         {RequiredFieldCaption(*field, *data, &form)}));
        }
    });
}

} // namespace

TfrmEditTemplate::TfrmEditTemplate(QWidget* parent)
    : QDialog(parent)
    , m_dsMainEdit(new DataSource(this))
    , m_scripter(std::make_unique<ScriptEngine>())
{
    setObjectName(QStringLiteral("frmEditTemplate"));
    m_dsMainEdit->setObjectName(QStringLiteral("dsMainEdit"));
    buildFrame();
    m_scripter->setResolver(this);
    m_scripter->setMessageHandler([this](const QString& text) {
        ShowMessageDlg(text, mtInformation, MsgButtons::OK, 0);
    });
    m_onControlChange = [this](QWidget* sender) { ControlChange(sender); };
    currentEditForm() = this;

}

TfrmEditTemplate::~TfrmEditTemplate()
{
    // The scripter asks this dialog for field variables: it must not outlive
    // the parts it asks.
    m_scripter->setResolver(nullptr);
    m_scripter.reset();
}

void TfrmEditTemplate::buildFrame()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    m_pnlControls = new QWidget(this);
    m_pnlControls->setObjectName(QStringLiteral("pnlControls"));
    m_pnlControls->setAutoFillBackground(true);
    QPalette background = m_pnlControls->palette();
    background.setColor(QPalette::Window, colorFromWin(kControlsColor));
    m_pnlControls->setPalette(background);
    m_pnlControls->setContentsMargins(7, 7, 7, 7);

    m_panel1 = new QFrame(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFixedHeight(29);
    m_panel1->setAutoFillBackground(true);
    QPalette strip = m_panel1->palette();
    strip.setColor(QPalette::Window, colorFromWin(kButtonStripColor));
    m_panel1->setPalette(strip);

    m_btnOK = makeButton(m_panel1, QStringLiteral("btnOK"), QStringLiteral("OK"));
    m_btnOK->setDefaultButton(true);
    m_btnCancel = makeButton(m_panel1, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    m_btnCancel->setCancelButton(true);
    m_btnCancel->setModalResult(ModalResult::mrCancel);
    m_btnScript = makeButton(m_panel1, QStringLiteral("btnScript"), QStringLiteral("Script..."));
    // OK validates in its own handler and closes only then (its ModalResult
    // would close the dialog before any check ran).
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmEditTemplate::onOkClicked);
    connect(m_btnScript, &QPushButton::clicked, this, [this] { runCommand(this, [this] { btnScriptClick(); }); });

    auto* buttons = new QHBoxLayout(m_panel1);
    buttons->setContentsMargins(7, 4, 7, 4);
    buttons->setSpacing(6);
    buttons->addWidget(m_btnScript);
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pnlControls, 1);
    layout->addWidget(m_panel1);
}

DataSet* TfrmEditTemplate::MainDataSet() const
{
    return m_dsMainEdit->dataSet();
}

TfrmEditTemplate* TfrmEditTemplate::CurrentEditForm()
{
    return currentEditForm();
}

void TfrmEditTemplate::SetScriptEditor(ScriptEditorHook hook)
{
    scriptEditorHook() = std::move(hook);
}

void TfrmEditTemplate::ApplyStandardScripterParams(ScriptEngine& Scripter, QObject* Owner)
{
    ApplyScriptLibraries(Scripter, Owner);
}

// ---- editors and their changes ----

void TfrmEditTemplate::HookControls()
{
    for (QObject* child : m_pnlControls->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control && !control->isWindow())
            HookControl(control);
    }
    // an editor laid out in a row of its own (a lookup beside its "..."
    // button, a count beside its percentage) lies on the panel as much as
    // one placed there directly; a group box, a page or a frame is a panel
    // of its own
    for (QWidget* control : m_pnlControls->findChildren<QWidget*>()) {
        if (!FieldBinding::of(control) || control->parentWidget() == m_pnlControls)
            continue;
        bool inRow = true;
        for (QWidget* p = control->parentWidget(); p && p != m_pnlControls; p = p->parentWidget())
            inRow = inRow && p->metaObject() == &QWidget::staticMetaObject;
        if (inRow)
            HookControl(control);
    }
}

void TfrmEditTemplate::HookControl(QWidget* Control)
{
    FieldBinding* binding = FieldBinding::of(Control);
    if (!binding)
        return;
    for (const ChangeRecord& record : m_changes)
        if (record.control == Control)
            return;
    m_changes.push_back({Control, binding->fieldName(), {}});
    connect(binding, &FieldBinding::valueWritten, this, [this, Control] { onEditorWritten(Control); });
}

void TfrmEditTemplate::SetEditorChangeHandler(QWidget* Editor, ControlChangeHandler handler)
{
    HookControl(Editor);
    for (ChangeRecord& record : m_changes)
        if (record.control == Editor)
            record.previous = std::move(handler);
}

QStringList TfrmEditTemplate::HookedFields() const
{
    QStringList fields;
    for (const ChangeRecord& record : m_changes)
        fields.append(record.dataField);
    return fields;
}

void TfrmEditTemplate::onEditorWritten(QWidget* editor)
{
    runCommand(this, [this, editor] {
        if (m_onControlChange)
            m_onControlChange(editor);
    });
}

void TfrmEditTemplate::ControlChange(QWidget* Sender)
{
    const auto record = std::find_if(m_changes.begin(), m_changes.end(),
                                     [Sender](const ChangeRecord& r) { return r.control == Sender; });
    if (record == m_changes.end())
        return;
    const ChangeRecord change = *record; // the handler may hook more editors
    if (change.previous)
        change.previous(Sender);
    // The binding has already written the typed value into the field, so the
    // script reads the new value.
    RunScriptMethod(QStringLiteral("OnDataChange"), QVariantList{QVariant(QStringLiteral("f") + change.dataField)});
}

// ---- focus ----

QString TfrmEditTemplate::ChosenFieldCaption(const QString&) const
{
    return {};
}

void TfrmEditTemplate::FocusField(const QString& FieldName)
{
    FindFocusControl(this, FieldName);
}

void TfrmEditTemplate::FindFocusControl(QObject* Owner, const QString& FieldName)
{
    QString name = FieldName.toUpper();
    if (name.contains(QStringLiteral("LOOKUP")))
        name.remove(0, 6);
    if (name.contains(QStringLiteral("ICON")))
        name.remove(0, 4);
    if (!Owner)
        return;
    for (QWidget* control : Owner->findChildren<QWidget*>()) {
        const FieldBinding* binding = FieldBinding::of(control);
        if (!binding)
            continue;
        const QString field = binding->fieldName().toUpper();
        if (field.isEmpty())
            continue;
        if (field.contains(name) || name.contains(field)) {
            m_focusControl = control;
            return;
        }
    }
}

QWidget* TfrmEditTemplate::GetAddInfoControl(const QString& Code) const
{
    if (!m_typeFrame)
        return nullptr;
    return m_typeFrame->GetFieldControl(Code.mid(1));
}

// ---- showing and closing ----

void TfrmEditTemplate::RefreshLookupLists()
{
    if (!DatasetsChangeTimes)
        return;
    for (LookupComboBoxBinding* binding : findChildren<LookupComboBoxBinding*>())
        if (DataSet* list = binding->lookupDataSet())
            DatasetsChangeTimes->RefreshIfChanged(list);
}

int TfrmEditTemplate::ShowModal()
{
    // Until the dialog is a modal window of its own (its show step and form
    // script run before that), the windows behind it take no input.
    const DialogInProgress pending(this);
    RefreshLookupLists();
    if (m_typeFrame) {
        m_typeFrame->BuildFieldEditors();
        m_typeFrameInitialized = true;
    }
    HookControls();
    return exec();
}

void TfrmEditTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    HookControls();
    // OnFormShow runs before the window is modal: a long script lets events
    // through, which must not reach the list the dialog's record is on
    const DialogInProgress pending(this);
    runCommand(this, [this] { FormShow(); });
}

void TfrmEditTemplate::FormShow()
{
    // Without a box of its own the cursor would stand on the first button
    // made, OK: the first keys typed would go nowhere and Enter would close.
    if (m_focusControl && m_focusControl->isEnabled() && m_focusControl->isVisibleTo(this))
        m_focusControl->setFocus(Qt::OtherFocusReason);
    else if (QWidget* first = firstFocusable(m_pnlControls))
        first->setFocus(Qt::OtherFocusReason);
    m_dsMainEdit->setEnabled(true);
    m_btnScript->setVisible(!m_btnScript->isHidden() && CurrentUserIsAdmin);
    LoadFormScript();
    RunScriptMethod(QStringLiteral("OnFormShow"), {});
}

void TfrmEditTemplate::LoadFormScript()
{
    if (dmConnection && dmAddInfo)
        SetScriptText(dmAddInfo->GetScriptBody(GetScriptObjectName()));
}

void TfrmEditTemplate::onOkClicked()
{
    m_modalResult = ModalResult::mrNone;
    bool finished = false;
    runSavingCommand(*this, [this, &finished] {
        btnOKClick();
        finished = true;
    });
    // an OK whose work failed after the result was set (a save the server
    // refused) keeps the dialog open with what the user typed, as a refused
    // close does: the failure was told, and he may try again or cancel
    if (!finished)
        m_modalResult = ModalResult::mrNone;
    if (m_modalResult != ModalResult::mrNone)
        done(m_modalResult);
}

void TfrmEditTemplate::btnOKClick()
{
    // Taking the focus makes the editor being typed in hand over its value.
    if (isVisible() && m_btnOK->isEnabled())
        m_btnOK->setFocus(Qt::OtherFocusReason);
    const QVariant allowed = RunScriptMethod(QStringLiteral("OnFormClose"), {});
    if (allowed.isValid() && !allowed.isNull() && !allowed.toBool())
        return;
    if (DataSet* data = MainDataSet()) {
        if (CheckRequiredFields(*data, this) && isVisible())
            m_modalResult = ModalResult::mrOk;
    } else if (isVisible()) {
        m_modalResult = ModalResult::mrOk;
    }
}

bool TfrmEditTemplate::FormCloseQuery(int)
{
    return true;
}

void TfrmEditTemplate::reject()
{
    done(ModalResult::mrCancel);
}

void TfrmEditTemplate::done(int result)
{
    bool mayClose = false;
    runSavingCommand(*this, [&] { mayClose = FormCloseQuery(result) && (!m_closeCheck || m_closeCheck(result)); });
    if (!mayClose)
        return;
    runCommand(this, [this] { FormClose(); });
    QDialog::done(result);
}

void TfrmEditTemplate::FormClose()
{
    m_dsMainEdit->setEnabled(false);
}

void TfrmEditTemplate::keyPressEvent(QKeyEvent* event)
{
    // Editors leave F9 alone, so it reaches the dialog from any of them.
    if (event->key() == Qt::Key_F9 && event->modifiers() == Qt::NoModifier) {
        runCommand(this, [this] { ClickLookupButton(this); });
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int TfrmEditTemplate::ShowScriptEditor(IScriptCaller& Caller, ScriptEngine& Scripter, DataSet* DataSet,
                                       QWidget* Parent)
{
    const ScriptEditorHook editor = scriptEditorHook(); // a copy: the hook may replace itself
    if (editor)
        return editor(Caller, Scripter, DataSet, Parent);
    return TfrmScriptEdit::Execute(Caller, Scripter, DataSet, Parent);
}

void TfrmEditTemplate::btnScriptClick()
{
    try {
        ShowScriptEditor(*this, *m_scripter, MainDataSet(), this);
    } catch (...) {
        LoadFormScript();
        throw;
    }
    LoadFormScript();
}

// ---- the form script ----

QString TfrmEditTemplate::GetScriptObjectName() const
{
    return objectName();
}

QString TfrmEditTemplate::GetScriptText() const
{
    return m_scripter->scriptText();
}

void TfrmEditTemplate::SetScriptText(const QString& Text)
{
    if (Text != m_scripter->scriptText())
        m_syntaxReported = false;
    m_scripter->setScriptText(Text);
    ApplyScriptLibraries(*m_scripter, this);
    ScriptTextSet(*m_scripter, GetScriptObjectName());
}

QString TfrmEditTemplate::GetDefaultScript() const
{
    const QString body = QStringLiteral("    ") + TranslateText(QStringLiteral("//Place your code here.")) + "\n";
    const QString begin = QStringLiteral("  begin                                     \n");
    const QString stamp = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    QString text = QStringLiteral("{ ")
                   + FormatPercentS(TranslateText(QStringLiteral("Default Event Handler. Generated by %s at %s")),
                                    {CurrentUserName, stamp})
                   + QStringLiteral("}") + QStringLiteral(" \n") + QStringLiteral(" \n");
    text += QStringLiteral("// ") + TranslateText(QStringLiteral("Procedure called when the form is shown.")) + "\n"
            + QStringLiteral("  procedure OnFormShow;    \n") + begin + body + QStringLiteral("  end;")
            + QStringLiteral(" \n") + QStringLiteral(" \n");
    text += QStringLiteral("// ") + TranslateText(QStringLiteral("Function called when the user press OK button.")) + "\n"
            + QStringLiteral("// ")
            + TranslateText(QStringLiteral("Return value determines whether a form is allowed to close")) + "\n"
            + QStringLiteral("  function OnFormClose: boolean;    \n") + begin + body
            + QStringLiteral("    result := true;            \n") + QStringLiteral("  end;") + QStringLiteral(" \n")
            + QStringLiteral(" \n");
    text += QStringLiteral("// ")
            + TranslateText(QStringLiteral("Occurs when the user changes the data in the edit control.")) + "\n"
            + QStringLiteral("  procedure OnDataChange(FieldName: string);    \n") + begin + body
            + QStringLiteral("  end;");
    return text;
}

QVariant TfrmEditTemplate::RunScriptMethod(const QString& Name, const QVariantList& Params)
{
    if (m_scripter->scriptText().isEmpty())
        return {};
    try {
        // A routine the script does not declare is simply not an event the
        // script wants (a form script rarely declares all three).
        if (!m_scripter->hasRoutine(Name))
            return {};
        return m_scripter->call(Name, Params);
    } catch (const Error& error) {
        ShowScriptRunError(*m_scripter, Name, error, m_syntaxReported, GetScriptObjectName());
    }
    return {};
}

// ---- field variables ----

Field* TfrmEditTemplate::variableField(const QString& name) const
{
    DataSet* data = MainDataSet();
    if (!data || name.size() < 2 || name.size() > kMaxVariableLength)
        return nullptr;
    return data->findField(name.mid(1));
}

bool TfrmEditTemplate::hasIdentifier(const QString& name) const
{
    if (variableField(name))
        return true;
    return m_typeFrame && m_typeFrame->HasFieldCode(name);
}

QVariant TfrmEditTemplate::readIdentifier(const QString& name)
{
    if (Field* field = variableField(name))
        return field->value();
    if (m_typeFrame && m_typeFrame->HasFieldCode(name))
        return m_typeFrame->GetFieldValue(name);
    throw Error(TranslateText(QStringLiteral("Unknown identifier: %1")).arg(name));
}

void TfrmEditTemplate::writeIdentifier(const QString& name, const QVariant& value)
{
    if (Field* field = variableField(name)) {
        field->setValue(value);
        return;
    }
    if (m_typeFrame && m_typeFrame->HasFieldCode(name)) {
        m_typeFrame->SetFieldValue(name, value);
        return;
    }
    throw Error(TranslateText(QStringLiteral("Unknown identifier: %1")).arg(name));
}

} // namespace vcrm

#include "moc_TfrmEditTemplate.cpp"

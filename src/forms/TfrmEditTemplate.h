#pragma once

#include "forms/IScriptCaller.h"
#include "platform/script/ScriptIdentifierResolver.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QObject;
class QWidget;

namespace vcrm {

class DataSet;
class DataSource;
class Error;
class Field;
class IAddInfoFrame;
class ScriptEngine;
class TWebStyleButton;

// The base of every modal edit dialog: a panel for the editors (pnlControls),
// OK, Cancel and Script... below it, the data source of the edited record
// (dsMainEdit) and a form script stored in cm_EditFormScript under the
// dialog's object name. The script's routines run at fixed moments:
//   OnFormShow                  when the dialog is shown;
//   OnFormClose: Boolean        on OK; False keeps the dialog open (an error
//                               or a missing routine counts as True);
//   OnDataChange(FieldName)     after the user changed a hooked editor,
//                               with "f" + the field's name.
// Inside the script the record's fields are variables: fName reads and writes
// the field Name (any first letter works), an additional-information field is
// reached by its code.
//
// Descendants set their object name (the script's key), place their editors
// on pnlControls() with bindings on dsMainEdit(), and extend btnOKClick(),
// FormShow() and FormCloseQuery() as they need. OK never closes the dialog on
// its own: btnOKClick() sets ModalResult, and the dialog closes with it after
// the handler returned, when FormCloseQuery() agrees.
class TfrmEditTemplate : public QDialog, public IScriptCaller, private ScriptIdentifierResolver
{
    Q_OBJECT
    Q_PROPERTY(QString ScriptObjectName READ GetScriptObjectName)
    Q_PROPERTY(QString ScriptText READ GetScriptText WRITE SetScriptText)
    Q_PROPERTY(bool TypeFrameInitialized READ typeFrameInitialized WRITE setTypeFrameInitialized)

public:
    using ControlChangeHandler = std::function<void(QWidget* Sender)>;

    explicit TfrmEditTemplate(QWidget* parent = nullptr);
    ~TfrmEditTemplate() override;

    QWidget* pnlControls() const { return m_pnlControls; }
    QFrame* Panel1() const { return m_panel1; }
    TWebStyleButton* btnOK() const { return m_btnOK; }
    TWebStyleButton* btnCancel() const { return m_btnCancel; }
    TWebStyleButton* btnScript() const { return m_btnScript; }
    DataSource* dsMainEdit() const { return m_dsMainEdit; }
    // The dataset of dsMainEdit, or nullptr.
    DataSet* MainDataSet() const;
    ScriptEngine& Scripter() { return *m_scripter; }

    IAddInfoFrame* TypeFrame() const { return m_typeFrame; }
    bool typeFrameInitialized() const { return m_typeFrameInitialized; }
    void setTypeFrameInitialized(bool value) { m_typeFrameInitialized = value; }
    QWidget* FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget* control) { m_focusControl = control; }

    // The change handler of every hooked editor; initially ControlChange.
    const ControlChangeHandler& OnControlChange() const { return m_onControlChange; }
    void SetOnControlChange(ControlChangeHandler handler) { m_onControlChange = std::move(handler); }
    // A handler of the editor's own, run before the template's change
    // handling (the editor's "previous" change handler).
    void SetEditorChangeHandler(QWidget* Editor, ControlChangeHandler handler);
    // The field names of the hooked editors, in hooking order (for tests and
    // the script editor's object tree).
    QStringList HookedFields() const;

    // A check the caller of the dialog adds to its closing (the edit-form
    // driver posts the edited row here, so a refused write keeps the dialog
    // open with the user's input). Asked after FormCloseQuery; false keeps
    // the dialog open. An empty check removes it.
    using CloseCheck = std::function<bool(int Result)>;
    void SetCloseCheck(CloseCheck check) { m_closeCheck = std::move(check); }

    // The result the dialog closes with when the OK handler returns (0: stays).
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }

    // What the user calls a column of the row that he chooses through a
    // control of the dialog's own, which no field binding names (a folder
    // picked from a list of actions); empty for any other column. A value so
    // chosen that another user deleted is his to choose again.
    virtual QString ChosenFieldCaption(const QString& FieldName) const;

    // Puts the cursor into the editor of FieldName when the dialog shows.
    virtual void FocusField(const QString& FieldName);
    virtual void FindFocusControl(QObject* Owner, const QString& FieldName);
    QWidget* GetAddInfoControl(const QString& Code) const;

    // Refreshes the lookup lists, builds the additional-information editors,
    // then runs the dialog modally; returns the modal result.
    virtual int ShowModal();

    // IScriptCaller
    QString GetScriptObjectName() const override;
    QString GetDefaultScript() const override;
    IAddInfoFrame* GetTypeFrame() const override { return m_typeFrame; }
    ScriptEngine& GetScripter() override { return *m_scripter; }
    QString GetScriptText() const override;
    void SetScriptText(const QString& Text) override;
    QVariant RunScriptMethod(const QString& Name, const QVariantList& Params) override;

    // Connects every editor placed directly on pnlControls that is bound to
    // a field, also one laid out in a plain row widget on it (beside its
    // button). Runs before every show, so editors added by descendants are
    // hooked; an editor is hooked once.
    void HookControls();

    void done(int result) override;
    void reject() override;

    // The dialog the user works in now (set when a dialog is created).
    static TfrmEditTemplate* CurrentEditForm();

    // The script editor the Script... buttons open: TfrmScriptEdit unless
    // another one is installed (an empty hook puts it back). Returns the
    // editor's result.
    using ScriptEditorHook = std::function<int(IScriptCaller& Caller, ScriptEngine& Scripter, DataSet* DataSet,
                                               QWidget* Parent)>;
    static void SetScriptEditor(ScriptEditorHook hook);
    // Runs the script editor on a caller's
    // script; the section lists open it too. Returns the editor's result.
    static int ShowScriptEditor(IScriptCaller& Caller, ScriptEngine& Scripter, DataSet* DataSet, QWidget* Parent);
    // Adds every registered script library (ScriptLibraryRegistry) to a
    // scripter owned by Owner; forms do it whenever they set their script
    // text, and the section frames register their objects through it too.
    static void ApplyStandardScripterParams(ScriptEngine& Scripter, QObject* Owner);

protected:
    void setTypeFrame(IAddInfoFrame* frame) { m_typeFrame = frame; } // not owned
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    virtual void FormShow();
    virtual void btnOKClick();
    // Asked before the dialog closes with Result; false keeps it open.
    virtual bool FormCloseQuery(int Result);
    virtual void FormClose();
    virtual void btnScriptClick();
    virtual void ControlChange(QWidget* Sender);
    virtual void HookControl(QWidget* Control);
    // Reopens the lookup lists of the dialog's editors whose source changed.
    void RefreshLookupLists();
    // Reads the form script from cm_EditFormScript again.
    void LoadFormScript();

private:
    struct ChangeRecord
    {
        QPointer<QWidget> control;
        QString dataField;
        ControlChangeHandler previous;
    };

    void buildFrame();
    void onOkClicked();
    void onEditorWritten(QWidget* editor);

    // ScriptIdentifierResolver: the record's fields and additional codes.
    bool hasIdentifier(const QString& name) const override;
    QVariant readIdentifier(const QString& name) override;
    void writeIdentifier(const QString& name, const QVariant& value) override;
    Field* variableField(const QString& name) const;

    QWidget* m_pnlControls;       // child
    QFrame* m_panel1;             // child
    TWebStyleButton* m_btnOK;     // child
    TWebStyleButton* m_btnCancel; // child
    TWebStyleButton* m_btnScript; // child
    DataSource* m_dsMainEdit;     // child
    std::unique_ptr<ScriptEngine> m_scripter;
    IAddInfoFrame* m_typeFrame = nullptr; // not owned: a child widget of the descendant
    bool m_typeFrameInitialized = false;
    QPointer<QWidget> m_focusControl;
    ControlChangeHandler m_onControlChange;
    std::vector<ChangeRecord> m_changes;
    int m_modalResult = 0;
    CloseCheck m_closeCheck;
    // A script that does not compile is reported once per text, not on
    // every keystroke that fires OnDataChange.
    bool m_syntaxReported = false;
};

} // namespace vcrm

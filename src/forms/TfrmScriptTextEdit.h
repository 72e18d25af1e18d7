#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace vcrm {

class IScriptCaller;
class ScriptEngine;
class TWebStyleButton;

// The plain editor of a form's script: the text, the caller's default script
// on request, a syntax check in the caller's scripter. OK stores the text as
// the ScriptBody of the caller's cm_EditFormScript row (inserted when
// missing) through the record writer; a text that does not compile is not
// stored. Cancel stores nothing.
class TfrmScriptTextEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmScriptTextEdit(IScriptCaller& caller, ScriptEngine& scripter, QWidget* parent = nullptr);
    ~TfrmScriptTextEdit() override;

    QPlainTextEdit* memScript() const { return m_memScript; }
    QLabel* lblStatus() const { return m_lblStatus; }
    // Checks the text; shows the first error with its position in the status
    // line and moves the cursor there. True when it compiles.
    bool CheckSyntax();
    void LoadDefaultScript();
    // Writes the text into cm_EditFormScript for the caller's object name.
    static void StoreScript(const QString& Code, const QString& Text);

private:
    void okClicked();

    IScriptCaller& m_caller;
    ScriptEngine& m_scripter;
    QString m_originalText;
    QPlainTextEdit* m_memScript; // child
    QLabel* m_lblStatus;         // child
};

} // namespace vcrm

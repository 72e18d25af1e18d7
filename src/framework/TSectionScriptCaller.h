#pragma once

#include "forms/IScriptCaller.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace vcrm {

// The script of a section: its text (loaded from cm_EditFormScript under the
// section frame's name), the engine that runs its event routines, and the
// default text of a new section script. Errors of a routine are shown in an
// error box and swallowed, so a faulty script never stops a command; a text
// that does not compile is reported once, not on every event. ShowMessage
// shows the program's message box.
class TSectionScriptCaller : public IScriptCaller
{
public:
    explicit TSectionScriptCaller(QString ObjectName);
    ~TSectionScriptCaller() override;
    TSectionScriptCaller(const TSectionScriptCaller&) = delete;
    TSectionScriptCaller& operator=(const TSectionScriptCaller&) = delete;

    // The key of the script; a frame knows its name only once built.
    void SetObjectName(const QString& Name) { m_objectName = Name; }
    // Reads the stored script of the object (empty when none is stored).
    void LoadScript();
    // The codes of the section's actions (null: the section has no actions
    // panel); they add their OnXxxExecute routines to the default script.
    void SetActionCodes(const QStringList* Codes);
    // The read-only script variables "SelectedID" (the current record's id)
    // and "SelectedIDs" (the ids of the selected records as text), answered
    // by the frame that owns the list.
    void SetSelection(std::function<qint64()> CurrentId, std::function<QString()> SelectedIdsText);

    QString GetScriptObjectName() const override { return m_objectName; }
    QString GetDefaultScript() const override;
    IAddInfoFrame* GetTypeFrame() const override { return nullptr; }
    ScriptEngine& GetScripter() override;
    QString GetScriptText() const override;
    void SetScriptText(const QString& Text) override;
    QVariant RunScriptMethod(const QString& Name, const QVariantList& Params) override;

private:
    class SelectionVariables;

    QString m_objectName;
    std::unique_ptr<SelectionVariables> m_selection; // declared before the engine, which asks it
    std::unique_ptr<ScriptEngine> m_engine;
    bool m_hasActions = false;
    QStringList m_actionCodes;
    bool m_syntaxReported = false; // the current text's compile error was shown
};

} // namespace vcrm

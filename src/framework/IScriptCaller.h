#pragma once

#include <QString>
#include <QVariantList>

class QObject;

namespace vcrm {

class ScriptEngine;

// A scripted form or frame as the script editor and the parts inside it see
// it: its script text (kept in cm_EditFormScript under the object's name),
// the engine that runs it and the default text offered to a new script.
class IScriptCaller
{
public:
    virtual QString GetScriptObjectName() const = 0;
    virtual QString GetDefaultScript() const = 0;
    // The additional-information frame of the caller, when it has one.
    virtual QObject* GetTypeFrame() const = 0;
    virtual ScriptEngine* GetScripter() = 0;
    virtual QString GetScriptText() const = 0;
    virtual void SetScriptText(const QString& Text) = 0;
    // Runs the routine when the script text is not empty and declares it;
    // a failing routine is reported to the user and does not reach the caller.
    // Result is invalid for a procedure or when nothing ran.
    virtual void RunScriptMethod(const QString& Name, const QVariantList& Params, QVariant& Result) = 0;

protected:
    ~IScriptCaller() = default;
};

} // namespace vcrm

#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace vcrm {

class IAddInfoFrame;
class ScriptEngine;

// A form or frame with a stored script (cm_EditFormScript, keyed by its
// component name) that the script editor edits and whose events run script
// routines.
class IScriptCaller
{
public:
    virtual ~IScriptCaller() = default;

    virtual QString GetScriptObjectName() const = 0;
    virtual QString GetDefaultScript() const = 0;
    virtual IAddInfoFrame* GetTypeFrame() const = 0; // nullptr: none
    virtual ScriptEngine& GetScripter() = 0;
    virtual QString GetScriptText() const = 0;
    virtual void SetScriptText(const QString& Text) = 0;
    // Runs the routine Name when there is a script; errors are shown to the
    // user and swallowed. The routine's result, or an invalid QVariant.
    virtual QVariant RunScriptMethod(const QString& Name, const QVariantList& Params) = 0;
};

} // namespace vcrm

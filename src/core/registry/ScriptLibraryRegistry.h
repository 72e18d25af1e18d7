#pragma once

#include <functional>

class QObject;

namespace vcrm {

class ScriptEngine;

// The routines and objects each subsystem offers user scripts. Whenever a form
// or section sets its script text, every registered library adds its part to
// the form's scripter, in the order of registration.
using TScriptLibrary = std::function<void(ScriptEngine& scripter, QObject* owner)>;
void RegisterScriptLibrary(TScriptLibrary library);
void ApplyScriptLibraries(ScriptEngine& scripter, QObject* owner);
void ClearScriptLibraries();

} // namespace vcrm

#pragma once

#include "platform/script/ScriptLexer.h"
#include "platform/script/ScriptNodes.h"

#include <memory>

namespace vcrm {
class ScriptIdentifierResolver;
class ScriptRegistry;
}

namespace vcrm::script {

// What names the compiler can bind besides the script's own.
struct CompileEnv
{
    const ScriptRegistry* local = nullptr;   // the engine's own, looked up first
    const ScriptRegistry* shared = nullptr;  // the process-wide one
    const ScriptIdentifierResolver* resolver = nullptr;
};

// Reads a whole script into a runnable program. Throws SyntaxError for the
// first error (also for undeclared identifiers and wrong argument counts).
std::unique_ptr<Program> compileScript(const QString& text, const CompileEnv& env);

} // namespace vcrm::script

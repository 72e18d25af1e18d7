#pragma once

class QString;

namespace vcrm {

class Error;
class ScriptEngine;

// Tells the user why a script routine the program called failed:
// - a script text that does not compile fails every routine alike: it is told
//   once (`compileErrorTold`), with the line and column where it fails, never
//   as a fault of the routine that happened to be called;
// - a program command the routine called and did not handle failed with its
//   own message: shown alone, as the command itself shows it;
// - anything else names the routine and, where known, the place in it.
// `scriptName` is the stored script's name (the section's or window's).
void ShowScriptRunError(ScriptEngine& engine, const QString& routine, const Error& error, bool& compileErrorTold,
                        const QString& scriptName);

// To be called when the engine took the stored script's text: a text that
// compiles ends the status line an earlier text of that script left, also
// one left by an engine gone since (a window closed and opened again).
void ScriptTextSet(ScriptEngine& engine, const QString& scriptName);

} // namespace vcrm

#pragma once

class QObject;

namespace vcrm {

class ScriptEngine;

// What the program offers every user script, beyond the dialect's own
// library and the routines each subsystem adds to the scripters
// (ScriptLibraryRegistry):
//   - global routines, seen by every scripter of the process: SendEmail,
//     SetAddInfo, GetAddInfo, ExecSQL, OpenSQL, ShowOptions, Dial, AsInt,
//     AsReal, FieldIntValueByName, FieldStrValueByName, SetControlEnabled,
//     GetDefaultID, GetDocumentCode, RefreshData;
//   - the class TSystemParams and the variable GP, which reads the program's
//     TSystemParams (SessionSystemParams) until a script assigns another
//     object to it;
//   - SetStandartScripterParams, which gives one scripter its named objects:
//     "Connection" (Execute runs a statement on the program's connection),
//     "SystemParams" (what GP holds) and, in the Documents section,
//     "SectionData" (the section's record list, which RefreshData refreshes).
//
// ExecSQL, OpenSQL and Connection.Execute run the script's own SQL as written:
// scripts are stored by administrators only. The other routines take names of
// tables and columns only when the schema knows them, and bind every value.
//
// Registers all of it once per process (later calls do nothing) and installs
// SetStandartScripterParams at the templates' ApplyStandardScripterParams.
void RegisterScriptObjects();

// Gives Scripter its named objects; Owner is the form or frame that owns the
// scripter (nullptr for none).
void SetStandartScripterParams(ScriptEngine& Scripter, QObject* Owner);

// What GP holds now: SessionSystemParams, the object a script assigned, or
// nullptr (a script assigned nil, or its object was freed). An object a
// script assigns is never freed by the program.
QObject* ScriptSystemParams();

} // namespace vcrm

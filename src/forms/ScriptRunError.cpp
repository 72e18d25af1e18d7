/*
 * Turns a failed script routine into what the user sees, and takes back the lasting part of it
 * once the script compiles. ShowScriptRunError picks one of three messages from the error's kind.
 * When a script that does not compile fails again, it writes a status line and keeps it in a table
 * shared by all engines. ScriptTextSet later looks that line up by script name and ends it.
 */
#include "forms/ScriptRunError.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/services/IMainWindow.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptError.h"

#include <QHash>

#include <utility>

namespace vcrm {

namespace {

// The status line put up for each stored script whose text does not compile.
QHash<QString, QString>& compileStatusLines()
{
    // Lives as long as the program, not an engine. The key is the script name in lower case.
    static QHash<QString, QString> lines;
    return lines;
}

} // namespace

void ScriptTextSet(ScriptEngine& engine, const QString& scriptName)
{
    auto& lines = compileStatusLines();
    const auto it = lines.find(scriptName.toLower());
    // The syntax check runs only when this script left a line; a script still failing keeps it.
    if (it == lines.end() || engine.checkSyntax())
        return;
    // Ended before the erase, which invalidates the iterator.
    EndStatusText(*it);
    lines.erase(it);
}

void ShowScriptRunError(ScriptEngine& engine, const QString& routine, const Error& error, bool& compileErrorTold,
                        const QString& scriptName)
{
    const auto* script = dynamic_cast<const ScriptError*>(&error);
    // An error without a routine may come from the text itself, so the syntax is checked again to
    // get the place. If the text compiles after all, the general message below is used.
    if (script && script->routine().isEmpty()) {
        if (const std::optional<ScriptSyntaxError> syntax = engine.checkSyntax()) {
            // exchange returns the old flag and sets it: the first failure gets false and shows
            // the box, later ones get true and only write the status line.
            if (std::exchange(compileErrorTold, true)) {
                // told once in a box; every later click that the script
                // stops still says why, or the action seems to do nothing
                if (IMainWindow* main = MainWindow()) {
                    const QString line =
                        TranslateText(QStringLiteral("msgScriptDoesNotCompileStatus"), syntax->line, syntax->column);
                    main->SetStatusText(line);
                    // A repeated failure replaces the script's entry, so one line per script is
                    // remembered.
                    compileStatusLines().insert(scriptName.toLower(), line);
                }
                return;
            }
            ShowMessageDlg(TranslateText(QStringLiteral("msgScriptDoesNotCompile"),
                                         syntax->line, syntax->column, syntax->message),
                           mtError, MsgButtons::OK, 0, mbOK);
            return;
        }
    }
    if (script && script->fromCommand()) {
        ShowMessageDlg(script->message(), mtError, MsgButtons::OK, 0, mbOK);
        return;
    }
    QString text = error.message();
    // A line number of 0 means the place is not known, and the message is left as it is.
    if (script && script->line() > 0) {
        text += QStringLiteral("\r\n");
        text += script->routine().isEmpty()
                    ? TranslateText(QStringLiteral("Line %1, column %2")).arg(script->line()).arg(script->column())
                    : TranslateText(QStringLiteral("Routine %1, line %2, column %3"))
                          .arg(script->routine())
                          .arg(script->line())
                          .arg(script->column());
    }
    ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("Error executing script for method %s%s%s")),
                                  {QStringLiteral("'") + routine + QStringLiteral("'"), QStringLiteral("\r\n"), text}),
                   mtError, MsgButtons::OK, 0, mbOK);
}

} // namespace vcrm

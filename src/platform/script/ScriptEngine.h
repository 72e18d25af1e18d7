#pragma once

#include "platform/script/ScriptError.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace vcrm {

class ScriptIdentifierResolver;
class ScriptRegistry;

// Watches host runs of scripts so that the user can stop one that goes on
// too long (the program shows a small Stop window). While a script runs, the
// engine calls poll() every few thousand steps with the milliseconds since
// the outermost call began; true stops the script past every `except` and
// the call ends with vcrm::Abort.
class ScriptRunMonitor
{
public:
    virtual ~ScriptRunMonitor() = default;
    virtual void runStarted() {}
    virtual bool poll(qint64 elapsedMs) = 0;
    virtual void runFinished() {}
};

// Runs user scripts written in the Pascal dialect: a script is a list of
// procedures and functions (plus global var/const sections and an optional
// main block), names are case-insensitive. The engine compiles the text on
// first use, after every change of the text and after names were added to a
// registry; host objects are reached through Qt's meta-object system only.
//
// A script is data: it reaches files, processes or the database only through
// what the host registered. No error in a script escapes as anything but a
// ScriptError (or the host's own vcrm::Abort, which passes through untouched).
//
// Limits that keep a script from taking the program down, each ending the
// script with its own error: calls nest at most 20,000 deep (EStackOverflow;
// the compiler and the interpreter run on a stack of their own, so this
// holds whatever stack the host calls from), and a run may grow the
// program's memory by at most the limit in the user's settings
// (\Software\Vantorell\Q&R\Options\Script, "MemoryLimitMB", 512 when
// missing, 0 for none; EOutOfMemory).
class ScriptEngine
{
public:
    explicit ScriptEngine(ScriptRegistry* shared = nullptr); // nullptr: ScriptRegistry::global()
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    void setScriptText(const QString& text);
    const QString& scriptText() const;

    // Compiles the text; the first error with its position, or nothing.
    std::optional<ScriptSyntaxError> checkSyntax();
    // Compiles another text in a scratch engine that sees this engine's names
    // (its own registry, the shared one, its resolver): this engine's text,
    // its compiled script and its globals stay as they are. For editors that
    // check a text the running script must not take up yet.
    std::optional<ScriptSyntaxError> checkSyntaxOf(const QString& text) const;
    // Whether the script declares the routine (case-insensitive).
    // Throws ScriptError when the text does not compile.
    bool hasRoutine(const QString& name);
    QStringList routineNames();

    // Runs a routine with arguments and returns its result (QVariant() for a
    // procedure; Null is an invalid QVariant too). Arguments the routine does
    // not declare are ignored and missing ones take their type's default, so
    // the host can fire events whose parameters the script left out.
    // Throws ScriptError for a syntax error, an unknown routine or an
    // exception the script did not handle.
    QVariant call(const QString& name, const QVariantList& args = {});

    // This engine's own names (named objects, routines, variables), seen
    // before the shared registry's.
    ScriptRegistry& registry();
    // The registry every engine of the process sees (ScriptRegistry::global()
    // unless the engine was given another).
    const ScriptRegistry& sharedRegistry() const;
    // Not owned. A DataSet (cdCompany, an edit dialog's dataset) can be named
    // as it is: scripts see it through its ScriptDataSet wrapper.
    void setObject(const QString& name, QObject* object);
    void setResolver(ScriptIdentifierResolver* resolver);  // not owned
    // ShowMessage goes here (the program's message box).
    void setMessageHandler(std::function<void(const QString&)> handler);
    // At most this many loop iterations and calls per outermost call; 0 means
    // no limit. Beyond it the script fails with "Script step limit exceeded".
    void setStepLimit(qint64 steps);

    // Not owned. This engine's monitor; without one the default monitor
    // (setDefaultRunMonitor) watches its runs.
    void setRunMonitor(ScriptRunMonitor* monitor);
    static void setDefaultRunMonitor(ScriptRunMonitor* monitor);
    static ScriptRunMonitor* defaultRunMonitor();
    // Stops every script running now, in every engine, at its next check (a
    // few thousand steps, or a host routine's return): the program is
    // ending. Runs that begin afterwards are not affected.
    static void stopRunningScripts();

    // The dialect's own routines (IntToStr, Format, ...), for the object browser.
    static QStringList libraryRoutines();

    // Marks an object a host routine hands to the script as the script's own:
    // its Free deletes it. Free on any other object does nothing.
    static QVariant scriptOwned(QObject* object);

private:
    QVariant callHere(const QString& name, const QVariantList& args);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vcrm

/*
 * Compiles a script when it is first needed and runs its routines for the host. Changing the text,
 * a registry or the resolver compiles nothing by itself; the next use notices the difference and
 * builds a new program with fresh globals. A call moves to the script stack, runs the main block
 * if it is still due, then runs the routine and turns whatever goes wrong into ScriptError or
 * Abort. Calls may nest when a host routine calls back into the engine, and the nested ones share
 * the interpreter, its globals and the limits of the outermost call.
 */
#include "platform/script/ScriptEngine.h"
#include "platform/i18n/TranslateText.h"

#include "platform/script/ScriptBuiltins.h"
#include "platform/script/ScriptIdentifierResolver.h"
#include "platform/script/ScriptMemory.h"
#include "platform/script/ScriptMeta.h"
#include "platform/script/ScriptParser.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/script/ScriptStack.h"

#include <limits>

namespace vcrm {

using namespace script;

struct ScriptEngine::Private
{
    QString text;
    ScriptRegistry local;
    ScriptRegistry* shared = nullptr;
    ScriptIdentifierResolver* resolver = nullptr;
    std::function<void(const QString&)> showMessage;
    qint64 stepLimit = 0;
    ScriptRunMonitor* monitor = nullptr;

    // Set by a failed compilation too: the error is then kept and returned again, without another
    // attempt, until something changes.
    bool compiled = false;
    quint64 localGeneration = 0;
    quint64 sharedGeneration = 0;
    // Only compared with the current resolver, not called through.
    const ScriptIdentifierResolver* compiledResolver = nullptr;
    // shared: a call in progress keeps the program it runs alive even when a
    // host routine changes the text under it
    std::shared_ptr<Program> program;
    std::optional<ScriptSyntaxError> error;
    // True from a successful compilation until the main block is started by the first call.
    bool mainPending = false;

    // Lives as long as the engine, so globals keep their values from one call to the next.
    Interp ip;
    int depth = 0;

    bool upToDate() const
    {
        return compiled && localGeneration == local.generation() && sharedGeneration == shared->generation()
            && compiledResolver == resolver;
    }

    // While a call is running this returns at once, so a text set by a host routine waits until
    // the outermost call has ended.
    void ensureCompiled()
    {
        // never swap the program (and its globals) under a running script
        if (upToDate() || depth > 0)
            return;
        compiled = true;
        localGeneration = local.generation();
        sharedGeneration = shared->generation();
        compiledResolver = resolver;
        ip.freeOwned(); // the objects the old script created go with it
        error.reset();
        // the compiler and the old program's tree may nest as deep as the
        // language allows: both run on the script stack
        onScriptStack([this] {
            // The old program is dropped in here so that its tree is also freed on the script
            // stack.
            program.reset();
            try {
                program = compileScript(text, CompileEnv{&local, shared, resolver});
            } catch (const SyntaxError& e) {
                error = ScriptSyntaxError{e.line, e.column, e.message};
            }
        });
        if (error)
            return;
        ip.program = program.get();
        // The globals start again from their initial values, so a recompilation loses what earlier
        // calls stored in them.
        ip.globals = program->globalInit;
        mainPending = true;
    }

    // Returns only when no syntax error is stored; the callers below use the program without
    // checking it.
    void requireProgram()
    {
        ensureCompiled();
        if (error)
            throw ScriptError(error->message, QString(), error->line, error->column, QStringLiteral("EParserError"));
    }
};

namespace {

// Not owned. Used for an outermost call whose engine has no monitor of its own.
ScriptRunMonitor* g_defaultMonitor = nullptr;

// Tells the monitor that the outermost run ended, however it ended.
class RunGuard
{
public:
    explicit RunGuard(ScriptRunMonitor* monitor) : m_monitor(monitor)
    {
        // The monitor is null for a nested call, which therefore reports neither start nor end.
        if (m_monitor)
            m_monitor->runStarted();
    }
    ~RunGuard()
    {
        if (m_monitor)
            m_monitor->runFinished();
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    ScriptRunMonitor* m_monitor;
};

// Counts the calls in progress on one engine and counts back down when an exception leaves the
// call.
class DepthGuard
{
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

ScriptEngine::ScriptEngine(ScriptRegistry* shared) : d(std::make_unique<Private>())
{
    // From here on the shared registry is not null, and upToDate() relies on that.
    d->shared = shared ? shared : &ScriptRegistry::global();
}

ScriptEngine::~ScriptEngine()
{
    if (d->program && d->depth == 0)
        onScriptStack([this] { d->program.reset(); }); // a deep tree is freed recursively
}

// Marks the program as out of date without comparing texts, so even setting the same text again
// resets the globals.
void ScriptEngine::setScriptText(const QString& text)
{
    d->text = text;
    d->compiled = false;
}

const QString& ScriptEngine::scriptText() const
{
    return d->text;
}

std::optional<ScriptSyntaxError> ScriptEngine::checkSyntax()
{
    // Called from within a running script, this reports on the program in use, not on a text set
    // since.
    d->ensureCompiled();
    return d->error;
}

std::optional<ScriptSyntaxError> ScriptEngine::checkSyntaxOf(const QString& text) const
{
    // The scratch engine has a depth of its own, so it compiles even while this engine is running
    // a script.
    ScriptEngine scratch(d->shared);
    scratch.d->local = d->local;
    scratch.d->resolver = d->resolver;
    scratch.setScriptText(text);
    return scratch.checkSyntax();
}

bool ScriptEngine::hasRoutine(const QString& name)
{
    d->requireProgram();
    return d->program->byName.contains(name.toLower());
}

QStringList ScriptEngine::routineNames()
{
    d->requireProgram();
    QStringList names;
    for (const auto& r : d->program->routines)
        names.append(r->name);
    return names;
}

QVariant ScriptEngine::call(const QString& name, const QVariantList& args)
{
    QVariant result;
    onScriptStack([&] { result = callHere(name, args); });
    return result;
}

QVariant ScriptEngine::callHere(const QString& name, const QVariantList& args)
{
    d->requireProgram();
    // The routine pointers below point into this program, so this copy has to outlive them.
    std::shared_ptr<Program> program = d->program;
    const Routine* routine = program->byName.value(name.toLower());
    if (!routine)
        throw ScriptError(TranslateText(QStringLiteral("Routine '%1' not found")).arg(name), name, 0, 0);

    Interp& ip = d->ip;
    char marker = 0;
    ScriptRunMonitor* monitor = nullptr;
    std::optional<MemoryWatch> memory;
    // Only the outermost call sets the limits. With a limit of 1000 steps, a nested call made
    // after 400 has the remaining 600, not a new 1000.
    if (d->depth == 0) {
        monitor = d->monitor ? d->monitor : g_defaultMonitor;
        ip.startBudget(d->stepLimit > 0 ? d->stepLimit : std::numeric_limits<qint64>::max(), monitor);
        ip.startCalls(scriptStackFloor(&marker));
        memory.emplace();
    }
    // Declared before the depth guard and so destroyed after it: the depth is already back down
    // when runFinished() is called.
    RunGuard runGuard(monitor);
    ip.resolver = d->resolver;
    // Passed by address, so a handler replaced during a run takes effect at once.
    ip.showMessage = &d->showMessage;
    DepthGuard guard(d->depth);
    // The routine named in an error that carries no routine of its own; it is the main block while
    // that runs.
    const Routine* current = routine;
    try {
        if (d->mainPending) {
            // Cleared before the main block runs, so a host routine calling back from it does not
            // start it again. A main block that fails is not repeated either, until the next
            // compilation.
            d->mainPending = false;
            current = program->main.get();
            std::vector<Value> none;
            invokeRoutine(ip, *current, none, nullptr);
            current = routine;
        }
        std::vector<Value> values;
        values.reserve(size_t(args.size()));
        for (const QVariant& a : args)
            values.push_back(fromVariant(a));
        // Three arguments for a routine with one parameter are cut to the first; a shorter list is
        // passed on as it is.
        if (values.size() > routine->params.size())
            values.resize(routine->params.size());
        return toVariant(invokeRoutine(ip, *routine, values, nullptr));
    } catch (const RuntimeError& e) {
        if (e.stopped || exceptionIs(e.className(), QStringLiteral("EAbort")))
            throw Abort(); // stopped by the user or aborted on purpose: nothing to report
        throw ScriptError(e.message(), e.routine.isEmpty() ? current->name : e.routine, e.line, e.column,
                          e.className())
            .setFromCommand(e.fromCommand);
    } catch (const Abort&) {
        // Handlers are tried in order, so this one and the next must stay above the general ones
        // to let both exceptions leave unchanged.
        throw;
    } catch (const ScriptError&) {
        throw;
    } catch (const Error& e) {
        // An error from host code has no place in the script, hence line and column 0.
        throw ScriptError(e.message(), current->name, 0, 0).setFromCommand(true);
    } catch (const std::bad_alloc&) {
        // Must come before std::exception, its base class, or the script's EOutOfMemory would be
        // lost.
        throw ScriptError(TranslateText(QStringLiteral("Out of memory")), current->name, 0, 0, QStringLiteral("EOutOfMemory"));
    } catch (const std::exception& e) {
        throw ScriptError(QString::fromLocal8Bit(e.what()), current->name, 0, 0);
    }
}

ScriptRegistry& ScriptEngine::registry()
{
    return d->local;
}

const ScriptRegistry& ScriptEngine::sharedRegistry() const
{
    return *d->shared;
}

void ScriptEngine::setObject(const QString& name, QObject* object)
{
    d->local.setObject(name, object);
}

void ScriptEngine::setResolver(ScriptIdentifierResolver* resolver)
{
    // A different resolver makes the next use recompile, since names may resolve differently.
    d->resolver = resolver;
}

void ScriptEngine::setMessageHandler(std::function<void(const QString&)> handler)
{
    d->showMessage = std::move(handler);
}

void ScriptEngine::setStepLimit(qint64 steps)
{
    // Read when an outermost call begins, so a run in progress keeps its old limit.
    d->stepLimit = steps;
}

void ScriptEngine::setRunMonitor(ScriptRunMonitor* monitor)
{
    // A run in progress keeps the monitor it began with, which must therefore live until that run
    // ends.
    d->monitor = monitor;
}

void ScriptEngine::setDefaultRunMonitor(ScriptRunMonitor* monitor)
{
    g_defaultMonitor = monitor;
}

void ScriptEngine::stopRunningScripts()
{
    script::requestScriptsStop();
}

ScriptRunMonitor* ScriptEngine::defaultRunMonitor()
{
    return g_defaultMonitor;
}

QStringList ScriptEngine::libraryRoutines()
{
    return builtinNames();
}

QVariant ScriptEngine::scriptOwned(QObject* object)
{
    markScriptOwned(object);
    return QVariant::fromValue(object);
}

} // namespace vcrm

#pragma once

// The executable tree the compiler builds: names are resolved to slots, host
// entries and routines before anything runs, so a step never looks up a name
// (member access on host objects caches its meta-object lookup per node).

#include "platform/script/ScriptOps.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/script/ScriptStack.h"

#include <QElapsedTimer>
#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vcrm {
class ScriptIdentifierResolver;
class ScriptRunMonitor;
}

namespace vcrm::script {

struct Routine;
struct Program;

// Raised by ScriptEngine::stopRunningScripts: every run that began before
// sees a greater number than its own and stops at its next check.
quint64 scriptStopRequests();
void requestScriptsStop();

// Per-engine run-time state.
struct Interp
{
    const Program* program = nullptr;
    std::vector<Value> globals;
    ScriptIdentifierResolver* resolver = nullptr;        // not owned
    const std::function<void(const QString&)>* showMessage = nullptr; // not owned
    qint64 budget = 0;          // steps left to the next checkpoint; counted by loops and calls
    qint64 reserve = 0;         // steps allowed beyond the next checkpoint
    ScriptRunMonitor* monitor = nullptr; // not owned; polled at checkpoints
    QElapsedTimer clock;        // since the outermost call began
    bool stopping = false;      // the monitor asked to stop
    const char* stackFloor = nullptr; // lower the stack may not go (see ScriptStack.h)
    int callDepth = 0;                // script routines running, nested
    std::vector<Value> handling; // exceptions whose handlers run, for a bare `raise`
    // Objects the script created (TStringList.Create): freed by the script's
    // Free, else with the script (freeOwned).
    std::vector<QPointer<QObject>> owned;

    void own(QObject* o);
    void freeOwned();
    ~Interp() { freeOwned(); }

    quint64 stopEpoch = 0;      // the stop requests made before this run began
    qint64 nextHostCheck = 0;   // clock time of the next check after a host routine

    void step()
    {
        if (--budget < 0)
            budgetExceeded();
    }
    // At a checkpoint: ends the script when the step limit is reached or the
    // monitor asks to stop, else opens the next stretch of steps.
    void budgetExceeded();
    void startBudget(qint64 limit, ScriptRunMonitor* runMonitor);
    // Around host routines, which may take long or open a modal window while
    // the script takes few steps (a loop of ShowMessage): the monitor is
    // asked on the clock, a few times a second, without touching the budget.
    void hostCheck()
    {
        if (clock.elapsed() >= nextHostCheck)
            hostCheckpoint();
    }
    void hostCheckpoint();
    // Ends the script when the monitor, or a request to stop every running
    // script, asks to stop.
    void pollMonitor(qint64 elapsed);

    // Every script call: ends the script when the calls nest too deep or the
    // stack runs low. A call that starts no lower on the stack than one
    // already checked in this run is within the stack's limits and its use
    // already noted, so only the count is compared then.
    void enterCall()
    {
        char marker = 0;
        if (reinterpret_cast<std::uintptr_t>(&marker) < checkedDownTo || callDepth >= kMaxCallDepth)
            checkStack(&marker);
        ++callDepth;
    }
    void leaveCall() { --callDepth; }
    // At the start of a run: nothing below the caller is checked yet.
    void startCalls(const char* floor)
    {
        stackFloor = floor;
        callDepth = 0;
        checkedDownTo = UINTPTR_MAX;
    }

private:
    void checkStack(const char* here);
    std::uintptr_t checkedDownTo = UINTPTR_MAX; // the lowest call start checked in this run
};

struct Frame
{
    Value* locals;
    Value** refs;      // var parameters: where the caller's variable lives
    Interp* ip;
    const Routine* routine;
};

// The integer in a local slot, converted when the slot holds another kind:
// what reading an integer local gives, without a call through its node.
inline qint64 localInt(const Frame& f, int slot)
{
    const Value& v = f.locals[slot];
    return v.isInt() ? v.intValue() : toInt(v);
}

enum class Flow : quint8 { Normal, Break, Continue, Exit };

class Expr
{
public:
    explicit Expr(SType t = SType::Variant) : type(t) {}
    virtual ~Expr() = default;

    virtual Value eval(Frame& f) const = 0;
    virtual qint64 evalInt(Frame& f) const { return toInt(eval(f)); }
    virtual double evalDouble(Frame& f) const { return toDouble(eval(f)); }
    virtual bool evalBool(Frame& f) const { return toBool(eval(f)); }

    // Stores into the place this expression names; raises when it names none.
    virtual void assign(Frame& f, Value v) const;
    virtual bool isAssignable() const { return false; }
    // The variable itself when it can be changed in place, else nullptr.
    virtual Value* ref(Frame&) const { return nullptr; }
    // The local slot this expression reads, -1 for anything else.
    virtual int localSlot() const { return -1; }
    // Whether both name the same variable (local, global or var parameter).
    virtual bool sameVariable(const Expr&) const { return false; }

    SType type;
    bool isConst = false;
    int depth = 1; // height of the tree below, bounded by the compiler
    int line = 0;
    int column = 0;
};
using ExprPtr = std::unique_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

class Stmt
{
public:
    virtual ~Stmt() = default;
    // Runs the statement; an exception passing through gets this statement's position.
    Flow run(Frame& f) const
    {
        try {
            return exec(f);
        } catch (RuntimeError& e) {
            place(e, f);
            throw;
        }
    }
    int line = 0;
    int column = 0;

protected:
    virtual Flow exec(Frame& f) const = 0;
    void place(RuntimeError& e, const Frame& f) const;
};
using StmtPtr = std::unique_ptr<Stmt>;
using StmtList = std::vector<StmtPtr>;

struct Param
{
    enum Mode : quint8 { ByValue, ByVar, ByConst };
    QString name;
    Mode mode = ByValue;
    SType type = SType::Variant;
};

struct Routine
{
    QString name;
    bool isFunction = false;
    SType resultType = SType::Variant;
    std::vector<Param> params;  // slot of param i: i + firstParamSlot
    int firstParamSlot = 0;     // 1 for functions (slot 0 is Result)
    std::vector<Value> slotInit; // initial value of every slot
    std::vector<SType> slotTypes;
    bool hasVarParams = false;
    StmtPtr body;
    int line = 0;
    int column = 0;
};

// Calls a compiled routine. `args` holds one value per parameter (missing
// trailing ones take the type's default); `refs` the variables of var
// parameters (nullptr entries use the value instead).
Value invokeRoutine(Interp& ip, const Routine& r, std::vector<Value>& args, Value** refs);

struct Program
{
    std::vector<std::unique_ptr<Routine>> routines;
    QHash<QString, Routine*> byName; // lower-case name
    std::vector<Value> globalInit;
    std::vector<SType> globalTypes;
    std::unique_ptr<Routine> main;   // the optional main block and the hidden slots of top-level code
};

// ---- node factories (ScriptExprNodes.cpp, ScriptCallNodes.cpp, ScriptStmtNodes.cpp)

ExprPtr makeConst(Value v);
ExprPtr makeLocal(int slot, SType type, bool byRef);
ExprPtr makeGlobal(int slot, SType type);
ExprPtr makeBinary(BinOp op, ExprPtr a, ExprPtr b);
ExprPtr makeNegate(ExprPtr a);
ExprPtr makeNot(ExprPtr a);
struct SetElement
{
    ExprPtr low;
    ExprPtr high; // null unless a range a..b
};
ExprPtr makeArrayLiteral(std::vector<SetElement> elements);
ExprPtr makeIn(ExprPtr value, std::vector<SetElement> literal);
ExprPtr makeInValue(ExprPtr value, ExprPtr array);
ExprPtr makeIndex(ExprPtr base, ExprPtr index);
// One operand of "v := v + x + y ...": its expression, and whether the sum
// there concatenates texts (both sides typed as strings) or adds as Variants do.
struct AppendedPart
{
    ExprPtr value;
    bool textual = false;
};
// When `value` is "target + x + y + ..." (additions of strings or Variants
// whose leftmost operand is the variable `target`), moves the operands out
// of it, for appending in place; empty for any other shape.
std::vector<AppendedPart> takeAppendedOperands(Expr& value, const Expr& target);
Value indexOf(const Value& base, qint64 index);
void storeAt(Value& container, qint64 index, Value v);

// Unresolved until the whole script is read: a routine declared later, a
// global declared later, or a name for the host's hook.
class DeferredExpr final : public Expr
{
public:
    Value eval(Frame& f) const override { return target->eval(f); }
    qint64 evalInt(Frame& f) const override { return target->evalInt(f); }
    bool evalBool(Frame& f) const override { return target->evalBool(f); }
    void assign(Frame& f, Value v) const override { target->assign(f, std::move(v)); }
    bool isAssignable() const override { return true; }
    Value* ref(Frame& f) const override { return target->ref(f); }

    QString name;
    ExprList args;
    bool hasParens = false;
    bool usedAsTarget = false;
    ExprPtr target;
};

struct Builtin;
ExprPtr makeScriptCall(const Routine* r, ExprList args);
ExprPtr makeBuiltinCall(const Builtin* b, ExprList args);
ExprPtr makeHostCall(std::shared_ptr<const ScriptRegistry::Function> fn, ExprList args);
ExprPtr makeHostVariable(std::shared_ptr<const ScriptRegistry::Variable> var);
ExprPtr makeNamedObject(std::shared_ptr<const ScriptRegistry::Object> obj);
ExprPtr makeHookVariable(const QString& name);
ExprPtr makeMember(ExprPtr object, const QString& name);
ExprPtr makeMemberCall(ExprPtr object, const QString& name, ExprList args);
ExprPtr makeIndexedMember(ExprPtr object, const QString& name, ExprList args);
ExprPtr makeExceptionCreate(const QString& className, ExprPtr message);
using ObjectFactory = QObject* (*)();
ExprPtr makeObjectCreate(ObjectFactory factory);
// A name inside `with` that the compiler could not bind: a member of the
// innermost with-object that has it, else a script routine of that name,
// else the hook, else an error.
ExprPtr makeWithName(std::vector<int> withSlots, const QString& name, ExprList args, bool hasParens);

StmtPtr makeBlock(StmtList body);
StmtPtr makeExprStmt(ExprPtr e);
StmtPtr makeAssign(ExprPtr target, ExprPtr value);
StmtPtr makeIf(ExprPtr cond, StmtPtr thenPart, StmtPtr elsePart);
StmtPtr makeWhile(ExprPtr cond, StmtPtr body);
StmtPtr makeRepeat(StmtList body, ExprPtr cond);
StmtPtr makeFor(ExprPtr var, ExprPtr from, ExprPtr to, bool down, StmtPtr body);
struct CaseBranch
{
    std::vector<std::pair<Value, Value>> labels; // low, high (high Empty unless a range)
    std::vector<bool> isRange;
    StmtPtr body;
};
StmtPtr makeCase(ExprPtr selector, std::vector<CaseBranch> branches, StmtPtr elsePart);
struct ExceptHandler
{
    QString className; // empty: any exception
    int slot = -1;     // local slot of "on E: ..." or -1
    StmtPtr body;
};
StmtPtr makeTryExcept(StmtPtr body, std::vector<ExceptHandler> handlers, StmtPtr elsePart, bool bare);
StmtPtr makeTryFinally(StmtPtr body, StmtPtr finallyPart);
StmtPtr makeRaise(ExprPtr exception);
StmtPtr makeWith(std::vector<std::pair<int, ExprPtr>> objects, StmtPtr body);
StmtPtr makeFlow(Flow flow);
StmtPtr makeExit(ExprPtr result, ExprPtr value);
StmtPtr makeIncDec(ExprPtr target, ExprPtr delta, bool increment);
StmtPtr makeSetLength(ExprPtr target, ExprPtr length);

} // namespace vcrm::script

// Statements: blocks, assignment, the control structures and exceptions.

#include "platform/script/ScriptMemory.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptNodes.h"
#include "platform/util/Error.h"

#include <QVarLengthArray>

namespace vcrm::script {

void Stmt::place(RuntimeError& e, const Frame& f) const
{
    if (e.line == 0) {
        e.line = line;
        e.column = column;
    }
    if (e.routine.isEmpty() && f.routine)
        e.routine = f.routine->name;
}

namespace {

// Runs its statements in order and stops at the first one that returns a flow other than Normal.
// That flow goes up unchanged through nested blocks until a loop consumes it or it leaves the
// outermost statement.
class Block final : public Stmt
{
public:
    explicit Block(StmtList body) : m_body(std::move(body)) {}

protected:
    Flow exec(Frame& f) const override
    {
        for (const StmtPtr& s : m_body) {
            const Flow flow = s->run(f);
            if (flow != Flow::Normal)
                return flow;
        }
        return Flow::Normal;
    }

private:
    StmtList m_body;
};

class ExprStmt final : public Stmt
{
public:
    explicit ExprStmt(ExprPtr e) : m_expr(std::move(e)) {}

protected:
    Flow exec(Frame& f) const override
    {
        // The expression is evaluated for its effects; its value is dropped.
        m_expr->eval(f);
        return Flow::Normal;
    }

private:
    ExprPtr m_expr;
};

class Assign final : public Stmt
{
public:
    Assign(ExprPtr target, ExprPtr value) : m_target(std::move(target)), m_value(std::move(value)) {}

protected:
    Flow exec(Frame& f) const override
    {
        // The value is complete before assign starts, so anything the target works out inside
        // assign already sees the side effects of the right-hand side.
        m_target->assign(f, m_value->eval(f));
        return Flow::Normal;
    }

private:
    ExprPtr m_target;
    ExprPtr m_value;
};

// The short form makeAssign picks when the target is an Int local and the value is typed Int: no
// Value is built and no assign is called on a target.
class AssignLocalInt final : public Stmt
{
public:
    AssignLocalInt(int slot, ExprPtr value) : m_slot(slot), m_value(std::move(value)) {}

protected:
    Flow exec(Frame& f) const override
    {
        const qint64 v = m_value->evalInt(f);
        f.locals[m_slot].setInt(v);
        return Flow::Normal;
    }

private:
    int m_slot;
    ExprPtr m_value;
};

// v := v + x (+ y ...) grows the string in v in place instead of copying it,
// wherever v lives: a local, a global or a var parameter, typed as a string
// or a Variant. The operands are all read first; when reading them changed v
// (a routine that assigns the global) or one of them is not a string, the
// sum is taken the ordinary way, from the value v had before.
class Append final : public Stmt
{
public:
    Append(ExprPtr target, std::vector<AppendedPart> parts) : m_target(std::move(target)), m_parts(std::move(parts)) {}

protected:
    Flow exec(Frame& f) const override
    {
        // The target must be one for which ref gives a pointer, as the result is used without a
        // check.
        Value before = *m_target->ref(f); // shares the string: no copy
        QVarLengthArray<Value, 8> values;
        bool allStrings = true;
        for (const AppendedPart& p : m_parts) {
            values.append(p.value->eval(f));
            allStrings = allStrings && values.back().kind() == Kind::String;
        }
        // The reference is fetched again because evaluating the operands may have run script code
        // that changed where or what the target is.
        Value& v = *m_target->ref(f);
        // While `before` shares the buffer, a write to v has to move to another buffer and the old
        // address cannot be reused. The same address and size therefore mean that v was not
        // changed.
        if (allStrings && v.kind() == Kind::String && before.kind() == Kind::String
            && v.stringValue().constData() == before.stringValue().constData()
            && v.stringValue().size() == before.stringValue().size()) {
            before = Value(); // v alone holds the string again: it grows where it is
            qint64 added = 0;
            for (const Value& x : values)
                added += x.stringValue().size();
            // Checked before anything is appended, so v still has its old text when the error is
            // raised.
            if (v.stringValue().size() + added > kMaxStringLength)
                raise(QStringLiteral("EOutOfMemory"), TranslateText(QStringLiteral("Out of memory")));
            // A QChar takes two bytes: appending "abc" and "de" adds 5 characters and notes 10
            // bytes.
            noteAllocation(2 * added);
            QString& s = v.stringRef();
            // In v := v + v the operand still shares the buffer of v, so the first append detaches
            // v and the operand keeps the old text to copy from.
            for (const Value& x : values)
                s.append(x.stringValue());
            return Flow::Normal;
        }
        Value sum = std::move(before);
        // Works from left to right, starting with the value v had before the operands were read.
        // Parts marked textual are joined as strings, while the others go through the ordinary
        // Add, whose result depends on the kinds of both sides.
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (m_parts[size_t(i)].textual)
                sum = Value(concat(toStr(sum), toStr(values[i])));
            else
                sum = binary(BinOp::Add, sum, values[i]);
        }
        m_target->assign(f, std::move(sum));
        return Flow::Normal;
    }

private:
    ExprPtr m_target;
    std::vector<AppendedPart> m_parts;
};

class If final : public Stmt
{
public:
    If(ExprPtr cond, StmtPtr thenPart, StmtPtr elsePart)
        : m_cond(std::move(cond)), m_then(std::move(thenPart)), m_else(std::move(elsePart))
    {
    }

protected:
    Flow exec(Frame& f) const override
    {
        if (m_cond->evalBool(f))
            return m_then->run(f);
        // A missing else part is a null pointer and counts as a statement that ended normally; the
        // then part must be present.
        return m_else ? m_else->run(f) : Flow::Normal;
    }

private:
    ExprPtr m_cond;
    StmtPtr m_then;
    StmtPtr m_else;
};

class While final : public Stmt
{
public:
    While(ExprPtr cond, StmtPtr body) : m_cond(std::move(cond)), m_body(std::move(body)) {}

protected:
    Flow exec(Frame& f) const override
    {
        while (m_cond->evalBool(f)) {
            // Called on every round, before the body, so that even a loop with an empty body
            // reports to the interpreter.
            f.ip->step();
            const Flow flow = m_body->run(f);
            // Break ends here and the loop itself returns Normal, so an outer loop does not see
            // it. Exit is passed on to leave the outer statements too, and any other flow goes on
            // to the next test of the condition.
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
        }
        return Flow::Normal;
    }

private:
    ExprPtr m_cond;
    StmtPtr m_body;
};

// The body runs at least once and the loop ends when the condition becomes true. A Break leaves
// without evaluating the condition, while a flow other than Break and Exit still reaches it.
class Repeat final : public Stmt
{
public:
    Repeat(StmtPtr body, ExprPtr cond) : m_body(std::move(body)), m_cond(std::move(cond)) {}

protected:
    Flow exec(Frame& f) const override
    {
        do {
            f.ip->step();
            const Flow flow = m_body->run(f);
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
        } while (!m_cond->evalBool(f));
        return Flow::Normal;
    }

private:
    StmtPtr m_body;
    ExprPtr m_cond;
};

// The bounds are read once; the body runs for each value in turn.
class For final : public Stmt
{
public:
    // m_slot is declared after m_var, so it is initialised from the member, which by then owns the
    // expression. It stays -1 unless the variable is an Int local, and the loop then has to go
    // through assign.
    For(ExprPtr var, ExprPtr from, ExprPtr to, bool down, StmtPtr body)
        : m_var(std::move(var)), m_from(std::move(from)), m_to(std::move(to)), m_down(down), m_body(std::move(body)),
          m_slot(m_var->localSlot() >= 0 && m_var->type == SType::Int ? m_var->localSlot() : -1)
    {
    }

protected:
    Flow exec(Frame& f) const override
    {
        // Integer bounds are read directly when the variable is an Int or both bounds are typed
        // Int; otherwise the kind is worked out from the values.
        if (m_var->type == SType::Int || (m_from->type == SType::Int && m_to->type == SType::Int))
            return loop(f, m_from->evalInt(f), m_to->evalInt(f), Ordinal::Int);
        // any ordinal: characters run through their codes, Booleans False to True
        const Value from = m_from->eval(f);
        const Value to = m_to->eval(f);
        // A Variant variable has no type of its own to go by, so the kind of the start value
        // decides how the loop counts.
        const SType t = m_var->type != SType::Variant ? m_var->type : kindType(from.kind());
        const Ordinal kind = t == SType::String ? Ordinal::Char : t == SType::Bool ? Ordinal::Bool : Ordinal::Int;
        return loop(f, ordinalOf(from), ordinalOf(to), kind);
    }

private:
    enum class Ordinal : quint8 { Int, Char, Bool };

    // Turns the counter back into what the script sees: as a Char 98 becomes the string "b", as a
    // Bool 0 becomes False.
    static Value ordinalValue(qint64 v, Ordinal kind)
    {
        switch (kind) {
        case Ordinal::Char: return Value(QString(QChar(char16_t(v))));
        case Ordinal::Bool: return Value(v != 0);
        default: return Value(v);
        }
    }

    Flow loop(Frame& f, qint64 from, qint64 to, Ordinal kind) const
    {
        // An empty range such as 5 to 3 runs nothing and leaves the variable as it was.
        if (m_down ? from < to : from > to)
            return Flow::Normal;
        // The end is tested after the body and before the step, so a bound at the largest qint64
        // does not overflow the counter. For 1 to 3 the body runs with 1, 2 and 3, and the loop
        // stops with the variable still at 3. The counter v is separate from the script's
        // variable, so a body that assigns the variable does not change the number of rounds.
        for (qint64 v = from;; v += m_down ? -1 : 1) {
            if (m_slot >= 0 && kind == Ordinal::Int)
                f.locals[m_slot].setInt(v);
            else
                m_var->assign(f, ordinalValue(v, kind));
            f.ip->step();
            const Flow flow = m_body->run(f);
            if (flow == Flow::Break)
                break;
            if (flow == Flow::Exit)
                return flow;
            if (v == to)
                break;
        }
        return Flow::Normal;
    }

    ExprPtr m_var;
    ExprPtr m_from;
    ExprPtr m_to;
    bool m_down;
    StmtPtr m_body;
    int m_slot;
};

// The selector is evaluated once and compared with the labels in the order they were written. The
// first match decides, so a value covered by two branches runs the earlier one, and nothing falls
// through to the next.
class Case final : public Stmt
{
public:
    Case(ExprPtr selector, std::vector<CaseBranch> branches, StmtPtr elsePart)
        : m_selector(std::move(selector)), m_branches(std::move(branches)), m_else(std::move(elsePart))
    {
    }

protected:
    Flow exec(Frame& f) const override
    {
        const Value v = m_selector->eval(f);
        for (const CaseBranch& b : m_branches) {
            // labels and isRange run in parallel, so they must have the same length.
            for (size_t i = 0; i < b.labels.size(); ++i) {
                if (matches(v, b.labels[i], b.isRange[i]))
                    return b.body->run(f);
            }
        }
        return m_else ? m_else->run(f) : Flow::Normal;
    }

private:
    // A single label uses only the first value of the pair. A range includes both ends: for 3..7
    // the values 3 and 7 match and 8 does not.
    static bool matches(const Value& v, const std::pair<Value, Value>& label, bool range)
    {
        if (!range)
            return looseEquals(v, label.first);
        try {
            return compare(BinOp::Ge, v, label.first) && compare(BinOp::Le, v, label.second);
        } catch (const RuntimeError&) {
            // A selector that cannot be compared with the bounds does not match, so the case goes
            // on to the next label instead of failing.
            return false;
        }
    }

    ExprPtr m_selector;
    std::vector<CaseBranch> m_branches;
    StmtPtr m_else;
};

// While a handler runs, its exception is the one a bare `raise` re-raises.
class Handling
{
public:
    // Handlers can nest, so this is a stack: when an inner handler ends, the outer exception is on
    // top again. The destructor pops even when the handler itself throws.
    Handling(Interp& ip, const Value& e) : m_ip(ip) { m_ip.handling.push_back(e); }
    ~Handling() { m_ip.handling.pop_back(); }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    Interp& m_ip;
};

bool classMatches(const QString& handler, const QString& raised)
{
    // The order of the arguments is turned round: exceptionIs takes the raised class first.
    return exceptionIs(raised, handler);
}

class TryExcept final : public Stmt
{
public:
    TryExcept(StmtPtr body, std::vector<ExceptHandler> handlers, StmtPtr elsePart, bool bare)
        : m_body(std::move(body)), m_handlers(std::move(handlers)), m_else(std::move(elsePart)), m_bare(bare)
    {
    }

protected:
    Flow exec(Frame& f) const override
    {
        // The error is copied out so that the handlers run after the C++ catch clauses have ended.
        // An exception thrown by a handler therefore leaves this statement instead of being caught
        // by it again.
        std::optional<RuntimeError> error;
        try {
            return m_body->run(f);
        } catch (RuntimeError& e) {
            // A halting error goes past the script's handlers, including a bare except.
            if (e.halts)
                throw;
            error = e;
        } catch (const Abort&) {
            throw; // the host's silent abort is not the script's to handle
        } catch (const Error& e) {
            // Host errors are given a script exception class here, so that handlers can match them
            // by name like those the script raised.
            error = RuntimeError(Value::exception(QStringLiteral("Exception"), e.message()));
        } catch (const std::bad_alloc&) {
            error = RuntimeError(Value::exception(QStringLiteral("EOutOfMemory"), TranslateText(QStringLiteral("Out of memory"))));
        } catch (const std::exception& e) {
            error = RuntimeError(Value::exception(QStringLiteral("Exception"), QString::fromLocal8Bit(e.what())));
        }
        const QString raised = error->className();
        // The first handler that fits wins, so one for a general class hides a more specific one
        // written after it.
        for (const ExceptHandler& h : m_handlers) {
            if (!classMatches(h.className, raised))
                continue;
            // A negative slot means that the handler names no variable for the exception.
            if (h.slot >= 0)
                f.locals[h.slot] = error->exception();
            Handling handling(*f.ip, error->exception());
            return h.body->run(f);
        }
        // With no handler fitting, the else part runs; a bare except without one swallows the
        // error and goes on normally.
        if (m_bare || m_else) {
            Handling handling(*f.ip, error->exception());
            return m_else ? m_else->run(f) : Flow::Normal;
        }
        // An unhandled host error leaves as the RuntimeError it was turned into, not in its
        // original C++ type.
        throw *error;
    }

private:
    StmtPtr m_body;
    std::vector<ExceptHandler> m_handlers;
    StmtPtr m_else;
    bool m_bare;
};

class TryFinally final : public Stmt
{
public:
    TryFinally(StmtPtr body, StmtPtr finallyPart) : m_body(std::move(body)), m_finally(std::move(finallyPart)) {}

protected:
    Flow exec(Frame& f) const override
    {
        Flow flow;
        try {
            flow = m_body->run(f);
        } catch (...) {
            // Runs for every C++ exception, including halting errors and Abort, which TryExcept
            // lets through. The flow it returns is ignored and the exception goes on, unless the
            // finally part throws one of its own.
            m_finally->run(f);
            throw;
        }
        // A Break or Exit from the body is held back until the finally part has run. If the body
        // returns Exit and the finally part returns Normal, Exit goes up; if the finally part
        // returns Break, Break replaces it.
        const Flow after = m_finally->run(f);
        return after != Flow::Normal ? after : flow;
    }

private:
    StmtPtr m_body;
    StmtPtr m_finally;
};

class Raise final : public Stmt
{
public:
    explicit Raise(ExprPtr exception) : m_exception(std::move(exception)) {}

protected:
    Flow exec(Frame& f) const override
    {
        // No expression means a bare raise, which throws the exception of the innermost handler
        // running now and is an error outside of one.
        if (!m_exception) {
            if (f.ip->handling.empty())
                raiseError(TranslateText(QStringLiteral("Re-raising is only possible in an exception handler")));
            throw RuntimeError(f.ip->handling.back());
        }
        const Value v = m_exception->eval(f);
        if (v.kind() == Kind::Exception)
            throw RuntimeError(v);
        // A string is taken as the message of a new error.
        if (v.kind() == Kind::String)
            raiseError(v.stringValue());
        // raiseError must not return, as no flow is returned after it.
        raiseError(TranslateText(QStringLiteral("Only exceptions can be raised")));
    }

private:
    ExprPtr m_exception;
};

class With final : public Stmt
{
public:
    With(std::vector<std::pair<int, ExprPtr>> objects, StmtPtr body)
        : m_objects(std::move(objects)), m_body(std::move(body))
    {
    }

protected:
    Flow exec(Frame& f) const override
    {
        // Each object is stored in its slot before the next expression is evaluated, so a later
        // one can build on an earlier one.
        for (const auto& [slot, expr] : m_objects) {
            Value v = expr->eval(f);
            if (!v.objectValue())
                raiseError(TranslateText(QStringLiteral("'with' needs an object")));
            f.locals[slot] = std::move(v);
        }
        const Flow flow = m_body->run(f);
        // Clears the hidden slots so that they stop referring to the objects; the body's flow is
        // kept first, so this also happens on a Break or Exit.
        for (const auto& entry : m_objects)
            f.locals[entry.first] = Value();
        return flow;
    }

private:
    std::vector<std::pair<int, ExprPtr>> m_objects;
    StmtPtr m_body;
};

// Does no work itself: the flow it returns makes the enclosing blocks stop, and the loop around
// them acts on it.
class FlowStmt final : public Stmt
{
public:
    explicit FlowStmt(Flow flow) : m_flow(flow) {}

protected:
    Flow exec(Frame&) const override { return m_flow; }

private:
    Flow m_flow;
};

class Exit final : public Stmt
{
public:
    Exit(ExprPtr result, ExprPtr value) : m_result(std::move(result)), m_value(std::move(value)) {}

protected:
    Flow exec(Frame& f) const override
    {
        // The result target is used only when a value is given; a plain Exit leaves the result as
        // it is.
        if (m_value)
            m_result->assign(f, m_value->eval(f));
        return Flow::Exit;
    }

private:
    ExprPtr m_result;
    ExprPtr m_value;
};

class IncDec final : public Stmt
{
public:
    IncDec(ExprPtr target, ExprPtr delta, bool increment)
        : m_target(std::move(target)), m_delta(std::move(delta)), m_increment(increment)
    {
    }

protected:
    Flow exec(Frame& f) const override
    {
        qint64 delta = m_delta ? m_delta->evalInt(f) : 1;
        // Negated as unsigned, because negating the lowest qint64 as signed would overflow. A
        // delta of 3 becomes -3, and the lowest value stays itself.
        if (!m_increment)
            delta = qint64(0ULL - quint64(delta));
        // An integer that can be reached by reference is changed in place. The unsigned sum wraps
        // round: the largest qint64 plus 1 gives the lowest.
        if (Value* r = m_target->ref(f); r && r->kind() == Kind::Int) {
            r->setInt(qint64(quint64(r->intValue()) + quint64(delta)));
            return Flow::Normal;
        }
        // The delta already carries its sign, so Dec also goes through Add: Dec(x, 2) with x at
        // 1.5 adds -2 and gives -0.5.
        const Value current = m_target->eval(f);
        if (current.kind() == Kind::String || current.kind() == Kind::Bool)
            m_target->assign(f, ordinalStep(current, delta)); // Inc on a Char or a Boolean
        else
            m_target->assign(f, binary(BinOp::Add, current, Value(delta)));
        return Flow::Normal;
    }

private:
    ExprPtr m_target;
    ExprPtr m_delta;
    bool m_increment;
};

void resize(Value& v, qint64 length)
{
    // Checked first, so the size computed below is taken from a length within bounds.
    if (length < 0 || length > kMaxArrayLength)
        raise(QStringLiteral("ERangeError"), TranslateText(QStringLiteral("Invalid length %1")).arg(length));
    // Notes the whole new length, not just the growth: a string of 100 characters counts 200
    // bytes, an array counts one Value per element.
    noteAllocation(length * qint64(v.kind() == Kind::String ? 2 : sizeof(Value)));
    if (v.kind() == Kind::String) {
        // Added characters are spaces; a shorter length cuts off the end.
        v.stringRef().resize(length, QChar(u' '));
        return;
    }
    // A value that is neither a string nor an array is replaced by an empty array, which then
    // grows to the length.
    if (v.kind() != Kind::Array)
        v = makeArray({});
    ArrayData* a = v.detachArray();
    // Elements within the new length keep their values, and added ones start with the default of
    // the element type.
    a->items.resize(size_t(length), defaultValue(a->elemType));
}

class SetLength final : public Stmt
{
public:
    SetLength(ExprPtr target, ExprPtr length) : m_target(std::move(target)), m_length(std::move(length)) {}

protected:
    Flow exec(Frame& f) const override
    {
        const qint64 length = m_length->evalInt(f);
        // Arrays and empty values are resized where they are. Strings, and targets without a
        // reference, are resized in a separate Value and stored with assign, so if resize raises
        // an error, nothing has been assigned.
        if (Value* r = m_target->ref(f); r && (r->kind() == Kind::Array || r->kind() == Kind::Empty)) {
            resize(*r, length);
            return Flow::Normal;
        }
        Value v = m_target->eval(f);
        resize(v, length);
        m_target->assign(f, std::move(v));
        return Flow::Normal;
    }

private:
    ExprPtr m_target;
    ExprPtr m_length;
};

} // namespace

StmtPtr makeBlock(StmtList body)
{
    return std::make_unique<Block>(std::move(body));
}

StmtPtr makeExprStmt(ExprPtr e)
{
    return std::make_unique<ExprStmt>(std::move(e));
}

StmtPtr makeAssign(ExprPtr target, ExprPtr value)
{
    // Everything the choice depends on is read from target and value before they are moved into a
    // node.
    const int slot = target->localSlot();
    if (slot >= 0 && target->type == SType::Int && value->type == SType::Int)
        return std::make_unique<AssignLocalInt>(slot, std::move(value));
    if (target->type == SType::String || target->type == SType::Variant) {
        // An empty result means the value is not an append to the target; the plain Assign below
        // then uses value, which must still be whole.
        std::vector<AppendedPart> appended = takeAppendedOperands(*value, *target);
        if (!appended.empty())
            return std::make_unique<Append>(std::move(target), std::move(appended));
    }
    return std::make_unique<Assign>(std::move(target), std::move(value));
}

StmtPtr makeIf(ExprPtr cond, StmtPtr thenPart, StmtPtr elsePart)
{
    return std::make_unique<If>(std::move(cond), std::move(thenPart), std::move(elsePart));
}

StmtPtr makeWhile(ExprPtr cond, StmtPtr body)
{
    return std::make_unique<While>(std::move(cond), std::move(body));
}

// The body comes as a statement list, so it is wrapped in a Block to give Repeat a single
// statement to run.
StmtPtr makeRepeat(StmtList body, ExprPtr cond)
{
    return std::make_unique<Repeat>(makeBlock(std::move(body)), std::move(cond));
}

StmtPtr makeFor(ExprPtr var, ExprPtr from, ExprPtr to, bool down, StmtPtr body)
{
    return std::make_unique<For>(std::move(var), std::move(from), std::move(to), down, std::move(body));
}

StmtPtr makeCase(ExprPtr selector, std::vector<CaseBranch> branches, StmtPtr elsePart)
{
    return std::make_unique<Case>(std::move(selector), std::move(branches), std::move(elsePart));
}

// Pass bare for an except part without handlers; without it and without an else part, an error
// that fits no handler is thrown on.
StmtPtr makeTryExcept(StmtPtr body, std::vector<ExceptHandler> handlers, StmtPtr elsePart, bool bare)
{
    return std::make_unique<TryExcept>(std::move(body), std::move(handlers), std::move(elsePart), bare);
}

StmtPtr makeTryFinally(StmtPtr body, StmtPtr finallyPart)
{
    return std::make_unique<TryFinally>(std::move(body), std::move(finallyPart));
}

// A null exception makes the bare form that raises the current one again.
StmtPtr makeRaise(ExprPtr exception)
{
    return std::make_unique<Raise>(std::move(exception));
}

StmtPtr makeWith(std::vector<std::pair<int, ExprPtr>> objects, StmtPtr body)
{
    return std::make_unique<With>(std::move(objects), std::move(body));
}

StmtPtr makeFlow(Flow flow)
{
    return std::make_unique<FlowStmt>(flow);
}

// value may be null for an Exit without a result; when it is given, result must be an assignable
// target.
StmtPtr makeExit(ExprPtr result, ExprPtr value)
{
    return std::make_unique<Exit>(std::move(result), std::move(value));
}

// A null delta stands for a step of 1.
StmtPtr makeIncDec(ExprPtr target, ExprPtr delta, bool increment)
{
    return std::make_unique<IncDec>(std::move(target), std::move(delta), increment);
}

StmtPtr makeSetLength(ExprPtr target, ExprPtr length)
{
    return std::make_unique<SetLength>(std::move(target), std::move(length));
}

} // namespace vcrm::script

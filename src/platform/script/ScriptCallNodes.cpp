// Calls and the host: script routines, the library, host routines, host
// variables, named objects, the unknown-identifier hook and object members.

#include "platform/script/ScriptBuiltins.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptIdentifierResolver.h"
#include "platform/script/ScriptMemory.h"
#include "platform/script/ScriptMeta.h"
#include "platform/script/ScriptNodes.h"
#include "platform/script/ScriptStack.h"

#include <QObject>

#include <atomic>
#include <new>
#include <utility>

namespace vcrm::script {

namespace {

// Pairs enterCall with leaveCall by scope, so the depth is given back however the routine's body
// is left, by a C++ exception too. If enterCall itself throws, the object was never built and
// leaveCall does not run.
class CallDepth
{
public:
    explicit CallDepth(Interp& ip) : m_ip(ip) { m_ip.enterCall(); }
    ~CallDepth() { m_ip.leaveCall(); }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;

private:
    Interp& m_ip;
};

// Runs a routine whose frame the caller filled: every slot initialised, the
// arguments in their slots, no var parameters. A function's result is left
// in slot 0 for the caller to take.
inline void runRoutine(Interp& ip, const Routine& r, Value* locals)
{
    CallDepth depth(ip);
    ip.step();
    Frame f{locals, nullptr, &ip, &r};
    r.body->run(f);
}

// Calls a script routine by one of two paths. callSmall builds the frame on the stack and puts the
// arguments straight into it; callGeneral collects them in vectors and leaves the frame to
// invokeRoutine. The choice falls at each call, through isSmall.
class ScriptCall final : public Expr
{
public:
    // Settles one Fetch per argument, in parameter order. With parameters (Int, Int, Variant), the
    // call F(i, i + 1, s) on an integer local i yields LocalInt with i's slot, then Int, then
    // Variant. An argument whose type does not match an Int parameter, or a parameter of another
    // type, becomes Coerced and is converted at each call.
    ScriptCall(const Routine* r, ExprList args) : Expr(r->resultType), m_routine(r), m_args(std::move(args))
    {
        // the parameters are known before any call to the routine is compiled
        for (size_t p = 0; p < m_args.size() && p < r->params.size(); ++p) {
            const SType t = r->params[p].type;
            const Expr& arg = *m_args[p];
            if (t == SType::Int && arg.type == SType::Int)
                m_fetch.push_back(arg.localSlot() >= 0 ? Fetch{Fetch::LocalInt, arg.localSlot()} : Fetch{Fetch::Int, 0});
            else
                m_fetch.push_back(Fetch{t == SType::Variant ? Fetch::Variant : Fetch::Coerced, 0});
        }
    }

    Value eval(Frame& f) const override
    {
        // The lambda returns a Value and not a reference, so the result is moved out of slot 0
        // before the small frame destroys that slot.
        if (isSmall())
            return callSmall(f, [](Value& result) { return std::move(result); });
        return callGeneral(f);
    }

    // An integer result is read where the routine left it, without a value
    // carrying it out.
    qint64 evalInt(Frame& f) const override
    {
        if (isSmall())
            return callSmall(f, [](const Value& result) { return result.isInt() ? result.intValue() : toInt(result); });
        const Value v = callGeneral(f);
        return v.isInt() ? v.intValue() : toInt(v);
    }

private:
    // Counts the routine's slots of whatever use, not just its parameters: a function with its
    // result, two parameters and five further slots has 8 and still fits, while one slot more
    // sends it to callGeneral.
    static constexpr size_t kSmallFrame = 8;

    // Asked at every call: a routine's slots are complete only once its
    // whole body is compiled, after the calls it makes to itself.
    bool isSmall() const { return !m_routine->hasVarParams && m_routine->slotInit.size() <= kSmallFrame; }

    // Evaluates the arguments from left to right and passes them to invokeRoutine, which moves
    // them into the frame. For a var parameter the entry in values stays unset, as the routine
    // reaches that argument through refs.
    Value callGeneral(Frame& f) const
    {
        const Routine& r = *m_routine;
        const size_t n = m_args.size();
        std::vector<Value> values(n);
        if (!r.hasVarParams) {
            for (size_t i = 0; i < n; ++i)
                values[i] = m_args[i]->eval(f);
            return invokeRoutine(*f.ip, r, values, nullptr);
        }
        // var parameters: the variable itself, or a copy written back afterwards
        std::vector<Value*> refs(n, nullptr);
        // Sized once and not grown afterwards, because refs holds addresses of its elements.
        std::vector<Value> temps(n);
        std::vector<bool> writeBack(n, false);
        for (size_t i = 0; i < n; ++i) {
            if (r.params[i].mode != Param::ByVar) {
                values[i] = m_args[i]->eval(f);
                continue;
            }
            refs[i] = m_args[i]->ref(f);
            if (!refs[i]) {
                temps[i] = m_args[i]->eval(f);
                refs[i] = &temps[i];
                writeBack[i] = true;
            }
        }
        // The copies are stored back after the routine has returned normally; if its body throws,
        // they are dropped and the targets keep their old values. Storing runs in argument order,
        // so when one target is passed twice the later argument wins.
        Value result = invokeRoutine(*f.ip, r, values, refs.data());
        for (size_t i = 0; i < n; ++i)
            if (writeBack[i])
                m_args[i]->assign(f, std::move(temps[i]));
        return result;
    }

    // The common call: value parameters only and a few slots. The frame
    // lives on the stack and the arguments go straight into their slots;
    // `take` reads the result from slot 0 before the frame goes.
    template <class Take>
    auto callSmall(Frame& f, Take take) const -> decltype(take(std::declval<Value&>()))
    {
        const Routine& r = *m_routine;
        // only the slots the routine has are built, copies of their initial values
        struct SmallFrame
        {
            // Raw bytes rather than an array of Value, so slots beyond the routine's own are
            // neither constructed nor destroyed. The count in built says how many Values exist
            // from the front, and the destructor ends exactly those, last one first. If evaluating
            // an argument throws halfway, the slots built so far are still cleaned up.
            alignas(Value) unsigned char bytes[kSmallFrame * sizeof(Value)];
            size_t built = 0;
            Value* at() { return std::launder(reinterpret_cast<Value*>(bytes)); }
            ~SmallFrame()
            {
                for (size_t i = built; i-- > 0;)
                    at()[i].~Value();
            }
        } frame;
        Value* locals = frame.at();
        const size_t first = size_t(r.firstParamSlot);
        const size_t slotCount = r.slotInit.size();
        // The slots are built strictly in order, since built is both the next index and the number
        // of live Values. For a function with two parameters and one local, firstParamSlot is 1
        // and slotCount 4: slot 0 is copied from slotInit, slots 1 and 2 take the arguments, slot
        // 3 is copied again.
        for (; frame.built < first; ++frame.built)
            new (locals + frame.built) Value(Value::copyOf(r.slotInit[frame.built]));
        for (size_t p = 0; p < m_fetch.size(); ++p) {
            const Fetch& how = m_fetch[p];
            switch (how.kind) {
            // f is the caller's frame here; the new frame is reached through locals.
            case Fetch::LocalInt: new (locals + frame.built) Value(localInt(f, how.slot)); break;
            case Fetch::Int: new (locals + frame.built) Value(m_args[p]->evalInt(f)); break;
            case Fetch::Variant: new (locals + frame.built) Value(m_args[p]->eval(f)); break;
            case Fetch::Coerced: new (locals + frame.built) Value(coerce(m_args[p]->eval(f), r.params[p].type)); break;
            }
            // Raised only after the Value stands, so an argument that throws does not leave the
            // destructor a slot that was never built.
            ++frame.built;
        }
        // Also covers parameters that got no argument: they keep their initial values from
        // slotInit, as in invokeRoutine.
        for (; frame.built < slotCount; ++frame.built)
            new (locals + frame.built) Value(Value::copyOf(r.slotInit[frame.built]));
        // The depth is counted from here on, after the arguments were evaluated. In F(F(F(1))) the
        // inner calls have therefore ended before the outer one is entered, and nesting in
        // arguments does not add up.
        runRoutine(*f.ip, r, locals);
        // A procedure has no result in slot 0, which may hold a parameter or a local instead, so
        // take is given a default Value.
        if (!r.isFunction) {
            Value none;
            return take(none);
        }
        return take(locals[0]);
    }

    // How each argument reaches its parameter's slot, settled when compiled:
    // an integer local is read from its slot without a call.
    struct Fetch
    {
        enum Kind : quint8 { LocalInt, Int, Variant, Coerced };
        Kind kind;
        int slot;
    };

    // Not owned: the routine must outlive this node. It is read anew at each call because its
    // slots may still grow while its body is compiled.
    const Routine* m_routine;
    ExprList m_args;
    std::vector<Fetch> m_fetch;
};

// Evaluates the arguments into a fixed array on the stack, so the node must not be built with more
// than kMaxBuiltinArgs of them. The library routine works on that array in place.
class BuiltinCall final : public Expr
{
public:
    BuiltinCall(const Builtin* b, ExprList args) : Expr(b->result), m_builtin(b), m_args(std::move(args)) {}
    Value eval(Frame& f) const override
    {
        Value args[kMaxBuiltinArgs];
        const int n = int(m_args.size());
        for (int i = 0; i < n; ++i)
            args[i] = m_args[size_t(i)]->eval(f);
        Value result = m_builtin->call(*f.ip, args, n);
        // Stores back each argument whose bit is set, whether or not the routine changed it:
        // varArgs = 6 (binary 110) stores arguments 1 and 2 and leaves argument 0. The argument
        // expression is thus used twice, so for obj.Name the object part is evaluated once to read
        // and once more to store.
        if (m_builtin->varArgs) {
            for (int i = 0; i < n; ++i) {
                if (m_builtin->varArgs & (1u << i))
                    m_args[size_t(i)]->assign(f, std::move(args[i]));
            }
        }
        return result;
    }

private:
    const Builtin* m_builtin;
    ExprList m_args;
};

// Passes the arguments to the host as QVariants and turns its answer back into a Value. The shared
// pointer keeps the registered function alive as long as the compiled call exists.
class HostCall final : public Expr
{
public:
    HostCall(std::shared_ptr<const ScriptRegistry::Function> fn, ExprList args)
        : m_fn(std::move(fn)), m_args(std::move(args))
    {
    }
    Value eval(Frame& f) const override
    {
        QVariantList args;
        args.reserve(qsizetype(m_args.size()));
        for (const ExprPtr& a : m_args)
            args.append(toVariant(a->eval(f)));
        // Checks stand on both sides of the call: the first comes before the host routine can have
        // any effect, the second after whatever time the routine took.
        f.ip->hostCheck();
        const QVariant result = guardHost([&] { return m_fn->call(args); });
        f.ip->hostCheck();
        return fromVariant(result);
    }

private:
    std::shared_ptr<const ScriptRegistry::Function> m_fn;
    ExprList m_args;
};

// Goes to the host at each read and write and keeps no value of its own. A variable without a
// getter reads as an invalid QVariant put through fromVariant.
class HostVariable final : public Expr
{
public:
    explicit HostVariable(std::shared_ptr<const ScriptRegistry::Variable> var) : m_var(std::move(var)) {}
    Value eval(Frame&) const override
    {
        return fromVariant(guardHost([&] { return m_var->get ? m_var->get() : QVariant(); }));
    }
    void assign(Frame&, Value v) const override
    {
        if (!m_var->set)
            raiseError(TranslateText(QStringLiteral("Variable '%1' is read-only")).arg(m_var->name));
        const QVariant value = toVariant(v);
        guardHost([&] { m_var->set(value); });
    }
    // True even for a variable without a setter, so writing to a read-only one is reported by
    // assign at run time, with the variable's name.
    bool isAssignable() const override { return true; }

private:
    std::shared_ptr<const ScriptRegistry::Variable> m_var;
};

// Takes the pointer from the registry entry at each evaluation instead of keeping it, so the
// script sees what the entry holds at that moment.
class NamedObject final : public Expr
{
public:
    explicit NamedObject(std::shared_ptr<const ScriptRegistry::Object> obj) : m_obj(std::move(obj)) {}
    Value eval(Frame&) const override { return Value::object(m_obj->object.data()); }

private:
    std::shared_ptr<const ScriptRegistry::Object> m_obj;
};

[[noreturn]] void undeclared(const QString& name)
{
    raiseError(TranslateText(QStringLiteral("Undeclared identifier: '%1'")).arg(name));
}

// Without a resolver no name is known, and both hookRead and hookWrite then report the identifier
// as undeclared.
bool hookHas(Frame& f, const QString& name)
{
    return f.ip->resolver && guardHost([&] { return f.ip->resolver->hasIdentifier(name); });
}

Value hookRead(Frame& f, const QString& name)
{
    if (!hookHas(f, name))
        undeclared(name);
    return fromVariant(guardHost([&] { return f.ip->resolver->readIdentifier(name); }));
}

// A write asks hasIdentifier first, just as a read does, so assigning to an unknown name raises an
// error instead of reaching writeIdentifier.
void hookWrite(Frame& f, const QString& name, const Value& v)
{
    if (!hookHas(f, name))
        undeclared(name);
    const QVariant value = toVariant(v);
    guardHost([&] { f.ip->resolver->writeIdentifier(name, value); });
}

// Stands for a name left to the host's resolver. The resolver is taken from the running Interp and
// asked at each access, so an unknown name shows up when the expression runs.
class HookVariable final : public Expr
{
public:
    explicit HookVariable(const QString& name) : m_name(name) {}
    Value eval(Frame& f) const override { return hookRead(f, m_name); }
    void assign(Frame& f, Value v) const override { hookWrite(f, m_name, v); }
    bool isAssignable() const override { return true; }

private:
    QString m_name;
};

bool isFree(const QString& name)
{
    return name.compare(QLatin1String("free"), Qt::CaseInsensitive) == 0;
}

// obj.Free on an object the host gave the script to own deletes it; on any
// other object it does nothing, so a script cannot delete what the host owns.
Value freeObject(QObject* o)
{
    if (isScriptOwned(o))
        delete o;
    return Value();
}

// Free on nil (or on an object variable never assigned) does nothing, as
// scripts free in finally parts whatever was or was not created.
bool isNilFree(const Value& target, const QString& member)
{
    return (target.isEmpty() || (target.kind() == Kind::Object && !target.objectValue())) && isFree(member);
}

// Tells two mistakes apart: an object value that holds nil, and a value of another kind, such as a
// number, that has no members. Callers get a non-null pointer.
QObject* requireObject(const Value& v, const QString& member)
{
    QObject* o = v.objectValue();
    if (!o) {
        if (v.kind() == Kind::Object)
            raiseError(TranslateText(QStringLiteral("Cannot use '%1' of a nil object")).arg(member));
        raiseError(TranslateText(QStringLiteral("'%1' is not a member of a value of type (%2)"))
                       .arg(member, QLatin1String(kindName(v.kind()))));
    }
    return o;
}

[[noreturn]] void noMember(QObject* o, const QString& name)
{
    // Keeps the part after the last "::", so a class vcrm::ui::Grid is shown to the script author
    // as Grid; a name without a namespace stays whole.
    raiseError(TranslateText(QStringLiteral("Class %1 has no member '%2'"))
                   .arg(QString::fromLatin1(o->metaObject()->className()).section(QLatin1String("::"), -1), name));
}

// Tries the target's forms in a fixed order. An exception value answers Message and ClassName
// itself, Free on nil ends quietly, and after that a real object is required.
Value readObjectMember(const Value& target, const QString& name, MemberCache& cache)
{
    if (const ExceptionData* e = target.exceptionData()) {
        if (name.compare(QLatin1String("message"), Qt::CaseInsensitive) == 0)
            return Value(e->message);
        if (name.compare(QLatin1String("classname"), Qt::CaseInsensitive) == 0)
            return Value(e->className);
    }
    if (isNilFree(target, name))
        return Value();
    QObject* o = requireObject(target, name);
    Value out;
    if (readMember(o, name, cache, out))
        return out;
    // Tested after readMember, so a class that has a readable member named Free keeps its own
    // meaning.
    if (isFree(name))
        return freeObject(o);
    noMember(o, name);
}

// Reads or writes obj.Name, evaluating the object anew each time. Free and the members of an
// exception are handled for reading alone; a write needs a real object. The cache is mutable
// because eval and assign are const yet hand it on to the member lookup.
class MemberNode final : public Expr
{
public:
    MemberNode(ExprPtr object, const QString& name) : m_object(std::move(object)), m_name(name) {}
    Value eval(Frame& f) const override { return readObjectMember(m_object->eval(f), m_name, m_cache); }
    void assign(Frame& f, Value v) const override
    {
        const Value target = m_object->eval(f);
        QObject* o = requireObject(target, m_name);
        if (!writeMember(o, m_name, m_cache, v))
            noMember(o, m_name);
    }
    bool isAssignable() const override { return true; }

private:
    ExprPtr m_object;
    QString m_name;
    mutable MemberCache m_cache;
};

std::vector<Value> evalArgs(Frame& f, const ExprList& args)
{
    std::vector<Value> values;
    values.reserve(args.size());
    for (const ExprPtr& a : args)
        values.push_back(a->eval(f));
    return values;
}

class MemberCall final : public Expr
{
public:
    MemberCall(ExprPtr object, const QString& name, ExprList args)
        : m_object(std::move(object)), m_name(name), m_args(std::move(args))
    {
    }
    Value eval(Frame& f) const override
    {
        const Value target = m_object->eval(f);
        // Must come before requireObject, which would raise an error for nil. With arguments
        // present the call is no plain Free and takes the normal way.
        if (m_args.empty() && isNilFree(target, m_name))
            return Value();
        QObject* o = requireObject(target, m_name);
        // Evaluated after the object check, so a nil target raises its error before the arguments
        // can have side effects.
        const std::vector<Value> args = evalArgs(f, m_args);
        Value out;
        f.ip->hostCheck();
        if (callMethod(o, m_name, args, m_cache, out)) {
            f.ip->hostCheck();
            return out;
        }
        // Reached when the class has no matching method. Obj.Free() then does the same as
        // obj.Free, while Free with arguments is reported as a missing member.
        if (args.empty() && isFree(m_name))
            return freeObject(o);
        noMember(o, m_name);
    }

private:
    ExprPtr m_object;
    QString m_name;
    ExprList m_args;
    mutable MemberCache m_cache;
};

// obj.Name[a, b]: an invokable method Name(a, b) reads it and setName(a, b, value)
// writes it; otherwise the property's value is indexed.
class IndexedMember final : public Expr
{
public:
    // The setter's name is "set" put before the name as given: Cells leads to setCells.
    IndexedMember(ExprPtr object, const QString& name, ExprList args)
        : m_object(std::move(object)), m_name(name), m_setter(QStringLiteral("set") + name), m_args(std::move(args))
    {
    }
    // For Grid.Cells[2, 3] the method Cells(2, 3) is tried first. If there is none, the property
    // Cells is read and indexed by 2, and that result is indexed by 3. A target without an object
    // skips the method and lets readObjectMember answer or raise the error.
    Value eval(Frame& f) const override
    {
        const Value target = m_object->eval(f);
        const std::vector<Value> args = evalArgs(f, m_args);
        if (QObject* o = target.objectValue()) {
            Value out;
            if (callMethod(o, m_name, args, m_readCache, out))
                return out;
        }
        Value v = readObjectMember(target, m_name, m_propCache);
        for (const Value& index : args)
            v = indexOf(v, toInt(index));
        return v;
    }
    void assign(Frame& f, Value v) const override
    {
        const Value target = m_object->eval(f);
        QObject* o = requireObject(target, m_name);
        std::vector<Value> args = evalArgs(f, m_args);
        // Copied and not moved, as the fallback below still needs v when the class has no setter
        // method.
        args.push_back(v);
        Value ignored;
        if (callMethod(o, m_setter, args, m_writeCache, ignored))
            return;
        // Takes the value off again so that the size counts indexes alone. Items[4] := x leaves
        // one and goes on; Cells[2, 3] := x leaves two and is refused, since the fallback stores
        // into a single level.
        args.pop_back();
        if (args.size() != 1)
            raiseError(TranslateText(QStringLiteral("Cannot assign to indexed property '%1'")).arg(m_name));
        Value container = readObjectMember(target, m_name, m_propCache);
        storeAt(container, toInt(args[0]), std::move(v));
        // The whole container is written back through the property, because storeAt worked on the
        // local one.
        if (!writeMember(o, m_name, m_propCache, container))
            noMember(o, m_name);
    }
    bool isAssignable() const override { return true; }

private:
    ExprPtr m_object;
    QString m_name;
    QString m_setter;
    ExprList m_args;
    // Separate caches for three different lookups: the reading method, the setter method and the
    // property. The last is shared by reading and writing the property.
    mutable MemberCache m_readCache;
    mutable MemberCache m_writeCache;
    mutable MemberCache m_propCache;
};

// Builds the exception as a value and does not raise it; readObjectMember later finds its class
// name and message there.
class ExceptionCreate final : public Expr
{
public:
    ExceptionCreate(const QString& className, ExprPtr message) : m_className(className), m_message(std::move(message)) {}
    Value eval(Frame& f) const override { return Value::exception(m_className, toStr(m_message->eval(f))); }

private:
    QString m_className;
    ExprPtr m_message;
};

// A name inside with blocks, resolved when it runs because the objects are known only then. The
// with objects come first, then the program's routines, then the host's resolver.
class WithName final : public Expr
{
public:
    // m_caches is sized from m_slots, as withSlots has already been moved from; this relies on
    // m_slots being declared before m_caches. Each slot has its own cache because the objects may
    // be of different classes. m_key is in lower case for the lookup in byName.
    WithName(std::vector<int> withSlots, const QString& name, ExprList args, bool hasParens)
        : m_slots(std::move(withSlots)), m_name(name), m_key(name.toLower()), m_args(std::move(args)),
          m_hasParens(hasParens), m_caches(m_slots.size())
    {
    }

    Value eval(Frame& f) const override
    {
        std::vector<Value> args;
        bool argsDone = false;
        // Runs backwards, so the last slot has precedence: with slots 4 and 7, the object in 7 is
        // asked before the one in 4. Slots without an object are passed over.
        for (size_t i = m_slots.size(); i-- > 0;) {
            QObject* o = f.locals[m_slots[i]].objectValue();
            if (!o)
                continue;
            Value out;
            if (!m_hasParens) {
                if (readMember(o, m_name, m_caches[i], out))
                    return out;
                continue;
            }
            // Evaluated at most once, however many objects are tried; otherwise side effects in
            // the arguments would repeat for each with level.
            if (!argsDone) {
                args = evalArgs(f, m_args);
                argsDone = true;
            }
            if (callMethod(o, m_name, args, m_caches[i], out))
                return out;
        }
        if (const Routine* r = f.ip->program ? f.ip->program->byName.value(m_key) : nullptr) {
            if (!argsDone)
                args = evalArgs(f, m_args);
            // Checked at run time, since it is not known earlier whether the name means a routine
            // or a member of one of the objects.
            if (args.size() != r->params.size())
                raiseError(TranslateText(QStringLiteral("Wrong number of arguments for '%1'")).arg(m_name));
            return invokeRoutine(*f.ip, *r, args, nullptr);
        }
        // The resolver reads and writes plain names and is given no arguments, so a call that
        // found neither method nor routine ends here.
        if (m_hasParens)
            undeclared(m_name);
        return hookRead(f, m_name);
    }
    // Follows the same object order as eval but leaves out routines, which cannot be assigned to.
    // v is not moved into writeMember, because a further object or the resolver may still need it.
    void assign(Frame& f, Value v) const override
    {
        for (size_t i = m_slots.size(); i-- > 0;) {
            if (QObject* o = f.locals[m_slots[i]].objectValue())
                if (writeMember(o, m_name, m_caches[i], v))
                    return;
        }
        hookWrite(f, m_name, v);
    }
    bool isAssignable() const override { return true; }

private:
    std::vector<int> m_slots;
    QString m_name;
    QString m_key;
    ExprList m_args;
    bool m_hasParens;
    mutable std::vector<MemberCache> m_caches;
};


class ObjectCreate final : public Expr
{
public:
    explicit ObjectCreate(ObjectFactory factory) : m_factory(factory) {}
    Value eval(Frame& f) const override
    {
        // Counted before the factory runs, so a script stopped at this step leaves no new object
        // behind. The object is then marked, which lets Free delete it, and recorded, which lets
        // freeOwned delete it if the script does not.
        f.ip->step();
        QObject* o = m_factory();
        markScriptOwned(o);
        f.ip->own(o);
        return Value::object(o);
    }

private:
    ObjectFactory m_factory;
};

} // namespace

// Sweeps only when the vector is full and holds at least 64 entries, so the cost is spread over
// many creations. If 30 of 64 objects are gone, 34 entries remain and the new one fits without a
// reallocation.
void Interp::own(QObject* o)
{
    // forget the ones the script freed before the list grows
    if (owned.size() >= 64 && owned.size() == owned.capacity())
        std::erase_if(owned, [](const QPointer<QObject>& p) { return p.isNull(); });
    owned.emplace_back(o);
}

// The list is moved aside first, so a destructor that leads back to own does not change the vector
// being walked. An object already freed, or deleted along with its parent earlier in the loop,
// reads as null through its QPointer, and deleting null does nothing.
void Interp::freeOwned()
{
    std::vector<QPointer<QObject>> objects = std::move(owned);
    owned.clear();
    for (const QPointer<QObject>& o : objects)
        delete o.data();
}

ExprPtr makeObjectCreate(ObjectFactory factory)
{
    return std::make_unique<ObjectCreate>(factory);
}


namespace {
// Steps between two checkpoints: rare enough to cost nothing, frequent
// enough for the monitor to answer within a few milliseconds.
constexpr qint64 kCheckpointSteps = 4096;
// Time between two checks after host routines.
constexpr qint64 kHostCheckMs = 20;

// A growing count instead of a flag, so nothing has to be reset. A run that started at 3 stops
// once it sees 4, and a run started afterwards takes 4 as its own mark and goes on.
std::atomic<quint64> g_stopRequests{0};
} // namespace

quint64 scriptStopRequests()
{
    return g_stopRequests.load(std::memory_order_relaxed);
}

// Relaxed order is enough because no other data is handed over with the count. A running script
// notices the request at its next pollMonitor.
void requestScriptsStop()
{
    g_stopRequests.fetch_add(1, std::memory_order_relaxed);
}

// Splits the step limit into the current stretch and a reserve: 10000 gives a budget of 4096 and a
// reserve of 5904, while 1000 gives 1000 and 0. The stop count is noted here, so requests made
// before the start do not affect this run.
void Interp::startBudget(qint64 limit, ScriptRunMonitor* runMonitor)
{
    budget = std::min(limit, kCheckpointSteps);
    reserve = limit - budget;
    monitor = runMonitor;
    stopping = false;
    stopEpoch = scriptStopRequests();
    nextHostCheck = 0;
    clock.start();
}

void Interp::pollMonitor(qint64 elapsed)
{
    if (scriptStopRequests() != stopEpoch || (monitor && monitor->poll(elapsed))) {
        // Set before halt, so that finally parts run by the stopped script are recognised in
        // hostCheckpoint and budgetExceeded.
        stopping = true;
        halt(QStringLiteral("EAbort"), TranslateText(QStringLiteral("The script was stopped")), true);
    }
}

void Interp::hostCheckpoint()
{
    if (stopping) // stopped, and a finally part calls on
        halt(QStringLiteral("EAbort"), TranslateText(QStringLiteral("The script was stopped")), true);
    const qint64 elapsed = clock.elapsed();
    // The next check is due 20 ms after this one: a check at 135 ms sets 155.
    nextHostCheck = elapsed + kHostCheckMs;
    pollMonitor(elapsed);
}

// Refills the budget from the reserve, and uses the pause to check memory and stop requests. From
// a reserve of 5904, the first visit takes 4096 and the second the remaining 1808; the third finds
// nothing left and raises the error. The reserve stays at 0 after that, so a script that handles
// the error meets it again at the next visit.
void Interp::budgetExceeded()
{
    if (stopping) // a finally part that loops is stopped as well
        halt(QStringLiteral("EAbort"), TranslateText(QStringLiteral("The script was stopped")), true);
    if (reserve <= 0) {
        budget = 0;
        raiseError(TranslateText(QStringLiteral("Script step limit exceeded")));
    }
    const qint64 stretch = std::min(reserve, kCheckpointSteps);
    reserve -= stretch;
    budget = stretch - 1; // this step is the first of the stretch
    const qint64 elapsed = clock.elapsed();
    MemoryWatch::checkpoint(elapsed);
    pollMonitor(elapsed);
}

// Guards by two limits, the number of nested calls and the address reached on the native stack, as
// deeply nested expressions can use up stack with few calls. The stack is taken to grow downwards,
// so an address below stackFloor is too deep; a null stackFloor leaves the call limit alone in
// force.
void Interp::checkStack(const char* here)
{
    noteScriptStackUse(here);
    if (callDepth >= kMaxCallDepth || (stackFloor && here < stackFloor))
        halt(QStringLiteral("EStackOverflow"), TranslateText(QStringLiteral("Stack overflow")), false);
    checkedDownTo = reinterpret_cast<std::uintptr_t>(here);
}

// Runs a routine in a frame on the heap, for callers with many slots, var parameters or a routine
// found by name. The values in args are moved from and must not be used afterwards. refs may be
// null; otherwise it runs parallel to args, with null entries for arguments passed by value.
Value invokeRoutine(Interp& ip, const Routine& r, std::vector<Value>& args, Value** refs)
{
    CallDepth depth(ip);
    ip.step();
    const size_t n = r.slotInit.size();
    std::unique_ptr<Value[]> locals(new Value[n]);
    for (size_t i = 0; i < n; ++i)
        locals[i] = r.slotInit[i];
    std::unique_ptr<Value*[]> slotRefs;
    // The trailing parentheses set the entries to null; the loop below fills those that belong to
    // parameters.
    if (r.hasVarParams)
        slotRefs.reset(new Value*[n]());
    for (size_t p = 0; p < r.params.size(); ++p) {
        const size_t slot = size_t(r.firstParamSlot) + p;
        const Param& param = r.params[p];
        const bool byRef = param.mode == Param::ByVar && refs && p < args.size() && refs[p];
        if (byRef) {
            slotRefs[slot] = refs[p];
            continue;
        }
        // With firstParamSlot 1, the third parameter (p = 2) lands in slot 3. A Variant parameter
        // takes the value as it is, other types are converted. A parameter without an argument
        // keeps its initial value.
        if (p < args.size())
            locals[slot] = param.type == SType::Variant ? std::move(args[p]) : coerce(std::move(args[p]), param.type);
        // A value parameter points to its own local, so in a routine with var parameters each
        // parameter slot can be reached through slotRefs, whichever way it was passed.
        if (slotRefs)
            slotRefs[slot] = &locals[slot];
    }
    Frame f{locals.get(), slotRefs.get(), &ip, &r};
    r.body->run(f);
    // Moved out while locals still exists; the frame's memory is released on return.
    return r.isFunction ? std::move(locals[0]) : Value();
}

ExprPtr makeScriptCall(const Routine* r, ExprList args)
{
    return std::make_unique<ScriptCall>(r, std::move(args));
}

ExprPtr makeBuiltinCall(const Builtin* b, ExprList args)
{
    return std::make_unique<BuiltinCall>(b, std::move(args));
}

ExprPtr makeHostCall(std::shared_ptr<const ScriptRegistry::Function> fn, ExprList args)
{
    return std::make_unique<HostCall>(std::move(fn), std::move(args));
}

ExprPtr makeHostVariable(std::shared_ptr<const ScriptRegistry::Variable> var)
{
    return std::make_unique<HostVariable>(std::move(var));
}

ExprPtr makeNamedObject(std::shared_ptr<const ScriptRegistry::Object> obj)
{
    return std::make_unique<NamedObject>(std::move(obj));
}

ExprPtr makeHookVariable(const QString& name)
{
    return std::make_unique<HookVariable>(name);
}

ExprPtr makeMember(ExprPtr object, const QString& name)
{
    return std::make_unique<MemberNode>(std::move(object), name);
}

ExprPtr makeMemberCall(ExprPtr object, const QString& name, ExprList args)
{
    return std::make_unique<MemberCall>(std::move(object), name, std::move(args));
}

ExprPtr makeIndexedMember(ExprPtr object, const QString& name, ExprList args)
{
    return std::make_unique<IndexedMember>(std::move(object), name, std::move(args));
}

ExprPtr makeExceptionCreate(const QString& className, ExprPtr message)
{
    return std::make_unique<ExceptionCreate>(className, std::move(message));
}

ExprPtr makeWithName(std::vector<int> withSlots, const QString& name, ExprList args, bool hasParens)
{
    return std::make_unique<WithName>(std::move(withSlots), name, std::move(args), hasParens);
}

} // namespace vcrm::script

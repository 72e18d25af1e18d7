// Expressions over values: constants, variables, operators, arrays, indexing.

#include "platform/script/ScriptMemory.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptMeta.h"
#include "platform/script/ScriptNodes.h"

namespace vcrm::script {

// Default for nodes that have no storage to write to: it raises a script error. Nodes that can be
// written to, here VarNode and IndexNode, override it together with isAssignable().
void Expr::assign(Frame&, Value) const
{
    raiseError(TranslateText(QStringLiteral("Left side cannot be assigned to")));
}

namespace {

class ConstNode final : public Expr
{
public:
    // The static type comes from the value's kind, so makeBinary can pick a typed node for a
    // constant. isConst lets a parent node count as constant in turn and lets makeIntConstBinary
    // read the value while the tree is being built.
    explicit ConstNode(Value v) : Expr(kindType(v.kind())), m_value(std::move(v)) { isConst = true; }
    Value eval(Frame&) const override { return m_value; }
    qint64 evalInt(Frame& f) const override
    {
        return m_value.kind() == Kind::Int ? m_value.intValue() : Expr::evalInt(f);
    }
    bool evalBool(Frame& f) const override
    {
        return m_value.kind() == Kind::Bool ? m_value.boolValue() : Expr::evalBool(f);
    }

private:
    Value m_value;
};

// A variable in a slot of the frame, of the globals, or behind a var parameter.
template <int Where> // 0 local slot, 1 var parameter, 2 global
class VarNode final : public Expr
{
public:
    VarNode(int slot, SType t) : Expr(t), m_slot(slot) {}

    // Where is fixed at compile time, so each kind of variable pays for one lookup and no run-time
    // branch. The result is the variable itself, not a copy; a var parameter yields the caller's
    // variable through f.refs.
    Value& at(Frame& f) const
    {
        if constexpr (Where == 0)
            return f.locals[m_slot];
        else if constexpr (Where == 1)
            return *f.refs[m_slot];
        else
            return f.ip->globals[size_t(m_slot)];
    }
    Value eval(Frame& f) const override { return at(f); }
    qint64 evalInt(Frame& f) const override
    {
        // The static type does not settle the kind of the value held, so the kind is tested here
        // and any other kind goes through toInt.
        const Value& v = at(f);
        return v.kind() == Kind::Int ? v.intValue() : toInt(v);
    }
    bool evalBool(Frame& f) const override
    {
        const Value& v = at(f);
        return v.kind() == Kind::Bool ? v.boolValue() : toBool(v);
    }
    void assign(Frame& f, Value v) const override
    {
        // A Variant takes the value with whatever kind it has; a typed variable converts it first.
        // If coerce raises, the assignment has not happened and the old value stays.
        if (type == SType::Variant)
            at(f) = std::move(v);
        else
            at(f) = coerce(std::move(v), type);
    }
    bool isAssignable() const override { return true; }
    Value* ref(Frame& f) const override { return &at(f); }
    // Var parameters and globals answer -1, which keeps them off the localInt path: their slot
    // numbers index other storage than f.locals.
    int localSlot() const override { return Where == 0 ? m_slot : -1; }
    bool sameVariable(const Expr& other) const override
    {
        // The cast succeeds only for the same Where, so local slot 2 and global slot 2 are
        // different variables. Slots are compared, not addresses: two var parameters bound to one
        // variable count as different.
        const auto* v = dynamic_cast<const VarNode*>(&other);
        return v && v->m_slot == m_slot;
    }

private:
    int m_slot;
};

// Base of the two-operand nodes. The operator and operands are public because takeAppendedOperands
// walks a chain of additions and moves operands out of it.
class BinaryNode : public Expr
{
public:
    BinaryNode(SType t, BinOp op, ExprPtr a, ExprPtr b) : Expr(t), op(op), a(std::move(a)), b(std::move(b))
    {
        // The parameters a and b have been moved from by now and hide the members of the same
        // name, so this-> is required: a plain a would be a null pointer.
        isConst = this->a->isConst && this->b->isConst;
    }
    BinOp op;
    ExprPtr a;
    ExprPtr b;
};

// Fallback for operand types without a node of their own: the operation is chosen at run time from
// the values' kinds by binary() or compare().
class GenericBinary final : public BinaryNode
{
public:
    using BinaryNode::BinaryNode;
    Value eval(Frame& f) const override { return binary(op, a->eval(f), b->eval(f)); }
    bool evalBool(Frame& f) const override
    {
        // Relies on the order of BinOp: each operator from Eq onward must be a comparison. A new
        // arithmetic operator has to be declared before Eq, or it would be sent to compare().
        if (op >= BinOp::Eq)
            return compare(op, a->eval(f), b->eval(f));
        return toBool(eval(f));
    }
};

// and / or: Booleans short-circuit; integers are combined bitwise.
class LogicBinary final : public BinaryNode
{
public:
    using BinaryNode::BinaryNode;
    Value eval(Frame& f) const override
    {
        // The left side is evaluated once and its kind decides. False and x returns False without
        // evaluating x, True or x returns True likewise; a left side that is not a Boolean always
        // has the right side evaluated too.
        Value left = a->eval(f);
        if (left.kind() == Kind::Bool) {
            if (op == BinOp::And && !left.boolValue())
                return left;
            if (op == BinOp::Or && left.boolValue())
                return left;
        }
        return binary(op, left, b->eval(f));
    }
    bool evalBool(Frame& f) const override { return toBool(eval(f)); }
};

// Both operands are statically Boolean, so no Value is built for them. And and Or skip the right
// side when the left decides; Xor, Eq and Ne need both. The default branch is Ne, and makeBinary
// passes no other operator here.
class BoolBinary final : public BinaryNode
{
public:
    using BinaryNode::BinaryNode;
    Value eval(Frame& f) const override { return Value(evalBool(f)); }
    bool evalBool(Frame& f) const override
    {
        switch (op) {
        case BinOp::And: return a->evalBool(f) && b->evalBool(f);
        case BinOp::Or: return a->evalBool(f) || b->evalBool(f);
        case BinOp::Xor: return a->evalBool(f) != b->evalBool(f);
        case BinOp::Eq: return a->evalBool(f) == b->evalBool(f);
        default: return a->evalBool(f) != b->evalBool(f);
        }
    }
};

// Integer operators with the operator switched at run time. makeBinary sends here what the
// compile-time nodes leave over: two constants, shifts, bitwise operators, and div or mod by a
// non-constant or by 0 or -1.
class IntBinary final : public BinaryNode
{
public:
    using BinaryNode::BinaryNode;
    Value eval(Frame& f) const override { return Value(evalInt(f)); }
    qint64 evalInt(Frame& f) const override
    {
        const qint64 x = a->evalInt(f);
        const qint64 y = b->evalInt(f);
        switch (op) {
        // Signed overflow is undefined in C++, so the sum is taken unsigned and wraps:
        // 9223372036854775807 + 1 gives -9223372036854775808. Sub and Mul do the same.
        case BinOp::Add: return qint64(quint64(x) + quint64(y));
        case BinOp::Sub: return qint64(quint64(x) - quint64(y));
        case BinOp::Mul: return qint64(quint64(x) * quint64(y));
        // a positive divisor neither divides by zero nor overflows
        case BinOp::Mod: return y > 0 ? x % y : intArith(op, x, y);
        // Zero and negative divisors go to intArith, which has to deal with division by zero and
        // with the lowest integer divided by -1, whose result does not fit in 64 bits.
        case BinOp::IntDiv: return y > 0 ? x / y : intArith(op, x, y);
        default: return intArith(op, x, y);
        }
    }
    double evalDouble(Frame& f) const override { return double(evalInt(f)); }
};

// Compares two static integers without building Values for them. The default branch stands for Ge,
// so another operator passed here would silently act as >=.
class IntCompare final : public BinaryNode
{
public:
    using BinaryNode::BinaryNode;
    Value eval(Frame& f) const override { return Value(evalBool(f)); }
    bool evalBool(Frame& f) const override
    {
        const qint64 x = a->evalInt(f);
        const qint64 y = b->evalInt(f);
        switch (op) {
        case BinOp::Eq: return x == y;
        case BinOp::Ne: return x != y;
        case BinOp::Lt: return x < y;
        case BinOp::Le: return x <= y;
        case BinOp::Gt: return x > y;
        default: return x >= y;
        }
    }
};

class StringConcat final : public BinaryNode
{
public:
    using BinaryNode::BinaryNode;
    Value eval(Frame& f) const override
    {
        Value x = a->eval(f);
        const Value y = b->eval(f);
        // The static type String does not guarantee the kind at run time, so other kinds are
        // turned into text and joined by concat.
        if (x.kind() != Kind::String || y.kind() != Kind::String)
            return Value(concat(toStr(x), toStr(y)));
        // a + b + c + ...: the left side is usually the string the previous
        // step built, so growing it keeps long chains linear
        QString s = std::move(x.stringRef());
        // The length is tested before the append, so a string over the limit is never built.
        if (s.size() + y.stringValue().size() > kMaxStringLength)
            raise(QStringLiteral("EOutOfMemory"), TranslateText(QStringLiteral("Out of memory")));
        // Reports the growth in bytes: a QString character takes two, so appending 10 characters
        // notes 20. The left part is not counted again at each step of a chain.
        noteAllocation(2 * qint64(y.stringValue().size()));
        s.append(y.stringValue());
        return Value(std::move(s));
    }
};

// The result is statically Int only for an Int operand; for any other operand the type stays
// Variant and negate() settles it at run time.
class NegateNode final : public Expr
{
public:
    explicit NegateNode(ExprPtr a) : Expr(a->type == SType::Int ? SType::Int : SType::Variant), m_a(std::move(a))
    {
        isConst = m_a->isConst;
    }
    Value eval(Frame& f) const override { return negate(m_a->eval(f)); }
    qint64 evalInt(Frame& f) const override
    {
        // Unsigned subtraction makes the lowest integer wrap to itself, where a signed minus would
        // be undefined.
        return type == SType::Int ? qint64(0ULL - quint64(m_a->evalInt(f))) : Expr::evalInt(f);
    }

private:
    ExprPtr m_a;
};

// With a Boolean operand this is a plain inversion. For anything else logicalNot decides from the
// value, and evalBool then converts its result.
class NotNode final : public Expr
{
public:
    explicit NotNode(ExprPtr a) : Expr(a->type == SType::Bool ? SType::Bool : SType::Variant), m_a(std::move(a))
    {
        isConst = m_a->isConst;
    }
    Value eval(Frame& f) const override
    {
        if (type == SType::Bool)
            return Value(!m_a->evalBool(f));
        return logicalNot(m_a->eval(f));
    }
    bool evalBool(Frame& f) const override
    {
        if (type == SType::Bool)
            return !m_a->evalBool(f);
        return toBool(eval(f));
    }

private:
    ExprPtr m_a;
};

// A single element has no high bound, so high is tested before it is read. An empty list counts as
// constant.
bool allConst(const std::vector<SetElement>& elements)
{
    for (const SetElement& e : elements)
        if (!e.low->isConst || (e.high && !e.high->isConst))
            return false;
    return true;
}

// Builds an array from single elements and ranges: [1, 3..5] gives 1, 3, 4, 5. Single elements
// keep the kind they evaluate to, while range bounds are read as integers. A range whose high
// bound is below its low bound adds nothing.
class ArrayLiteral final : public Expr
{
public:
    explicit ArrayLiteral(std::vector<SetElement> elements) : m_elements(std::move(elements))
    {
        isConst = allConst(m_elements);
    }
    Value eval(Frame& f) const override
    {
        std::vector<Value> items;
        for (const SetElement& e : m_elements) {
            if (!e.high) {
                items.push_back(e.low->eval(f));
                continue;
            }
            const qint64 lo = e.low->evalInt(f);
            const qint64 hi = e.high->evalInt(f);
            // The unsigned difference comes first because hi - lo could overflow for a range over
            // nearly all integers; once it is below the limit, the signed subtraction in the
            // second test is exact. That test adds the items already collected: n items plus a
            // range adding hi - lo + 1 may reach kMaxArrayLength exactly, but not pass it.
            if (hi >= lo && (quint64(hi) - quint64(lo) >= quint64(kMaxArrayLength)
                             || qsizetype(items.size()) + (hi - lo) >= kMaxArrayLength))
                raise(QStringLiteral("EOutOfMemory"), TranslateText(QStringLiteral("Out of memory")));
            for (qint64 v = lo; v <= hi; ++v) {
                items.push_back(Value(v));
                // Leaves before ++v, which would overflow when hi is the largest 64-bit integer.
                if (v == hi)
                    break;
            }
        }
        return makeArray(std::move(items));
    }

private:
    std::vector<SetElement> m_elements;
};

// Both bounds are inclusive. A value that cannot be compared with a bound is simply not in the
// range: the RuntimeError from compare ends here and the search goes on with the next element.
bool inRange(const Value& v, const Value& lo, const Value& hi)
{
    try {
        return compare(BinOp::Ge, v, lo) && compare(BinOp::Le, v, hi);
    } catch (const RuntimeError&) {
        return false;
    }
}

// Membership in a list written out in the script, tested without building the array. Ranges are
// compared by their bounds rather than expanded, so their width costs nothing. Elements are
// evaluated in order up to the first match, and those after it are not evaluated; an empty list
// gives False.
class InLiteral final : public Expr
{
public:
    InLiteral(ExprPtr value, std::vector<SetElement> elements)
        : Expr(SType::Bool), m_value(std::move(value)), m_elements(std::move(elements))
    {
        isConst = m_value->isConst && allConst(m_elements);
    }
    Value eval(Frame& f) const override { return Value(evalBool(f)); }
    bool evalBool(Frame& f) const override
    {
        const Value v = m_value->eval(f);
        for (const SetElement& e : m_elements) {
            if (e.high) {
                if (inRange(v, e.low->eval(f), e.high->eval(f)))
                    return true;
            } else if (looseEquals(v, e.low->eval(f))) {
                return true;
            }
        }
        return false;
    }

private:
    ExprPtr m_value;
    std::vector<SetElement> m_elements;
};

// Membership in an array known only at run time, such as one held in a variable. A right side that
// is not an array raises instead of giving False.
class InValue final : public Expr
{
public:
    InValue(ExprPtr value, ExprPtr array) : Expr(SType::Bool), m_value(std::move(value)), m_array(std::move(array)) {}
    Value eval(Frame& f) const override { return Value(evalBool(f)); }
    bool evalBool(Frame& f) const override
    {
        const Value v = m_value->eval(f);
        // Held in a local because a points into its data, which must outlive the loop.
        const Value arr = m_array->eval(f);
        const ArrayData* a = arr.arrayData();
        if (!a)
            raise(QStringLiteral("EVariantInvalidOpError"), TranslateText(QStringLiteral("Invalid variant operation")));
        for (const Value& item : a->items)
            if (looseEquals(v, item))
                return true;
        return false;
    }

private:
    ExprPtr m_value;
    ExprPtr m_array;
};

// Takes the index as the script wrote it, not the offset from the array's low bound, so the
// message matches the source. It does not return, so callers go straight on to the access after
// their check.
[[noreturn]] void outOfBounds(qint64 index)
{
    raise(QStringLiteral("ERangeError"), TranslateText(QStringLiteral("Index %1 out of bounds")).arg(index));
}

// Reads one element of an array, one character of a string, or one entry of an object that answers
// to Strings. Anything else, including an object without that method, ends in the error at the
// bottom.
Value indexValue(const Value& base, qint64 index)
{
    if (const ArrayData* a = base.arrayData()) {
        // Turns the script's index into an offset from the low bound: with low 1, index 3 gives 2
        // and index 0 gives -1, which is rejected. The unsigned subtraction keeps extreme indexes
        // from overflowing.
        const qint64 pos = qint64(quint64(index) - quint64(a->low));
        if (pos < 0 || pos >= qint64(a->items.size()))
            outOfBounds(index);
        return a->items[size_t(pos)];
    }
    if (base.kind() == Kind::String) {
        // strings count from 1
        if (index < 1 || index > base.stringValue().size())
            outOfBounds(index);
        return Value(QString(base.stringValue()[index - 1]));
    }
    if (QObject* o = base.objectValue()) {
        // a string list's default property: L[i] is L.Strings[i]
        MemberCache cache;
        Value out;
        if (callMethod(o, QStringLiteral("Strings"), {Value(index)}, cache, out))
            return out;
    }
    raiseError(TranslateText(QStringLiteral("A value of type (%1) cannot be indexed")).arg(QLatin1String(kindName(base.kind()))));
}

// Points at an array element for changing it in place; nullptr means the container is not an
// array, while a bad index raises. The pointer goes into the items' storage, so use it before
// anything can resize or replace that storage.
Value* elementRef(Value& container, qint64 index)
{
    ArrayData* a = container.detachArray();
    if (!a)
        return nullptr;
    const qint64 pos = qint64(quint64(index) - quint64(a->low));
    if (pos < 0 || pos >= qint64(a->items.size()))
        outOfBounds(index);
    return &a->items[size_t(pos)];
}

// Writing counterpart of indexValue, changing the container in place. A container that is only a
// copy has to be written back by the caller, as IndexNode::assign does.
void storeElement(Value& container, qint64 index, Value v)
{
    if (container.kind() == Kind::Array) {
        const SType elemType = container.arrayData()->elemType;
        // The kind was tested above, so slot is not null here. A typed array converts the value
        // first, and a failed conversion leaves the element as it was.
        Value* slot = elementRef(container, index);
        *slot = elemType == SType::Variant ? std::move(v) : coerce(std::move(v), elemType);
        return;
    }
    if (container.kind() == Kind::String) {
        QString& s = container.stringRef();
        if (index < 1 || index > s.size())
            outOfBounds(index);
        const QString c = toStr(v);
        // A string position holds exactly one character: s[2] := 'x' works, while an empty text or
        // 'xy' raises and leaves the string unchanged.
        if (c.size() != 1)
            raiseError(TranslateText(QStringLiteral("A single character is expected")));
        s[index - 1] = c[0];
        return;
    }
    if (QObject* o = container.objectValue()) {
        MemberCache cache;
        Value ignored;
        if (callMethod(o, QStringLiteral("setStrings"), {Value(index), std::move(v)}, cache, ignored))
            return;
    }
    raiseError(TranslateText(QStringLiteral("A value of type (%1) cannot be indexed")).arg(QLatin1String(kindName(container.kind()))));
}

// base[index], which nests for several dimensions. Where the base can give a reference, the work
// is done on the stored value; otherwise on an evaluated copy.
class IndexNode final : public Expr
{
public:
    IndexNode(ExprPtr base, ExprPtr index) : m_base(std::move(base)), m_index(std::move(index))
    {
        isConst = m_base->isConst && m_index->isConst;
    }
    Value eval(Frame& f) const override
    {
        if (Value* r = m_base->ref(f)) // no copy of the whole array for one element
            return indexValue(*r, m_index->evalInt(f));
        const Value base = m_base->eval(f);
        return indexValue(base, m_index->evalInt(f));
    }
    void assign(Frame& f, Value v) const override
    {
        // The index is evaluated before the reference is taken, so script code run by the index
        // cannot make r stale.
        const qint64 index = m_index->evalInt(f);
        if (Value* r = m_base->ref(f)) {
            storeElement(*r, index, std::move(v));
            return;
        }
        // Without a reference the base is read, changed and assigned back as a whole; dropping the
        // last step would lose the change to the copy.
        Value base = m_base->eval(f);
        storeElement(base, index, std::move(v));
        m_base->assign(f, std::move(base));
    }
    bool isAssignable() const override { return m_base->isAssignable(); }
    Value* ref(Frame& f) const override
    {
        Value* r = m_base->ref(f);
        // A character of a string is not a Value, so there is nothing to point at and the caller
        // takes another way. For a[2][1] := 'x' on an array of strings, the inner node returns a
        // reference to a[2], and storeElement then replaces its first character in place.
        if (!r || r->kind() != Kind::Array)
            return nullptr;
        return elementRef(*r, m_index->evalInt(f));
    }

private:
    ExprPtr m_base;
    ExprPtr m_index;
};

} // namespace

ExprPtr makeConst(Value v)
{
    return std::make_unique<ConstNode>(std::move(v));
}

// A by-reference local is read through f.refs and reports no local slot, so the operator nodes
// reach it by evalInt.
ExprPtr makeLocal(int slot, SType type, bool byRef)
{
    if (byRef)
        return std::make_unique<VarNode<1>>(slot, type);
    return std::make_unique<VarNode<0>>(slot, type);
}

ExprPtr makeGlobal(int slot, SType type)
{
    return std::make_unique<VarNode<2>>(slot, type);
}

namespace {

// The hot shapes of integer loops, x op constant and local op constant,
// with the operator fixed at compile time: no virtual call for the constant,
// none for the local, no switch on the operator.
template <BinOp Op>
inline qint64 intOp(qint64 x, qint64 c)
{
    // Add, Sub and Mul wrap on overflow as in IntBinary. The last branch is division, so an
    // operator not named above it would silently divide; Mod and IntDiv need the divisor checks
    // made in makeIntConstBinary.
    if constexpr (Op == BinOp::Add)
        return qint64(quint64(x) + quint64(c));
    else if constexpr (Op == BinOp::Sub)
        return qint64(quint64(x) - quint64(c));
    else if constexpr (Op == BinOp::Mul)
        return qint64(quint64(x) * quint64(c));
    else if constexpr (Op == BinOp::Mod)
        return x % c; // c is neither 0 nor -1
    else
        return x / c;
}

template <BinOp Op>
inline bool intCmp(qint64 x, qint64 c)
{
    if constexpr (Op == BinOp::Eq)
        return x == c;
    else if constexpr (Op == BinOp::Ne)
        return x != c;
    else if constexpr (Op == BinOp::Lt)
        return x < c;
    else if constexpr (Op == BinOp::Le)
        return x <= c;
    else if constexpr (Op == BinOp::Gt)
        return x > c;
    else
        return x >= c;
}

// Left operand and constant for the two nodes below. Local = true requires an operand whose
// localSlot() is not negative, which withOperand checks. isConst is not set, since
// makeIntConstBinary turns constant left sides away.
template <bool Local>
class ConstOperand : public Expr
{
public:
    ConstOperand(SType t, ExprPtr a, qint64 c)
        : Expr(t), m_a(std::move(a)), m_slot(m_a->localSlot()), m_c(c)
    {
    }

protected:
    qint64 left(Frame& f) const
    {
        if constexpr (Local) {
            return localInt(f, m_slot);
        } else {
            return m_a->evalInt(f);
        }
    }
    // Must stay declared before m_slot: members are initialised in declaration order, and m_slot
    // is read from m_a after the parameter has been moved into it.
    ExprPtr m_a;
    int m_slot;
    qint64 m_c;
};

template <BinOp Op, bool Local>
class IntOpConst final : public ConstOperand<Local>
{
public:
    IntOpConst(ExprPtr a, qint64 c) : ConstOperand<Local>(SType::Int, std::move(a), c) {}
    Value eval(Frame& f) const override { return Value(evalInt(f)); }
    qint64 evalInt(Frame& f) const override { return intOp<Op>(this->left(f), this->m_c); }
    double evalDouble(Frame& f) const override { return double(evalInt(f)); }
};

template <BinOp Op, bool Local>
class IntCmpConst final : public ConstOperand<Local>
{
public:
    IntCmpConst(ExprPtr a, qint64 c) : ConstOperand<Local>(SType::Bool, std::move(a), c) {}
    Value eval(Frame& f) const override { return Value(evalBool(f)); }
    bool evalBool(Frame& f) const override { return intCmp<Op>(this->left(f), this->m_c); }
};

// Chooses the Local variant once, while the tree is built. The static type must be Int as well,
// because a Variant local may hold any kind and needs the conversion in evalInt.
template <template <BinOp, bool> class Node, BinOp Op>
ExprPtr withOperand(ExprPtr a, qint64 c)
{
    if (a->localSlot() >= 0 && a->type == SType::Int)
        return std::make_unique<Node<Op, true>>(std::move(a), c);
    return std::make_unique<Node<Op, false>>(std::move(a), c);
}

// The slot of an integer local, which an operator reads without a call;
// -1 for any other operand.
int intLocalSlot(const Expr& e)
{
    return e.type == SType::Int ? e.localSlot() : -1;
}

// The slot was looked up when the node was built, so each evaluation costs one sign test instead
// of a virtual call for an integer local.
inline qint64 intOperand(Frame& f, const Expr& e, int slot)
{
    return slot < 0 ? e.evalInt(f) : localInt(f, slot);
}

// x op y for two integer operands, the operator fixed at compile time.
template <BinOp Op>
class IntOp final : public BinaryNode
{
public:
    // The slots are read through this->, since the base constructor has already moved the
    // parameters into the members.
    IntOp(ExprPtr a, ExprPtr b)
        : BinaryNode(SType::Int, Op, std::move(a), std::move(b)), m_slotA(intLocalSlot(*this->a)),
          m_slotB(intLocalSlot(*this->b))
    {
    }
    Value eval(Frame& f) const override { return Value(evalInt(f)); }
    qint64 evalInt(Frame& f) const override
    {
        return intOp<Op>(intOperand(f, *a, m_slotA), intOperand(f, *b, m_slotB));
    }
    double evalDouble(Frame& f) const override { return double(evalInt(f)); }

private:
    int m_slotA;
    int m_slotB;
};

// x op c for an integer x and an integer constant c; nullptr for other shapes.
ExprPtr makeIntConstBinary(BinOp op, ExprPtr& a, const Expr& b)
{
    // Only the right side may be the constant: x - 5 fits, while 5 - x is left to IntOp. The
    // operand a is taken by reference and moved only when a node is returned, so after nullptr
    // makeBinary still owns it and can try other nodes.
    if (a->type != SType::Int || b.type != SType::Int || !b.isConst || a->isConst)
        return nullptr;
    // The constant is evaluated once, now, with a frame of null pointers. This holds only while
    // nodes marked isConst never read the frame; a node that does must not set the flag.
    Frame none{nullptr, nullptr, nullptr, nullptr};
    const qint64 c = b.evalInt(none);
    switch (op) {
    case BinOp::Add: return withOperand<IntOpConst, BinOp::Add>(std::move(a), c);
    case BinOp::Sub: return withOperand<IntOpConst, BinOp::Sub>(std::move(a), c);
    case BinOp::Mul: return withOperand<IntOpConst, BinOp::Mul>(std::move(a), c);
    case BinOp::Mod:
        // x mod 0 thus becomes an IntBinary, where the divisor fails the y > 0 test and reaches
        // intArith when the script runs.
        if (c == 0 || c == -1)
            return nullptr; // the division error and the overflow stay with intArith
        return withOperand<IntOpConst, BinOp::Mod>(std::move(a), c);
    case BinOp::IntDiv:
        if (c == 0 || c == -1)
            return nullptr;
        return withOperand<IntOpConst, BinOp::IntDiv>(std::move(a), c);
    case BinOp::Eq: return withOperand<IntCmpConst, BinOp::Eq>(std::move(a), c);
    case BinOp::Ne: return withOperand<IntCmpConst, BinOp::Ne>(std::move(a), c);
    case BinOp::Lt: return withOperand<IntCmpConst, BinOp::Lt>(std::move(a), c);
    case BinOp::Le: return withOperand<IntCmpConst, BinOp::Le>(std::move(a), c);
    case BinOp::Gt: return withOperand<IntCmpConst, BinOp::Gt>(std::move(a), c);
    case BinOp::Ge: return withOperand<IntCmpConst, BinOp::Ge>(std::move(a), c);
    default: return nullptr;
    }
}

} // namespace

// Picks the node from the static operand types, most specialised first: x op constant, then two
// integers, then the typed nodes, and GenericBinary for the rest. The node's static type matters
// to its parent, which makes the same choice from it: with integer x and y, (x + y) * 2 becomes an
// IntOp inside an IntOpConst.
ExprPtr makeBinary(BinOp op, ExprPtr a, ExprPtr b)
{
    if (ExprPtr fast = makeIntConstBinary(op, a, *b))
        return fast;
    // Two constants are left to IntBinary, so 2 + 3 is marked constant through BinaryNode and can
    // itself serve as the constant of an enclosing operator.
    if (a->type == SType::Int && b->type == SType::Int && !(a->isConst && b->isConst)) {
        switch (op) {
        case BinOp::Add: return std::make_unique<IntOp<BinOp::Add>>(std::move(a), std::move(b));
        case BinOp::Sub: return std::make_unique<IntOp<BinOp::Sub>>(std::move(a), std::move(b));
        case BinOp::Mul: return std::make_unique<IntOp<BinOp::Mul>>(std::move(a), std::move(b));
        default: break;
        }
    }
    const SType ta = a->type;
    const SType tb = b->type;
    const bool ints = ta == SType::Int && tb == SType::Int;
    const bool bools = ta == SType::Bool && tb == SType::Bool;
    switch (op) {
    case BinOp::Add:
        if (ints)
            return std::make_unique<IntBinary>(SType::Int, op, std::move(a), std::move(b));
        if (ta == SType::String && tb == SType::String)
            return std::make_unique<StringConcat>(SType::String, op, std::move(a), std::move(b));
        break;
    case BinOp::Sub:
    case BinOp::Mul:
    case BinOp::IntDiv:
    case BinOp::Mod:
    case BinOp::Shl:
    case BinOp::Shr:
        if (ints)
            return std::make_unique<IntBinary>(SType::Int, op, std::move(a), std::move(b));
        break;
    case BinOp::And:
    case BinOp::Or:
    case BinOp::Xor:
        if (ints)
            return std::make_unique<IntBinary>(SType::Int, op, std::move(a), std::move(b));
        if (bools)
            return std::make_unique<BoolBinary>(SType::Bool, op, std::move(a), std::move(b));
        // At least one side is of another or unknown type, so whether to short-circuit is decided
        // at run time. Xor always needs both sides and falls through to GenericBinary.
        if (op != BinOp::Xor)
            return std::make_unique<LogicBinary>(SType::Variant, op, std::move(a), std::move(b));
        break;
    case BinOp::Eq:
    case BinOp::Ne:
    case BinOp::Lt:
    case BinOp::Le:
    case BinOp::Gt:
    case BinOp::Ge:
        if (ints)
            return std::make_unique<IntCompare>(SType::Bool, op, std::move(a), std::move(b));
        // Only equality has a Boolean node; ordering two Booleans goes to the generic comparison.
        if (bools && (op == BinOp::Eq || op == BinOp::Ne))
            return std::make_unique<BoolBinary>(SType::Bool, op, std::move(a), std::move(b));
        return std::make_unique<GenericBinary>(SType::Bool, op, std::move(a), std::move(b));
    // This division is typed Double even for two integers; the integer one is IntDiv.
    case BinOp::Div: return std::make_unique<GenericBinary>(SType::Double, op, std::move(a), std::move(b));
    }
    // Reached by mixed or unknown types, such as an Int plus a Double: the kind of the result is
    // known only when the values are, hence Variant.
    return std::make_unique<GenericBinary>(SType::Variant, op, std::move(a), std::move(b));
}

// Splits target + x + y into the parts x and y, so that the caller can append them to the variable
// instead of building a new string. When parts are returned, their operands have been moved out of
// value, which must not be evaluated any more; an empty result leaves value untouched.
std::vector<AppendedPart> takeAppendedOperands(Expr& value, const Expr& target)
{
    // the left spine of additions, outermost first, must end at the variable
    std::vector<BinaryNode*> spine;
    Expr* e = &value;
    while (auto* bin = dynamic_cast<BinaryNode*>(e)) {
        // Integer additions are BinaryNodes too, but they compute a number and must not be taken
        // apart as appends.
        if (bin->op != BinOp::Add || !(dynamic_cast<StringConcat*>(bin) || dynamic_cast<GenericBinary*>(bin)))
            break;
        spine.push_back(bin);
        e = bin->a.get();
    }
    std::vector<AppendedPart> parts;
    // For s := s + a + b the walk collects the node adding b, then the one adding a, and stops at
    // s. For s := a + s it stops at a, so nothing is taken.
    if (spine.empty() || !target.sameVariable(*e))
        return parts;
    // The spine runs from the last addition to the first, so it is walked backwards to give the
    // parts in the order they are appended. The flag tells whether that addition was statically
    // between two strings.
    for (auto it = spine.rbegin(); it != spine.rend(); ++it)
        parts.push_back(AppendedPart{std::move((*it)->b), dynamic_cast<StringConcat*>(*it) != nullptr});
    return parts;
}

ExprPtr makeNegate(ExprPtr a)
{
    return std::make_unique<NegateNode>(std::move(a));
}

ExprPtr makeNot(ExprPtr a)
{
    return std::make_unique<NotNode>(std::move(a));
}

ExprPtr makeArrayLiteral(std::vector<SetElement> elements)
{
    return std::make_unique<ArrayLiteral>(std::move(elements));
}

ExprPtr makeIn(ExprPtr value, std::vector<SetElement> literal)
{
    return std::make_unique<InLiteral>(std::move(value), std::move(literal));
}

ExprPtr makeInValue(ExprPtr value, ExprPtr array)
{
    return std::make_unique<InValue>(std::move(value), std::move(array));
}

ExprPtr makeIndex(ExprPtr base, ExprPtr index)
{
    return std::make_unique<IndexNode>(std::move(base), std::move(index));
}

// Gives code outside the expression nodes the same indexing rules and errors as IndexNode.
Value indexOf(const Value& base, qint64 index)
{
    return indexValue(base, index);
}

// Changes the container it is given, under the rules of storeElement; a caller holding a temporary
// copy has to store it back itself.
void storeAt(Value& container, qint64 index, Value v)
{
    storeElement(container, index, std::move(v));
}

} // namespace vcrm::script

// The compiler: expressions and binding names.

#include "platform/script/ScriptCompiler.h"
#include "platform/i18n/TranslateText.h"

#include "platform/script/ScriptBuiltins.h"
#include "platform/script/ScriptMeta.h"

namespace vcrm::script {

namespace {

// Turns tokens into expression trees by recursive descent, folding constant parts on the way and
// settling what each name means. One level of precedence calls the next: parseExpr handles
// comparisons and `in`, parseSimple the additive operators, parseTerm the multiplicative ones, and
// parseFactor literals, unary operators, brackets and names. Names go through parseDesignator to
// resolveName, then parsePostfix adds members and indexes. Nodes get their position and depth in
// finish, which has to run before fold because fold copies the position. The routines share one
// token cursor, so a lookup that declines a name must leave the cursor where it was.
constexpr int kMaxExprDepth = 10000;

// The operator is written only when the answer is true. Callers leave their BinOp uninitialised
// and must not read it after false.
bool relational(Tok t, BinOp* op)
{
    switch (t) {
    case Tok::Eq: *op = BinOp::Eq; return true;
    case Tok::Ne: *op = BinOp::Ne; return true;
    case Tok::Lt: *op = BinOp::Lt; return true;
    case Tok::Le: *op = BinOp::Le; return true;
    case Tok::Gt: *op = BinOp::Gt; return true;
    case Tok::Ge: *op = BinOp::Ge; return true;
    default: return false;
    }
}

// `or` and `xor` share this level with + and -, and bind tighter than comparisons: `a or b = c`
// reads as `(a or b) = c`.
bool additive(Tok t, BinOp* op)
{
    switch (t) {
    case Tok::Plus: *op = BinOp::Add; return true;
    case Tok::Minus: *op = BinOp::Sub; return true;
    case Tok::Or: *op = BinOp::Or; return true;
    case Tok::Xor: *op = BinOp::Xor; return true;
    default: return false;
    }
}

// `and` binds like *, so comparisons joined by it need parentheses: in `x > 0 and y > 0` the right
// side of the first > is `0 and y`, and the second > is left unread.
bool multiplicative(Tok t, BinOp* op)
{
    switch (t) {
    case Tok::Star: *op = BinOp::Mul; return true;
    case Tok::Slash: *op = BinOp::Div; return true;
    case Tok::Div: *op = BinOp::IntDiv; return true;
    case Tok::Mod: *op = BinOp::Mod; return true;
    case Tok::And: *op = BinOp::And; return true;
    case Tok::Shl: *op = BinOp::Shl; return true;
    case Tok::Shr: *op = BinOp::Shr; return true;
    default: return false;
    }
}

// An empty list gives 0, so a call without arguments counts as a leaf when passed to finish.
int maxDepth(const ExprList& list)
{
    int d = 0;
    for (const ExprPtr& e : list)
        d = std::max(d, e->depth);
    return d;
}

} // namespace

// Depth is one more than the deepest child, so a leaf passed 0 gets 1. The limit also catches long
// operator chains, which parseSimple and parseTerm build in a loop: each further operand puts
// another node on top of the left side without nesting the parser any deeper.
ExprPtr Compiler::finish(ExprPtr e, const Token& at, int childDepth)
{
    e->line = at.line;
    e->column = at.column;
    e->depth = childDepth + 1;
    if (e->depth > kMaxExprDepth)
        fail(at, TranslateText(QStringLiteral("Expression too complex")));
    return e;
}

// Evaluates a constant node at once and puts its value in its place. The frame holds only null
// pointers, so a node may be marked isConst only if its eval never touches the frame.
ExprPtr Compiler::fold(ExprPtr e) const
{
    if (!e->isConst)
        return e;
    try {
        Frame none{nullptr, nullptr, nullptr, nullptr};
        ExprPtr c = makeConst(e->eval(none));
        c->line = e->line;
        c->column = e->column;
        return c;
    } catch (const RuntimeError&) {
        return e; // fails again when it runs, with its position
    }
}

// Used where the value itself is needed while compiling, as for case labels. Unlike fold, which
// keeps a failing tree for run time, this reports the evaluation error as a compile error at the
// given token.
Value Compiler::constValue(ExprPtr e, const Token& at) const
{
    if (!e->isConst)
        fail(at, TranslateText(QStringLiteral("Constant expression expected")));
    try {
        Frame none{nullptr, nullptr, nullptr, nullptr};
        return e->eval(none);
    } catch (const RuntimeError& error) {
        fail(at, error.message());
    }
}

ExprPtr Compiler::join(BinOp op, ExprPtr a, ExprPtr b, const Token& at)
{
    // The depth is read first because both operands are moved into the new node on the next line.
    const int d = std::max(a->depth, b->depth);
    return fold(finish(makeBinary(op, std::move(a), std::move(b)), at, d));
}

// Takes at most one comparison or `in`. They don't chain: after `a < b` in `a < b < c` the second
// < stays unread and the caller has to deal with it.
ExprPtr Compiler::parseExpr()
{
    const Token start = tok();
    ExprPtr a = parseSimple();
    BinOp op;
    if (accept(Tok::In)) {
        // The bracket is only looked at here, since parseSetElements expects to consume it itself.
        // A literal list may hold ranges and can be folded; other right sides become a test
        // against a value and are not folded.
        if (at(Tok::LBracket)) {
            std::vector<SetElement> elements = parseSetElements();
            int d = a->depth;
            for (const SetElement& e : elements)
                d = std::max({d, e.low->depth, e.high ? e.high->depth : 0});
            return fold(finish(makeIn(std::move(a), std::move(elements)), start, d));
        }
        ExprPtr b = parseSimple();
        const int d = std::max(a->depth, b->depth);
        return finish(makeInValue(std::move(a), std::move(b)), start, d);
    }
    if (relational(type(), &op)) {
        next();
        ExprPtr b = parseSimple();
        return join(op, std::move(a), std::move(b), start);
    }
    return a;
}

// The loop makes operators left-associative: 10 - 3 - 2 joins 10 - 3 into 7 first, then takes 2
// away, giving 5. Joined nodes carry the position of the first operand, not of the operator.
ExprPtr Compiler::parseSimple()
{
    const Token start = tok();
    ExprPtr a = parseTerm();
    BinOp op;
    while (additive(type(), &op)) {
        next();
        ExprPtr b = parseTerm();
        a = join(op, std::move(a), std::move(b), start);
    }
    return a;
}

ExprPtr Compiler::parseTerm()
{
    const Token start = tok();
    ExprPtr a = parseFactor();
    BinOp op;
    while (multiplicative(type(), &op)) {
        next();
        ExprPtr b = parseFactor();
        a = join(op, std::move(a), std::move(b), start);
    }
    return a;
}

ExprPtr Compiler::parseFactor()
{
    // Parentheses, unary operators, arguments and indexes all recurse through parseFactor, so a
    // guard held here covers each level of nesting.
    NestingGuard guard(*this, tok());
    const Token start = tok();
    switch (type()) {
    case Tok::Int: next(); return finish(makeConst(Value(start.intValue)), start, 0);
    case Tok::Real: next(); return finish(makeConst(Value(start.realValue)), start, 0);
    case Tok::String: next(); return finish(makeConst(Value(start.text)), start, 0);
    case Tok::Nil: next(); return finish(makeConst(Value::nil()), start, 0);
    // No node is made for the parentheses, so the inner expression keeps its own position and
    // stays assignable if it was. Postfixes are read here, which allows `(a).b`; literals return
    // without looking for one.
    case Tok::LParen: {
        next();
        ExprPtr e = parseExpr();
        expect(Tok::RParen);
        return parsePostfix(std::move(e));
    }
    // The operand is a single factor, so `not a = b` reads as `(not a) = b`.
    case Tok::Not: {
        next();
        ExprPtr a = parseFactor();
        const int d = a->depth;
        return fold(finish(makeNot(std::move(a)), start, d));
    }
    case Tok::Minus: {
        next();
        ExprPtr a = parseFactor();
        const int d = a->depth;
        return fold(finish(makeNegate(std::move(a)), start, d));
    }
    // Unary plus leaves no node behind; the operand comes back as it is.
    case Tok::Plus: next(); return parseFactor();
    case Tok::LBracket: {
        std::vector<SetElement> elements = parseSetElements();
        int d = 0;
        for (const SetElement& e : elements)
            d = std::max({d, e.low->depth, e.high ? e.high->depth : 0});
        return fold(finish(makeArrayLiteral(std::move(elements)), start, d));
    }
    case Tok::Ident: return parseDesignator();
    default: expected(TranslateText(QStringLiteral("Expression")));
    }
}

// A single element has a null high, which callers must test before use. `[1, 3..5]` gives low 1
// without a high, then low 3 with high 5, and `[]` gives an empty list.
std::vector<SetElement> Compiler::parseSetElements()
{
    expect(Tok::LBracket);
    std::vector<SetElement> elements;
    if (accept(Tok::RBracket))
        return elements;
    do {
        SetElement e;
        e.low = parseExpr();
        if (accept(Tok::DotDot))
            e.high = parseExpr();
        elements.push_back(std::move(e));
    } while (accept(Tok::Comma));
    expect(Tok::RBracket);
    return elements;
}

// Both `F` and `F()` return an empty list, so hasParens is what tells them apart. It is set before
// the parenthesis is consumed.
ExprList Compiler::parseArgs(bool* hasParens)
{
    ExprList args;
    *hasParens = at(Tok::LParen);
    if (!accept(Tok::LParen) || accept(Tok::RParen))
        return args;
    do
        args.push_back(parseExpr());
    while (accept(Tok::Comma));
    expect(Tok::RParen);
    return args;
}

// At least one index is required: after the opening bracket parseExpr runs at once, so `[]` is an
// error here.
ExprList Compiler::parseBracketArgs()
{
    expect(Tok::LBracket);
    ExprList args;
    do
        args.push_back(parseExpr());
    while (accept(Tok::Comma));
    expect(Tok::RBracket);
    return args;
}

ExprPtr Compiler::parseDesignator()
{
    const Token name = expectIdent();
    const QString key = name.text.toLower();
    // A name the script has declared itself wins over an exception class of the same name. The
    // constructor must follow too, otherwise the name is resolved like any other.
    if (isExceptionClass(key) && !findSym(key) && atConstructor())
        return parsePostfix(parseExceptionCreate(name));
    if (ExprPtr created = parseObjectCreate(name))
        return parsePostfix(std::move(created));
    // Low(TDay) and High(TDay) of an enumeration type
    if ((key == QLatin1String("low") || key == QLatin1String("high")) && !findSym(key) && at(Tok::LParen)
        && peekTok().type == Tok::Ident && peekTok(2).type == Tok::RParen) {
        // With enumHigh 6, High(TDay) becomes the constant 6 and Low(TDay) the constant 0. If the
        // argument is not an enumeration type nothing has been consumed yet, and the whole call
        // goes on to resolveName.
        auto it = m_types.constFind(peekTok().text.toLower());
        if (it != m_types.cend() && it->enumHigh >= 0) {
            // Steps over the opening parenthesis, the type name and the closing parenthesis, which
            // the lookahead has already checked.
            next();
            next();
            next();
            return parsePostfix(finish(makeConst(Value(key == QLatin1String("low") ? qint64(0) : it->enumHigh)), name, 0));
        }
    }
    return parsePostfix(resolveName(name));
}

// Each round wraps the expression so far in one more node, so `a.b[1].c` is built from left to
// right. The depth is saved before e is moved into its successor.
ExprPtr Compiler::parsePostfix(ExprPtr e)
{
    for (;;) {
        const Token start = tok();
        if (accept(Tok::Dot)) {
            const Token member = expectIdent();
            const int d = e->depth;
            if (at(Tok::LParen)) {
                bool parens = false;
                ExprList args = parseArgs(&parens);
                const int da = std::max(d, maxDepth(args));
                e = finish(makeMemberCall(std::move(e), member.text, std::move(args)), member, da);
            } else if (at(Tok::LBracket)) {
                // A bracket straight after a member stays in one node with the member's name, so
                // the object gets name and indexes together and not a plain member read followed
                // by an index.
                ExprList args = parseBracketArgs();
                const int da = std::max(d, maxDepth(args));
                e = finish(makeIndexedMember(std::move(e), member.text, std::move(args)), member, da);
            } else {
                e = finish(makeMember(std::move(e), member.text), member, d);
            }
        } else if (at(Tok::LBracket)) {
            ExprList args = parseBracketArgs();
            // Several indexes are applied one after another: `a[1, 2]` builds the same nodes as
            // `a[1][2]`.
            for (ExprPtr& index : args) {
                const int d = std::max(e->depth, index->depth);
                e = fold(finish(makeIndex(std::move(e), std::move(index)), start, d));
            }
        } else {
            return e;
        }
    }
}

// Expects a lowercased key and looks in the current scope before the globals. The pointer refers
// into the table itself, so use it before that table is changed.
const Compiler::Sym* Compiler::findSym(const QString& key) const
{
    if (auto it = m_scope->syms.constFind(key); it != m_scope->syms.cend())
        return &it.value();
    if (auto it = m_globals.constFind(key); it != m_globals.cend())
        return &it.value();
    return nullptr;
}

ExprPtr Compiler::symExpr(const Sym& sym) const
{
    // A named constant is replaced by its value, so its slot is not used.
    if (sym.isConst)
        return makeConst(sym.value);
    if (sym.global)
        return makeGlobal(sym.slot, sym.type);
    return makeLocal(sym.slot, sym.type, sym.byRef);
}

// A negative maxArgs means no upper limit. The token has to be the routine's name, as its text
// goes into the message.
void Compiler::checkCount(const Token& at, int count, int minArgs, int maxArgs) const
{
    // the routine is named: a line may call several
    if (count < minArgs)
        fail(at, TranslateText(QStringLiteral("Not enough actual parameters for '%1'")).arg(at.text));
    if (maxArgs >= 0 && count > maxArgs)
        fail(at, TranslateText(QStringLiteral("Too many actual parameters for '%1'")).arg(at.text));
}

// Script routines have no optional parameters, so the same number serves as minimum and maximum.
// An argument for a ByVar parameter must be assignable; if it has no line of its own, the error is
// placed at the call.
void Compiler::checkArgs(const Token& at, const Routine& r, const ExprList& args) const
{
    checkCount(at, int(args.size()), int(r.params.size()), int(r.params.size()));
    for (size_t i = 0; i < args.size(); ++i)
        if (r.params[i].mode == Param::ByVar && !args[i]->isAssignable())
            fail(args[i]->line ? args[i]->line : at.line, args[i]->line ? args[i]->column : at.column,
                 TranslateText(QStringLiteral("Variable required")));
}

// The order decides what a name means: local symbols, the function's result, everything
// resolveKnown finds, the objects of an enclosing `with`, and last a deferred name. A known global
// or host name therefore wins over a member of the `with` object.
ExprPtr Compiler::resolveName(const Token& name)
{
    const QString key = name.text.toLower();
    if (auto it = m_scope->syms.constFind(key); it != m_scope->syms.cend())
        return finish(symExpr(it.value()), name, 0);
    // inside a function its own name, assigned to, is the result
    if (m_function && at(Tok::Assign) && key == m_function->name.toLower())
        return finish(makeLocal(0, m_function->resultType, false), name, 0);
    if (ExprPtr known = resolveKnown(name))
        return known;
    bool parens = false;
    ExprList args = parseArgs(&parens);
    const int d = maxDepth(args);
    if (!m_withSlots.empty())
        return finish(makeWithName(m_withSlots, name.text, std::move(args), parens), name, d);
    auto deferred = std::make_unique<DeferredExpr>();
    deferred->name = name.text;
    deferred->args = std::move(args);
    deferred->hasParens = parens;
    // m_deferred keeps a plain pointer while the tree owns the node. The node must therefore stay
    // alive, and not be replaced by another, for as long as the list is used.
    m_deferred.push_back(deferred.get());
    return finish(std::move(deferred), name, d);
}

// Returns null only when no argument has been consumed, because resolveName then parses the
// arguments itself. A branch that has called parseArgs must return a node or fail.
ExprPtr Compiler::resolveKnown(const Token& name)
{
    const QString key = name.text.toLower();
    if (auto it = m_globals.constFind(key); it != m_globals.cend())
        return finish(symExpr(it.value()), name, 0);
    bool parens = false;
    if (Routine* r = m_program->byName.value(key)) {
        ExprList args = parseArgs(&parens);
        checkArgs(name, *r, args);
        const int d = maxDepth(args);
        return finish(makeScriptCall(r, std::move(args)), name, d);
    }
    // Either registry may be null. All kinds of entry are tried in the local one first, so even a
    // local constant hides a shared object of the same name.
    for (const ScriptRegistry* reg : {m_env.local, m_env.shared}) {
        if (!reg)
            continue;
        if (auto obj = reg->object(key))
            return finish(makeNamedObject(std::move(obj)), name, 0);
        if (auto var = reg->variable(key))
            return finish(makeHostVariable(std::move(var)), name, 0);
        if (auto fn = reg->function(key)) {
            ExprList args = parseArgs(&parens);
            checkCount(name, int(args.size()), fn->minArgs, fn->maxArgs);
            const int d = maxDepth(args);
            return finish(makeHostCall(std::move(fn), std::move(args)), name, d);
        }
        if (const QVariant* c = reg->constant(key)) {
            // A constant that can't be converted is reported at its name while compiling.
            try {
                return finish(makeConst(fromVariant(*c)), name, 0);
            } catch (const RuntimeError& e) {
                fail(name, e.message());
            }
        }
    }
    if (const Builtin* b = findBuiltin(key)) {
        ExprList args = parseArgs(&parens);
        const int count = int(args.size());
        // The arguments are already read, so this can't fall through to the `with` handling in
        // resolveName and has to build the node here.
        if (!m_withSlots.empty() && (count < b->minArgs || count > b->maxArgs)) {
            // inside `with`, Delete or Insert with other arguments is the object's own
            const int d = maxDepth(args);
            return finish(makeWithName(m_withSlots, name.text, std::move(args), parens), name, d);
        }
        checkCount(name, count, b->minArgs, b->maxArgs);
        for (size_t i = 0; i < args.size(); ++i) {
            // Bit i of varArgs marks argument i as one the builtin writes to: a mask of 5 requires
            // variables for the first and third arguments.
            if ((b->varArgs & (1u << i)) && !args[i]->isAssignable())
                fail(args[i]->line, args[i]->column, TranslateText(QStringLiteral("Variable required")));
        }
        const int d = maxDepth(args);
        return finish(makeBuiltinCall(b, std::move(args)), name, d);
    }
    if (const Value* c = libraryConstant(key))
        return finish(makeConst(*c), name, 0);
    // These words are tested last, so a script or registry that defines the same name takes
    // precedence.
    if (key == QLatin1String("true") || key == QLatin1String("false"))
        return finish(makeConst(Value(key == QLatin1String("true"))), name, 0);
    if (key == QLatin1String("null"))
        return finish(makeConst(Value::null()), name, 0);
    if (key == QLatin1String("unassigned"))
        return finish(makeConst(Value()), name, 0);
    return nullptr;
}

} // namespace vcrm::script

namespace vcrm::script {

// Only looks ahead and consumes nothing. The cursor must be on the dot after the class name.
bool Compiler::atConstructor() const
{
    if (!at(Tok::Dot) || peekTok().type != Tok::Ident)
        return false;
    const QString member = peekTok().text;
    return member.compare(QLatin1String("create"), Qt::CaseInsensitive) == 0
        || member.compare(QLatin1String("createfmt"), Qt::CaseInsensitive) == 0;
}

// EClass.Create(Msg) or EClass.CreateFmt(Fmt, Args), positioned at the dot.
ExprPtr Compiler::parseExceptionCreate(const Token& className)
{
    next();
    const Token ctor = tok();
    next();
    const bool fmt = ctor.text.compare(QLatin1String("createfmt"), Qt::CaseInsensitive) == 0;
    bool parens = false;
    ExprList args = parseArgs(&parens);
    // CreateFmt takes exactly two arguments, Create none or one.
    checkCount(ctor, int(args.size()), fmt ? 2 : 0, fmt ? 2 : 1);
    const int d = maxDepth(args);
    ExprPtr message;
    // The text is built by the same Format builtin that scripts call, with the two arguments
    // passed on unchanged.
    if (fmt)
        message = finish(makeBuiltinCall(findBuiltin(QStringLiteral("Format")), std::move(args)), ctor, d);
    else
        message = args.empty() ? makeConst(Value(QString())) : std::move(args[0]);
    const int md = message->depth;
    return finish(makeExceptionCreate(className.text, std::move(message)), className, md);
}

} // namespace vcrm::script

namespace vcrm::script {

// TStringList.Create: a new object the script owns.
ExprPtr Compiler::parseObjectCreate(const Token& className)
{
    const QString key = className.text.toLower();
    // Null means "not an object creation" and leaves the cursor on the dot, so parseDesignator can
    // go on with the same name. A script symbol named like the class comes first.
    if (findSym(key) || !at(Tok::Dot) || peekTok().type != Tok::Ident
        || peekTok().text.compare(QLatin1String("create"), Qt::CaseInsensitive) != 0)
        return nullptr;
    const ObjectFactory factory = findClassFactory(key);
    if (!factory)
        return nullptr;
    next();
    next();
    bool parens = false;
    // The arguments are parsed only to accept `Create` and `Create()` alike; checkCount rejects
    // any that are given.
    const ExprList args = parseArgs(&parens);
    checkCount(className, int(args.size()), 0, 0);
    return finish(makeObjectCreate(factory), className, 0);
}

} // namespace vcrm::script

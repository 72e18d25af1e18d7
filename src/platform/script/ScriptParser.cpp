// The compiler: tokens and declarations.

#include "platform/script/ScriptCompiler.h"
#include "platform/i18n/TranslateText.h"

#include "platform/script/ScriptIdentifierResolver.h"

#include <QSet>

namespace vcrm::script {

namespace {

// Turns a script's text into a Program, handling the token cursor and the declarations, and
// settling at the end the names whose meaning was left open. compileScript() builds a Compiler,
// whose constructor tokenizes the text; compile() then wraps run(), which picks a section parser
// by the current token. The section parsers enter names through declare() into the globals or the
// current routine's scope, as m_scope says, while type names go to m_types. Names left in
// m_deferred are bound by finalizeDeferred() after the reading loop, so a routine may be used
// above its declaration. Errors leave compile() as SyntaxError.
constexpr int kMaxNesting = 2000;

// Expects a lower-case key; parseType() lowers the name first. All integer widths fold into Int,
// so a Byte or Word variable carries no narrower range from here.
SType typeFromName(const QString& key)
{
    // Built on the first call and kept for later ones, as a function-local static.
    static const QHash<QString, SType> names = {
        {QStringLiteral("integer"), SType::Int},      {QStringLiteral("cardinal"), SType::Int},
        {QStringLiteral("longint"), SType::Int},      {QStringLiteral("longword"), SType::Int},
        {QStringLiteral("int64"), SType::Int},        {QStringLiteral("uint64"), SType::Int},
        {QStringLiteral("byte"), SType::Int},         {QStringLiteral("word"), SType::Int},
        {QStringLiteral("smallint"), SType::Int},     {QStringLiteral("shortint"), SType::Int},
        {QStringLiteral("nativeint"), SType::Int},    {QStringLiteral("real"), SType::Double},
        {QStringLiteral("double"), SType::Double},    {QStringLiteral("extended"), SType::Double},
        {QStringLiteral("single"), SType::Double},    {QStringLiteral("currency"), SType::Currency},
        {QStringLiteral("comp"), SType::Double},      {QStringLiteral("boolean"), SType::Bool},
        {QStringLiteral("bytebool"), SType::Bool},    {QStringLiteral("wordbool"), SType::Bool},
        {QStringLiteral("longbool"), SType::Bool},    {QStringLiteral("string"), SType::String},
        {QStringLiteral("char"), SType::String},      {QStringLiteral("widestring"), SType::String},
        {QStringLiteral("ansistring"), SType::String}, {QStringLiteral("shortstring"), SType::String},
        {QStringLiteral("unicodestring"), SType::String}, {QStringLiteral("widechar"), SType::String},
        {QStringLiteral("ansichar"), SType::String},  {QStringLiteral("tdatetime"), SType::Date},
        {QStringLiteral("tdate"), SType::Date},       {QStringLiteral("ttime"), SType::Date},
    };
    return names.value(key, SType::Variant); // Variant, objects and unknown class names
}

} // namespace

// Bounds the recursion of the parser, so that deeply nested text ends in a syntax error and does
// not exhaust the native stack. A function that calls itself holds one as a local, as parseType()
// and parseArrayConst() do.
NestingGuard::NestingGuard(Compiler& c, const Token& at) : m_compiler(c)
{
    if (++m_compiler.m_nesting > kMaxNesting) {
        // A constructor that throws gets no destructor call, so the increment has to be taken back
        // here. Depth 2000 still passes; 2001 fails.
        --m_compiler.m_nesting;
        m_compiler.fail(at, TranslateText(QStringLiteral("Nesting too deep")));
    }
}

// Tokenizing happens here, outside compile(), so whatever tokenize() throws does not pass through
// the handlers there.
Compiler::Compiler(const QString& text, const CompileEnv& env) : m_tokens(tokenize(text)), m_env(env) {}

// Looking ahead past the end gives the last token again: with 10 tokens and m_pos 8, peekTok(5)
// reads index 9. The token list must hold at least one token, since size() - 1 would wrap on an
// empty one.
const Token& Compiler::peekTok(size_t k) const
{
    return m_tokens[std::min(m_pos + k, m_tokens.size() - 1)];
}

// For words that arrive as plain identifiers, such as "type", "packed" or "out". They have a
// special meaning just where a parser asks for them, and the case of the letters does not matter.
bool Compiler::atWord(const char* word) const
{
    return at(Tok::Ident) && tok().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Stays on the last token once there, so the cursor is valid at all times. A loop over tokens must
// therefore test for its end itself; calling next() does not guarantee progress.
void Compiler::next()
{
    if (m_pos + 1 < m_tokens.size())
        ++m_pos;
}

// Consumes the token only on a match, which lets callers use it both for optional parts and as the
// condition of a list loop.
bool Compiler::accept(Tok t)
{
    if (!at(t))
        return false;
    next();
    return true;
}

// The returned reference points into m_tokens and outlives the step forward, because next() moves
// an index and leaves the tokens alone.
const Token& Compiler::expect(Tok t)
{
    if (!at(t))
        expected(QLatin1Char('\'') + tokenSpelling(t) + QLatin1Char('\''));
    const Token& current = tok();
    next();
    return current;
}

Token Compiler::expectIdent()
{
    if (!at(Tok::Ident))
        expected(TranslateText(QStringLiteral("Identifier")));
    Token t = tok();
    next();
    return t;
}

// Does not return. Callers rely on this and put no return or else after a failed check.
void Compiler::fail(int line, int column, const QString& message) const
{
    throw SyntaxError{line, column, message};
}

void Compiler::fail(const Token& t, const QString& message) const
{
    fail(t.line, t.column, message);
}

void Compiler::expected(const QString& what) const
{
    fail(tok(), TranslateText(QStringLiteral("%1 expected but %2 found")).arg(what, describe(tok())));
}

// With the cursor on `b` in "a := 1 b := 2" the message asks for ';'; at the end of the text it
// asks for 'end'.
void Compiler::expectedEnd() const
{
    // after a complete statement anything but the end of the script means a
    // missing separator
    expected(at(Tok::End) ? QStringLiteral("'end'") : QStringLiteral("';'"));
}

// Looks without consuming: the token found belongs to the enclosing construct, which reads it
// itself.
bool Compiler::atStatementEnd() const
{
    switch (type()) {
    case Tok::Semi:
    case Tok::EndKw:
    case Tok::Else:
    case Tok::Until:
    case Tok::Except:
    case Tok::Finally:
    case Tok::End: return true;
    default: return false;
    }
}

std::unique_ptr<Program> Compiler::run()
{
    // The program, its main routine and m_scope must exist before the first declaration, since
    // declare() compares m_scope with m_mainScope and writes into m_program.
    m_program = std::make_unique<Program>();
    m_program->main = std::make_unique<Routine>();
    m_mainScope.routine = m_program->main.get();
    m_scope = &m_mainScope;

    // The header is optional and its name is dropped. Without an identifier after it, "program"
    // falls through to the switch and is reported as a missing declaration.
    if (atWord("program") && peekTok().type == Tok::Ident) {
        next();
        next();
        expect(Tok::Semi);
    }
    // Stays null when the text ends without a main block; such a script of declarations alone is
    // accepted and gets an empty body.
    StmtPtr mainBody;
    for (bool done = false; !done;) {
        switch (type()) {
        case Tok::Uses: parseUses(); break;
        case Tok::Var: next(); parseVarSection(true); break;
        case Tok::Const: next(); parseConstSection(true); break;
        case Tok::Procedure: parseRoutine(false); break;
        case Tok::Function: parseRoutine(true); break;
        case Tok::Ident:
            if (!atWord("type"))
                expected(TranslateText(QStringLiteral("Declaration")));
            parseTypeSection();
            break;
        case Tok::Begin:
            mainBody = parseCompound();
            // Accepts "end.", and also "end;" or a bare "end" provided nothing follows. In the
            // latter two forms any further token is an error.
            if (!accept(Tok::Dot)) {
                accept(Tok::Semi);
                if (!at(Tok::End))
                    expected(QStringLiteral("'.'"));
            }
            done = true; // the text after "end." is not read
            break;
        case Tok::End: done = true; break;
        default: expected(TranslateText(QStringLiteral("Declaration")));
        }
    }
    // Has to wait until the loop is over, when all routines and globals are known, and has to
    // precede the move of m_program below, because it looks names up there.
    finalizeDeferred();
    m_program->main->body = mainBody ? std::move(mainBody) : makeBlock({});
    // Leaves the member null, so run() works once per Compiler. undeclaredBefore() also reads
    // m_program, which is why nothing that can fail comes after this.
    return std::move(m_program);
}

// Unit names are checked for syntax and dropped; they add nothing to the program.
void Compiler::parseUses()
{
    next();
    do
        expectIdent();
    while (accept(Tok::Comma));
    expect(Tok::Semi);
}

// Reserves a slot in the current routine. slotInit and slotTypes grow together, and the index
// returned is valid for both.
int Compiler::addSlot(SType type, Value init)
{
    Routine* r = m_scope->routine;
    r->slotInit.push_back(std::move(init));
    r->slotTypes.push_back(type);
    return int(r->slotInit.size()) - 1;
}

// Names are compared in lower case. A global must differ from other globals and from routines; a
// local is checked against its own scope alone, so it may hide a global. Constants keep their
// value in the symbol and take no slot, whereas for a variable the value becomes the slot's
// initial content.
void Compiler::declare(const Token& name, const Sym& sym)
{
    const QString key = name.text.toLower();
    const bool global = m_scope == &m_mainScope;
    if (global ? (m_globals.contains(key) || m_program->byName.contains(key)) : m_scope->syms.contains(key))
        fail(name, TranslateText(QStringLiteral("Identifier redeclared: '%1'")).arg(name.text));
    Sym s = sym;
    if (!s.isConst) {
        if (global) {
            s.global = true;
            // The size before the push is the index of the new entry, in globalInit and
            // globalTypes alike.
            s.slot = int(m_program->globalInit.size());
            m_program->globalInit.push_back(s.value);
            m_program->globalTypes.push_back(s.type);
        } else {
            s.slot = addSlot(s.type, s.value);
        }
    }
    (global ? m_globals : m_scope->syms).insert(key, s);
}

// Called with "var" already consumed. Reads groups until the next token is no identifier or is the
// word "type".
void Compiler::parseVarSection(bool global)
{
    // Where the names land is decided by m_scope, through declare().
    Q_UNUSED(global);
    if (!at(Tok::Ident))
        expected(TranslateText(QStringLiteral("Identifier")));
    while (at(Tok::Ident) && !atWord("type")) { // "type" starts a type section
        std::vector<Token> names;
        do
            names.push_back(expectIdent());
        while (accept(Tok::Comma));
        TypeInfo t;
        if (accept(Tok::Colon))
            t = parseType();
        // Computed even when an initialiser follows, which also applies the total size limit to
        // initialised arrays: array[1..3000, 1..3000] has 9,000,000 elements against 4,194,304
        // allowed and stops here.
        Value init = typeDefault(t);
        const bool initialised = accept(Tok::Eq);
        if (initialised && t.isArray) {
            init = parseArrayConst(t, 0);
        } else if (initialised) {
            // Kept because a RuntimeError from coerce() has no position yet; the message is placed
            // at the start of the expression.
            const Token at = tok();
            init = constValue(parseExpr(), at);
            try {
                init = coerce(std::move(init), t.isArray ? SType::Variant : t.type);
            } catch (const RuntimeError& e) {
                fail(at, e.message());
            }
        }
        expect(Tok::Semi);
        // All names of the group share one initialiser: "a, b: Integer = 5" makes two symbols with
        // a slot each, both starting at 5.
        for (const Token& name : names) {
            Sym s;
            s.type = t.isArray ? SType::Variant : t.type;
            s.value = init;
            declare(name, s);
        }
    }
}

// Called with "const" already consumed. Values are computed while compiling, so a constant may
// build on those declared above it.
void Compiler::parseConstSection(bool global)
{
    Q_UNUSED(global);
    if (!at(Tok::Ident))
        expected(TranslateText(QStringLiteral("Identifier")));
    while (at(Tok::Ident) && !atWord("type")) { // "type" starts a type section
        const Token name = expectIdent();
        TypeInfo t;
        if (accept(Tok::Colon))
            t = parseType();
        expect(Tok::Eq);
        const Token at = tok();
        Sym s;
        s.isConst = true;
        if (t.isArray) { // const A: array[0..2] of Integer = (1, 2, 3);
            s.value = parseArrayConst(t, 0);
            s.type = SType::Variant;
            expect(Tok::Semi);
            declare(name, s);
            continue;
        }
        s.value = constValue(parseExpr(), at);
        try {
            s.value = coerce(std::move(s.value), t.isArray ? SType::Variant : t.type);
        } catch (const RuntimeError& e) {
            fail(at, e.message());
        }
        // Taken from the value after conversion, since an untyped "const N = 5" has no declared
        // type to go by.
        s.type = kindType(s.value.kind());
        expect(Tok::Semi);
        declare(name, s);
    }
}

// Reads a type and returns it by value. For arrays, bounds holds one inclusive (low, high) pair
// per dimension and stays empty for an open array.
Compiler::TypeInfo Compiler::parseType()
{
    NestingGuard guard(*this, tok());
    TypeInfo t;
    if (atWord("packed") && peekTok().type == Tok::Array)
        next(); // packing changes nothing here
    if (atWord("record") || (atWord("packed") && peekTok().type == Tok::Ident
                             && peekTok().text.compare(QLatin1String("record"), Qt::CaseInsensitive) == 0))
        fail(tok(), TranslateText(QStringLiteral("Records are not supported in scripts")));
    // sets and classes of the script's own are not part of the dialect here;
    // without these the text fails later with an error that names neither
    if (atWord("set") && peekTok().type == Tok::Of)
        fail(tok(), TranslateText(QStringLiteral("Sets are not supported in scripts")));
    if (atWord("class") || atWord("interface"))
        fail(tok(), TranslateText(QStringLiteral("Classes are not supported in scripts")));
    if (accept(Tok::Array)) {
        t.isArray = true;
        if (accept(Tok::LBracket)) {
            do {
                const Token at = tok();
                const Value low = constValue(parseSimple(), at);
                expect(Tok::DotDot);
                const Value high = constValue(parseSimple(), at);
                qint64 lo = 0;
                qint64 hi = 0;
                try {
                    lo = toInt(low);
                    hi = toInt(high);
                } catch (const RuntimeError& e) {
                    fail(at, e.message());
                }
                // The subtraction is unsigned because high minus low can exceed the signed range.
                // As the count is high - low + 1, 0..4194303 is the longest dimension from zero
                // and 0..4194304 is refused.
                if (hi < lo || quint64(hi) - quint64(lo) >= quint64(kMaxArrayLength))
                    fail(at, TranslateText(QStringLiteral("Invalid array bounds")));
                t.bounds.emplace_back(lo, hi);
            } while (accept(Tok::Comma));
            expect(Tok::RBracket);
        }
        expect(Tok::Of);
        if (accept(Tok::Const))
            return t; // array of const: any values
        const TypeInfo elem = parseType();
        // TypeInfo describes one level of element type, so an element that is itself an array is
        // held as Variant.
        t.elemType = elem.isArray ? SType::Variant : elem.type;
        return t;
    }
    const Token name = expectIdent();
    QString key = name.text.toLower();
    // The last part alone decides: "System.Integer" is looked up as "integer".
    while (accept(Tok::Dot))
        key = expectIdent().text.toLower(); // Unit.TypeName
    if (at(Tok::LBracket) && key == QLatin1String("string")) { // string[40]
        next();
        // The length is parsed and dropped; string[40] becomes an ordinary string with no limit of
        // 40.
        parseSimple();
        expect(Tok::RBracket);
    }
    // The script's own types come first and may therefore replace a built-in name. The entry found
    // is returned whole, array bounds included.
    if (auto it = m_types.constFind(key); it != m_types.cend())
        return it.value();
    t.type = typeFromName(key);
    return t;
}

// type TDay = (dMon, dTue); TRow = array[1..3] of Integer; TName = string;
// An enumeration's names become Integer constants 0, 1, ...
void Compiler::parseTypeSection()
{
    next();
    if (!at(Tok::Ident))
        expected(TranslateText(QStringLiteral("Identifier")));
    while (at(Tok::Ident) && !atWord("type")) { // "type" starts a type section
        const Token name = expectIdent();
        expect(Tok::Eq);
        TypeInfo t;
        if (accept(Tok::LParen)) {
            qint64 ordinal = 0;
            do {
                const Token element = expectIdent();
                Sym s;
                s.isConst = true;
                // Element names go through declare(), so they share the namespace of variables and
                // constants in the current scope.
                s.value = Value(ordinal++);
                s.type = SType::Int;
                declare(element, s);
            } while (accept(Tok::Comma));
            expect(Tok::RParen);
            t.type = SType::Int;
            // The highest ordinal: (dMon, dTue) leaves ordinal at 2 and enumHigh at 1.
            t.enumHigh = ordinal - 1;
        } else {
            t = parseType();
        }
        expect(Tok::Semi);
        const QString key = name.text.toLower();
        if (m_types.contains(key))
            fail(name, TranslateText(QStringLiteral("Identifier redeclared: '%1'")).arg(name.text));
        // Entered after the definition has been read, so a definition does not see its own name.
        // m_types is one table for the whole script: a type declared inside a routine stays known
        // after it and its name cannot be used again.
        m_types.insert(key, t);
    }
}

// (1, 2, 3) for one dimension, ((1, 2), (3, 4)) for two; as many elements
// as the bounds declare.
Value Compiler::parseArrayConst(const TypeInfo& t, size_t dim)
{
    NestingGuard guard(*this, tok());
    expect(Tok::LParen);
    std::vector<Value> items;
    // An open array has no bounds, so dimension 0 is already the last: it reads a flat list of any
    // length within the limit, with low bound 0.
    const bool last = dim + 1 >= t.bounds.size();
    do {
        if (!last) {
            items.push_back(parseArrayConst(t, dim + 1));
            // In a do-while, continue jumps to the condition, so the comma between the inner lists
            // is still consumed.
            continue;
        }
        const Token at = tok();
        Value v = constValue(parseExpr(), at);
        try {
            v = coerce(std::move(v), t.elemType);
        } catch (const RuntimeError& e) {
            fail(at, e.message());
        }
        items.push_back(std::move(v));
        // Tested while reading, so that an oversized list stops early and does not first grow in
        // full.
        if (qsizetype(items.size()) > kMaxArrayLength)
            fail(at, TranslateText(QStringLiteral("Array too large")));
    } while (accept(Tok::Comma));
    // A wrong element count is known only at the closing parenthesis, so that is where it is
    // reported.
    const Token close = tok();
    expect(Tok::RParen);
    qint64 low = 0;
    if (dim < t.bounds.size()) {
        low = t.bounds[dim].first;
        // Both bounds count: for array[5..7] this is 7 - 5 + 1 = 3.
        const qint64 declared = t.bounds[dim].second - low + 1;
        if (qint64(items.size()) != declared)
            fail(close, TranslateText(QStringLiteral("Number of elements (%1) differs from declaration (%2)"))
                            .arg(items.size())
                            .arg(declared));
    }
    // Outer levels hold arrays and so get Variant; the declared element type applies to the
    // innermost level.
    return makeArray(std::move(items), low, last ? t.elemType : SType::Variant);
}

// Needs at least one dimension and a total size already checked, both of which typeDefault() sees
// to. array[1..2, 0..2] of Integer gives an array from 1 with two inner arrays from 0, three zeros
// in each.
Value Compiler::arrayDefault(const TypeInfo& t, size_t dim) const
{
    const auto [lo, hi] = t.bounds[dim];
    const qint64 count = hi - lo + 1;
    std::vector<Value> items;
    items.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i)
        items.push_back(dim + 1 < t.bounds.size() ? arrayDefault(t, dim + 1) : defaultValue(t.elemType));
    return makeArray(std::move(items), lo, dim + 1 < t.bounds.size() ? SType::Variant : t.elemType);
}

Value Compiler::typeDefault(const TypeInfo& t) const
{
    if (!t.isArray)
        return defaultValue(t.type);
    // An open array starts with no elements.
    if (t.bounds.empty())
        return makeArray({}, 0, t.elemType);
    qint64 total = 1;
    for (const auto& [lo, hi] : t.bounds) {
        total *= hi - lo + 1;
        // Checked after each factor, so the product cannot overflow: the running total and the
        // next dimension are at most 2^22 each, giving 2^44 at worst.
        if (total > kMaxArrayLength)
            fail(tok(), TranslateText(QStringLiteral("Array too large")));
    }
    return arrayDefault(t, 0);
}

// Called with the cursor still on "procedure" or "function". The parameters are collected first
// and declared later, because their slots must follow the result's slot in the routine's scope.
void Compiler::parseRoutine(bool isFunction)
{
    next();
    const Token name = expectIdent();
    const QString key = name.text.toLower();
    if (m_program->byName.contains(key) || m_globals.contains(key))
        fail(name, TranslateText(QStringLiteral("Identifier redeclared: '%1'")).arg(name.text));
    auto routine = std::make_unique<Routine>();
    Routine* r = routine.get();
    r->name = name.text;
    r->isFunction = isFunction;
    r->line = name.line;
    r->column = name.column;
    // The program owns the routine; r stays valid because moving the unique_ptr does not move the
    // object.
    m_program->routines.push_back(std::move(routine));
    // Registered before the body is read, so the routine can call itself.
    m_program->byName.insert(key, r);

    std::vector<std::pair<Token, Param>> params;
    // The second accept() takes the empty list "()"; the loop runs only when something follows the
    // opening parenthesis.
    if (accept(Tok::LParen) && !accept(Tok::RParen)) {
        do {
            Param::Mode mode = Param::ByValue;
            if (accept(Tok::Var))
                mode = Param::ByVar;
            else if (accept(Tok::Const))
                mode = Param::ByConst;
            else if (atWord("out") && peekTok().type == Tok::Ident) {
                // "out" counts as a mode only before another identifier, so a parameter may itself
                // be called out, as in "(out: Integer)". It behaves as "var".
                next();
                mode = Param::ByVar;
            }
            std::vector<Token> names;
            do
                names.push_back(expectIdent());
            while (accept(Tok::Comma));
            SType type = SType::Variant;
            if (accept(Tok::Colon)) {
                const TypeInfo t = parseType();
                type = t.isArray ? SType::Variant : t.type;
            }
            if (at(Tok::Eq))
                fail(tok(), TranslateText(QStringLiteral("Default parameter values are not supported")));
            for (const Token& n : names)
                params.push_back({n, Param{n.text, mode, type}});
        } while (accept(Tok::Semi));
        expect(Tok::RParen);
    }
    if (isFunction && accept(Tok::Colon)) {
        const TypeInfo t = parseType();
        r->resultType = t.isArray ? SType::Variant : t.type;
    }
    expect(Tok::Semi);

    Scope scope;
    scope.routine = r;
    m_scope = &scope;
    if (isFunction) {
        // Entered into the symbols directly, as the first slot of the new routine. A parameter or
        // local named Result then meets it in declare() and is refused as redeclared.
        Sym result;
        result.type = r->resultType;
        result.slot = addSlot(r->resultType, defaultValue(r->resultType));
        scope.syms.insert(QStringLiteral("result"), result);
    }
    // Parameters fill consecutive slots in their written order: for a function with a and b, the
    // result is 0, a is 1 and b is 2; for a procedure, a is 0 and b is 1. Nothing else may take a
    // slot before the loop below ends.
    r->firstParamSlot = isFunction ? 1 : 0;
    for (auto& [token, param] : params) {
        Sym s;
        s.type = param.type;
        s.byRef = param.mode == Param::ByVar;
        s.value = defaultValue(param.type);
        declare(token, s);
        r->hasVarParams = r->hasVarParams || s.byRef;
        r->params.push_back(param);
    }
    // Local sections may come in any order and repeat; the first token that opens none of them
    // must begin the body.
    for (;;) {
        if (accept(Tok::Var))
            parseVarSection(false);
        else if (accept(Tok::Const))
            parseConstSection(false);
        else if (atWord("type"))
            parseTypeSection();
        else if (at(Tok::Procedure) || at(Tok::Function))
            fail(tok(), TranslateText(QStringLiteral("Nested routines are not supported")));
        else
            break;
    }
    // Set for the body of a function alone; it is null in procedures and in the main block.
    m_function = isFunction ? r : nullptr;
    r->body = parseCompound(true);
    m_function = nullptr;
    // Must happen before the local scope object dies, and puts later declarations back among the
    // globals.
    m_scope = &m_mainScope;
    // The semicolon may be missing when the routine ends the text.
    if (!at(Tok::End))
        expect(Tok::Semi);
}

// Asks the host's resolver about a name the script does not declare. A name written with
// parentheses is refused without asking, and an exception from the resolver counts as "not known",
// so the user gets the ordinary message about an undeclared identifier.
bool Compiler::hookKnows(const DeferredExpr& d) const
{
    if (!m_env.resolver || d.hasParens)
        return false;
    try {
        return m_env.resolver->hasIdentifier(d.name);
    } catch (const std::exception&) {
        return false;
    }
}

// Binds each open name in a fixed order: routine, global, then the host's resolver. The script's
// own declarations thus win over host names, even when they stand below the use.
void Compiler::finalizeDeferred()
{
    for (DeferredExpr* d : m_deferred) {
        const QString key = d->name.toLower();
        // Rebuilt from the stored position so that errors point at the use and not at the end of
        // the text, where the cursor is by now.
        const Token at{Tok::Ident, d->line, d->column, d->name};
        if (Routine* r = m_program->byName.value(key)) {
            if (d->usedAsTarget)
                fail(at, TranslateText(QStringLiteral("Left side cannot be assigned to")));
            // Must precede the next statement, which moves the arguments away.
            checkArgs(at, *r, d->args);
            d->target = makeScriptCall(r, std::move(d->args));
            continue;
        }
        if (auto it = m_globals.constFind(key); it != m_globals.cend()) {
            if (d->hasParens || !d->args.empty())
                fail(at, TranslateText(QStringLiteral("'%1' is not a routine")).arg(d->name));
            d->target = symExpr(it.value());
            continue;
        }
        if (!hookKnows(*d))
            fail(at, TranslateText(QStringLiteral("Undeclared identifier: '%1'")).arg(d->name));
        d->target = makeHookVariable(d->name);
    }
}

// Two try blocks are needed: an exception thrown in a handler is not caught by another handler of
// the same try. The inner one turns a RuntimeError into a SyntaxError at the current token, and
// the outer one then treats it like any other.
std::unique_ptr<Program> Compiler::compile()
{
    try {
        try {
            return run();
        } catch (const RuntimeError& e) {
            // a constant the compiler evaluates can fail (a bound out of range)
            fail(tok(), e.message());
        }
    } catch (const SyntaxError& e) {
        if (std::optional<SyntaxError> earlier = undeclaredBefore(e))
            throw *earlier;
        throw;
    }
}

std::optional<SyntaxError> Compiler::undeclaredBefore(const SyntaxError& error) const
{
    // names the unread rest of the text may still declare: routines, and
    // names before ':', ',' or '=' (variables, constants, parameters)
    QSet<QString> declaredLater;
    // Collects too much rather than too little: arguments before a comma match as well. A surplus
    // name merely keeps the original error, while a missed one would report a name that is
    // declared further down.
    for (size_t i = m_pos; i + 1 < m_tokens.size(); ++i) {
        const Token& t = m_tokens[i];
        const Tok after = m_tokens[i + 1].type;
        if ((t.type == Tok::Procedure || t.type == Tok::Function) && after == Tok::Ident)
            declaredLater.insert(m_tokens[i + 1].text.toLower());
        else if (t.type == Tok::Ident && (after == Tok::Colon || after == Tok::Comma || after == Tok::Eq))
            declaredLater.insert(t.text.toLower());
    }
    for (const DeferredExpr* d : m_deferred) {
        // Skips names already bound, as finalizeDeferred() may have failed halfway, and those at
        // or after the error, so an error never gives way to itself.
        if (d->target || d->line > error.line || (d->line == error.line && d->column >= error.column))
            continue;
        const QString key = d->name.toLower();
        if (m_program->byName.contains(key) || m_globals.contains(key) || declaredLater.contains(key))
            continue;
        if (!hookKnows(*d))
            return SyntaxError{d->line, d->column, TranslateText(QStringLiteral("Undeclared identifier: '%1'")).arg(d->name)};
    }
    return std::nullopt;
}

// The Compiler is a temporary that lives for this one call; the caller receives sole ownership of
// the Program, or a SyntaxError.
std::unique_ptr<Program> compileScript(const QString& text, const CompileEnv& env)
{
    return Compiler(text, env).compile();
}

} // namespace vcrm::script

// The compiler: statements.

#include "platform/script/ScriptCompiler.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm::script {


// Parses statements into nodes by recursive descent, leaving expressions and names to the
// expression half of the compiler. Nested statements come back through parseStatement, which
// guards the nesting and stamps the position, while parseStatementInner picks the form by the
// first token. Some state lasts only while a body is being parsed: the loop depth that permits
// `break`, the slots of enclosing `with` objects, and the variable of an exception handler. Each
// is set just before the body and put back right after it.
StmtPtr Compiler::parseStatement()
{
    NestingGuard guard(*this, tok());
    // Taken before parsing, because the cursor has moved past the statement by the time there is a
    // node to stamp.
    const int line = tok().line;
    const int column = tok().column;
    StmtPtr s = parseStatementInner();
    s->line = line;
    s->column = column;
    return s;
}

// Semicolons separate statements, so one before `end` adds an empty statement: `begin A; end`
// gives a list of two. The list always has at least one entry.
StmtList Compiler::parseStatementList()
{
    StmtList list;
    list.push_back(parseStatement());
    while (accept(Tok::Semi))
        list.push_back(parseStatement());
    return list;
}

StmtPtr Compiler::parseCompound(bool routineBody)
{
    expect(Tok::Begin);
    StmtList list = parseStatementList();
    if (!accept(Tok::EndKw))
        expectedEnd();
    // a routine body of one statement runs it directly (no statement places
    // errors at the body's `begin`, so nothing is lost)
    if (routineBody && list.size() == 1)
        return std::move(list.front());
    return makeBlock(std::move(list));
}

// A counter and not a flag, so that leaving an inner loop still permits `break` in the outer one.
StmtPtr Compiler::parseLoopBody()
{
    ++m_loopDepth;
    StmtPtr body = parseStatement();
    --m_loopDepth;
    return body;
}

StmtPtr Compiler::parseStatementInner()
{
    switch (type()) {
    case Tok::Begin: return parseCompound();
    case Tok::If: {
        next();
        ExprPtr cond = parseExpr();
        expect(Tok::Then);
        StmtPtr thenPart = parseStatement();
        StmtPtr elsePart;
        // The inner parseStatement sees an `else` first, so it belongs to the nearest `if`.
        // Without one elsePart stays null.
        if (accept(Tok::Else))
            elsePart = parseStatement();
        return makeIf(std::move(cond), std::move(thenPart), std::move(elsePart));
    }
    case Tok::While: {
        next();
        ExprPtr cond = parseExpr();
        expect(Tok::Do);
        return makeWhile(std::move(cond), parseLoopBody());
    }
    case Tok::Repeat: {
        next();
        ++m_loopDepth;
        StmtList body = parseStatementList();
        --m_loopDepth;
        expect(Tok::Until);
        return makeRepeat(std::move(body), parseExpr());
    }
    case Tok::For: return parseFor();
    case Tok::Case: return parseCase();
    case Tok::Try: return parseTry();
    case Tok::Raise: return parseRaise();
    case Tok::With: return parseWith();
    case Tok::Ident: return parseIdentStatement();
    default:
        if (atStatementEnd())
            return makeBlock({}); // the empty statement
        expected(TranslateText(QStringLiteral("Statement")));
    }
}

// Exit, Break, Continue, Inc, Dec and SetLength arrive as plain identifiers, not keywords. They
// are special only while no script symbol has that name; otherwise the statement is read as an
// assignment or a call.
StmtPtr Compiler::parseIdentStatement()
{
    const Token name = tok();
    const QString key = name.text.toLower();
    if (!findSym(key)) {
        if (key == QLatin1String("exit")) {
            next();
            ExprPtr value;
            // Accepts `exit`, `exit()` and `exit(x)`; only the last leaves value non-null.
            if (accept(Tok::LParen) && !accept(Tok::RParen)) {
                value = parseExpr();
                expect(Tok::RParen);
                if (!m_function)
                    fail(name, TranslateText(QStringLiteral("Exit with a value outside a function")));
            }
            // The same slot 0 that resolveName uses when a function's own name is assigned to.
            // Outside a function there is no result, and null is passed.
            ExprPtr result = m_function ? makeLocal(0, m_function->resultType, false) : nullptr;
            return makeExit(std::move(result), std::move(value));
        }
        if (key == QLatin1String("break") || key == QLatin1String("continue")) {
            next();
            if (m_loopDepth == 0)
                fail(name, TranslateText(QStringLiteral("BREAK or CONTINUE outside of loop")));
            return makeFlow(key == QLatin1String("break") ? Flow::Break : Flow::Continue);
        }
        const bool inc = key == QLatin1String("inc");
        if (inc || key == QLatin1String("dec") || key == QLatin1String("setlength")) {
            next();
            expect(Tok::LParen);
            const Token at = tok();
            // Only a designator is read, not a full expression, since the target has to be
            // something that can be written to.
            ExprPtr target = parseDesignator();
            if (!target->isAssignable())
                fail(at, TranslateText(QStringLiteral("Variable required")));
            // Stays null for Inc and Dec without a step; SetLength insists on its second argument.
            ExprPtr second;
            if (key == QLatin1String("setlength")) {
                expect(Tok::Comma);
                second = parseExpr();
            } else if (accept(Tok::Comma)) {
                second = parseExpr();
            }
            expect(Tok::RParen);
            if (key == QLatin1String("setlength"))
                return makeSetLength(std::move(target), std::move(second));
            return makeIncDec(std::move(target), std::move(second), inc);
        }
    }
    ExprPtr target = parseDesignator();
    if (at(Tok::Assign)) {
        if (!target->isAssignable())
            fail(name, TranslateText(QStringLiteral("Left side cannot be assigned to")));
        // Records on a still unresolved name that it is being written to. Only a bare name is
        // marked: in `x.y := 1` the target is the member node, not x.
        if (auto* d = dynamic_cast<DeferredExpr*>(target.get()))
            d->usedAsTarget = true;
        next();
        return makeAssign(std::move(target), parseExpr());
    }
    return makeExprStmt(std::move(target));
}

StmtPtr Compiler::parseFor()
{
    next();
    // This local hides the method at(), hence the this->at calls below.
    const Token at = tok();
    if (!this->at(Tok::Ident))
        expected(TranslateText(QStringLiteral("Identifier")));
    ExprPtr var = parseDesignator();
    if (!var->isAssignable())
        fail(at, TranslateText(QStringLiteral("Variable required")));
    expect(Tok::Assign);
    ExprPtr from = parseExpr();
    // Noted before accept consumes the word that tells the direction.
    const bool down = this->at(Tok::Downto);
    if (!accept(Tok::To) && !accept(Tok::Downto))
        expected(QStringLiteral("'to'"));
    ExprPtr to = parseExpr();
    expect(Tok::Do);
    return makeFor(std::move(var), std::move(from), std::move(to), down, parseLoopBody());
}

// Labels must be constant, as constValue evaluates them during parsing. For `1, 3..5:` the branch
// gets the pairs (1, empty) and (3, 5) with isRange false and true; the two lists must stay the
// same length.
StmtPtr Compiler::parseCase()
{
    next();
    ExprPtr selector = parseExpr();
    expect(Tok::Of);
    std::vector<CaseBranch> branches;
    while (!at(Tok::Else) && !at(Tok::EndKw)) {
        CaseBranch b;
        do {
            const Token at = tok();
            Value low = constValue(parseExpr(), at);
            Value high;
            const bool range = accept(Tok::DotDot);
            if (range)
                high = constValue(parseExpr(), at);
            b.labels.emplace_back(std::move(low), std::move(high));
            b.isRange.push_back(range);
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        b.body = parseStatement();
        branches.push_back(std::move(b));
        // Without a semicolon no further branch can follow, and parseElseEnd then insists on
        // `else` or `end`.
        if (!accept(Tok::Semi))
            break;
    }
    StmtPtr elsePart = parseElseEnd();
    return makeCase(std::move(selector), std::move(branches), std::move(elsePart));
}

// Consumes the closing `end` for both `case` and `except`. A missing `else` gives null, while an
// empty one gives a block, so the two can be told apart.
StmtPtr Compiler::parseElseEnd()
{
    StmtPtr elsePart;
    if (accept(Tok::Else))
        elsePart = makeBlock(parseStatementList());
    if (!accept(Tok::EndKw))
        expectedEnd();
    return elsePart;
}

StmtPtr Compiler::parseTry()
{
    next();
    StmtPtr body = makeBlock(parseStatementList());
    if (accept(Tok::Finally)) {
        StmtPtr fin = makeBlock(parseStatementList());
        if (!accept(Tok::EndKw))
            expectedEnd();
        return makeTryFinally(std::move(body), std::move(fin));
    }
    if (!accept(Tok::Except))
        expected(TranslateText(QStringLiteral("'except' or 'finally'")));
    // Without `on`, everything up to `end` is one handler, and the last argument true sets this
    // form apart from an `else` after typed handlers.
    if (!atWord("on")) {
        StmtPtr handler = makeBlock(parseStatementList());
        if (!accept(Tok::EndKw))
            expectedEnd();
        return makeTryExcept(std::move(body), {}, std::move(handler), true);
    }
    std::vector<ExceptHandler> handlers;
    while (atWord("on")) {
        next();
        // May be the class or the variable: in `on E: EFoo do` the colon shows that E was the
        // variable, and the class name is read after it.
        const Token first = expectIdent();
        ExceptHandler h;
        h.className = first.text;
        QString varKey;
        std::optional<Sym> shadowed;
        if (accept(Tok::Colon)) {
            h.className = expectIdent().text;
            varKey = first.text.toLower();
            // A copy is kept because the insert below overwrites a local symbol of the same name;
            // it is put back after the body. Without that, later code would use the handler's slot
            // instead of its own variable.
            if (auto it = m_scope->syms.constFind(varKey); it != m_scope->syms.cend())
                shadowed = it.value();
            Sym s;
            s.slot = h.slot = addSlot(SType::Variant, Value());
            m_scope->syms.insert(varKey, s);
        }
        expect(Tok::Do);
        h.body = parseStatement();
        if (!varKey.isEmpty()) { // the exception variable lives in its handler only
            if (shadowed)
                m_scope->syms.insert(varKey, *shadowed);
            else
                m_scope->syms.remove(varKey);
        }
        handlers.push_back(std::move(h));
        if (!accept(Tok::Semi))
            break;
    }
    StmtPtr elsePart = parseElseEnd();
    return makeTryExcept(std::move(body), std::move(handlers), std::move(elsePart), false);
}

StmtPtr Compiler::parseRaise()
{
    next();
    // A bare `raise` is passed on as a null expression.
    if (atStatementEnd())
        return makeRaise(nullptr);
    // raise EMyError.Create('text'): any class name will do
    if (at(Tok::Ident) && !findSym(tok().text.toLower()) && peekTok().type == Tok::Dot) {
        const Token className = tok();
        // Moves onto the dot, where atConstructor and parseExceptionCreate expect the cursor. If
        // no constructor follows, stepping back one token lets parseExpr read the name again from
        // its start.
        next();
        if (atConstructor())
            return makeRaise(parseExceptionCreate(className));
        m_pos -= 1; // not a constructor: read it as an expression
    }
    return makeRaise(parseExpr());
}

StmtPtr Compiler::parseWith()
{
    next();
    std::vector<std::pair<int, ExprPtr>> objects;
    do {
        ExprPtr e = parseExpr();
        objects.emplace_back(addSlot(SType::Variant, Value()), std::move(e));
    } while (accept(Tok::Comma));
    expect(Tok::Do);
    // The slots are added only after all objects are parsed, so in `with A, B do` the name B is
    // not looked up in A. An inner `with` appends its slots behind those of the outer one.
    for (const auto& entry : objects)
        m_withSlots.push_back(entry.first);
    StmtPtr body = parseStatement();
    // Drops exactly the slots added above: with one from an outer `with` and two from this
    // statement, the list goes from three back to one.
    m_withSlots.resize(m_withSlots.size() - objects.size());
    return makeWith(std::move(objects), std::move(body));
}

} // namespace vcrm::script

#pragma once

// Internal: the recursive-descent compiler, in ScriptParser.cpp (tokens and
// declarations), ScriptParserStmt.cpp and ScriptParserExpr.cpp.

#include "platform/script/ScriptParser.h"

#include <QHash>

#include <optional>

namespace vcrm::script {

class Compiler
{
public:
    Compiler(const QString& text, const CompileEnv& env);
    // Throws SyntaxError only.
    std::unique_ptr<Program> compile();

private:
    std::unique_ptr<Program> run();
    friend class NestingGuard;

    struct Sym
    {
        int slot = -1;
        SType type = SType::Variant;
        bool byRef = false;
        bool global = false;
        bool isConst = false;
        Value value;
    };
    struct Scope
    {
        Routine* routine = nullptr;
        QHash<QString, Sym> syms;
    };
    struct TypeInfo
    {
        SType type = SType::Variant;
        bool isArray = false;
        std::vector<std::pair<qint64, qint64>> bounds; // static array dimensions
        SType elemType = SType::Variant;
        qint64 enumHigh = -1; // an enumeration's last ordinal, -1 for other types
    };

    // tokens
    const Token& tok() const { return m_tokens[m_pos]; }
    const Token& peekTok(size_t k = 1) const;
    Tok type() const { return m_tokens[m_pos].type; }
    bool at(Tok t) const { return type() == t; }
    bool atWord(const char* word) const;
    void next();
    bool accept(Tok t);
    const Token& expect(Tok t);
    Token expectIdent();
    [[noreturn]] void fail(int line, int column, const QString& message) const;
    [[noreturn]] void fail(const Token& t, const QString& message) const;
    [[noreturn]] void expected(const QString& what) const;
    [[noreturn]] void expectedEnd() const;
    bool atStatementEnd() const;

    // declarations (ScriptParser.cpp)
    void parseUses();
    void parseVarSection(bool global);
    void parseConstSection(bool global);
    void parseTypeSection();
    Value parseArrayConst(const TypeInfo& t, size_t dim);
    // After a syntax error: the first name used before it that nothing
    // declares, so that the first error in the text is the one reported.
    std::optional<SyntaxError> undeclaredBefore(const SyntaxError& error) const;
    void parseRoutine(bool isFunction);
    TypeInfo parseType();
    Value typeDefault(const TypeInfo& t) const;
    Value arrayDefault(const TypeInfo& t, size_t dim) const;
    void declare(const Token& name, const Sym& sym);
    int addSlot(SType type, Value init);
    void finalizeDeferred();
    // Whether the host's hook takes the name (an unknown identifier read as a field).
    bool hookKnows(const DeferredExpr& d) const;

    // statements (ScriptParserStmt.cpp)
    StmtPtr parseStatement();
    StmtPtr parseStatementInner();
    StmtList parseStatementList();
    StmtPtr parseCompound(bool routineBody = false);
    StmtPtr parseIdentStatement();
    StmtPtr parseFor();
    StmtPtr parseCase();
    StmtPtr parseTry();
    StmtPtr parseElseEnd(); // [else statements] end
    StmtPtr parseRaise();
    StmtPtr parseWith();
    StmtPtr parseLoopBody();

    // expressions (ScriptParserExpr.cpp)
    ExprPtr parseExpr();
    ExprPtr parseSimple();
    ExprPtr parseTerm();
    ExprPtr parseFactor();
    ExprPtr parseDesignator();
    bool atConstructor() const;
    ExprPtr parseExceptionCreate(const Token& className);
    ExprPtr parseObjectCreate(const Token& className);
    ExprPtr parsePostfix(ExprPtr e);
    std::vector<SetElement> parseSetElements();
    ExprList parseArgs(bool* hasParens);
    ExprList parseBracketArgs();
    ExprPtr resolveName(const Token& name);
    ExprPtr resolveKnown(const Token& name);
    ExprPtr symExpr(const Sym& sym) const;
    ExprPtr join(BinOp op, ExprPtr a, ExprPtr b, const Token& at);
    ExprPtr finish(ExprPtr e, const Token& at, int childDepth);
    ExprPtr fold(ExprPtr e) const;
    Value constValue(ExprPtr e, const Token& at) const;
    void checkArgs(const Token& at, const Routine& r, const ExprList& args) const;
    void checkCount(const Token& at, int count, int minArgs, int maxArgs) const;
    const Sym* findSym(const QString& key) const;

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    CompileEnv m_env;
    std::unique_ptr<Program> m_program;
    Scope m_mainScope;
    Scope* m_scope = &m_mainScope;
    QHash<QString, Sym> m_globals;
    QHash<QString, TypeInfo> m_types; // declared in type sections, lower-case
    Routine* m_function = nullptr; // the function being compiled, for its name as result
    std::vector<int> m_withSlots;
    std::vector<DeferredExpr*> m_deferred;
    int m_loopDepth = 0;
    int m_nesting = 0;
};

// Bounds the compiler's recursion so that no text can overflow the stack.
class NestingGuard
{
public:
    NestingGuard(Compiler& c, const Token& at);
    ~NestingGuard() { --m_compiler.m_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    Compiler& m_compiler;
};

} // namespace vcrm::script

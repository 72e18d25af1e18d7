#pragma once

#include "platform/script/ScriptValue.h"

#include <QStringList>

namespace vcrm::script {

struct Interp;

// The elements of StringReplace's flags set.
inline constexpr qint64 kReplaceAll = 0;
inline constexpr qint64 kIgnoreCase = 1;

// Most arguments a library routine takes.
inline constexpr int kMaxBuiltinArgs = 8;

// A routine of the dialect's own library (IntToStr, Copy, Format, ...).
// Arguments whose bit is set in varArgs are variables: the routine may change
// args[i] and the caller stores it back (Delete, DecodeDate, ...).
struct Builtin
{
    const char* name;
    int minArgs;
    int maxArgs;
    SType result;
    Value (*call)(Interp& ip, Value* args, int argc);
    unsigned varArgs = 0;
};

struct BuiltinTable
{
    const Builtin* items;
    size_t count;
};

// The families of the library, one file each.
BuiltinTable mathBuiltins();
BuiltinTable stringBuiltins();
BuiltinTable dateBuiltins();

const Builtin* findBuiltin(const QString& name);
QStringList builtinNames();
// The classes a script may construct (TStringList.Create); nullptr when
// the name is none of them.
using ObjectFactory = QObject* (*)();
ObjectFactory findClassFactory(const QString& name);

// Reads an integer as StrToInt does: blanks may lead, nothing may follow,
// decimal or hexadecimal ($1F, 0x1F), within low..high.
bool parseStrictInt(const QString& text, qint64 low, qint64 high, qint64* out);

// Raises the script's EConvertError: "'text' is not a valid what".
[[noreturn]] void convertError(const QString& text, const char* what);

// The library's named constants (rfReplaceAll, ...); nullptr when unknown.
const Value* libraryConstant(const QString& name);

} // namespace vcrm::script

#pragma once

#include "platform/script/ScriptValue.h"

#include <exception>

namespace vcrm::script {

// A script exception in flight: what `raise` throws and `except` catches.
// line 0 means "not placed yet"; the statement it passes through places it.
class RuntimeError : public std::exception
{
public:
    explicit RuntimeError(Value exception) : m_exception(std::move(exception)) {}
    const char* what() const noexcept override { return "script exception"; }

    const Value& exception() const { return m_exception; }
    QString message() const;
    QString className() const;

    int line = 0;
    int column = 0;
    QString routine;
    // Passes every `except` (finally parts still run): the user's Stop, and
    // a stack overflow that catch-and-recurse would otherwise repeat
    // without end.
    bool halts = false;
    bool stopped = false; // the user's Stop: the host sees a silent abort
    // Raised by a program command the script called (not by the script):
    // unhandled, the host shows the command's own message.
    bool fromCommand = false;

private:
    Value m_exception;
};

// Whether an exception of class `raised` is one of `handler` (the class or a
// descendant). Classes the library does not know descend from Exception.
bool exceptionIs(const QString& raised, const QString& handler);
// Whether the name is one of the library's exception classes.
bool isExceptionClass(const QString& name);

[[noreturn]] void raise(const QString& className, const QString& message);
[[noreturn]] void raiseError(const QString& message); // class "Exception"
// A program command's failure, as the script sees it (class "Exception").
[[noreturn]] void raiseCommandError(const QString& message);
[[noreturn]] void halt(const QString& className, const QString& message, bool stopped);
[[noreturn]] void raiseConvert(const Value& v, const char* target);

// Longest string and array a script may build; beyond it the script fails
// instead of exhausting the host's memory.
inline constexpr qsizetype kMaxStringLength = qsizetype(1) << 25;
inline constexpr qsizetype kMaxArrayLength = qsizetype(1) << 22;
inline constexpr int kMaxArrayDepth = 256; // arrays handed to the host

const char* kindName(Kind k);
const char* typeName(SType t);

// Conversions with the dialect's rules (Empty is 0 or '', Null converts only
// to a string); failures raise EVariantTypeCastError or EConvertError.
qint64 toInt(const Value& v);
double toDouble(const Value& v);
bool toBool(const Value& v);
QString toStr(const Value& v);
// Reads a number the way StrToInt / StrToFloat do; false when the text is none.
bool parseInt(const QString& text, qint64* out);
bool parseDouble(const QString& text, double* out);

Value coerce(Value v, SType t);
Value defaultValue(SType t);
SType kindType(Kind k);

// Currency: ten-thousandths of a unit in an Int64.
inline constexpr qint64 kCurrencyScale = 10000;
// The nearest Currency (halves to even); out of its range raises EOverflow.
Value toCurrency(double d);
QString currencyToStr(qint64 scaled);

QString floatToStr(double d);
QString dateToStr(double days);
QString dateTimeToStr(double days);

enum class BinOp : quint8 { Add, Sub, Mul, Div, IntDiv, Mod, Shl, Shr, And, Or, Xor,
                           Eq, Ne, Lt, Le, Gt, Ge };

Value binary(BinOp op, const Value& a, const Value& b);
bool compare(BinOp op, const Value& a, const Value& b);
// Equality that never raises: values of different kinds are simply unequal.
bool looseEquals(const Value& a, const Value& b);
Value negate(const Value& v);
Value logicalNot(const Value& v);

// The ordinal `delta` places after v, of v's own type: a character stays a
// character (Succ('a') = 'b'), a Boolean a Boolean; beyond the type's range
// raises ERangeError (EIntOverflow for integers).
Value ordinalStep(const Value& v, qint64 delta);
// An ordinal's number: a character's code, False 0 and True 1, an integer itself.
qint64 ordinalOf(const Value& v);

// Integer arithmetic of the dialect: wraps on overflow, raises on division by zero.
qint64 intArith(BinOp op, qint64 a, qint64 b);
QString concat(const QString& a, const QString& b);

// A new array; raises when the script asks for more than the limits allow.
Value makeArray(std::vector<Value> items, qint64 low = 0, SType elemType = SType::Variant);

} // namespace vcrm::script

// The library's arithmetic and ordinal routines.

#include "platform/script/ScriptBuiltins.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptNodes.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace vcrm::script {

namespace {

using A = Value*;

// Must not return: real and toInt64 call it in the middle of a check and then go on as if the
// value had passed.
[[noreturn]] void invalidFloatOp()
{
    raise(QStringLiteral("EInvalidOp"), TranslateText(QStringLiteral("Invalid floating point operation")));
}

// A number argument as it stands: integers stay integers.
Value number(const Value& v)
{
    switch (v.kind()) {
    case Kind::Int:
    case Kind::Double: return v;
    case Kind::Date: return Value(v.doubleValue());
    case Kind::Currency: return Value(toDouble(v));
    case Kind::Empty: return Value(qint64(0));
    // True counts as -1, so Abs(True) gives 1 and Max(True, False) gives 0.
    case Kind::Bool: return Value(qint64(v.boolValue() ? -1 : 0));
    default: {
        const double d = toDouble(v);
        // A whole value becomes an integer, so an argument that converts to 7.0 takes the integer
        // path in the callers that test isInt. The bound lies just under 2^63, which keeps the
        // cast in range; NaN and infinity fail the test and stay doubles.
        if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return Value(qint64(d));
        return Value(d);
    }
    }
}

// Refuses NaN on the way in but lets infinity through, so callers still check their own results
// where that matters.
double real(const Value& v)
{
    const double d = toDouble(v);
    if (std::isnan(d))
        invalidFloatOp();
    return d;
}

// Expects a value already rounded by the caller, since the cast drops a fraction. The negated test
// also catches NaN, which fails both comparisons, and the upper bound is strict because 2^63
// itself does not fit.
qint64 toInt64(double d)
{
    // beyond Int64 the conversion has no answer
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        invalidFloatOp();
    return qint64(d);
}

// Banker's rounding: halves go to the even neighbour (the default mode).
Value roundFn(Interp&, A a, int)
{
    const Value n = number(a[0]);
    // An integer is returned untouched, because a trip through double would lose digits beyond
    // 2^53.
    if (n.isInt())
        return n;
    return Value(toInt64(std::nearbyint(n.doubleValue())));
}

Value truncFn(Interp&, A a, int)
{
    const Value n = number(a[0]);
    return n.isInt() ? n : Value(toInt64(std::trunc(n.doubleValue())));
}

Value ceilFn(Interp&, A a, int)
{
    const Value n = number(a[0]);
    return n.isInt() ? n : Value(toInt64(std::ceil(n.doubleValue())));
}

Value floorFn(Interp&, A a, int)
{
    const Value n = number(a[0]);
    return n.isInt() ? n : Value(toInt64(std::floor(n.doubleValue())));
}

// The fraction keeps the sign of the argument: -2.75 - (-2) gives -0.75.
Value fracFn(Interp&, A a, int)
{
    const double d = real(a[0]);
    return Value(d - std::trunc(d));
}

// Rounds toward zero like truncFn but stays a double, so the result need not fit Int64.
Value intFn(Interp&, A a, int) { return Value(std::trunc(real(a[0]))); }

Value absFn(Interp&, A a, int)
{
    const Value n = number(a[0]);
    if (n.isInt()) {
        // The lowest Int64 has no positive counterpart, so negating it would overflow.
        if (n.intValue() == std::numeric_limits<qint64>::min())
            raise(QStringLiteral("EIntOverflow"), TranslateText(QStringLiteral("Integer overflow")));
        return Value(n.intValue() < 0 ? -n.intValue() : n.intValue());
    }
    return Value(std::fabs(n.doubleValue()));
}

Value sqrFn(Interp&, A a, int)
{
    const Value n = number(a[0]);
    if (n.isInt()) {
        qint64 out = 0;
        // The product is checked as it is formed: 3037000499 squared still fits, 3037000500
        // squared raises.
        if (__builtin_mul_overflow(n.intValue(), n.intValue(), &out))
            raise(QStringLiteral("EIntOverflow"), TranslateText(QStringLiteral("Integer overflow")));
        return Value(out);
    }
    return Value(n.doubleValue() * n.doubleValue());
}

Value sqrtFn(Interp&, A a, int)
{
    const double d = real(a[0]);
    if (d < 0)
        invalidFloatOp();
    return Value(std::sqrt(d));
}

Value powerFn(Interp&, A a, int)
{
    const double base = real(a[0]);
    const double exponent = real(a[1]);
    // Tested before the base, so Power(0, 0) is 1.
    if (exponent == 0)
        return Value(1.0);
    // Has to come before pow, which returns infinity here and would then be reported as an
    // overflow.
    if (base == 0 && exponent < 0)
        raise(QStringLiteral("EZeroDivide"), TranslateText(QStringLiteral("Floating point division by zero")));
    const double r = std::pow(base, exponent);
    // A negative base with a fractional exponent, such as Power(-8, 0.5), has no real result and
    // comes back as NaN.
    if (std::isnan(r))
        invalidFloatOp();
    if (std::isinf(r))
        raise(QStringLiteral("EOverflow"), TranslateText(QStringLiteral("Floating point overflow")));
    return Value(r);
}

Value expFn(Interp&, A a, int)
{
    const double r = std::exp(real(a[0]));
    if (std::isinf(r))
        raise(QStringLiteral("EOverflow"), TranslateText(QStringLiteral("Floating point overflow")));
    return Value(r);
}

Value lnFn(Interp&, A a, int)
{
    const double d = real(a[0]);
    if (d <= 0)
        invalidFloatOp();
    return Value(std::log(d));
}

// Two integers are compared exactly and give an integer. Otherwise both sides are compared as
// doubles and the result is a double even when the integer wins: Max(3, 2.5) gives 3.0.
Value minMax(A a, bool wantMax)
{
    const Value x = number(a[0]);
    const Value y = number(a[1]);
    if (x.isInt() && y.isInt())
        return Value(wantMax ? std::max(x.intValue(), y.intValue()) : std::min(x.intValue(), y.intValue()));
    const double p = toDouble(x);
    const double q = toDouble(y);
    return Value(wantMax ? (p < q ? q : p) : (q < p ? q : p));
}

Value maxFn(Interp&, A a, int) { return minMax(a, true); }
Value minFn(Interp&, A a, int) { return minMax(a, false); }

// One generator serves the whole process. The fixed seed makes Random repeat the same sequence in
// each process until Randomize is called.
QRandomGenerator& generator()
{
    static QRandomGenerator g(0x5eed);
    return g;
}

// Random: 0 <= x < 1; Random(N): 0 <= i < N (0 when N <= 0).
Value randomFn(Interp&, A a, int n)
{
    // n is the number of arguments passed; a[0] may be read only when there is one.
    if (n == 0)
        return Value(generator().generateDouble());
    const qint64 range = toInt(a[0]);
    if (range <= 0)
        return Value(qint64(0));
    return Value(qint64(generator().bounded(quint64(range))));
}

Value randomizeFn(Interp&, A, int)
{
    generator().seed(QRandomGenerator::global()->generate());
    return Value();
}

// The bit test also holds for negative numbers: -3 & 1 is 1, where -3 % 2 would give -1.
Value oddFn(Interp&, A a, int) { return Value((toInt(a[0]) & 1) != 0); }

Value succFn(Interp&, A a, int) { return ordinalStep(a[0], 1); }
Value predFn(Interp&, A a, int) { return ordinalStep(a[0], -1); }

// Each row holds the script name, the least and greatest argument count, the result type and the
// routine. The routines index their arguments without checking, so the least count must cover each
// one they read unconditionally.
const Builtin kMath[] = {
    {"Round", 1, 1, SType::Int, roundFn},
    {"Trunc", 1, 1, SType::Int, truncFn},
    {"Ceil", 1, 1, SType::Int, ceilFn},
    {"Floor", 1, 1, SType::Int, floorFn},
    {"Frac", 1, 1, SType::Double, fracFn},
    {"Int", 1, 1, SType::Double, intFn},
    {"Abs", 1, 1, SType::Variant, absFn},
    {"Sqr", 1, 1, SType::Variant, sqrFn},
    {"Sqrt", 1, 1, SType::Double, sqrtFn},
    {"Power", 2, 2, SType::Double, powerFn},
    {"Exp", 1, 1, SType::Double, expFn},
    {"Ln", 1, 1, SType::Double, lnFn},
    {"Max", 2, 2, SType::Variant, maxFn},
    {"Min", 2, 2, SType::Variant, minFn},
    {"Random", 0, 1, SType::Variant, randomFn},
    {"Randomize", 0, 0, SType::Variant, randomizeFn},
    {"Odd", 1, 1, SType::Bool, oddFn},
    {"Succ", 1, 1, SType::Variant, succFn},
    {"Pred", 1, 1, SType::Variant, predFn},
};

} // namespace

BuiltinTable mathBuiltins()
{
    return {kMath, std::size(kMath)};
}

} // namespace vcrm::script

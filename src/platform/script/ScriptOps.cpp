#include "platform/script/ScriptOps.h"
#include "platform/i18n/TranslateText.h"

#include "platform/script/ScriptMemory.h"
#include "platform/util/DateTimeUtil.h"

#include <QHash>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vcrm::script {

namespace {

// The day counts of 0001-01-01 and 9999-12-31: the dates a script can print.
constexpr double kMinDays = -693593.0;
// An exclusive bound: isValidDays compares with "<", so 2958465.99, late on the last day, still
// passes and 2958466.0 does not.
constexpr double kMaxDays = 2958466.0;

// Marked noreturn so that switches with a result can end in it without a return value.
[[noreturn]] void invalidOp()
{
    raise(QStringLiteral("EVariantInvalidOpError"), TranslateText(QStringLiteral("Invalid variant operation")));
}

// Both printing functions ask this before they turn a day count into a QDateTime; NaN and the
// infinities fail too.
bool isValidDays(double days)
{
    return std::isfinite(days) && days >= kMinDays && days < kMaxDays;
}

// A number for arithmetic: Int, Double or Date; Empty is 0, Booleans are 0 or 1,
// numeric texts convert.
Value numeric(const Value& v)
{
    switch (v.kind()) {
    case Kind::Empty: return Value(qint64(0));
    case Kind::Bool: return Value(qint64(v.boolValue() ? 1 : 0));
    case Kind::Int:
    case Kind::Double:
    case Kind::Currency:
    case Kind::Date: return v;
    case Kind::String: {
        qint64 i = 0;
        // Integer first, so that "42" stays an Int and keeps exact integer arithmetic; "4.5" and
        // "1e3" fail here and become a Double below.
        if (parseInt(v.stringValue(), &i))
            return Value(i);
        double d = 0;
        if (parseDouble(v.stringValue(), &d))
            return Value(d);
        raiseConvert(v, "Double");
    }
    // Null, objects, arrays and exceptions have no numeric value. binary(), compare() and negate()
    // deal with Null before they get here.
    default: invalidOp();
    }
}

// Expects a value that is already a number. The default branch reads Double and Date alike, so a
// date counts as its days; a Currency stored as 12345 gives 1.2345.
double asDouble(const Value& n)
{
    switch (n.kind()) {
    case Kind::Int: return double(n.intValue());
    case Kind::Currency: return double(n.currencyScaled()) / double(kCurrencyScale);
    default: return n.doubleValue();
    }
}

[[noreturn]] void currencyOverflow()
{
    raise(QStringLiteral("EOverflow"), TranslateText(QStringLiteral("Currency overflow")));
}

// n / d rounded to the nearest, halves to even (as the FPU rounds money).
__int128 roundedDiv(__int128 n, __int128 d)
{
    // Division truncates toward zero and the remainder takes the sign of n, so d must be positive.
    // With d = 10000, 25000 leaves q = 2 and an exact half, and the even 2 stays; 35000 gives q =
    // 3, odd, and moves to 4; -35000 moves from -3 to -4.
    __int128 q = n / d;
    const __int128 r = n % d;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > d || (twice == d && (q & 1) != 0))
        q += n < 0 ? -1 : 1;
    return q;
}

// The one way from a 128-bit result back to a stored Currency. Adding two scaled amounts can
// exceed 64 bits, so the range is tested while the value is still wide, and EOverflow is raised
// instead of wrapping.
Value currencyOf(__int128 scaled)
{
    if (scaled > std::numeric_limits<qint64>::max() || scaled < std::numeric_limits<qint64>::min())
        currencyOverflow();
    return Value::currency(qint64(scaled));
}

// Integers and Currency mix exactly; anything with a real or a date is real.
bool isExactNumber(const Value& n)
{
    return n.kind() == Kind::Int || n.kind() == Kind::Currency;
}

// Valid for Int and Currency only, as isExactNumber tells; the integer 3 becomes 30000, the same
// unit a Currency is stored in.
__int128 scaledOf(const Value& n)
{
    return n.kind() == Kind::Currency ? __int128(n.currencyScaled()) : __int128(n.intValue()) * kCurrencyScale;
}

// Picks the arithmetic by the operands' kinds after numeric() has reduced them: two integers, then
// exact Currency, then reals. The order matters, since each later branch loses exactness the
// earlier one keeps.
Value arith(BinOp op, const Value& a, const Value& b)
{
    const Value x = numeric(a);
    const Value y = numeric(b);
    // "/" is left out because it gives a real even for two integers: 7 / 2 is 3.5.
    if (x.kind() == Kind::Int && y.kind() == Kind::Int && op != BinOp::Div)
        return Value(intArith(op, x.intValue(), y.intValue()));
    if ((x.kind() == Kind::Currency || y.kind() == Kind::Currency) && isExactNumber(x) && isExactNumber(y)) {
        switch (op) {
        case BinOp::Add: return currencyOf(scaledOf(x) + scaledOf(y));
        case BinOp::Sub: return currencyOf(scaledOf(x) - scaledOf(y));
        // The product of two scaled values carries the scale twice, so one is divided out: 1.5 * 3
        // is 15000 * 30000 = 450000000, then 45000, which is 4.5.
        case BinOp::Mul: return currencyOf(roundedDiv(scaledOf(x) * scaledOf(y), kCurrencyScale));
        default: break; // "/" divides as reals, div and mod as integers
        }
    }
    const double p = asDouble(x);
    const double q = asDouble(y);
    switch (op) {
    case BinOp::Add:
        return (x.kind() == Kind::Date || y.kind() == Kind::Date) ? Value::date(p + q) : Value(p + q);
    case BinOp::Sub:
        // A date less a number of days is a date; a date less a date is a plain count of days, and
        // so falls to the next line.
        if (x.kind() == Kind::Date && y.kind() != Kind::Date)
            return Value::date(p - q);
        return Value(p - q);
    case BinOp::Mul: return Value(p * q);
    case BinOp::Div:
        // Tested by hand because IEEE division would quietly return an infinity or NaN. 0 / 0
        // raises EInvalidOp, 5 / 0 raises EZeroDivide.
        if (q == 0.0) {
            if (p == 0.0 || std::isnan(p))
                raise(QStringLiteral("EInvalidOp"), TranslateText(QStringLiteral("Invalid floating point operation")));
            raise(QStringLiteral("EZeroDivide"), TranslateText(QStringLiteral("Floating point division by zero")));
        }
        return Value(p / q);
    // The integer operators on operands that are not both Int: each is rounded first, so 7.5 div 2
    // is 8 div 2 = 4.
    default: return Value(intArith(op, toInt(x), toInt(y)));
    }
}

// And, Or and Xor work on truth values or on bits, depending on the operands. binary() has already
// taken out Null.
Value logic(BinOp op, const Value& a, const Value& b)
{
    const bool boolA = a.kind() == Kind::Bool || a.isEmpty();
    const bool boolB = b.kind() == Kind::Bool || b.isEmpty();
    // An Empty beside a Boolean counts as False. Two Empties are excluded and go on to the bitwise
    // branch, where they give the integer 0.
    if (boolA && boolB && !(a.isEmpty() && b.isEmpty())) {
        const bool p = toBool(a);
        const bool q = toBool(b);
        switch (op) {
        case BinOp::And: return Value(p && q);
        case BinOp::Or: return Value(p || q);
        default: return Value(p != q);
        }
    }
    // Two texts are taken as truth values, so "6" and "3" under And give True. The recursion goes
    // one level deep, as both operands are Boolean then.
    if (a.kind() == Kind::String && b.kind() == Kind::String)
        return logic(op, Value(toBool(a)), Value(toBool(b)));
    // Bitwise for the remaining mixes: 6 and 3 is 2, and True and 6 is 1 and 6, which is 0.
    return Value(intArith(op, toInt(a), toInt(b)));
}

int compareNumbers(const Value& x, const Value& y)
{
    // Compared as integers because doubles cannot tell neighbouring values apart above 2^53.
    if (x.kind() == Kind::Int && y.kind() == Kind::Int)
        return x.intValue() < y.intValue() ? -1 : (x.intValue() > y.intValue() ? 1 : 0);
    // At least one side is Currency here; both are brought to the same scale, so 0.1 as Currency
    // is compared without any binary rounding.
    if (isExactNumber(x) && isExactNumber(y)) {
        const __int128 p = scaledOf(x);
        const __int128 q = scaledOf(y);
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    const double p = asDouble(x);
    const double q = asDouble(y);
    return p < q ? -1 : (p > q ? 1 : 0);
}

// Three-way comparison of two non-Null values.
int compareValues(const Value& a, const Value& b)
{
    const Kind ka = a.kind();
    const Kind kb = b.kind();
    // Case-sensitive, by character code: "B" orders before "a".
    if (ka == Kind::String && kb == Kind::String)
        return a.stringValue().compare(b.stringValue());
    if (ka == Kind::Empty && kb == Kind::Empty)
        return 0;
    // An Empty beside a text stands for the empty text, so it equals "" and orders before any
    // longer text.
    if ((ka == Kind::String && kb == Kind::Empty) || (ka == Kind::Empty && kb == Kind::String))
        return toStr(a).compare(toStr(b));
    if (ka == Kind::Bool && kb == Kind::Bool)
        return int(a.boolValue()) - int(b.boolValue());
    // These kinds have no order. Equality with an object on either side is answered earlier, in
    // compare(), so that does not raise.
    if (ka == Kind::Object || kb == Kind::Object || ka == Kind::Array || kb == Kind::Array
        || ka == Kind::Exception || kb == Kind::Exception)
        invalidOp();
    // A text beside a date is read as a date, which also accepts typed dates; numeric() would take
    // nothing but a number.
    if (ka == Kind::Date && kb == Kind::String)
        return compareNumbers(a, coerce(b, SType::Date));
    if (ka == Kind::String && kb == Kind::Date)
        return compareNumbers(coerce(a, SType::Date), b);
    // Mixed kinds meet as numbers: the text "10" is greater than the integer 9, while a text that
    // is no number raises EVariantTypeCastError.
    return compareNumbers(numeric(a), numeric(b));
}

// Turns a three-way result (negative, zero, positive) into the operator's answer. The default
// stands for Ge, so the operator must be one of the six comparisons.
bool fromOrder(BinOp op, int c)
{
    switch (op) {
    case BinOp::Eq: return c == 0;
    case BinOp::Ne: return c != 0;
    case BinOp::Lt: return c < 0;
    case BinOp::Le: return c <= 0;
    case BinOp::Gt: return c > 0;
    default: return c >= 0;
    }
}

QLocale numberLocale()
{
    // With group separators rejected, "1,234" fails to parse where the comma groups digits,
    // instead of silently becoming 1234.
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

QString RuntimeError::message() const
{
    // The raised value may be something other than an exception object; then its text serves as
    // the message and className() answers "Exception".
    if (const ExceptionData* e = m_exception.exceptionData())
        return e->message;
    return toStr(m_exception);
}

QString RuntimeError::className() const
{
    if (const ExceptionData* e = m_exception.exceptionData())
        return e->className;
    return QStringLiteral("Exception");
}

void raise(const QString& className, const QString& message)
{
    throw RuntimeError(Value::exception(className, message));
}

// Throws like raise(), but marks the exception with halts, and with stopped as the caller says, so
// that code catching it can tell it from an ordinary script error.
void halt(const QString& className, const QString& message, bool stopped)
{
    RuntimeError e(Value::exception(className, message));
    e.halts = true;
    e.stopped = stopped;
    throw e;
}

void raiseError(const QString& message)
{
    raise(QStringLiteral("Exception"), message);
}

// A script sees a plain Exception; the fromCommand mark records that host code failed. guardHost
// uses this for an Error that is not a ScriptError.
void raiseCommandError(const QString& message)
{
    RuntimeError e(Value::exception(QStringLiteral("Exception"), message));
    e.fromCommand = true;
    throw e;
}

void raiseConvert(const Value& v, const char* target)
{
    raise(QStringLiteral("EVariantTypeCastError"),
          TranslateText(QStringLiteral("Could not convert variant of type (%1) into type (%2)"))
              .arg(QLatin1String(kindName(v.kind())), QLatin1String(target)));
}

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Empty: return "Empty";
    case Kind::Null: return "Null";
    case Kind::Bool: return "Boolean";
    case Kind::Int: return "Integer";
    case Kind::Double: return "Double";
    case Kind::Date: return "Date";
    case Kind::String: return "String";
    case Kind::Object: return "Object";
    case Kind::Array: return "Array";
    case Kind::Exception: return "Exception";
    case Kind::Currency: return "Currency";
    }
    return "Unknown";
}

const char* typeName(SType t)
{
    switch (t) {
    case SType::Int: return "Integer";
    case SType::Double: return "Double";
    case SType::Bool: return "Boolean";
    case SType::String: return "String";
    case SType::Date: return "Date";
    case SType::Currency: return "Currency";
    case SType::Variant: break;
    }
    return "Variant";
}

// Reads a decimal integer, or a hexadecimal one after "$" or "0x", with an optional sign and
// surrounding blanks. On false the content of *out means nothing, as a failed conversion may have
// written to it.
bool parseInt(const QString& text, qint64* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    qsizetype start = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        start = 1;
    }
    const QStringView digits = QStringView(t).mid(start);
    if (digits.startsWith(QLatin1Char('$')))
        *out = qint64(digits.mid(1).toULongLong(&ok, 16));
    else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        *out = qint64(digits.mid(2).toULongLong(&ok, 16));
    else {
        // Keeps digits[0] from being read when the text is a bare sign. The conversion below gets
        // the text with its sign, so that -9223372036854775808, whose magnitude does not fit a
        // qint64, still parses.
        if (digits.isEmpty() || !digits[0].isDigit())
            return false;
        *out = t.toLongLong(&ok, 10);
        return ok;
    }
    // Hexadecimal digits were read unsigned, so $FFFFFFFFFFFFFFFF is -1. Negating in unsigned
    // arithmetic avoids signed overflow: -$10 gives -16.
    if (ok && negative)
        *out = qint64(0ULL - quint64(*out));
    return ok;
}

bool parseDouble(const QString& text, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    *out = numberLocale().toDouble(t, &ok);
    // The user's locale has the first say, then the C format: where the decimal sign is a comma,
    // both "1,5" and "1.5" give 1.5.
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        *out = c.toDouble(t, &ok);
    }
    // Texts for infinity or NaN do not count as numbers.
    return ok && std::isfinite(*out);
}

qint64 toInt(const Value& v)
{
    switch (v.kind()) {
    case Kind::Empty: return 0;
    case Kind::Bool: return v.boolValue() ? 1 : 0;
    case Kind::Int: return v.intValue();
    case Kind::Double:
    case Kind::Date: {
        const double d = v.doubleValue();
        // Written as a negated "<" so that NaN fails as well. The limit lies just under 2^63
        // (about 9.22e18), which keeps the casts below defined.
        if (!(std::fabs(d) < 9.2e18))
            raiseConvert(v, "Integer");
        // A date drops its time of day, 45000.75 giving 45000; a real rounds to nearest with
        // halves to even, 2.5 giving 2 and 3.5 giving 4.
        return v.kind() == Kind::Date ? qint64(std::trunc(d)) : qint64(std::nearbyint(d));
    }
    case Kind::Currency: return qint64(roundedDiv(v.currencyScaled(), kCurrencyScale));
    case Kind::String: {
        qint64 i = 0;
        // Tried before the real so that long integers keep all their digits; going through a
        // double would lose them above 2^53.
        if (parseInt(v.stringValue(), &i))
            return i;
        double d = 0;
        if (parseDouble(v.stringValue(), &d) && std::fabs(d) < 9.2e18)
            return qint64(std::nearbyint(d));
        raiseConvert(v, "Integer");
    }
    // Null ends here as well: unlike Empty, it does not turn into 0.
    default: raiseConvert(v, "Integer");
    }
}

// Integers beyond 2^53 may lose their last digits here, which is why arith() and compareNumbers()
// keep exact kinds away from it.
double toDouble(const Value& v)
{
    switch (v.kind()) {
    case Kind::Empty: return 0.0;
    case Kind::Bool: return v.boolValue() ? 1.0 : 0.0;
    case Kind::Int: return double(v.intValue());
    case Kind::Double:
    case Kind::Date: return v.doubleValue();
    case Kind::Currency: return asDouble(v);
    case Kind::String: {
        double d = 0;
        if (parseDouble(v.stringValue(), &d))
            return d;
        raiseConvert(v, "Double");
    }
    default: raiseConvert(v, "Double");
    }
}

bool toBool(const Value& v)
{
    switch (v.kind()) {
    case Kind::Empty: return false;
    case Kind::Bool: return v.boolValue();
    case Kind::Int:
    case Kind::Currency: return v.intValue() != 0;
    case Kind::Double:
    case Kind::Date: return v.doubleValue() != 0.0;
    case Kind::String: {
        const QString t = v.stringValue().trimmed();
        // The words come first, then numeric texts: "0" is False and "0.5" is True. Any other
        // text, the empty one included, raises.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (parseDouble(t, &d))
            return d != 0.0;
        raiseConvert(v, "Boolean");
    }
    default: raiseConvert(v, "Boolean");
    }
}

// Empty and Null both print as the empty text; objects and arrays have no text and raise.
QString toStr(const Value& v)
{
    switch (v.kind()) {
    case Kind::Empty:
    case Kind::Null: return QString();
    case Kind::Bool: return v.boolValue() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Int: return QString::number(v.intValue());
    case Kind::Double: return floatToStr(v.doubleValue());
    case Kind::Currency: return currencyToStr(v.currencyScaled());
    case Kind::Date: return dateTimeToStr(v.doubleValue());
    case Kind::String: return v.stringValue();
    case Kind::Exception: return v.exceptionData()->message;
    default: raiseConvert(v, "String");
    }
}

SType kindType(Kind k)
{
    switch (k) {
    case Kind::Bool: return SType::Bool;
    case Kind::Int: return SType::Int;
    case Kind::Double: return SType::Double;
    case Kind::Date: return SType::Date;
    case Kind::String: return SType::String;
    case Kind::Currency: return SType::Currency;
    // Empty, Null, objects, arrays and exceptions have no declared type of their own, and coerce()
    // to Variant leaves them as they are.
    default: return SType::Variant;
    }
}

// Gives a value the kind its declared type demands, and returns it untouched when it already has
// it. Null fits Variant and String, where it becomes the empty text; for the other types it
// raises.
Value coerce(Value v, SType t)
{
    switch (t) {
    case SType::Variant: return v;
    case SType::Int:
        if (v.kind() == Kind::Int)
            return v;
        return Value(toInt(v));
    case SType::Double:
        if (v.kind() == Kind::Double)
            return v;
        return Value(toDouble(v));
    case SType::Currency:
        switch (v.kind()) {
        case Kind::Currency: return v;
        case Kind::Empty: return Value::currency(0);
        case Kind::Bool:
        // Whole numbers are scaled without passing through a double. 922337203685478 already
        // raises EOverflow, since times 10000 it exceeds a qint64.
        case Kind::Int: return currencyOf(__int128(toInt(v)) * kCurrencyScale);
        default: return toCurrency(toDouble(v));
        }
    case SType::Bool:
        if (v.kind() == Kind::Bool)
            return v;
        return Value(toBool(v));
    case SType::String:
        if (v.kind() == Kind::String)
            return v;
        return Value(toStr(v));
    case SType::Date:
        if (v.kind() == Kind::Date)
            return v;
        if (v.kind() == Kind::String) {
            double d = 0;
            // A numeric text is a day count before it is anything else: "1.5" means noon of day 1
            // and does not reach the date formats.
            if (parseDouble(v.stringValue(), &d))
                return Value::date(d);
            QDateTime when = parseTypedDateTime(v.stringValue(), shortDateFormat(), QStringLiteral("HH:mm:ss"));
            // The typed form, in the user's short date format, has precedence; the stored form is
            // a second try.
            if (!when.isValid())
                when = storedToDateTime(v.stringValue());
            if (!when.isValid())
                raise(QStringLiteral("EConvertError"),
                      TranslateText(QStringLiteral("'%1' is not a valid date")).arg(v.stringValue()));
            return Value::date(dateTimeToDays(when));
        }
        return Value::date(toDouble(v));
    }
    return v;
}

// For each type this is the value coerce() gives for an Empty, so a variable that was not set and
// one assigned an Empty look the same.
Value defaultValue(SType t)
{
    switch (t) {
    case SType::Int: return Value(qint64(0));
    case SType::Double: return Value(0.0);
    case SType::Bool: return Value(false);
    case SType::String: return Value(QString());
    case SType::Date: return Value::date(0.0);
    case SType::Currency: return Value::currency(0);
    case SType::Variant: break;
    }
    return Value();
}

Value toCurrency(double d)
{
    // The limit is 2^63 / 10000, the end of the scaled 64-bit range; the negated test turns NaN
    // away too.
    if (!(std::fabs(d) < 922337203685477.5808))
        currencyOverflow();
    // From the shortest decimal text that reads back as d, so that 0.00015
    // rounds as the decimal it was written as, not as its binary neighbour.
    char text[64];
    // Example: 0.00015 yields the digits 15 with exponent -5, so shift is -1; 15 / 10 is an exact
    // half with odd quotient 1 and rounds to 2, which is 0.0002.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, d);
    if (ec != std::errc())
        return Value::currency(qint64(std::nearbyint(d * double(kCurrencyScale))));
    __int128 mantissa = 0;
    int exponent = 0;
    bool negative = false;
    bool fraction = false;
    for (const char* p = text; p < end; ++p) {
        if (*p == '-') {
            negative = true;
        } else if (*p == '.') {
            fraction = true;
        } else if (*p == 'e' || *p == 'E') {
            exponent += std::atoi(p + 1);
            break;
        } else {
            mantissa = mantissa * 10 + (*p - '0');
            // Each digit after the point makes the collected mantissa ten times too large, so the
            // exponent drops by one.
            if (fraction)
                --exponent;
        }
    }
    int shift = exponent + 4; // value * 10^4 = mantissa * 10^shift
    // The shortest form has at most 17 significant digits, so the result would round to 0 anyway;
    // stopping here keeps the divisor at 10^36 or less, which fits 128 bits.
    if (shift < -36)
        return Value::currency(0);
    if (shift >= 0) {
        while (shift-- > 0)
            mantissa *= 10;
    } else {
        __int128 divisor = 1;
        while (shift++ < 0)
            divisor *= 10;
        mantissa = roundedDiv(mantissa, divisor);
    }
    // The sign comes back last, as the digits were gathered without it; rounding halves to even
    // gives the same magnitude either way.
    return currencyOf(negative ? -mantissa : mantissa);
}

// As FloatToStr prints it: no trailing zeros, no point for a whole amount.
QString currencyToStr(qint64 scaled)
{
    const bool negative = scaled < 0;
    // Unsigned, because the lowest qint64 has no positive counterpart in qint64.
    const quint64 magnitude = negative ? 0ULL - quint64(scaled) : quint64(scaled);
    QString out = QString::number(magnitude / quint64(kCurrencyScale));
    // The padding keeps the zeros after the point: 10500 leaves 500, becomes "0500", then "05",
    // and prints as 1.05. A whole amount loses all four digits and gets no point.
    QString fraction = QString::number(magnitude % quint64(kCurrencyScale)).rightJustified(4, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        out += QLocale().decimalPoint().at(0) + fraction;
    return negative ? QLatin1Char('-') + out : out;
}

QString floatToStr(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NAN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Catches negative zero as well, which would otherwise print with a minus sign.
    if (d == 0.0)
        return QStringLiteral("0");
    // 15 significant digits, trailing zeros dropped; scientific outside 1E-5 .. 1E15
    const QString sci = QString::number(d, 'e', 14);
    const qsizetype ePos = sci.indexOf(QLatin1Char('e'));
    // Taken from the printed form, after rounding to 15 digits, so that 9.9999999999999999 counts
    // as 10 with exponent 1.
    const int exponent = sci.mid(ePos + 1).toInt();
    const bool negative = d < 0;
    QString digits = sci.left(ePos);
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char('.'));
    // Example for the steps below: 1234.5 has exponent 3 and digits "12345"; four of them go
    // before the point.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const QChar point = QLocale().decimalPoint().at(0);
    QString out;
    if (exponent < -5 || exponent >= 15) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += point + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        // 0.00012 has exponent -4 and digits "12", so three zeros go between the point and the
        // digits.
        out = QLatin1Char('0') + QString(point) + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        const qsizetype intDigits = exponent + 1;
        // Zeros dropped above may belong to the whole part: 1200 is down to "12" and needs four
        // places, so two zeros return.
        if (digits.size() <= intDigits)
            out = digits + QString(intDigits - digits.size(), QLatin1Char('0'));
        else
            out = digits.left(intDigits) + point + digits.mid(intDigits);
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString dateToStr(double days)
{
    if (!isValidDays(days))
        raise(QStringLiteral("EConvertError"), TranslateText(QStringLiteral("Invalid argument to date encode")));
    return formatShortDate(daysToDateTime(days).date());
}

QString dateTimeToStr(double days)
{
    if (!isValidDays(days))
        raise(QStringLiteral("EConvertError"), TranslateText(QStringLiteral("Invalid argument to date encode")));
    const QDateTime when = daysToDateTime(days);
    // A value exactly at midnight prints as a date alone, so a date without a time shows no
    // 00:00:00.
    if (when.time() == QTime(0, 0))
        return formatShortDate(when.date());
    return when.toString(shortDateFormat() + QStringLiteral(" HH:mm:ss"));
}

namespace {

// Each class with its parent, lower-case.
const QHash<QString, QString>& exceptionParents()
{
    // Built once on first use and shared by later calls; C++ guards the initialization of a local
    // static against concurrent callers.
    static const QHash<QString, QString> parents = [] {
        // Keys and parents must be lower-case, as lookups lower the name first, and a parent needs
        // its own entry for the walk to go on above it. The empty parent of "exception" ends the
        // walk.
        const char* const pairs[][2] = {
            {"eabort", "exception"},           {"eheapexception", "exception"},
            {"eoutofmemory", "eheapexception"}, {"einvalidpointer", "eheapexception"},
            {"einterror", "exception"},        {"edivbyzero", "einterror"},
            {"erangeerror", "einterror"},      {"eintoverflow", "einterror"},
            {"ematherror", "exception"},
            {"einvalidop", "ematherror"},      {"ezerodivide", "ematherror"},
            {"eoverflow", "ematherror"},       {"eunderflow", "ematherror"},
            {"einvalidargument", "ematherror"}, {"econverterror", "exception"},
            {"evarianterror", "exception"},    {"evarianttypecasterror", "evarianterror"},
            {"evariantoverflowerror", "evarianterror"}, {"einvalidcast", "exception"},
            {"eexternal", "exception"},        {"eaccessviolation", "eexternal"},
            {"estackoverflow", "eexternal"},   {"elisterror", "exception"},
            {"estringlisterror", "elisterror"}, {"eparsererror", "exception"},
            {"edatabaseerror", "exception"},   {"einouterror", "exception"},
            {"eassertionfailed", "exception"}, {"enotsupportedexception", "exception"},
            {"eargumentexception", "exception"}, {"eargumentoutofrangeexception", "eargumentexception"},
            {"eoserror", "exception"},         {"eprinter", "exception"},
            {"exception", ""},
        };
        QHash<QString, QString> h;
        for (const auto& p : pairs)
            h.insert(QLatin1String(p[0]), QLatin1String(p[1]));
        return h;
    }();
    return parents;
}

} // namespace

bool isExceptionClass(const QString& name)
{
    return exceptionParents().contains(name.toLower());
}

bool exceptionIs(const QString& raised, const QString& handler)
{
    const QString want = handler.toLower();
    // Matches any raised class, including one that is not in the table.
    if (want == QLatin1String("exception"))
        return true;
    const QHash<QString, QString>& parents = exceptionParents();
    // Climbs from the raised class to its ancestors: EDivByZero is caught by a handler for
    // EIntError after one step. A class without an entry matches its own name here and then stops,
    // since value() returns an empty string.
    for (QString c = raised.toLower(); !c.isEmpty(); c = parents.value(c)) {
        if (c == want)
            return true;
    }
    return false;
}

// Moves a value delta places along its own kind: one character to another, False to True, or a
// number by delta. A negative delta steps back.
Value ordinalStep(const Value& v, qint64 delta)
{
    switch (v.kind()) {
    case Kind::String: {
        // Only a text of exactly one character has a successor; "a" with delta 1 gives "b".
        if (v.stringValue().size() != 1)
            raise(QStringLiteral("ERangeError"), TranslateText(QStringLiteral("Range check error")));
        const qint64 code = v.stringValue()[0].unicode() + delta;
        if (code < 0 || code > 0xFFFF)
            raise(QStringLiteral("ERangeError"), TranslateText(QStringLiteral("Range check error")));
        return Value(QString(QChar(char16_t(code))));
    }
    case Kind::Bool: {
        const qint64 code = (v.boolValue() ? 1 : 0) + delta;
        if (code < 0 || code > 1)
            raise(QStringLiteral("ERangeError"), TranslateText(QStringLiteral("Range check error")));
        return Value(code == 1);
    }
    default: {
        qint64 out = 0;
        // Raises on overflow, whereas intArith() wraps. A real is rounded first and the result is
        // an Int.
        if (__builtin_add_overflow(toInt(v), delta, &out))
            raise(QStringLiteral("EIntOverflow"), TranslateText(QStringLiteral("Integer overflow")));
        return Value(out);
    }
    }
}

// A one-character text gives its UTF-16 code, "A" being 65; longer or empty texts raise.
qint64 ordinalOf(const Value& v)
{
    switch (v.kind()) {
    case Kind::String:
        if (v.stringValue().size() != 1)
            raiseConvert(v, "Ordinal");
        return v.stringValue()[0].unicode();
    case Kind::Bool: return v.boolValue() ? 1 : 0;
    default: return toInt(v);
    }
}

qint64 intArith(BinOp op, qint64 a, qint64 b)
{
    // Signed overflow is undefined in C++, so adding, subtracting and multiplying run unsigned and
    // wrap: the highest integer plus 1 is the lowest.
    const quint64 ua = quint64(a);
    const quint64 ub = quint64(b);
    switch (op) {
    case BinOp::Add: return qint64(ua + ub);
    case BinOp::Sub: return qint64(ua - ub);
    case BinOp::Mul: return qint64(ua * ub);
    case BinOp::IntDiv:
    case BinOp::Mod:
        if (b == 0)
            raise(QStringLiteral("EDivByZero"), TranslateText(QStringLiteral("Division by zero")));
        // Dividing the lowest integer by -1 can trap on the processor, even for the remainder.
        // Unsigned negation wraps it to itself, and the remainder by -1 is 0.
        if (b == -1) // the one quotient that overflows
            return op == BinOp::Mod ? 0 : qint64(0ULL - ua);
        // Truncates toward zero, and the remainder takes the sign of a: -7 div 2 is -3, -7 mod 2
        // is -1.
        return op == BinOp::Mod ? a % b : a / b;
    // Shifting by 64 or more is undefined in C++, so the low six bits of the count are used: a
    // shift by 65 moves one place.
    case BinOp::Shl: return qint64(ua << (ub & 63));
    // Shifts zeros in from the left, also for negative numbers: -1 shr 1 is 9223372036854775807.
    case BinOp::Shr: return qint64(ua >> (ub & 63));
    case BinOp::And: return a & b;
    case BinOp::Or: return a | b;
    case BinOp::Xor: return a ^ b;
    default: break;
    }
    invalidOp();
}

QString concat(const QString& a, const QString& b)
{
    // Checked before the joined text exists, so an oversized one raises a script exception without
    // being built.
    if (a.size() + b.size() > kMaxStringLength)
        raise(QStringLiteral("EOutOfMemory"), TranslateText(QStringLiteral("Out of memory")));
    // A QChar takes two bytes, hence the factor.
    noteAllocation(2 * qint64(a.size() + b.size()));
    return a + b;
}

Value binary(BinOp op, const Value& a, const Value& b)
{
    switch (op) {
    case BinOp::Eq:
    case BinOp::Ne:
    case BinOp::Lt:
    case BinOp::Le:
    case BinOp::Gt:
    case BinOp::Ge: return Value(compare(op, a, b));
    default: break;
    }
    // Must follow the comparisons, which give a Boolean even for Null. From here Null wins over
    // any operand: Null + 1 and Null and False are both Null.
    if (a.isNull() || b.isNull())
        return Value::null();
    if (op == BinOp::And || op == BinOp::Or || op == BinOp::Xor)
        return logic(op, a, b);
    if (op == BinOp::Add) {
        const bool sa = a.kind() == Kind::String || a.isEmpty();
        const bool sb = b.kind() == Kind::String || b.isEmpty();
        // Two texts join, "2" + "3" giving "23", but a text beside a number is added, "2" + 3
        // giving 5. An Empty beside a text counts as "", while two Empties go to arith() and give
        // 0.
        if (sa && sb && !(a.isEmpty() && b.isEmpty()))
            return Value(concat(toStr(a), toStr(b)));
    }
    return arith(op, a, b);
}

bool compare(BinOp op, const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull()) {
        // Null equals only Null and orders before every other value.
        const int c = (a.isNull() && b.isNull()) ? 0 : (a.isNull() ? -1 : 1);
        return fromOrder(op, c);
    }
    // Objects are equal when they are the same object. The kinds are compared first, so
    // objectValue() is read only when both sides are objects; an object and any other kind are
    // simply unequal.
    if ((op == BinOp::Eq || op == BinOp::Ne) && (a.kind() == Kind::Object || b.kind() == Kind::Object)) {
        const bool same = a.kind() == b.kind() && a.objectValue() == b.objectValue();
        return op == BinOp::Eq ? same : !same;
    }
    return fromOrder(op, compareValues(a, b));
}

// Equality that answers False where compare() would raise, as for 5 and "abc". The first two tests
// give the same answer as compare() for the common kinds without the longer path.
bool looseEquals(const Value& a, const Value& b)
{
    if (a.kind() == Kind::Int && b.kind() == Kind::Int)
        return a.intValue() == b.intValue();
    if (a.kind() == Kind::String && b.kind() == Kind::String)
        return a.stringValue() == b.stringValue();
    try {
        return compare(BinOp::Eq, a, b);
    } catch (const RuntimeError&) {
        return false;
    }
}

Value negate(const Value& v)
{
    if (v.isNull())
        return v;
    // Must come before numeric(), which would turn True into 1 and let it be negated.
    if (v.kind() == Kind::Bool)
        invalidOp();
    const Value n = numeric(v);
    switch (n.kind()) {
    // The lowest integer wraps to itself; the lowest Currency amount raises EOverflow on the next
    // line instead.
    case Kind::Int: return Value(qint64(0ULL - quint64(n.intValue())));
    case Kind::Currency: return currencyOf(-__int128(n.currencyScaled()));
    case Kind::Date: return Value::date(-n.doubleValue());
    default: return Value(-n.doubleValue());
    }
}

// Logical for Booleans and for the words true and false, bitwise for the rest: not 5 is -6, and an
// Empty, being 0, gives -1.
Value logicalNot(const Value& v)
{
    switch (v.kind()) {
    case Kind::Null: return v;
    case Kind::Bool: return Value(!v.boolValue());
    case Kind::String: {
        const QString t = v.stringValue().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return Value(!toBool(v));
        return Value(~toInt(v));
    }
    default: return Value(~toInt(v));
    }
}

// Takes over the items and wraps them in shared array data. The length limit and the allocation
// count come first, while items still holds its elements; the count covers the Value slots, not
// the texts they may refer to.
Value makeArray(std::vector<Value> items, qint64 low, SType elemType)
{
    if (qsizetype(items.size()) > kMaxArrayLength)
        raise(QStringLiteral("EOutOfMemory"), TranslateText(QStringLiteral("Out of memory")));
    noteAllocation(qint64(items.size() * sizeof(Value)));
    auto data = std::make_shared<ArrayData>();
    data->items = std::move(items);
    data->low = low;
    data->elemType = elemType;
    return Value::array(std::move(data));
}

} // namespace vcrm::script

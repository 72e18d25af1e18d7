// The library's text routines and text conversions.

#include "platform/script/ScriptBuiltins.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptMemory.h"
#include "platform/script/ScriptNodes.h"

#include <limits>

namespace vcrm::script {

// Writes the result to out only on success. The width of hexadecimal input follows from high: the
// Int64 maximum selects 64 bits, a lower value 32 bits. high must not be negative, since it is
// also the basis of the unsigned digit limit.
bool parseStrictInt(const QString& text, qint64 low, qint64 high, qint64* out)
{
    // blanks may lead, nothing may follow; a sign, then decimal digits or
    // hexadecimal after '$' or '0x'
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Empty text, a lone sign or a prefix without digits ends here.
    if (i >= n)
        return false;
    // hexadecimal may fill the type's unsigned range and then reads as its
    // two's complement, as $FFFFFFFF is -1 for an Integer
    const quint64 limit = base == 16 ? (high == std::numeric_limits<qint64>::max() ? ~0ULL : 0xFFFFFFFFULL)
                                     : quint64(high) + (negative ? 1 : 0);
    quint64 value = 0;
    for (; i < n; ++i) {
        // digitValue also knows the digits of other scripts, so characters beyond ASCII are ruled
        // out first.
        const int digit = text[i].unicode() < 128 ? QChar(text[i]).digitValue() : -1;
        int d = digit;
        if (base == 16 && d < 0) {
            const char16_t c = text[i].toUpper().unicode();
            d = (c >= u'A' && c <= u'F') ? int(c - u'A' + 10) : -1;
        }
        if (d < 0 || d >= base)
            return false;
        // Tests for overflow before multiplying. With a limit of 2147483647 and 214748364 read so
        // far, a next digit 7 passes, as (2147483647 - 7) / 10 is 214748364, while 8 gives
        // 214748363 and fails.
        if (value > (limit - quint64(d)) / quint64(base))
            return false;
        value = value * quint64(base) + quint64(d);
    }
    qint64 v = 0;
    // Going through qint32 extends the sign: 0xFFFFFFFF becomes -1 and not 4294967295.
    if (base == 16 && high != std::numeric_limits<qint64>::max())
        v = qint64(qint32(quint32(value)));
    else
        v = qint64(value);
    // The subtraction is unsigned because negating the lowest Int64 as a signed number would
    // overflow.
    if (negative)
        v = qint64(0ULL - quint64(v));
    // Still needed after the digit limit: with a 32-bit range, -$80000000 reads as -2147483648,
    // and its negation 2147483648 is above high.
    if (v < low || v > high)
        return false;
    *out = v;
    return true;
}

namespace {

using A = Value*;

// To be called before the string is built, so that an oversized one is refused without being
// allocated. QString stores two bytes per character, hence the doubled figure for the memory
// watch, which may stop the script here.
void checkLength(qint64 length)
{
    if (length > kMaxStringLength)
        raise(QStringLiteral("EOutOfMemory"), TranslateText(QStringLiteral("Out of memory")));
    noteAllocation(2 * length);
}

// The ASCII-only case changes: other letters stay as they are.
QString asciiCase(QString s, bool upper)
{
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (upper && u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - 32));
        else if (!upper && u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return s;
}

Value upperFn(Interp&, A a, int) { return Value(asciiCase(toStr(a[0]), true)); }
Value lowerFn(Interp&, A a, int) { return Value(asciiCase(toStr(a[0]), false)); }
// Unlike upperFn this follows the Unicode case rules, so the text can change length: a German
// sharp s becomes SS.
Value ansiUpperFn(Interp&, A a, int) { return Value(toStr(a[0]).toUpper()); }
Value ansiLowerFn(Interp&, A a, int) { return Value(toStr(a[0]).toLower()); }

// The difference of the first unequal characters, else of the lengths.
qint64 ordinalCompare(const QString& x, const QString& y, bool ignoreCase)
{
    // Folding to upper case decides where the characters between 'Z' and 'a' sort: 'a' against '_'
    // gives 65 - 95 = -30 when case is ignored, but 97 - 95 = 2 otherwise.
    const QString p = ignoreCase ? asciiCase(x, true) : x;
    const QString q = ignoreCase ? asciiCase(y, true) : y;
    const qsizetype n = std::min(p.size(), q.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != q[i])
            return qint64(p[i].unicode()) - qint64(q[i].unicode());
    }
    return qint64(p.size()) - qint64(q.size());
}

// localeAwareCompare promises only the sign of its result, so it is reduced to -1, 0 or 1 for
// scripts.
qint64 sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Value compareTextFn(Interp&, A a, int) { return Value(ordinalCompare(toStr(a[0]), toStr(a[1]), true)); }
Value compareStrFn(Interp&, A a, int) { return Value(ordinalCompare(toStr(a[0]), toStr(a[1]), false)); }
Value sameTextFn(Interp&, A a, int) { return Value(ordinalCompare(toStr(a[0]), toStr(a[1]), true) == 0); }
Value ansiCompareTextFn(Interp&, A a, int)
{
    return Value(sign(toStr(a[0]).toLower().localeAwareCompare(toStr(a[1]).toLower())));
}
Value ansiCompareStrFn(Interp&, A a, int) { return Value(sign(toStr(a[0]).localeAwareCompare(toStr(a[1])))); }
// Compares by case folding and not by the locale's collation, unlike ansiCompareTextFn.
Value ansiSameTextFn(Interp&, A a, int)
{
    return Value(toStr(a[0]).compare(toStr(a[1]), Qt::CaseInsensitive) == 0);
}

// Strips control characters such as tabs and line breaks along with blanks. The second loop stops
// at b, so text made up of blanks gives an empty string.
QString trimmed(const QString& s, bool left, bool right)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (left && b < e && s[b].unicode() <= ' ')
        ++b;
    while (right && e > b && s[e - 1].unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

Value trimLeftFn(Interp&, A a, int) { return Value(trimmed(toStr(a[0]), true, false)); }
Value trimRightFn(Interp&, A a, int) { return Value(trimmed(toStr(a[0]), false, true)); }

Value posExFn(Interp&, A a, int n)
{
    const QString sub = toStr(a[0]);
    const QString s = toStr(a[1]);
    const qint64 offset = n > 2 ? toInt(a[2]) : 1;
    // An empty search text is never found here, although indexOf would report a match for it.
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return Value(qint64(0));
    // Script positions start at 1 and indexOf counts from 0, so its -1 for no match turns into 0.
    // PosEx('a', 'banana', 3) searches from index 2, finds index 3 and returns 4.
    return Value(qint64(s.indexOf(sub, offset - 1) + 1));
}

Value leftStrFn(Interp&, A a, int)
{
    const qint64 count = toInt(a[1]);
    // The count is capped before it is narrowed to qsizetype; left itself copes with counts beyond
    // the end.
    return Value(count <= 0 ? QString() : toStr(a[0]).left(qsizetype(std::min<qint64>(count, kMaxStringLength))));
}

Value rightStrFn(Interp&, A a, int)
{
    const qint64 count = toInt(a[1]);
    return Value(count <= 0 ? QString() : toStr(a[0]).right(qsizetype(std::min<qint64>(count, kMaxStringLength))));
}

Value midStrFn(Interp&, A a, int)
{
    const QString s = toStr(a[0]);
    // A start below 1 is moved to 1 without shortening the count, so MidStr('abcdef', -2, 3) gives
    // 'abc'.
    const qint64 start = std::max<qint64>(toInt(a[1]), 1);
    const qint64 count = toInt(a[2]);
    if (start > s.size() || count <= 0)
        return Value(QString());
    return Value(s.mid(qsizetype(start - 1), qsizetype(std::min<qint64>(count, s.size()))));
}

Value stringOfCharFn(Interp&, A a, int)
{
    const QString c = toStr(a[0]);
    // Checked before the count, so text of another length raises even when nothing would be
    // repeated.
    if (c.size() != 1)
        raise(QStringLiteral("EVariantTypeCastError"), TranslateText(QStringLiteral("StringOfChar needs one character")));
    const qint64 count = toInt(a[1]);
    if (count <= 0)
        return Value(QString());
    checkLength(count);
    return Value(QString(qsizetype(count), c[0]));
}

// Delete(var S, Index, Count): nothing when Index is outside S.
Value deleteFn(Interp&, A a, int)
{
    QString s = toStr(a[0]);
    const qint64 index = toInt(a[1]);
    const qint64 count = toInt(a[2]);
    // The count is cut to what is left of the text: Delete on 'abcdef' with index 5 and count 10
    // removes 6 - 5 + 1 = 2 characters.
    if (index >= 1 && index <= s.size() && count > 0)
        s.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size() - index + 1)));
    // The changed text goes back through the argument slot; the mask in the Delete row of kStrings
    // marks this slot.
    a[0] = Value(std::move(s));
    return Value();
}

// Insert(Source, var S, Index): before the first character below 1, appended beyond the end.
Value insertFn(Interp&, A a, int)
{
    const QString source = toStr(a[0]);
    QString s = toStr(a[1]);
    // For 'abc' an index of 9 is clamped to 4, which inserts at offset 3, the end of the text.
    const qint64 index = std::clamp<qint64>(toInt(a[2]), 1, s.size() + 1);
    checkLength(qint64(s.size()) + source.size());
    s.insert(qsizetype(index - 1), source);
    a[1] = Value(std::move(s));
    return Value();
}

Value quotedStrFn(Interp&, A a, int)
{
    QString s = toStr(a[0]);
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    // Measured after the inner quotes are doubled; the 2 stands for the enclosing pair.
    checkLength(qint64(s.size()) + 2);
    return Value(QLatin1Char('\'') + s + QLatin1Char('\''));
}

// Flags arrive either as an array of integers or as one bare integer; other kinds count as no flag
// set.
bool hasFlag(const Value& flags, qint64 flag)
{
    if (const ArrayData* arr = flags.arrayData()) {
        for (const Value& v : arr->items) {
            if (v.isInt() && v.intValue() == flag)
                return true;
        }
        return false;
    }
    return flags.isInt() && flags.intValue() == flag;
}

Value stringReplaceFn(Interp&, A a, int)
{
    QString s = toStr(a[0]);
    const QString from = toStr(a[1]);
    const QString to = toStr(a[2]);
    if (from.isEmpty())
        return Value(s);
    const Qt::CaseSensitivity cs = hasFlag(a[3], kIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (hasFlag(a[3], kReplaceAll)) {
        // Each match changes the length by the difference of the two texts: replacing 'a' by 'bb'
        // in 'aaa' adds 3 * (2 - 1) = 3. count may include overlapping matches, so for a longer
        // replacement this is an upper estimate.
        const qint64 grows = qint64(s.count(from, cs)) * (qint64(to.size()) - from.size());
        checkLength(qint64(s.size()) + grows);
        s.replace(from, to, cs);
    } else if (const qsizetype at = s.indexOf(from, 0, cs); at >= 0) {
        s.replace(at, from.size(), to);
    }
    return Value(std::move(s));
}

Value intToHexFn(Interp&, A a, int n)
{
    const qint64 v = toInt(a[0]);
    // a negative Integer prints as its 32-bit pattern, a wider one as 64 bits
    const quint64 bits = (v < 0 && v >= std::numeric_limits<qint32>::min()) ? quint64(quint32(qint32(v))) : quint64(v);
    // A minimum width, not a cut: IntToHex(255, 4) gives 00FF, while IntToHex(4096, 2) still gives
    // 1000.
    const qint64 digits = n > 1 ? std::clamp<qint64>(toInt(a[1]), 0, 32) : 0;
    return Value(QString::number(bits, 16).toUpper().rightJustified(qsizetype(digits), QLatin1Char('0')));
}

// Without a true second argument the result is the number form, and parseBool reads both forms
// back.
Value boolToStrFn(Interp&, A a, int n)
{
    const bool b = toBool(a[0]);
    if (n > 1 && toBool(a[1]))
        return Value(b ? QStringLiteral("True") : QStringLiteral("False"));
    return Value(b ? QStringLiteral("-1") : QStringLiteral("0"));
}

// A number is tried first and is true unless zero, then the two words in either case. out is left
// alone on failure.
bool parseBool(const QString& text, bool* out)
{
    double d = 0;
    if (parseDouble(text, &d)) {
        *out = d != 0;
        return true;
    }
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        *out = true;
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        *out = false;
        return true;
    }
    return false;
}

Value strToBoolFn(Interp&, A a, int)
{
    const QString text = toStr(a[0]);
    bool b = false;
    if (!parseBool(text, &b))
        convertError(text, "boolean value");
    return Value(b);
}

Value strToBoolDefFn(Interp&, A a, int)
{
    bool b = false;
    // Null is tested first so that it takes the default without a text conversion. The default
    // itself is converted only when it is needed.
    if (a[0].isNull() || !parseBool(toStr(a[0]), &b))
        return Value(toBool(a[1]));
    return Value(b);
}

Value strToInt64Fn(Interp&, A a, int)
{
    const QString text = toStr(a[0]);
    qint64 v = 0;
    if (!parseStrictInt(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), &v))
        convertError(text, "integer value");
    return Value(v);
}

Value strToInt64DefFn(Interp&, A a, int)
{
    qint64 v = 0;
    if (a[0].isNull()
        || !parseStrictInt(toStr(a[0]), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), &v))
        return Value(toInt(a[1]));
    return Value(v);
}

Value varToStrFn(Interp&, A a, int) { return Value(toStr(a[0])); }

Value varToStrDefFn(Interp&, A a, int)
{
    return a[0].isNull() || a[0].isEmpty() ? Value(toStr(a[1])) : Value(toStr(a[0]));
}

// The columns are those of kMath. The optional last one is a bit mask of the arguments a routine
// writes back: bit 0 for Delete, which stores into a[0], and bit 1 for Insert, which stores into
// a[1]. It has to change together with the argument order.
const Builtin kStrings[] = {
    {"UpperCase", 1, 1, SType::String, upperFn},
    {"LowerCase", 1, 1, SType::String, lowerFn},
    {"AnsiUpperCase", 1, 1, SType::String, ansiUpperFn},
    {"AnsiLowerCase", 1, 1, SType::String, ansiLowerFn},
    {"CompareText", 2, 2, SType::Int, compareTextFn},
    {"CompareStr", 2, 2, SType::Int, compareStrFn},
    {"SameText", 2, 2, SType::Bool, sameTextFn},
    {"AnsiCompareText", 2, 2, SType::Int, ansiCompareTextFn},
    {"AnsiCompareStr", 2, 2, SType::Int, ansiCompareStrFn},
    {"AnsiSameText", 2, 2, SType::Bool, ansiSameTextFn},
    {"TrimLeft", 1, 1, SType::String, trimLeftFn},
    {"TrimRight", 1, 1, SType::String, trimRightFn},
    {"PosEx", 2, 3, SType::Int, posExFn},
    {"LeftStr", 2, 2, SType::String, leftStrFn},
    {"RightStr", 2, 2, SType::String, rightStrFn},
    {"MidStr", 3, 3, SType::String, midStrFn},
    {"StringOfChar", 2, 2, SType::String, stringOfCharFn},
    {"Delete", 3, 3, SType::Variant, deleteFn, 1u << 0},
    {"Insert", 3, 3, SType::Variant, insertFn, 1u << 1},
    {"QuotedStr", 1, 1, SType::String, quotedStrFn},
    {"StringReplace", 4, 4, SType::String, stringReplaceFn},
    {"IntToHex", 1, 2, SType::String, intToHexFn},
    {"BoolToStr", 1, 2, SType::String, boolToStrFn},
    {"StrToBool", 1, 1, SType::Bool, strToBoolFn},
    {"StrToBoolDef", 2, 2, SType::Bool, strToBoolDefFn},
    {"StrToInt64", 1, 1, SType::Int, strToInt64Fn},
    {"StrToInt64Def", 2, 2, SType::Int, strToInt64DefFn},
    {"VarToStr", 1, 1, SType::String, varToStrFn},
    {"VarToStrDef", 2, 2, SType::String, varToStrDefFn},
};

} // namespace

BuiltinTable stringBuiltins()
{
    return {kStrings, std::size(kStrings)};
}

} // namespace vcrm::script

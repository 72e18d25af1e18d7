/*
 * Supplies the script language with its built-in routines, constants and the string list class.
 * Each routine takes the interpreter, an array of arguments and their count, and returns a value;
 * a table gives its script name, the least and greatest number of arguments and the result type.
 * These entries are joined with the math, string and date tables on first use, and lookups run
 * over the joined set without regard to case. Routines read their arguments without checking the
 * count, so callers must keep to the limits in the table.
 */
#include "platform/script/ScriptBuiltins.h"
#include "platform/i18n/TranslateText.h"

#include "platform/script/ScriptFormat.h"
#include "platform/script/ScriptNodes.h"
#include "platform/script/ScriptStringList.h"
#include "platform/util/DateTimeUtil.h"

#include <QDateTime>
#include <QHash>

#include <cmath>

namespace vcrm::script {

void convertError(const QString& text, const char* what)
{
    // Both texts are filled in by one arg() call, so a "%2" inside the script's own text stays as
    // it is. Callers go on to return their result after this, so raise() has to leave by an
    // exception.
    raise(QStringLiteral("EConvertError"), TranslateText(QStringLiteral("'%1' is not a valid %2")).arg(text, QLatin1String(what)));
}

namespace {

using A = Value*;

Value intToStr(Interp&, A a, int) { return Value(QString::number(toInt(a[0]))); }

constexpr qint64 kIntegerLow = -2147483648LL;
constexpr qint64 kIntegerHigh = 2147483647LL;

// An Integer's text: no trailing blank, nothing beyond Integer's range.
Value strToInt(Interp&, A a, int)
{
    const QString text = toStr(a[0]);
    qint64 v = 0;
    if (!parseStrictInt(text, kIntegerLow, kIntegerHigh, &v))
        convertError(text, "integer value");
    return Value(v);
}

Value strToIntDef(Interp&, A a, int)
{
    qint64 v = 0;
    // Null is tested before the conversion to text, so it yields the default just as unreadable or
    // out-of-range text does.
    if (a[0].kind() == Kind::Null || !parseStrictInt(toStr(a[0]), kIntegerLow, kIntegerHigh, &v))
        return Value(toInt(a[1]));
    return Value(v);
}

Value floatToStrFn(Interp&, A a, int) { return Value(floatToStr(toDouble(a[0]))); }

Value strToFloat(Interp&, A a, int)
{
    const QString text = toStr(a[0]);
    double v = 0;
    if (!parseDouble(text, &v))
        convertError(text, "floating point value");
    return Value(v);
}

Value formatFloatFn(Interp&, A a, int) { return Value(formatFloat(toStr(a[0]), toDouble(a[1]))); }

Value formatFn(Interp&, A a, int)
{
    // A value that is no array is treated as a list of one, so a single argument needs no
    // brackets.
    std::vector<Value> args;
    if (const ArrayData* arr = a[1].arrayData())
        args = arr->items;
    else
        args.push_back(a[1]);
    return Value(formatString(toStr(a[0]), args));
}

// Positions count from 1. A start below 1 is moved to 1 without shortening the count, and a
// missing count means the rest of the text.
Value copyFn(Interp&, A a, int n)
{
    const QString s = toStr(a[0]);
    qint64 index = toInt(a[1]);
    qint64 count = n > 2 ? toInt(a[2]) : qint64(s.size());
    if (index < 1)
        index = 1;
    // This has to come before the count is cut, since a start past the end would make the
    // remainder zero or negative. Copy('Hello', 4, 10) passes, is cut to 5 - 4 + 1 = 2 characters
    // and gives 'lo'.
    if (index > s.size() || count <= 0)
        return Value(QString());
    count = std::min<qint64>(count, s.size() - index + 1);
    return Value(s.mid(index - 1, count));
}

Value posFn(Interp&, A a, int)
{
    const QString sub = toStr(a[0]);
    // indexOf finds an empty text at 0, which would come out as position 1; here it counts as not
    // found. Otherwise -1 + 1 gives 0 for no match.
    if (sub.isEmpty())
        return Value(qint64(0));
    return Value(qint64(toStr(a[1]).indexOf(sub) + 1));
}

// Counts elements for an array and UTF-16 units for a string. Empty and null give 0; other values
// give the length of their text form.
Value lengthFn(Interp&, A a, int)
{
    if (const ArrayData* arr = a[0].arrayData())
        return Value(qint64(arr->items.size()));
    if (a[0].kind() == Kind::String)
        return Value(qint64(a[0].stringValue().size()));
    if (a[0].isEmpty() || a[0].isNull())
        return Value(qint64(0));
    return Value(qint64(toStr(a[0]).size()));
}

Value trimFn(Interp&, A a, int)
{
    // the platform trims every control character and blank, nothing else
    const QString s = toStr(a[0]);
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return Value(s.mid(b, e - b));
}


Value nowFn(Interp&, A, int) { return Value::date(dateTimeToDays(QDateTime::currentDateTime())); }
Value dateFn(Interp&, A, int) { return Value::date(std::floor(dateTimeToDays(QDateTime::currentDateTime()))); }
Value timeFn(Interp&, A, int)
{
    // The clock is read once, so the day taken off belongs to the same moment as the time. What
    // remains is the fraction of a day: 0.75 is 18:00.
    const double now = dateTimeToDays(QDateTime::currentDateTime());
    return Value::date(now - std::floor(now));
}

Value dateToStrFn(Interp&, A a, int) { return Value(dateToStr(coerce(a[0], SType::Date).doubleValue())); }
Value dateTimeToStrFn(Interp&, A a, int) { return Value(dateTimeToStr(coerce(a[0], SType::Date).doubleValue())); }

Value strToDateFn(Interp&, A a, int)
{
    const QString text = toStr(a[0]).trimmed();
    // The user's short date format is tried first, then the stored form; the error comes only when
    // both fail. A time in the text is dropped and the result is midnight of that day.
    QDate date = parseTypedDateTime(text, shortDateFormat(), QString()).date();
    if (!date.isValid())
        date = storedToDateTime(text).date();
    if (!date.isValid())
        convertError(text, "date");
    return Value::date(dateTimeToDays(QDateTime(date, QTime(0, 0))));
}

Value varIsNull(Interp&, A a, int) { return Value(a[0].isNull()); }
Value varIsEmpty(Interp&, A a, int) { return Value(a[0].isEmpty()); }

// For a string this is the first UTF-16 unit, so a character outside the basic plane gives its
// high surrogate. An empty string has no first unit and raises an error instead of being indexed.
Value ordFn(Interp&, A a, int)
{
    switch (a[0].kind()) {
    case Kind::String:
        if (a[0].stringValue().isEmpty())
            raiseError(TranslateText(QStringLiteral("Ord of an empty string")));
        return Value(qint64(a[0].stringValue()[0].unicode()));
    case Kind::Bool: return Value(qint64(a[0].boolValue() ? 1 : 0));
    default: return Value(toInt(a[0]));
    }
}

Value chrFn(Interp&, A a, int)
{
    const qint64 code = toInt(a[0]);
    // Checked before the cast, which would wrap silently: 65536 would become character 0.
    if (code < 0 || code > 0xFFFF)
        raise(QStringLiteral("ERangeError"), TranslateText(QStringLiteral("Character code %1 out of range")).arg(code));
    return Value(QString(QChar(char16_t(code))));
}

Value showMessage(Interp& ip, A a, int)
{
    const QString text = toStr(a[0]);
    // a modal box: the monitor is asked before it opens and after it closed,
    // so a loop of boxes can be stopped
    ip.hostCheck();
    // Both the pointer and the function behind it may be unset; then the text is dropped and the
    // script goes on.
    if (ip.showMessage && *ip.showMessage)
        (*ip.showMessage)(text);
    ip.hostCheck();
    return Value();
}

// Only a null object, empty and null count as unassigned; 0, False and an empty string are
// assigned.
Value assignedFn(Interp&, A a, int)
{
    switch (a[0].kind()) {
    case Kind::Object: return Value(a[0].objectValue() != nullptr);
    case Kind::Empty:
    case Kind::Null: return Value(false);
    default: return Value(true);
    }
}

// The last valid index: an array from 0 with three elements gives 2, an empty one gives -1, so a
// loop from Low to High does not run. Text counts from 1, so its last index is its length.
Value highFn(Interp&, A a, int)
{
    if (const ArrayData* arr = a[0].arrayData())
        return Value(arr->low + qint64(arr->items.size()) - 1);
    return Value(qint64(toStr(a[0]).size()));
}

Value lowFn(Interp&, A a, int)
{
    if (const ArrayData* arr = a[0].arrayData())
        return Value(arr->low);
    return Value(qint64(1));
}

// The silent exception: handlers may catch it; unhandled, the host sees a
// silent abort and shows nothing.
Value abortFn(Interp&, A, int)
{
    raise(QStringLiteral("EAbort"), TranslateText(QStringLiteral("Operation aborted")));
}

// The numbers are the least and greatest argument counts; Copy is the one entry here where they
// differ, and copyFn looks at the count for that reason. Pointers to these entries are handed out,
// so the table must stay static.
const Builtin kBuiltins[] = {
    {"Abort", 0, 0, SType::Variant, abortFn},
    {"IntToStr", 1, 1, SType::String, intToStr},
    {"StrToInt", 1, 1, SType::Int, strToInt},
    {"StrToIntDef", 2, 2, SType::Int, strToIntDef},
    {"FloatToStr", 1, 1, SType::String, floatToStrFn},
    {"StrToFloat", 1, 1, SType::Double, strToFloat},
    {"FormatFloat", 2, 2, SType::String, formatFloatFn},
    {"Format", 2, 2, SType::String, formatFn},
    {"Copy", 2, 3, SType::String, copyFn},
    {"Pos", 2, 2, SType::Int, posFn},
    {"Length", 1, 1, SType::Int, lengthFn},
    {"Trim", 1, 1, SType::String, trimFn},
    {"Now", 0, 0, SType::Date, nowFn},
    {"Date", 0, 0, SType::Date, dateFn},
    {"Time", 0, 0, SType::Date, timeFn},
    {"DateToStr", 1, 1, SType::String, dateToStrFn},
    {"DateTimeToStr", 1, 1, SType::String, dateTimeToStrFn},
    {"StrToDate", 1, 1, SType::Date, strToDateFn},
    {"VarIsNull", 1, 1, SType::Bool, varIsNull},
    {"VarIsEmpty", 1, 1, SType::Bool, varIsEmpty},
    {"Ord", 1, 1, SType::Int, ordFn},
    {"Chr", 1, 1, SType::String, chrFn},
    {"ShowMessage", 1, 1, SType::Variant, showMessage},
    {"Assigned", 1, 1, SType::Bool, assignedFn},
    {"High", 1, 1, SType::Int, highFn},
    {"Low", 1, 1, SType::Int, lowFn},
};

const std::vector<const Builtin*>& allBuiltins()
{
    static const std::vector<const Builtin*> all = [] {
        std::vector<const Builtin*> v;
        for (const Builtin& b : kBuiltins)
            v.push_back(&b);
        // Only addresses are collected, so the items of these tables must live as long as the
        // program.
        for (const BuiltinTable& t : {mathBuiltins(), stringBuiltins(), dateBuiltins()})
            for (size_t i = 0; i < t.count; ++i)
                v.push_back(&t.items[i]);
        return v;
    }();
    return all;
}

} // namespace

const Builtin* findBuiltin(const QString& name)
{
    // Built once, on the first call. Keys are lower case, as is the name looked up. If two tables
    // have the same name, the later one wins, in the order of allBuiltins. An unknown name gives
    // null.
    static const QHash<QString, const Builtin*> table = [] {
        QHash<QString, const Builtin*> t;
        for (const Builtin* b : allBuiltins())
            t.insert(QString::fromLatin1(b->name).toLower(), b);
        return t;
    }();
    return table.value(name.toLower());
}

const Value* libraryConstant(const QString& name)
{
    // Keys must be written in lower case, because the name is lowered before the search. The hash
    // never changes after it is built, so the returned pointers stay valid.
    static const QHash<QString, Value> constants = {
        {QStringLiteral("rfreplaceall"), Value(qint64(kReplaceAll))},
        {QStringLiteral("rfignorecase"), Value(qint64(kIgnoreCase))},
        {QStringLiteral("maxint"), Value(qint64(2147483647))},
        {QStringLiteral("dupignore"), Value(qint64(ScriptStringList::dupIgnore))},
        {QStringLiteral("dupaccept"), Value(qint64(ScriptStringList::dupAccept))},
        {QStringLiteral("duperror"), Value(qint64(ScriptStringList::dupError))},
        {QStringLiteral("pi"), Value(3.14159265358979323846)},
    };
    auto it = constants.constFind(name.toLower());
    return it == constants.cend() ? nullptr : &it.value();
}

// Returns a function that makes a new object on each call, with no parent passed to it, or null
// when the class is unknown.
ObjectFactory findClassFactory(const QString& name)
{
    if (name.compare(QLatin1String("TStringList"), Qt::CaseInsensitive) == 0)
        return [] { return static_cast<QObject*>(new ScriptStringList); };
    return nullptr;
}

// Lists the names in their declared spelling, sorted without regard to case. Nothing removes
// duplicates, so a name in two tables would appear twice.
QStringList builtinNames()
{
    QStringList names;
    for (const Builtin* b : allBuiltins())
        names.append(QString::fromLatin1(b->name));
    // statements that read like routines
    names << QStringLiteral("Inc") << QStringLiteral("Dec") << QStringLiteral("SetLength");
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace vcrm::script

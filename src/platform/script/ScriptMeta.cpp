/*
 * Lets scripts read, write and call members of QObjects through Qt's meta-object system. A member
 * name is matched without regard to case and resolved to an index, which the caller's MemberCache
 * keeps for as long as the object's class stays the same. Script values pass through toParam on
 * the way to the host, and results come back through fromVariant; the host access itself runs
 * inside guardHost. The cache records neither name nor argument count, so a caller must not share
 * one between different members or calls of different length.
 */
#include "platform/script/ScriptMeta.h"
#include "platform/i18n/TranslateText.h"

#include "platform/data/DataSet.h"
#include "platform/script/ScriptDataSet.h"
#include "platform/script/ScriptOps.h"
#include "platform/util/DateTimeUtil.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>

#include <array>

namespace vcrm::script {

namespace {

// Stored as a dynamic property, which findProperty does not see, as it walks the class's declared
// properties.
constexpr char kOwnedProperty[] = "vcrmScriptOwned";

bool sameName(const char* a, const QString& b)
{
    return QLatin1String(a).compare(b, Qt::CaseInsensitive) == 0;
}

int findProperty(const QMetaObject* meta, const QString& name)
{
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (sameName(meta->property(i).name(), name))
            return i;
    return -1;
}

// Searches from the end, so a method of the derived class is found before one it inherits.
// Overloads with the same number of parameters are not told apart by type: the last one wins.
int findMethod(const QMetaObject* meta, const QString& name, int argc)
{
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = meta->method(i);
        if (m.access() != QMetaMethod::Public || m.methodType() == QMetaMethod::Signal
            || m.methodType() == QMetaMethod::Constructor)
            continue;
        if (m.parameterCount() == argc && m.name().compare(name.toLatin1(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A script value as the parameter type a host method or property expects.
QVariant toParam(const Value& v, QMetaType type, const QString& what)
{
    switch (type.id()) {
    case QMetaType::QVariant: return toVariant(v);
    case QMetaType::Int: return QVariant(int(toInt(v)));
    case QMetaType::UInt: return QVariant(uint(toInt(v)));
    case QMetaType::LongLong: return QVariant(qlonglong(toInt(v)));
    case QMetaType::Double: return QVariant(toDouble(v));
    case QMetaType::Float: return QVariant(float(toDouble(v)));
    case QMetaType::Bool: return QVariant(toBool(v));
    case QMetaType::QString: return QVariant(toStr(v));
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime when = daysToDateTime(coerce(v, SType::Date).doubleValue());
        // A day number outside the range of QDateTime raises here instead of reaching the host as
        // an invalid date.
        if (!when.isValid())
            raiseConvert(v, type.name());
        return type.id() == QMetaType::QDate ? QVariant(when.date()) : QVariant(when);
    }
    default: break;
    }
    if (type.flags() & QMetaType::PointerToQObject) {
        QObject* o = v.objectValue();
        // Null and unassigned values pass as a null pointer; other values that are not objects are
        // refused.
        if (v.kind() != Kind::Object && !v.isNull() && !v.isEmpty())
            raiseConvert(v, type.name());
        // a host method that takes a dataset gets the one behind the script's wrapper
        if (o && type.metaObject() && !o->metaObject()->inherits(type.metaObject()))
            if (QObject* ds = ScriptDataSet::dataSetOf(o); ds && ds->metaObject()->inherits(type.metaObject()))
                o = ds;
        // This check is what justifies storing the pointer under the parameter's type below, where
        // the compiler can no longer verify the class.
        if (o && type.metaObject() && !o->metaObject()->inherits(type.metaObject()))
            raiseError(TranslateText(QStringLiteral("Object of class %1 cannot be passed as %2"))
                           .arg(QLatin1String(o->metaObject()->className()), what));
        QVariant out(type);
        *static_cast<QObject**>(out.data()) = o;
        return out;
    }
    QVariant out = toVariant(v);
    // An enumeration is given as its integer, which convert then turns into the enumeration type.
    if (type.flags() & QMetaType::IsEnumeration)
        out = QVariant(int(toInt(v)));
    if (!out.convert(type))
        raiseConvert(v, type.name());
    return out;
}

} // namespace

// The reverse of toVariant for results and property values. An invalid QVariant becomes Null,
// lists are converted item by item, and a type that has no script form and no text form raises.
Value fromVariant(const QVariant& v)
{
    if (!v.isValid())
        return Value::null();
    switch (v.typeId()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return Value(qint64(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QString: return Value(v.toString());
    case QMetaType::QChar: return Value(QString(v.toChar()));
    case QMetaType::QByteArray: return Value(QString::fromUtf8(v.toByteArray()));
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? Value::date(dateTimeToDays(v.toDateTime())) : Value::null();
    case QMetaType::QDate:
        return v.toDate().isValid() ? Value::date(dateTimeToDays(QDateTime(v.toDate(), QTime(0, 0))))
                                    : Value::null();
    case QMetaType::QTime:
        // A time is the fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
        return Value::date(double(v.toTime().msecsSinceStartOfDay()) / 86400000.0);
    case QMetaType::Nullptr: return Value::nil();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = v.toList();
        std::vector<Value> items;
        items.reserve(list.size());
        for (const QVariant& item : list)
            items.push_back(fromVariant(item));
        return makeArray(std::move(items));
    }
    default: break;
    }
    const QMetaType type = v.metaType();
    if (type.flags() & QMetaType::PointerToQObject)
        return Value::object(ScriptDataSet::forScript(*static_cast<QObject* const*>(v.constData())));
    // Has to precede the text fallback, because enumerations known to the meta-object system also
    // convert to a string and would arrive as names.
    if (type.flags() & QMetaType::IsEnumeration)
        return Value(qint64(v.toLongLong()));
    if (v.canConvert<QString>())
        return Value(v.toString());
    raiseError(TranslateText(QStringLiteral("Values of type %1 are not available to scripts")).arg(QLatin1String(type.name())));
}

namespace {

QVariant toVariantAt(const Value& v, int depth);

QVariantList arrayToList(const ArrayData& a, int depth)
{
    // The outermost array has depth 1. The bound ends the recursion with a script error before
    // deep nesting can exhaust the stack.
    if (depth > kMaxArrayDepth)
        raiseError(TranslateText(QStringLiteral("Arrays are nested too deeply")));
    QVariantList list;
    list.reserve(qsizetype(a.items.size()));
    for (const Value& item : a.items)
        list.append(toVariantAt(item, depth + 1));
    return list;
}

// Nested arrays are handled here to carry the depth along; toVariant would start again at 1.
QVariant toVariantAt(const Value& v, int depth)
{
    if (v.kind() == Kind::Array)
        return arrayToList(*v.arrayData(), depth);
    return toVariant(v);
}

} // namespace

QVariant toVariant(const Value& v)
{
    switch (v.kind()) {
    case Kind::Empty:
    case Kind::Null: return QVariant();
    case Kind::Bool: return QVariant(v.boolValue());
    case Kind::Int:
        // Values that fit go out as a plain int, the type host code usually tests for; 2147483648
        // is the first positive one to become a qlonglong.
        if (v.intValue() >= std::numeric_limits<int>::min() && v.intValue() <= std::numeric_limits<int>::max())
            return QVariant(int(v.intValue()));
        return QVariant(qlonglong(v.intValue()));
    case Kind::Double: return QVariant(v.doubleValue());
    case Kind::Currency: return QVariant(toDouble(v));
    case Kind::Date: return QVariant(daysToDateTime(v.doubleValue()));
    case Kind::String: return QVariant(v.stringValue());
    case Kind::Object: return QVariant::fromValue<QObject*>(v.objectValue());
    case Kind::Array: return arrayToList(*v.arrayData(), 1);
    case Kind::Exception: return QVariant(v.exceptionData()->message);
    }
    return QVariant();
}

// Returns false, with out untouched, when the class has no such member. A property is preferred,
// and a method is looked up only without one, so a script can call a parameterless method by its
// bare name.
bool readMember(QObject* o, const QString& name, MemberCache& cache, Value& out)
{
    const QMetaObject* meta = o->metaObject();
    // A failed search is kept as well: both indexes stay -1, and the next read of the same class
    // returns false without searching.
    if (cache.meta != meta) {
        cache.meta = meta;
        cache.property = findProperty(meta, name);
        cache.method = cache.property < 0 ? findMethod(meta, name, 0) : -1;
    }
    if (cache.property >= 0) {
        const QMetaProperty p = meta->property(cache.property);
        guardHost([&] { out = fromVariant(p.read(o)); });
        return true;
    }
    if (cache.method >= 0) {
        // The copy carries the index found above, so callMethod needs no search of its own, and
        // the caller's cache stays as it is.
        MemberCache methodCache = cache;
        return callMethod(o, name, {}, methodCache, out);
    }
    return false;
}

// Returns false only for an unknown property; a read-only one or a refused value raises, so the
// caller can tell the cases apart.
bool writeMember(QObject* o, const QString& name, MemberCache& cache, const Value& v)
{
    const QMetaObject* meta = o->metaObject();
    if (cache.meta != meta) {
        cache.meta = meta;
        cache.property = findProperty(meta, name);
        cache.method = -1;
    }
    if (cache.property < 0)
        return false;
    const QMetaProperty p = meta->property(cache.property);
    if (!p.isWritable())
        raiseError(TranslateText(QStringLiteral("Property '%1' is read-only")).arg(name));
    const QVariant value = toParam(v, p.metaType(), name);
    bool ok = false;
    guardHost([&] { ok = p.write(o, value); });
    if (!ok)
        raiseError(TranslateText(QStringLiteral("Cannot assign to property '%1'")).arg(name));
    return true;
}

bool callMethod(QObject* o, const QString& name, const std::vector<Value>& args, MemberCache& cache, Value& out)
{
    const QMetaObject* meta = o->metaObject();
    const int argc = int(args.size());
    // A cache filled by writeMember has no method index even when the class matches, so a negative
    // index leads to a new search.
    if (cache.meta != meta || cache.method < 0) {
        cache.meta = meta;
        cache.property = -1;
        cache.method = findMethod(meta, name, argc);
    }
    if (cache.method < 0)
        return false;
    // The arrays below and QMetaMethod::invoke both stop at ten arguments.
    if (argc > 10)
        raiseError(TranslateText(QStringLiteral("Too many arguments for '%1'")).arg(name));
    const QMetaMethod m = meta->method(cache.method);
    std::array<QVariant, 10> values;
    std::array<QGenericArgument, 10> generic;
    std::array<QByteArray, 10> typeNames; // the arguments point into these
    for (int i = 0; i < argc; ++i) {
        typeNames[i] = m.parameterTypeName(i);
        values[i] = toParam(args[i], m.parameterMetaType(i), name);
        // A QVariant parameter needs the address of the QVariant itself; other types need the
        // address of the value held inside it.
        generic[i] = m.parameterType(i) == QMetaType::QVariant
            ? QGenericArgument("QVariant", &values[i])
            : QGenericArgument(typeNames[i].constData(), values[i].constData());
    }
    QVariant result;
    QGenericReturnArgument ret;
    if (m.returnType() == QMetaType::QVariant) {
        ret = QGenericReturnArgument("QVariant", &result);
    } else if (m.returnType() != QMetaType::Void) {
        // The result is built with the return type beforehand, because invoke writes straight into
        // its storage.
        result = QVariant(m.returnMetaType());
        ret = QGenericReturnArgument(m.typeName(), result.data());
    }
    bool ok = false;
    guardHost([&] {
        // The direct connection runs the method before invoke returns, while the argument arrays
        // are still alive. Slots beyond argc stay default-constructed, which invoke takes as
        // absent.
        ok = m.invoke(o, Qt::DirectConnection, ret, generic[0], generic[1], generic[2], generic[3], generic[4],
                      generic[5], generic[6], generic[7], generic[8], generic[9]);
    });
    if (!ok)
        raiseError(TranslateText(QStringLiteral("Cannot call method '%1'")).arg(name));
    out = m.returnType() == QMetaType::Void ? Value() : fromVariant(result);
    return true;
}

// Ignores the parameter count, so a name can exist here while readMember returns false because the
// method needs arguments.
bool hasMember(QObject* o, const QString& name)
{
    const QMetaObject* meta = o->metaObject();
    if (findProperty(meta, name) >= 0)
        return true;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.access() == QMetaMethod::Public && m.methodType() != QMetaMethod::Signal
            && m.name().compare(name.toLatin1(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A null pointer or an object without the mark gives false, as an unset property reads as an
// invalid QVariant.
bool isScriptOwned(const QObject* o)
{
    return o && o->property(kOwnedProperty).toBool();
}

void markScriptOwned(QObject* o)
{
    if (o)
        o->setProperty(kOwnedProperty, true);
}

} // namespace vcrm::script

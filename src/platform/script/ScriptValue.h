#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QObject;

namespace vcrm::script {

// What a script value holds at run time. Pascal variants carry Empty
// (Unassigned) and Null apart; dates are day counts flagged as dates so that
// they print and reach the host as dates. Currency is fixed point: an integer
// count of ten-thousandths, so that sums of money are exact.
enum class Kind : quint8 { Empty, Null, Bool, Int, Double, Date, String, Object, Array, Exception, Currency };

// What the compiler knows of a slot or an expression. Variant means "any";
// typed slots are coerced on every store, which is what lets integer
// expressions run without building values.
enum class SType : quint8 { Variant, Int, Double, Bool, String, Date, Currency };

struct HeapData
{
    virtual ~HeapData() = default;
};

class Value;

struct ArrayData final : HeapData
{
    ArrayData() = default;
    ArrayData(const ArrayData& other) : items(other.items), low(other.low), elemType(other.elemType) {}
    // Frees nested arrays without recursion: a script can nest them deeper
    // than the stack would allow.
    ~ArrayData() override;

    std::vector<Value> items;
    qint64 low = 0;
    SType elemType = SType::Variant;
    std::shared_ptr<HeapData> nextToFree; // used only while freeing
};

struct ObjectData final : HeapData
{
    explicit ObjectData(QObject* o) : object(o) {}
    QPointer<QObject> object; // never owned: the host decides the lifetime
};

struct ExceptionData final : HeapData
{
    QString className;
    QString message;
};

// A script value: a small tagged union. Numbers live inline; strings share
// QString's implicit sharing; arrays are values with copy-on-write.
class Value
{
public:
    Value() noexcept : m_kind(Kind::Empty) { m_n.i = 0; }
    explicit Value(bool b) noexcept : m_kind(Kind::Bool) { m_n.i = 0; m_n.b = b; }
    explicit Value(qint64 i) noexcept : m_kind(Kind::Int) { m_n.i = i; }
    explicit Value(int i) noexcept : m_kind(Kind::Int) { m_n.i = i; }
    explicit Value(double d) noexcept : m_kind(Kind::Double) { m_n.d = d; }
    explicit Value(QString s) noexcept : m_kind(Kind::String), m_s(std::move(s)) { m_n.i = 0; }

    static Value null() { Value v; v.m_kind = Kind::Null; return v; }
    static Value date(double days) { Value v(days); v.m_kind = Kind::Date; return v; }
    // `scaled` ten-thousandths: currency(15000) is 1.5.
    static Value currency(qint64 scaled) { Value v(scaled); v.m_kind = Kind::Currency; return v; }
    static Value object(QObject* o);
    static Value nil() { Value v; v.m_kind = Kind::Object; return v; }
    static Value array(std::shared_ptr<ArrayData> a);
    static Value exception(const QString& className, const QString& message);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isInt() const { return m_kind == Kind::Int; }
    bool isString() const { return m_kind == Kind::String; }
    bool isNumeric() const
    {
        return m_kind == Kind::Int || m_kind == Kind::Double || m_kind == Kind::Date || m_kind == Kind::Currency;
    }

    // Unchecked reads: callers test kind() first.
    qint64 intValue() const { return m_n.i; }
    qint64 currencyScaled() const { return m_n.i; }
    double doubleValue() const { return m_n.d; }
    bool boolValue() const { return m_n.b; }
    const QString& stringValue() const { return m_s; }
    QString& stringRef() { return m_s; }

    QObject* objectValue() const;
    ArrayData* arrayData() const;
    // The array for writing: copied first when another value shares it.
    ArrayData* detachArray();
    const ExceptionData* exceptionData() const;

    // The array this value holds when nothing else shares it (for freeing).
    std::shared_ptr<HeapData> takeUniqueArray();

    // A copy that reads only the kind and the number when the value holds
    // neither a string nor shared data (a typed slot's initial value): a
    // call builds its frame from these.
    static Value copyOf(const Value& v)
    {
        if (v.m_kind == Kind::String || v.m_kind == Kind::Object || v.m_kind == Kind::Array
            || v.m_kind == Kind::Exception)
            return v;
        Value c;
        c.m_kind = v.m_kind;
        c.m_n = v.m_n;
        return c;
    }

    void setInt(qint64 v)
    {
        if (m_kind != Kind::Int)
            *this = Value(v);
        else
            m_n.i = v;
    }

private:
    Kind m_kind;
    union {
        qint64 i;
        double d;
        bool b;
    } m_n;
    QString m_s;
    std::shared_ptr<HeapData> m_heap;
};

} // namespace vcrm::script

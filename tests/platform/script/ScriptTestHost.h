/*
 * Provides a QObject with known, simple behaviour for script tests to call, and printers that make
 * Qt strings and variants legible in failed expectations. Scripts reach it through Qt's
 * meta-object data, while the C++ side of a test sets up and inspects the same state through plain
 * accessors such as setChild, refreshed and the public params map.
 */
#pragma once

#include <QMap>
#include <QObject>
#include <QVariant>

#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must stand in the
// namespace of the Qt types, also when Qt is built inside a custom one.
QT_BEGIN_NAMESPACE
// readable QString values in test failures
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << v.typeName() << "(" << v.toString().toStdString() << ")";
}
QT_END_NAMESPACE

namespace vcrm::test {

// A host object as scripts see it: properties, an enum, invokable methods and
// an indexed property (ParamValue / setParamValue).
class ScriptTestHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Count READ count WRITE setCount)
    Q_PROPERTY(int UserId READ userId)
    Q_PROPERTY(Mode State READ state WRITE setState)
    Q_PROPERTY(QObject* Child READ child)

public:
    enum Mode { mdBrowse, mdEdit, mdInsert };
    Q_ENUM(Mode)

    explicit ScriptTestHost(QObject* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& c) { m_caption = c; }
    int count() const { return m_count; }
    void setCount(int c) { m_count = c; }
    int userId() const { return 42; }
    Mode state() const { return m_state; }
    void setState(Mode m) { m_state = m; }
    QObject* child() const { return m_child; }
    void setChild(QObject* c) { m_child = c; }

    Q_INVOKABLE int Add(int a, int b) const { return a + b; }
    // An invalid variant gives a marker text, so it can be told from an empty string.
    Q_INVOKABLE QString Describe(const QVariant& v) const { return v.isValid() ? v.toString() : QStringLiteral("<null>"); }
    Q_INVOKABLE QVariant ParamValue(const QString& code, const QVariant& defaultValue) const;
    Q_INVOKABLE void setParamValue(const QString& code, const QVariant& defaultValue, const QVariant& value);
    Q_INVOKABLE bool ParamValueAsBoolean(const QString& code) const;
    Q_INVOKABLE void Refresh() { ++m_refreshed; }
    Q_INVOKABLE void Fail() const;

    int refreshed() const { return m_refreshed; }
    QMap<QString, QVariant> params;

private:
    QString m_caption;
    int m_count = 0;
    Mode m_state = mdBrowse;
    // Not owned: setChild only stores the pointer, so the child must outlive its use here.
    QObject* m_child = nullptr;
    int m_refreshed = 0;
};

} // namespace vcrm::test

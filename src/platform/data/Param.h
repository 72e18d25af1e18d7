#pragma once

#include "platform/data/FieldType.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vcrm {

// One statement parameter. It has no value until one is assigned (Null is a
// value); a statement with an unassigned parameter refuses to run. With a
// data type set, values are converted to it (throws Error when they do not
// convert); without one the value's own type is bound.
class Param
{
public:
    explicit Param(QString name = QString());

    const QString& name() const { return m_name; }
    bool hasDataType() const { return m_typed; }
    FieldType dataType() const { return m_type; }
    void setDataType(FieldType type);

    bool hasValue() const { return m_bound; }
    // The value in its stored form (dates as ISO text), Null when Null.
    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& value);
    void setNull();
    void clear(); // back to "no value"

    void setAsString(const QString& value) { setValue(QVariant(value)); }
    void setAsInteger(qint64 value) { setValue(QVariant(qlonglong(value))); }
    void setAsFloat(double value) { setValue(QVariant(value)); }
    void setAsBoolean(bool value) { setValue(QVariant(value)); }
    void setAsDateTime(const QDateTime& value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
    void setAsBlob(const QByteArray& value);

private:
    QString m_name;
    FieldType m_type = FieldType::String;
    bool m_typed = false;
    bool m_bound = false;
    QVariant m_value;
};

} // namespace vcrm

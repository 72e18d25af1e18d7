/*
 * Gives typed access to one column without holding the value itself: reads and writes go to the
 * dataset's active record at the field's index. Writes are converted to the storage form before
 * the dataset sees them, and the typed readers convert that form on the way out. A write or a
 * number, boolean or date reader throws Error when the conversion fails.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataText.h"
#include "platform/data/FieldValue.h"
#include "platform/util/Error.h"

namespace vcrm {

Field::Field(DataSet* dataSet, int index, const FieldDef& def)
    : m_dataSet(dataSet)
    , m_index(index)
    , m_def(def)
{
}

const QVariant& Field::storedValue() const
{
    return m_dataSet->activeValue(m_index);
}

QVariant Field::value() const
{
    return fieldvalue::typed(m_def.type, storedValue());
}

QVariant Field::oldValue() const
{
    return fieldvalue::typed(m_def.type, m_dataSet->activeOldValue(m_index));
}

bool Field::isNull() const
{
    return !storedValue().isValid();
}

bool Field::isModified() const
{
    return m_dataSet->activeModified(m_index);
}

void Field::throwConversion(const QString& value, const char* target) const
{
    throw Error(dataText("The value \"%1\" is not a valid %2 value for field \"%3\" of dataset \"%4\"")
                    .arg(value, QString::fromLatin1(target), m_def.name, m_dataSet->displayName()));
}

// The conversion comes before the write, so a value that does not convert throws and leaves the
// record as it was.
void Field::setValue(const QVariant& value)
{
    const auto stored = fieldvalue::toStorage(m_def.type, value);
    if (!stored)
        throwConversion(value.toString(), fieldTypeName(m_def.type).toLatin1().constData());
    m_dataSet->writeActiveValue(m_index, *stored);
}

void Field::clear()
{
    m_dataSet->writeActiveValue(m_index, QVariant());
}

QString Field::asString() const
{
    return fieldvalue::toText(m_def.type, storedValue());
}

// A blank text becomes Null on a number, boolean or date field, but stays an empty text on a
// String or Memo field.
void Field::setAsString(const QString& value)
{
    setValue(QVariant(value));
}

// Null reads as 0 here, as 0.0 in asFloat and as false in asBoolean, so isNull is needed to tell
// it from a real zero.
qint64 Field::asInteger() const
{
    const auto v = fieldvalue::toInteger(storedValue());
    if (!v)
        throwConversion(storedValue().toString(), "Integer");
    return *v;
}

void Field::setAsInteger(qint64 value)
{
    setValue(QVariant(qlonglong(value)));
}

double Field::asFloat() const
{
    const auto v = fieldvalue::toFloat(storedValue());
    if (!v)
        throwConversion(storedValue().toString(), "Float");
    return *v;
}

void Field::setAsFloat(double value)
{
    setValue(QVariant(value));
}

bool Field::asBoolean() const
{
    const auto v = fieldvalue::toBoolean(storedValue());
    if (!v)
        throwConversion(storedValue().toString(), "Boolean");
    return *v;
}

void Field::setAsBoolean(bool value)
{
    setValue(QVariant(value));
}

QDateTime Field::asDateTime() const
{
    const QVariant& v = storedValue();
    // Null gives an invalid date without an error; a value that is present but unreadable throws
    // below.
    if (!v.isValid())
        return {};
    const QDateTime dt = fieldvalue::toDateTime(v);
    if (!dt.isValid())
        throwConversion(v.toString(), "DateTime");
    return dt;
}

void Field::setAsDateTime(const QDateTime& value)
{
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

QByteArray Field::asBytes() const
{
    const QVariant& v = storedValue();
    // Stored bytes go out untouched, since a detour through text would alter bytes that are not
    // valid UTF-8.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return asString().toUtf8();
}

void Field::setAsBytes(const QByteArray& value)
{
    // A null array clears the field, while an empty one that is not null is written as a value.
    setValue(value.isNull() ? QVariant() : QVariant(value));
}

QString Field::displayText() const
{
    return fieldvalue::displayText(m_def.type, storedValue());
}

} // namespace vcrm

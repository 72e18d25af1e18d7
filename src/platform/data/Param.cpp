/*
 * Holds one parameter's value in stored form. All the setters end in setValue or setNull, where
 * the value is converted and marked as assigned; Null counts as assigned, and only clear undoes
 * that.
 */
#include "platform/data/Param.h"

#include "platform/data/DataText.h"
#include "platform/data/FieldValue.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

namespace vcrm {

Param::Param(QString name)
    : m_name(std::move(name))
{
}

void Param::setDataType(FieldType type)
{
    m_type = type;
    m_typed = true;
    // A value assigned before the type was known is converted now, and throws if it does not fit.
    if (m_bound && m_value.isValid())
        setValue(m_value);
}

void Param::setValue(const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        setNull();
        return;
    }
    if (m_typed) {
        const auto stored = fieldvalue::toStorage(m_type, value);
        if (!stored)
            throw Error(dataText("The value \"%1\" is not a valid %2 value for parameter \"%3\"")
                            .arg(value.toString(), fieldTypeName(m_type), m_name));
        m_value = *stored;
    } else if (value.typeId() == QMetaType::QDateTime) {
        m_value = dateTimeToStored(value.toDateTime()); // the stored text form
    } else if (value.typeId() == QMetaType::QDate) {
        m_value = dateToStored(value.toDate());
    } else if (value.typeId() == QMetaType::QTime) {
        m_value = timeToStored(value.toTime());
    } else {
        m_value = value;
    }
    m_bound = true;
}

void Param::setNull()
{
    m_value = QVariant();
    m_bound = true;
}

void Param::clear()
{
    // The data type stays, so the next value is still converted to it.
    m_value = QVariant();
    m_bound = false;
}

void Param::setAsBlob(const QByteArray& value)
{
    if (!m_typed)
        setDataType(FieldType::Blob);
    // A null byte array binds Null, while an empty but not null one remains a value.
    setValue(value.isNull() ? QVariant() : QVariant(value));
}

} // namespace vcrm

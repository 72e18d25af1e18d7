#include "platform/data/CellValue.h"

#include "platform/data/FieldValue.h"

namespace vcrm::cellvalue {

QVariant fromInteger(qlonglong v, FieldType type)
{
    if (type == FieldType::Integer)
        return QVariant(v);
    if (type == FieldType::Boolean)
        return QVariant(v != 0);
    if (type == FieldType::Float)
        return QVariant(double(v));
    if (type == FieldType::String || type == FieldType::Memo)
        return QVariant(QString::number(v));
    return QVariant(v);
}

QVariant fromFloat(double v, FieldType type)
{
    if (type == FieldType::Float || isDateTimeType(type))
        return QVariant(v);
    return fieldvalue::toStorage(type, QVariant(v)).value_or(QVariant(v));
}

QVariant fromText(QString text, FieldType type)
{
    if (type == FieldType::String || type == FieldType::Memo || isDateTimeType(type))
        return QVariant(std::move(text));
    if (type == FieldType::Blob)
        return QVariant(text.toUtf8());
    QVariant value(std::move(text));
    return fieldvalue::toStorage(type, value).value_or(value);
}

QVariant fromBlob(QByteArray bytes, FieldType type)
{
    if (type == FieldType::String || type == FieldType::Memo)
        return QVariant(QString::fromUtf8(bytes));
    return QVariant(std::move(bytes));
}

} // namespace vcrm::cellvalue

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

QString ColumnTexts::text(const char* utf8, int length)
{
    if (m_off || length > kLongest || length <= 0)
        return QString::fromUtf8(utf8, length);
    const std::string_view key(utf8, size_t(length));
    const auto found = m_seen.find(key);
    ++m_lookups;
    if (found != m_seen.end())
        return found->second;
    QString made = QString::fromUtf8(utf8, length);
    if (int(m_seen.size()) >= kDistinct) {
        // mostly new texts: sharing would save little; the strings kept so
        // far stay shared by the rows that have them
        if (int(m_seen.size()) * 2 > m_lookups) {
            m_off = true;
            m_seen.clear();
        }
        return made;
    }
    m_seen.emplace(std::string(key), made);
    return made;
}

} // namespace vcrm::cellvalue

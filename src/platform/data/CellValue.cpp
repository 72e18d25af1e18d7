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

RowTexts::RowTexts()
    // as QString::fromUtf8 reads: a byte-order mark first is no part of the text
    : m_decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless)
{
}

void RowTexts::beginRow(qsizetype utf8Bytes)
{
    m_buffer = QString();
    m_budget = utf8Bytes;
    m_used = 0;
}

QString RowTexts::add(const char* utf8, int length)
{
    if (length <= 0)
        return QString::fromUtf8(utf8, length);
    // UTF-16 takes no more units than UTF-8 takes bytes, and one for the end
    if (m_buffer.isNull() && m_budget > 0)
        m_buffer = QString(m_budget, Qt::Uninitialized);
    if (m_used + length + 1 > m_buffer.size())
        return QString::fromUtf8(utf8, length); // a text the row's budget did not count
    QString::DataPointer& buffer = m_buffer.data_ptr();
    char16_t* start = buffer.data() + m_used;
    QChar* end = m_decoder.appendToBuffer(reinterpret_cast<QChar*>(start), QByteArrayView(utf8, length));
    const qsizetype size = reinterpret_cast<char16_t*>(end) - start;
    start[size] = u'\0'; // a QString's text ends in a zero
    m_used += size + 1;
    buffer.d_ptr()->ref(); // the text's own hold on the buffer
    return QString(QString::DataPointer(buffer.d_ptr(), start, size));
}

void RowTexts::endRow()
{
    m_buffer = QString();
}

QString ColumnTexts::text(const char* utf8, int length, RowTexts& row)
{
    if (length <= 0)
        return QString::fromUtf8(utf8, length);
    if (m_off || length > kLongest)
        return row.add(utf8, length);
    const std::string_view key(utf8, size_t(length));
    const auto found = m_seen.find(key);
    ++m_lookups;
    if (found != m_seen.end())
        return found->second;
    // on its own: a text that other rows share must not hold this row's buffer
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

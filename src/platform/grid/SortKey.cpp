#include "platform/grid/SortKey.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"

#include <algorithm>
#include <numeric>

namespace vcrm {

SortKey::SortKey(const DataSet& dataSet, int field, bool descending)
    : m_field(field)
    , m_descending(descending)
{
    const int count = dataSet.recordCount();
    const FieldType type = dataSet.field(field).dataType();
    m_null.assign(size_t(count), 0);
    switch (type) {
    case FieldType::Integer:
    case FieldType::Boolean:
        m_kind = Kind::Integer;
        m_int.resize(size_t(count));
        for (int r = 0; r < count; ++r) {
            const QVariant& v = dataSet.storedValue(r, field);
            const auto i = v.isValid() ? fieldvalue::toInteger(v) : std::nullopt;
            m_null[size_t(r)] = !i;
            m_int[size_t(r)] = i.value_or(0);
        }
        return;
    case FieldType::Float:
        m_kind = Kind::Float;
        m_float.resize(size_t(count));
        for (int r = 0; r < count; ++r) {
            const QVariant& v = dataSet.storedValue(r, field);
            const auto d = v.isValid() ? fieldvalue::toFloat(v) : std::nullopt;
            m_null[size_t(r)] = !d;
            m_float[size_t(r)] = d.value_or(0.0);
        }
        return;
    default:
        break;
    }
    m_kind = Kind::Text;
    // ISO date text already orders by code unit; folding it changes nothing
    const bool fold = !isDateTimeType(type);
    m_offsets.reserve(size_t(count) + 1);
    m_chars.reserve(size_t(count) * 16);
    m_offsets.push_back(0);
    for (int r = 0; r < count; ++r) {
        const QVariant& v = dataSet.storedValue(r, field);
        m_null[size_t(r)] = !v.isValid();
        if (v.isValid()) {
            const QString s = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
            if (fold)
                appendFolded(s);
            else
                m_chars.insert(m_chars.end(), s.utf16(), s.utf16() + s.size());
        }
        m_offsets.push_back(quint32(m_chars.size()));
    }
}

SortKey::SortKey(const DataSet& dataSet, int field, bool descending,
                 const std::function<QString(const QVariant& stored)>& textOf)
    : m_field(field)
    , m_descending(descending)
{
    const int count = dataSet.recordCount();
    m_null.assign(size_t(count), 0);
    m_offsets.reserve(size_t(count) + 1);
    m_offsets.push_back(0);
    for (int r = 0; r < count; ++r) {
        const QVariant& v = dataSet.storedValue(r, field);
        m_null[size_t(r)] = !v.isValid();
        if (v.isValid())
            appendFolded(textOf(v));
        m_offsets.push_back(quint32(m_chars.size()));
    }
}

void SortKey::appendFolded(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            m_chars.push_back(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        else
            m_chars.push_back(char16_t(QChar::toCaseFolded(char32_t(u))));
    }
}

void RowSorter::sort(std::vector<int>& rows, const std::vector<const SortKey*>& keys)
{
    if (keys.empty())
        return;
    if (keys.size() == 1) {
        const SortKey& k = *keys.front();
        if (k.descending())
            std::stable_sort(rows.begin(), rows.end(), [&k](int a, int b) { return k.compare(b, a) < 0; });
        else
            std::stable_sort(rows.begin(), rows.end(), [&k](int a, int b) { return k.compare(a, b) < 0; });
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [&keys](int a, int b) {
        for (const SortKey* k : keys) {
            const int c = k->directedCompare(a, b);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
}

std::vector<int> RowSorter::sorted(int count, const std::vector<const SortKey*>& keys)
{
    std::vector<int> rows(size_t(qMax(0, count)));
    std::iota(rows.begin(), rows.end(), 0);
    sort(rows, keys);
    return rows;
}

} // namespace vcrm

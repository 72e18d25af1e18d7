/*
 * Copies one dataset field into typed arrays and sorts row numbers over them, without going back
 * to the dataset. A constructor fills the integer, float or text storage; texts go into one
 * buffer, and findShared() then measures their common start so that prefix() can spend its 64 bits
 * on characters that differ. RowSorter carries the first key's prefix beside each row and calls
 * the comparisons only on ties. A key is a snapshot: it does not follow later changes to the
 * dataset, and each row number given to the sorter must lie within every key's row count.
 */
#include "platform/grid/SortKey.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"

#include <algorithm>
#include <cstring>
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
            // A value that does not convert is flagged Null here. The 0 stored for it only keeps
            // the array lined up with the row numbers; compare() checks the flag first.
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
    // The offsets have count + 1 entries, and row r owns the characters from entry r up to entry r
    // + 1. A Null row adds no characters but still gets an entry: "ab", Null, "c" gives 0, 2, 2,
    // 3.
    m_offsets.push_back(0);
    for (int r = 0; r < count; ++r) {
        const QVariant& v = dataSet.storedValue(r, field);
        m_null[size_t(r)] = !v.isValid();
        if (v.typeId() == QMetaType::QString) { // the stored form of text: read in place
            const QString& s = *static_cast<const QString*>(v.constData());
            if (fold)
                appendFolded(s);
            else
                m_chars.insert(m_chars.end(), s.utf16(), s.utf16() + s.size());
        } else if (v.isValid()) {
            const QString s = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
            if (fold)
                appendFolded(s);
            else
                m_chars.insert(m_chars.end(), s.utf16(), s.utf16() + s.size());
        }
        m_offsets.push_back(quint32(m_chars.size()));
    }
    findShared();
}

void SortKey::findShared()
{
    // the longest start all texts share adds nothing to their order
    const std::u16string_view* first = nullptr;
    // This view points into m_chars, so the search must run after the last text was appended; a
    // growing buffer could move.
    std::u16string_view start;
    size_t shared = 0;
    for (int r = 0; r < rowCount(); ++r) {
        // A Null row has an empty range and would pull the shared length down to 0 for all the
        // others.
        if (m_null[size_t(r)])
            continue;
        const std::u16string_view t = text(r);
        if (!first) {
            start = t;
            shared = t.size();
            first = &start;
            continue;
        }
        // The shared length can only shrink, so no text is read beyond it: "item 10", "item 12",
        // "item 2" give 7, then 6, then 5.
        size_t i = 0;
        const size_t n = std::min(shared, t.size());
        while (i < n && t[i] == start[i])
            ++i;
        shared = i;
        if (shared == 0)
            break;
    }
    m_shared = quint32(shared);
}

quint64 SortKey::prefix(int row) const
{
    switch (m_kind) {
    case Kind::Integer:
        // Flipping the sign bit makes signed order match unsigned order: -1 becomes
        // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000, just above it.
        return quint64(m_int[size_t(row)]) ^ (quint64(1) << 63);
    case Kind::Float: {
        double d = m_float[size_t(row)];
        if (d == 0)
            d = 0; // -0 and 0 are equal
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        // Bits of positive doubles already rise with the value and only need the top bit set to
        // stand above the negatives. Bits of negative doubles rise as the value falls, so they are
        // all inverted.
        return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
    }
    case Kind::Text:
        break;
    }
    const std::u16string_view t = text(row);
    quint64 p = 0;
    // Places past the end count as 0, so a shorter text never gets a larger number than its own
    // extension. With only "item 10" and "item 12" in the field, six characters are skipped and
    // '0' against '2' decides.
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = m_shared + i;
        p = (p << 16) | (at < t.size() ? quint64(t[at]) : 0);
    }
    return p;
}

SortKey::SortKey(const DataSet& dataSet, int field, bool descending,
                 const std::function<QString(const QVariant& stored)>& textOf)
    : m_field(field)
    , m_descending(descending)
{
    const int count = dataSet.recordCount();
    // The kind keeps its default, Text, whatever the field's type, because the order is that of
    // the texts from textOf.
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
    findShared();
}

void SortKey::appendFolded(const QString& text)
{
    const size_t at = m_chars.size();
    m_chars.resize(at + size_t(text.size()));
    // Taken after the resize, which may move the buffer. Folding gives one code unit for each one
    // read, so the length is known beforehand.
    char16_t* out = m_chars.data() + at;
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = in[i];
        if (u < 0x80)
            out[i] = u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
        else
            out[i] = char16_t(QChar::toCaseFolded(char32_t(u)));
    }
}

void RowSorter::sort(std::vector<int>& rows, const std::vector<const SortKey*>& keys)
{
    if (keys.empty())
        return;
    // The first key's Null flag and 64-bit prefix travel with each row, so
    // most comparisons are two integer compares on adjacent memory; the
    // values are compared in full only when those tie.
    struct Entry
    {
        quint64 prefix;
        quint32 row;
        quint32 hasValue;
    };
    const SortKey& first = *keys.front();
    std::vector<Entry> entries(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = rows[i];
        const bool null = first.isNull(r);
        // Two Nulls tie on both members, while a Null and a value always differ in hasValue, even
        // if the value's prefix is also 0.
        entries[i] = Entry{null ? 0 : first.prefix(r), quint32(r), null ? 0u : 1u};
    }
    const bool single = keys.size() == 1;
    const bool descending = first.descending();
    // With more than one key, equal prefixes still have to be passed on to the later keys.
    const bool prefixDecides = first.exactPrefix() && single;
    const auto less = [&keys, &first, single, descending, prefixDecides](const Entry& a, const Entry& b) {
        if (a.hasValue != b.hasValue || a.prefix != b.prefix) {
            const bool below = a.hasValue != b.hasValue ? a.hasValue < b.hasValue : a.prefix < b.prefix;
            // Equal entries do not get here, so the negation is a strict reversal. It also puts
            // Nulls last in a descending sort, as directedCompare() does.
            return descending ? !below : below;
        }
        if (single) {
            // False in both directions means equal, and the stable sort then keeps the incoming
            // order.
            if (prefixDecides || !a.hasValue)
                return false;
            const int c = first.compare(int(a.row), int(b.row));
            return descending ? c > 0 : c < 0;
        }
        // Starts again with the first key, since equal text prefixes do not yet mean equal texts.
        for (const SortKey* k : keys) {
            const int c = k->directedCompare(int(a.row), int(b.row));
            if (c != 0)
                return c < 0;
        }
        return false;
    };
    std::stable_sort(entries.begin(), entries.end(), less);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(entries[i].row);
}

std::vector<int> RowSorter::sorted(int count, const std::vector<const SortKey*>& keys)
{
    std::vector<int> rows(size_t(qMax(0, count)));
    std::iota(rows.begin(), rows.end(), 0);
    sort(rows, keys);
    return rows;
}

} // namespace vcrm

#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <string_view>
#include <vector>

namespace vcrm {

class DataSet;

// The values of one dataset field, read once into a compact typed array so
// that sorting and grouping compare plain numbers or folded text instead of
// going through QVariant and the model on every comparison.
//
// Order: Null first, then the values; numbers by value, dates and times by
// their stored ISO text, other text case-insensitively (folded once here, then
// compared by code unit). A value that does not convert to the field's
// numeric type (text in a number field) orders and groups like Null.
class SortKey
{
public:
    SortKey(const DataSet& dataSet, int field, bool descending = false);
    // Orders by the text `textOf` gives each stored value (a value list's
    // captions); Null stays first.
    SortKey(const DataSet& dataSet, int field, bool descending,
            const std::function<QString(const QVariant& stored)>& textOf);

    bool descending() const { return m_descending; }
    int field() const { return m_field; }
    int rowCount() const { return int(m_null.size()); }
    bool isNull(int row) const { return m_null[size_t(row)] != 0; }

    // Three-way comparison of two dataset rows in ascending order.
    int compare(int a, int b) const
    {
        const bool na = m_null[size_t(a)], nb = m_null[size_t(b)];
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        switch (m_kind) {
        case Kind::Integer:
            return three(m_int[size_t(a)], m_int[size_t(b)]);
        case Kind::Float:
            return three(m_float[size_t(a)], m_float[size_t(b)]);
        case Kind::Text:
            break;
        }
        const int r = text(a).compare(text(b));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    // Comparison with this key's direction applied.
    int directedCompare(int a, int b) const { return m_descending ? -compare(a, b) : compare(a, b); }

    // A 64-bit number per row that orders like the values (ascending, Nulls
    // aside): the number itself, or for text the first four characters after
    // the prefix every text shares, so a sort compares plain numbers first
    // and texts only when those tie. exactPrefix(): equal numbers mean equal values.
    quint64 prefix(int row) const;
    bool exactPrefix() const { return m_kind != Kind::Text; }

private:
    enum class Kind { Integer, Float, Text };
    template <typename T>
    static int three(T x, T y) { return x < y ? -1 : (y < x ? 1 : 0); }
    std::u16string_view text(int row) const
    {
        const quint32 begin = m_offsets[size_t(row)];
        return std::u16string_view(m_chars.data() + begin, m_offsets[size_t(row) + 1] - begin);
    }
    void appendFolded(const QString& text);
    void findShared();

    int m_field;
    bool m_descending;
    Kind m_kind = Kind::Text;
    std::vector<char> m_null;
    std::vector<qint64> m_int;
    std::vector<double> m_float;
    // all texts folded into one buffer (one allocation instead of one per row)
    std::vector<char16_t> m_chars;
    std::vector<quint32> m_offsets;
    quint32 m_shared = 0; // leading characters every text has in common
};

// Sorts dataset rows by several keys, the first deciding first; rows that
// compare equal keep their order (a stable sort).
class RowSorter
{
public:
    static void sort(std::vector<int>& rows, const std::vector<const SortKey*>& keys);
    // 0 .. count-1 sorted by the keys.
    static std::vector<int> sorted(int count, const std::vector<const SortKey*>& keys);
};

} // namespace vcrm

#pragma once

#include "platform/data/FieldType.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <string>
#include <string_view>
#include <unordered_map>

namespace vcrm::cellvalue {

// A value read from the database in the storage form of the field's type,
// whichever engine gave it: a value stored with another type than the column
// declares (SQLite allows it) is converted when it can be and kept as it is
// otherwise.
QVariant fromInteger(qlonglong value, FieldType type);
QVariant fromFloat(double value, FieldType type);
QVariant fromText(QString text, FieldType type);
QVariant fromBlob(QByteArray bytes, FieldType type);

// The texts of one row that no other row shares, in one allocation: each
// text is a QString of its own (copied, changed and freed as any other) that
// refers to its part of the row's buffer, which goes when the last of them
// goes. A list of 100,000 rows then takes 100,000 allocations for its texts
// instead of one per text, and their memory lies together.
class RowTexts
{
public:
    RowTexts();
    // Starts a row whose texts for the buffer take `utf8Bytes` bytes in all
    // (one more for each text); the buffer is made at the first of them.
    void beginRow(qsizetype utf8Bytes);
    // A text of the row: in the row's buffer while it has room, else on its own.
    QString add(const char* utf8, int length);
    // Lets go of the row's buffer (its texts keep it).
    void endRow();

private:
    QStringDecoder m_decoder;
    QString m_buffer;      // the row's buffer, held while it is filled
    qsizetype m_budget = 0;
    qsizetype m_used = 0;  // UTF-16 units of m_buffer taken
};

// The texts of one result column as they are read row by row. Texts that
// repeat down a column (the names a list joins in: a city, a type, a
// manager) share one string instead of taking an allocation of their own in
// every row: a large list then costs a fraction of the memory (and of the
// time a process spends getting memory it has not used yet). A column that
// keeps showing new texts (names, addresses) stops being looked up after a
// few dozen, so it costs little more than reading every text anew (a larger
// set of texts kept made reading a few thousand rows measurably slower).
class ColumnTexts
{
public:
    // A text that is not looked up (a column of mostly new texts, a long
    // text) comes from `row`'s buffer.
    QString text(const char* utf8, int length, RowTexts& row);
    // Whether a text of this length would come from the row's buffer.
    bool inRowBuffer(int length) const { return length > 0 && (m_off || length > kLongest); }

private:
    static constexpr int kLongest = 64;    // bytes; longer texts are seldom repeated
    static constexpr int kDistinct = 48;   // texts kept; then a column of mostly new texts stops sharing
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_seen;
    int m_lookups = 0;
    bool m_off = false;
};

} // namespace vcrm::cellvalue

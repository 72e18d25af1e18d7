/*
 * Keeps a script's list of strings and converts it to and from lines, delimited text and
 * name=value pairs. setText and split empty the list, then pass each item to Add, which applies
 * the sorted order and the duplicates rule. Comparisons go through compareStrings, so the case
 * setting governs sorting, IndexOf and name lookup alike. While m_sorted is true, findSorted
 * relies on m_items being ordered by that same comparison, which is why Insert, setStrings and
 * Exchange refuse to run then.
 */
#include "platform/script/ScriptStringList.h"
#include "platform/i18n/TranslateText.h"

#include "platform/script/ScriptMemory.h"
#include "platform/script/ScriptOps.h"

#include <algorithm>

namespace vcrm::script {

namespace {

[[noreturn]] void listError(const QString& message)
{
    raise(QStringLiteral("EStringListError"), message);
}

// NUL is not a blank here: skipBlanks stops at it, and the loop in split then ends.
bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

} // namespace

ScriptStringList::ScriptStringList(QObject* parent) : QObject(parent) {}

int ScriptStringList::compareStrings(const QString& a, const QString& b) const
{
    if (m_caseSensitive)
        return a.localeAwareCompare(b);
    return a.toLower().localeAwareCompare(b.toLower());
}

void ScriptStringList::checkIndex(int index) const
{
    if (index < 0 || index >= m_items.size())
        listError(TranslateText(QStringLiteral("List index out of bounds (%1)")).arg(index));
}

int ScriptStringList::findSorted(const QString& s, bool* found) const
{
    // the first position whose item is not below s
    int low = 0;
    // high starts one past the last item, so the result can be the size itself, meaning "append".
    // For "b" in {"a", "c"}: mid 1 gives high = 1, mid 0 gives low = 1, and 1 is returned with
    // *found false.
    int high = int(m_items.size());
    while (low < high) {
        const int mid = (low + high) / 2;
        if (compareStrings(m_items[mid], s) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    *found = low < m_items.size() && compareStrings(m_items[low], s) == 0;
    return low;
}

int ScriptStringList::Add(const QString& s)
{
    if (m_items.size() >= kMaxArrayLength)
        raise(QStringLiteral("EOutOfMemory"), TranslateText(QStringLiteral("Out of memory")));
    // Two bytes per UTF-16 unit plus the QString object: "abc" counts as 6 + sizeof(QString). It
    // is counted before the duplicates rule, so an ignored duplicate counts too.
    noteAllocation(2 * qint64(s.size()) + qint64(sizeof(QString)));
    // An unsorted list takes every string at its end; the duplicates rule has no effect on it.
    if (!m_sorted) {
        m_items.append(s);
        return int(m_items.size()) - 1;
    }
    bool found = false;
    const int at = findSorted(s, &found);
    if (found && m_duplicates == dupIgnore)
        return at;
    if (found && m_duplicates == dupError)
        listError(TranslateText(QStringLiteral("String list does not allow duplicates")));
    // With dupAccept an equal item goes in front of those already there, since findSorted gives
    // the first position not below s.
    m_items.insert(at, s);
    return at;
}

void ScriptStringList::Insert(int index, const QString& s)
{
    if (m_sorted)
        listError(TranslateText(QStringLiteral("Operation not allowed on sorted list")));
    // index may equal the size here, which appends; checkIndex would reject that.
    if (index < 0 || index > m_items.size())
        listError(TranslateText(QStringLiteral("List index out of bounds (%1)")).arg(index));
    m_items.insert(index, s);
}

void ScriptStringList::Delete(int index)
{
    checkIndex(index);
    m_items.removeAt(index);
}

int ScriptStringList::IndexOf(const QString& s) const
{
    // Both ways give the first of several equal items: findSorted stops at the lowest match, the
    // loop at the first one it meets.
    if (m_sorted) {
        bool found = false;
        const int at = findSorted(s, &found);
        return found ? at : -1;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        if (compareStrings(m_items[i], s) == 0)
            return i;
    }
    return -1;
}

QString ScriptStringList::Strings(int index) const
{
    checkIndex(index);
    return m_items[index];
}

void ScriptStringList::setStrings(int index, const QString& s)
{
    if (m_sorted)
        listError(TranslateText(QStringLiteral("Operation not allowed on sorted list")));
    checkIndex(index);
    m_items[index] = s;
}

void ScriptStringList::Exchange(int a, int b)
{
    if (m_sorted)
        listError(TranslateText(QStringLiteral("Operation not allowed on sorted list")));
    checkIndex(a);
    checkIndex(b);
    m_items.swapItemsAt(a, b);
}

void ScriptStringList::Sort()
{
    // Stable, so items that differ only in case keep their relative order when case is ignored:
    // "b", "B", "a" becomes "a", "b", "B". m_sorted is not touched, so a later Add to an unsorted
    // list still appends.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const QString& a, const QString& b) { return compareStrings(a, b) < 0; });
}

void ScriptStringList::setSorted(bool sorted)
{
    // The items must be in order before the flag is set, because findSorted trusts it. Equal items
    // already present stay, and switching the flag off leaves the order as it is.
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void ScriptStringList::setCaseSensitive(bool on)
{
    m_caseSensitive = on;
    // The comparison has just changed, and findSorted would miss items still ordered by the old
    // one.
    if (m_sorted)
        Sort();
}

void ScriptStringList::setDelimiter(const QString& d)
{
    m_delimiter = d.isEmpty() ? QChar() : d[0];
}

// Lines end with a line break each; reading accepts CR LF, LF and CR alone.
QString ScriptStringList::text() const
{
    QString out;
    for (const QString& s : m_items) {
        out += s;
        out += QLatin1Char('\n');
    }
    return out;
}

void ScriptStringList::setText(const QString& text)
{
    m_items.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        Add(text.mid(start, i - start));
        // CR LF counts as one break; without this step "a\r\nb" would give an empty item between
        // "a" and "b".
        if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Only text after the last break is left to add, so "a\nb\n" and "a\nb" both give two items.
    if (start < n)
        Add(text.mid(start));
}

// An item with a quote or the delimiter is double-quoted, and unless the
// delimiter is strict one with a blank or a control character too; one
// empty item alone is "".
QString ScriptStringList::joined(QChar delimiter, bool strict) const
{
    // Without the quotes the result would be an empty text, which split reads as no items at all.
    if (m_items.size() == 1 && m_items[0].isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QString& s = m_items[i];
        if (i > 0)
            out += delimiter;
        // NUL forces quotes even when strict, because split ends at a NUL outside quotes. Not
        // strict, with a comma, the items a b and c"d give "a b","c""d"; strict, the first stays
        // bare.
        const bool quote = std::any_of(s.begin(), s.end(), [delimiter, strict](QChar c) {
            return c == QLatin1Char('"') || c == delimiter || c.unicode() == 0 || (!strict && c.unicode() <= ' ');
        });
        if (quote) {
            QString q = s;
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            out += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out += s;
        }
    }
    return out;
}

// Items are separated by the delimiter, and unless it is strict by blanks
// as well (which are then dropped around items); "..." quotes an item ("" inside
// is one quote); a delimiter at the very end adds an empty item.
void ScriptStringList::split(const QString& text, QChar delimiter, bool strict)
{
    m_items.clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    // With a comma, the text a b,"c,d", gives a, b, c,d and an empty item; when strict, a b stays
    // one item.
    const auto skipBlanks = [&] {
        if (!strict)
            while (p < n && isBlank(text[p]))
                ++p;
    };
    skipBlanks();
    while (p < n && text[p].unicode() != 0) {
        QString s;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            // Delimiters, blanks and NUL are plain characters in here. A quote that is never
            // closed runs to the end of the text.
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        s += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != delimiter && text[p].unicode() != 0 && (strict || text[p].unicode() > ' '))
                ++p;
            s = text.mid(start, p - start);
        }
        Add(s);
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // The loop ends after this delimiter, so the empty item behind it has to be added now.
            if (p + 1 == n)
                Add(QString());
            ++p;
            skipBlanks();
        }
    }
}

QString ScriptStringList::commaText() const
{
    return joined(QLatin1Char(','), false);
}

void ScriptStringList::setCommaText(const QString& text)
{
    split(text, QLatin1Char(','), false);
}

QString ScriptStringList::delimitedText() const
{
    return joined(m_delimiter, m_strictDelimiter);
}

void ScriptStringList::setDelimitedText(const QString& text)
{
    split(text, m_delimiter, m_strictDelimiter);
}

int ScriptStringList::IndexOfName(const QString& name) const
{
    // Scans even a sorted list, whose order is that of whole items, not of names. Items without
    // '=' are passed over.
    for (int i = 0; i < m_items.size(); ++i) {
        const qsizetype eq = m_items[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && compareStrings(m_items[i].left(eq), name) == 0)
            return i;
    }
    return -1;
}

QString ScriptStringList::Names(int index) const
{
    checkIndex(index);
    const qsizetype eq = m_items[index].indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : m_items[index].left(eq);
}

QString ScriptStringList::ValueFromIndex(int index) const
{
    checkIndex(index);
    // The first '=' divides the pair, so "a=b=c" has the value "b=c".
    const qsizetype eq = m_items[index].indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : m_items[index].mid(eq + 1);
}

QString ScriptStringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

// An empty value removes the pair.
void ScriptStringList::setValues(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_items.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i < 0)
        Add(line);
    else
        m_items[i] = line;
}

void ScriptStringList::AddStrings(QObject* other)
{
    auto* list = qobject_cast<ScriptStringList*>(other);
    if (!list)
        raiseError(TranslateText(QStringLiteral("AddStrings needs a string list")));
    // A list may be added to itself: the loop then runs over the items as they were, while Add
    // changes m_items.
    const QStringList copy = list->m_items;
    for (const QString& s : copy)
        Add(s);
}

void ScriptStringList::Assign(QObject* other)
{
    auto* list = qobject_cast<ScriptStringList*>(other);
    if (!list)
        raiseError(TranslateText(QStringLiteral("Assign needs a string list")));
    // Clearing first would empty the source as well.
    if (list == this)
        return;
    m_items.clear();
    // Only the items are taken over; this list keeps its own order, duplicates and delimiter
    // settings, and Add applies them.
    AddStrings(list);
}

} // namespace vcrm::script

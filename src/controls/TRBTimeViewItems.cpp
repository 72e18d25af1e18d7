/*
 * Keeps the planner's items, tells the host about additions, removals and finished updates, and
 * converts the list to and from a binary stream. Loading first parses the whole stream into plain
 * records and only then replaces the items, all inside one update. The update count nests, so the
 * host gets itemsChanged when the outermost update closes. Assign copies a list by writing and
 * reading that same stream.
 */
#include "controls/TRBTimeViewItems.h"

#include "controls/TRBTimeViewHost.h"
#include "controls/TRBTimeViewItem.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vcrm {

namespace {

constexpr qint32 kMarker = 110;
// A record with this version ends in an extra integer; for other versions the reader does not
// expect one.
constexpr qint32 kItemVersion = 110;

// One item record of the stream.
struct ItemRecord
{
    QString caption;
    double start = 0;
    double end = 0;
    qint32 color = 0;
    qint32 textColor = 0;
    bool allDay = false;
    qint32 allDayColor = 0;
    bool reminder = false;
    bool isPrivate = false;
    qint32 data = 0;
    quint8 flag = 0;
    QString hint;
    qint32 extra = 0;
};

// Smallest record: version, two empty strings' counts, the fixed fields.
constexpr qsizetype kMinRecordSize = 4 + 4 + 8 + 8 + 4 + 4 + 1 + 4 + 1 + 1 + 4 + 1 + 4;

// Appends values in little-endian order whatever the machine's own byte order is.
class StreamWriter
{
public:
    void int32(qint32 v) { raw(qToLittleEndian(v)); }
    void byte(quint8 v) { m_out.append(char(v)); }
    void float64(double v)
    {
        // The double's bit pattern is copied into an integer so that its bytes can be ordered: 0.5
        // is 0x3FE0000000000000 and is stored as six zero bytes, then E0 3F.
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        raw(qToLittleEndian(bits));
    }
    void string(const QString& s)
    {
        const QByteArray bytes = s.toUtf8();
        // The count is in UTF-8 bytes, not characters: "é" is written as 2 followed by two bytes.
        int32(qint32(bytes.size()));
        m_out.append(bytes);
    }
    QByteArray result() const { return m_out; }

private:
    template <typename T> void raw(T v) { m_out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    QByteArray m_out;
};

// Reads the stream; every length is bounded by the bytes that remain.
class StreamReader
{
public:
    explicit StreamReader(const QByteArray& data) : m_data(data) {}

    qsizetype remaining() const { return m_data.size() - m_pos; }
    qint32 int32() { return qFromLittleEndian<qint32>(take(4)); }
    quint8 byte() { return quint8(*take(1)); }
    double float64()
    {
        const quint64 bits = qFromLittleEndian<quint64>(take(8));
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QString string()
    {
        const qint32 size = int32();
        // take only checks the upper bound, so a negative size has to be stopped here before it
        // could move the position backwards.
        if (size < 0)
            fail();
        return QString::fromUtf8(take(size), size);
    }
    [[noreturn]] static void fail() { throw Error(TranslateText(QStringLiteral("msgTimeViewDataDamaged"))); }

private:
    const char* take(qsizetype count)
    {
        // The check precedes the advance, so the position never passes the end. The returned
        // pointer leads into the caller's array, without a copy.
        if (count > remaining())
            fail();
        const char* at = m_data.constData() + m_pos;
        m_pos += count;
        return at;
    }

    // Only a reference is held, so the array must outlive the reader.
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

// Parses the stream without touching any list, in exactly the field order WriteData uses. A
// failure throws from here and the partly filled records are simply dropped.
std::vector<ItemRecord> readRecords(const QByteArray& data)
{
    StreamReader in(data);
    if (in.int32() != kMarker)
        StreamReader::fail();
    const qint32 count = in.int32();
    if (count < 0 || count > in.remaining() / kMinRecordSize)
        StreamReader::fail();
    // Sized only after the count was checked, so a damaged count cannot ask for a huge allocation.
    std::vector<ItemRecord> records(static_cast<size_t>(count));
    for (ItemRecord& r : records) {
        const qint32 version = in.int32();
        r.caption = in.string();
        r.start = in.float64();
        r.end = in.float64();
        // Add refuses these; refusing here keeps the old items on failure.
        if (!std::isfinite(r.start) || !std::isfinite(r.end) || r.start < 0 || r.end < 0)
            StreamReader::fail();
        r.color = in.int32();
        r.textColor = in.int32();
        r.allDay = in.byte() != 0;
        r.allDayColor = in.int32();
        r.reminder = in.byte() != 0;
        r.isPrivate = in.byte() != 0;
        r.data = in.int32();
        r.flag = in.byte();
        r.hint = in.string();
        // For another version extra keeps its 0, and the next record begins right after the hint.
        if (version == kItemVersion)
            r.extra = in.int32();
    }
    return records;
}

// Times are compared exactly, with no tolerance; the stream keeps all bits of a double, so a
// stored time reads back equal.
bool storedFieldsDiffer(const TRBTimeViewItem& a, const TRBTimeViewItem& b)
{
    return a.caption() != b.caption() || a.data() != b.data() || a.color() != b.color()
        || a.startTime() != b.startTime() || a.endTime() != b.endTime() || a.allDay() != b.allDay()
        || a.reminder() != b.reminder();
}

} // namespace

TRBTimeViewItems::TRBTimeViewItems(TRBTimeViewHost& host)
    : m_host(host)
{
}

// Defined here because unique_ptr needs the complete item type to destroy it. The items go without
// any notice to the host.
TRBTimeViewItems::~TRBTimeViewItems() = default;

void TRBTimeViewItems::BeginUpdate()
{
    ++m_updateCount;
}

void TRBTimeViewItems::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot drop below zero.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0)
        m_host.itemsChanged();
}

TRBTimeViewItem* TRBTimeViewItems::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Error(TranslateText(QStringLiteral("Index out of range")));
    return m_items[size_t(index)].get();
}

// Returns -1 for null or an item of another list, which Delete relies on to ignore such pointers.
int TRBTimeViewItems::indexOf(const TRBTimeViewItem* item) const
{
    // From the end: a list is cleared from its end, one item after another.
    for (size_t i = m_items.size(); i-- > 0;)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

// With a minimum length of 0.25, a start of 0.5 and an end of 0.5 give an item from 0.5 to 0.75.
// The list keeps ownership; the returned pointer is valid until the item is deleted.
TRBTimeViewItem* TRBTimeViewItems::Add(const QString& caption, bool allDay, double startTime, double endTime,
                                       int data)
{
    if (!std::isfinite(startTime) || !std::isfinite(endTime) || startTime < 0 || endTime < 0)
        throw Error(TranslateText(QStringLiteral("Invalid time range")));
    // A span that ends before it starts would touch no day and vanish.
    if (endTime <= startTime)
        endTime = startTime + m_host.minItemLengthDays();
    auto item = std::make_unique<TRBTimeViewItem>();
    item->m_caption = caption;
    item->m_allDay = allDay;
    item->m_startTime = startTime;
    item->m_endTime = endTime;
    item->m_data = data;
    item->m_owner = this; // from here on its changes reach the view
    // Taken before the move empties the unique_ptr. The item itself stays at this address even
    // when the vector grows.
    TRBTimeViewItem* added = item.get();
    m_items.push_back(std::move(item));
    m_host.itemAdded(*added);
    return added;
}

TRBTimeViewItem* TRBTimeViewItems::AddItem(const QString& caption, bool allDay, double startTime, double endTime)
{
    return Add(caption, allDay, startTime, endTime, 0);
}

void TRBTimeViewItems::Delete(TRBTimeViewItem* item)
{
    const int index = indexOf(item);
    if (index < 0)
        return;
    // The host must hear of it while the item still exists, since the erase below destroys it.
    m_host.itemDeleting(*item);
    m_items.erase(m_items.begin() + index);
    // Inside an update the closing EndUpdate sends this notice once for all changes.
    if (!updating())
        m_host.itemsChanged();
}

void TRBTimeViewItems::Clear()
{
    BeginUpdate();
    // Taking the last item lets indexOf hit at its first step, and the erase shifts nothing.
    while (!m_items.empty())
        Delete(m_items.back().get());
    EndUpdate();
}

QByteArray TRBTimeViewItems::WriteData() const
{
    StreamWriter out;
    out.int32(kMarker);
    out.int32(qint32(m_items.size()));
    for (const auto& item : m_items) {
        out.int32(kItemVersion);
        out.string(item->caption());
        out.float64(item->startTime());
        out.float64(item->endTime());
        out.int32(item->color());
        out.int32(item->textColor());
        out.byte(item->allDay() ? 1 : 0);
        out.int32(item->allDayColor());
        out.byte(item->reminder() ? 1 : 0);
        out.byte(item->isPrivate() ? 1 : 0);
        out.int32(item->data());
        out.byte(item->flag());
        out.string(item->hint());
        out.int32(item->extra());
    }
    return out.result();
}

void TRBTimeViewItems::ReadData(const QByteArray& data)
{
    // Parsing comes before Clear, so a damaged stream throws while the old items are still in
    // place.
    const std::vector<ItemRecord> records = readRecords(data);
    BeginUpdate();
    // Clear opens and closes its own update, but the count only goes from 2 back to 1, so the host
    // is not told of an empty list in between.
    Clear();
    for (const ItemRecord& r : records) {
        TRBTimeViewItem* item = AddItem(r.caption, r.allDay, r.start, r.end);
        item->setColor(r.color);
        item->setTextColor(r.textColor);
        item->setAllDayColor(r.allDayColor);
        item->SetReminder(r.reminder);
        item->setPrivate(r.isPrivate);
        item->setData(r.data);
        item->setFlag(r.flag);
        item->setHint(r.hint);
        item->setExtra(r.extra);
    }
    EndUpdate();
}

void TRBTimeViewItems::Assign(const TRBTimeViewItems& source)
{
    // Reading a list into itself would destroy and recreate each item, leaving pointers to the old
    // ones dangling.
    if (&source != this)
        ReadData(source.WriteData());
}

bool TRBTimeViewItems::DataDiffers(const TRBTimeViewItems* ancestor) const
{
    if (!ancestor)
        return !m_items.empty();
    if (ancestor->GetCount() != GetCount())
        return true;
    // Items are compared by position, so the same items in another order count as a difference.
    // The equal counts checked above keep the index valid in both lists.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (storedFieldsDiffer(*m_items[i], *ancestor->m_items[i]))
            return true;
    return false;
}

} // namespace vcrm

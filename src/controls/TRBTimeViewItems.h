#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace vcrm {

class TRBTimeViewHost;
class TRBTimeViewItem;

// The items of a day planner view; owns them. While an update is open
// (BeginUpdate .. EndUpdate) the view neither lays out nor repaints.
//
// The list is stored with its form as the binary "Data" stream: little-endian,
// strings as a 32-bit byte count and that many UTF-8 bytes.
class TRBTimeViewItems
{
public:
    explicit TRBTimeViewItems(TRBTimeViewHost& host);
    ~TRBTimeViewItems();
    TRBTimeViewItems(const TRBTimeViewItems&) = delete;
    TRBTimeViewItems& operator=(const TRBTimeViewItems&) = delete;

    TRBTimeViewHost& host() const { return m_host; }

    void BeginUpdate();
    void EndUpdate();
    bool updating() const { return m_updateCount > 0; }

    int GetCount() const { return int(m_items.size()); }
    TRBTimeViewItem* GetItem(int index) const; // throws Error outside 0..Count-1
    int indexOf(const TRBTimeViewItem* item) const;

    // Throws Error "Invalid time range" when a time is negative. An end that is
    // not after the start becomes start + the view's minimum item length, so
    // the item stays visible.
    TRBTimeViewItem* Add(const QString& caption, bool allDay, double startTime, double endTime, int data);
    TRBTimeViewItem* AddItem(const QString& caption, bool allDay, double startTime, double endTime);
    // Destroys one item of the list (after the view let go of it).
    void Delete(TRBTimeViewItem* item);
    // Destroys every item inside one update.
    void Clear();

    // Copies another list through the "Data" stream.
    void Assign(const TRBTimeViewItems& source);
    QByteArray WriteData() const;
    // Replaces the items with those of the stream. Throws Error on a damaged
    // stream, leaving the items as they were.
    void ReadData(const QByteArray& data);
    // Whether a form must store "Data": with no ancestor when there are items;
    // else when the counts differ or an item differs in a stored field the
    // ancestor form would show differently.
    bool DataDiffers(const TRBTimeViewItems* ancestor) const;

private:
    TRBTimeViewHost& m_host;
    std::vector<std::unique_ptr<TRBTimeViewItem>> m_items;
    int m_updateCount = 0;
};

} // namespace vcrm

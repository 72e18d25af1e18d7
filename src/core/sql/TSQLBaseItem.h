#pragma once

#include <QList>
#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

namespace vcrm {

class TSQLEngine;

// One item of a statement (table, join, column, condition, order), switched
// on and off between reads. Items belong to their collection; an item's
// dependencies point at other items of the same engine and are not owned.
class TSQLBaseItem
{
public:
    explicit TSQLBaseItem(TSQLEngine* engine) : m_engine(engine) {}
    virtual ~TSQLBaseItem() = default;
    TSQLBaseItem(const TSQLBaseItem&) = delete;
    TSQLBaseItem& operator=(const TSQLBaseItem&) = delete;

    TSQLEngine* Engine() const { return m_engine; }

    bool Enabled = true;
    bool Always = false;
    // The from items and joins this item needs: a table stays in the statement
    // while an item in use depends on it.
    QList<TSQLBaseItem*> Dependencies; // not owned

    virtual bool IsUsed() const { return Always || Enabled; }
    virtual QString GetText() const = 0;

private:
    TSQLEngine* m_engine; // not owned
};

// An owning, ordered list of items of one kind.
template <class Item>
class TSQLBaseCollection
{
public:
    explicit TSQLBaseCollection(TSQLEngine* engine) : m_engine(engine) {}
    virtual ~TSQLBaseCollection() = default;
    TSQLBaseCollection(const TSQLBaseCollection&) = delete;
    TSQLBaseCollection& operator=(const TSQLBaseCollection&) = delete;

    TSQLEngine* Engine() const { return m_engine; }
    int Count() const { return int(m_items.size()); }
    Item* GetItem(int index) const { return m_items.at(size_t(index)).get(); }

    Item* AddItem()
    {
        m_items.push_back(std::make_unique<Item>(m_engine));
        return m_items.back().get();
    }
    Item* AddWith(bool enabled, bool always, std::initializer_list<TSQLBaseItem*> dependencies)
    {
        Item* item = AddItem();
        item->Enabled = enabled;
        item->Always = always;
        for (TSQLBaseItem* dependency : dependencies)
            item->Dependencies.append(dependency);
        return item;
    }
    void SetAllEnabled(bool value)
    {
        for (const auto& item : m_items)
            item->Enabled = value;
    }
    void Clear() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<Item>> m_items;
    TSQLEngine* m_engine; // not owned
};

} // namespace vcrm

#pragma once

#include "callcentre/simulator/SimItemServant.h"

#include <algorithm>
#include <vector>

namespace vcrm {

// Container: an ordered collection of simulated items, which it owns.
class SimContainerServant : public virtual POA_CallCenter::Container, public virtual SimItemServant
{
public:
    SimContainerServant(SimServer& server, const QString& journalName);
    ~SimContainerServant() override;

    // Takes the item over (activated already) and puts it last.
    void append(SimItemServant* item);
    // Removes the item and deactivates it; false when it is not ours.
    bool remove(SimItemServant* item);
    void removeAll();
    const std::vector<SimItemServant*>& items() const { return m_items; } // under the lock
    int indexOf(const SimItemServant* item) const;
    SimItemServant* at(CORBA::Long index) const; // null out of range
    SimItemServant* findById(CORBA::Long id) const;

    CallCenter::ContainerItem_seq* GetItems() override;
    CORBA::Long GetItemsCount() override;
    CORBA::Long GetMaxID() override;
    CORBA::Long GetNextID() override;
    CORBA::Long GetMaxOrder() override;
    CORBA::Long GetNextOrder() override;
    CallCenter::ContainerItem_ptr GetFirstItem() override;
    CallCenter::ContainerItem_ptr GetLastItem() override;
    char* GetFirstItemReference() override;
    char* GetLastItemReference() override;
    CallCenter::ContainerEvents_ptr GetContainerEventsListener() override;
    void SetContainerEventsListener(CallCenter::ContainerEvents_ptr listener) override;
    CallCenter::ContainerItem_ptr CreateItem(CORBA::Boolean flag) override;
    char* CreateItemReference(CORBA::Boolean flag) override;
    CORBA::Boolean AddItem(CallCenter::ContainerItem_ptr item) override;
    CORBA::Boolean DeleteItem(CallCenter::ContainerItem_ptr item) override;
    CORBA::Boolean ClearItems() override;
    CORBA::Long GetItemIndex(CallCenter::ContainerItem_ptr item) override;
    CallCenter::ContainerItem_ptr GetItem(CORBA::Long index) override;
    CORBA::Long GetItemID(CORBA::Long index) override;
    char* GetItemName(CORBA::Long index) override;
    CallCenter::ContainerItem_ptr GetItemByID(CORBA::Long id) override;
    CallCenter::ContainerItem_ptr GetItemByOrder(CORBA::Long value) override;
    CallCenter::ContainerItem_ptr GetItemByName(const char* name) override;
    char* GetItemReference(CORBA::Long index) override;
    char* GetItemReferenceByID(CORBA::Long id) override;
    char* GetItemReferenceByOrder(CORBA::Long value) override;
    char* GetItemReferenceByName(const char* name) override;
    CORBA::Boolean ExchangeItemsOrders(CallCenter::ContainerItem_ptr first, CallCenter::ContainerItem_ptr second) override;
    CORBA::Boolean SortByOrder() override;
    CORBA::Boolean SortByName() override;
    CORBA::Boolean LoadItemsFromIniFile(const char* fileName, const char* section) override;
    CORBA::Boolean SaveItemsToIniFile(const char* fileName, const char* section) override;
    void DoItemAdd(CORBA::Long id) override;
    void DoItemDelete(CORBA::Long id) override;
    void DoItemChange(CORBA::Long id) override;

    // Used by items moving themselves.
    void swap(int first, int second);

protected:
    // A new item for CreateItem (activated, not yet added); null when this
    // container does not make items. Called under the lock.
    virtual SimItemServant* makeItem() { return nullptr; }
    // An item is about to leave the container (under the lock).
    virtual void itemRemoved(SimItemServant* item) {}

    template<typename Less>
    void sortItems(Less less) // under the lock
    {
        std::stable_sort(m_items.begin(), m_items.end(), less);
    }
    SimItemServant* itemOf(CORBA::Object_ptr object) const;
    SimItemServant* findByOrder(CORBA::Long order) const;
    SimItemServant* findByName(const QString& name) const;
    CallCenter::ContainerItem_ptr itemReference(const SimItemServant* item) const;
    char* itemReferenceText(const SimItemServant* item) const;

private:
    void notifyContainerListener(void (CallCenter::_objref_ContainerEvents::*operation)(CORBA::Long),
                                 const char* name, CORBA::Long id);
    SimItemServant* createItem();
    // The largest id or order of the items, 0 without items.
    CORBA::Long largest(CORBA::Long (SimItemServant::*value)() const) const;

    // Owned: one servant reference each.
    std::vector<SimItemServant*> m_items;
    CallCenter::ContainerEvents_var m_containerListener;
};

} // namespace vcrm

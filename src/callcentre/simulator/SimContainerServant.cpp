/*
 * Keeps a list of item servants and answers the requests that look items up, create, add, delete,
 * sort or count them. The list owns one servant reference per entry: append takes it over, and
 * remove or the destructor gives it back. Requests are journalled first and then lock the server's
 * mutex; the list helpers do not lock and rely on the caller for that. A failed lookup travels as
 * a null pointer and leaves as a nil reference, an empty text or -1. A container is an item too,
 * so it can sit inside another one.
 */
#include "callcentre/simulator/SimContainerServant.h"

#include "callcentre/CorbaText.h"
#include "callcentre/simulator/SimServer.h"

#include <algorithm>

namespace vcrm {

// SimBaseServant is a virtual base, so its initializer here counts only when this class is the
// most derived one; a derived class has to construct SimBaseServant itself.
SimContainerServant::SimContainerServant(SimServer& server, const QString& journalName)
    : SimBaseServant(server, journalName)
    , SimItemServant(server, journalName)
{
}

SimContainerServant::~SimContainerServant()
{
    // Gives back the list's references and nothing more; itemRemoved and the deactivation belong
    // to remove.
    for (SimItemServant* item : m_items)
        item->_remove_ref();
}

// Takes over one reference from the caller: the initial one of a new servant, or the one AddItem
// adds. It does not look for duplicates, so the item must not be in a container yet.
void SimContainerServant::append(SimItemServant* item)
{
    item->setContainer(this);
    m_items.push_back(item);
}

bool SimContainerServant::remove(SimItemServant* item)
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return false;
    // Runs while the item is still in the list and still knows its container, so the hook sees the
    // state before the removal.
    itemRemoved(item);
    m_items.erase(it);
    item->setContainer(nullptr);
    m_server.deactivate(item);
    // This may destroy the item, so it has to stay the last step that uses it.
    item->_remove_ref();
    return true;
}

void SimContainerServant::removeAll()
{
    // The last item is in the list by definition, so each round finds and erases it and the loop
    // ends. Taking from the back moves no other entries.
    while (!m_items.empty())
        remove(m_items.back());
}

int SimContainerServant::indexOf(const SimItemServant* item) const
{
    // Null is a valid argument and gives -1: append dereferences what it stores, so no entry is
    // null. Callers can therefore pass the result of itemOf unchecked.
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

SimItemServant* SimContainerServant::at(CORBA::Long index) const
{
    // With three items, 0 to 2 are valid and 3 gives null. An empty list makes the last index -1,
    // which is caught here too, so GetLastItem needs no check of its own.
    if (index < 0 || index >= CORBA::Long(m_items.size()))
        return nullptr;
    return m_items[std::size_t(index)];
}

SimItemServant* SimContainerServant::findById(CORBA::Long id) const
{
    // Ids are not checked for being unique; with duplicates the first in list order wins, and
    // sorting can change which one that is.
    for (SimItemServant* item : m_items) {
        if (item->id() == id)
            return item;
    }
    return nullptr;
}

SimItemServant* SimContainerServant::findByOrder(CORBA::Long order) const
{
    // Searches for the order value an item carries, which can differ from its position in the
    // list.
    for (SimItemServant* item : m_items) {
        if (item->order() == order)
            return item;
    }
    return nullptr;
}

SimItemServant* SimContainerServant::findByName(const QString& name) const
{
    for (SimItemServant* item : m_items) {
        // The comparison is exact and case-sensitive, unlike the one in SortByName. objectName has
        // to be read under the mutex, which the caller holds.
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

CORBA::Long SimContainerServant::largest(CORBA::Long (SimItemServant::*value)() const) const
{
    // Starting from 0 makes an empty list answer 0, so the next id or order is 1. Ids 3, 7 and 5
    // give 7.
    CORBA::Long result = 0;
    for (const SimItemServant* item : m_items)
        result = std::max(result, (item->*value)());
    return result;
}

SimItemServant* SimContainerServant::itemOf(CORBA::Object_ptr object) const
{
    // The cast goes down from a virtual base, which only dynamic_cast can do. It also gives null
    // for a server object that is not an item.
    return dynamic_cast<SimItemServant*>(m_server.servantOf(object));
}

void SimContainerServant::swap(int first, int second)
{
    // The indices are not checked, so the caller must pass valid ones. Only the positions change;
    // each item keeps its order value.
    std::swap(m_items[std::size_t(first)], m_items[std::size_t(second)]);
}

CallCenter::ContainerItem_ptr SimContainerServant::itemReference(const SimItemServant* item) const
{
    return referenceTo<CallCenter::ContainerItem>(item);
}

char* SimContainerServant::itemReferenceText(const SimItemServant* item) const
{
    return toCorbaString(referenceText(item));
}

SimItemServant* SimContainerServant::createItem()
{
    SimItemServant* item = makeItem();
    // Null from makeItem means that there is nothing to create, and the client gets an exception
    // instead of a nil item. The callers hold the mutex through a lock_guard, so the throw
    // releases it.
    if (!item)
        throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
    append(item);
    // The list keeps the reference; the caller only borrows the pointer while it holds the mutex.
    return item;
}

CallCenter::ContainerItem_seq* SimContainerServant::GetItems()
{
    enter("GetItems");
    std::lock_guard lock(m_server.mutex());
    // The ORB takes over and deletes the sequence. An empty container returns one of length 0,
    // since a null pointer is not a valid CORBA result.
    auto* result = new CallCenter::ContainerItem_seq;
    result->length(CORBA::ULong(m_items.size()));
    // Assigning to an element hands over the new reference, so it must not be released here.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        (*result)[CORBA::ULong(i)] = itemReference(m_items[i]);
    return result;
}

CORBA::Long SimContainerServant::GetItemsCount()
{
    enter("GetItemsCount");
    std::lock_guard lock(m_server.mutex());
    return CORBA::Long(m_items.size());
}

CORBA::Long SimContainerServant::GetMaxID()
{
    enter("GetMaxID");
    std::lock_guard lock(m_server.mutex());
    return largest(&SimItemServant::id);
}

CORBA::Long SimContainerServant::GetNextID()
{
    enter("GetNextID");
    std::lock_guard lock(m_server.mutex());
    // Computes a value and reserves nothing: two calls in a row give the same id until an item
    // with it appears. With ids 1, 2 and 9 the answer is 10; the gap is not filled.
    return largest(&SimItemServant::id) + 1;
}

CORBA::Long SimContainerServant::GetMaxOrder()
{
    enter("GetMaxOrder");
    std::lock_guard lock(m_server.mutex());
    return largest(&SimItemServant::order);
}

CORBA::Long SimContainerServant::GetNextOrder()
{
    enter("GetNextOrder");
    std::lock_guard lock(m_server.mutex());
    // Counts on from the largest order value, not from the number of items, so the result stays
    // unused after deletions in the middle.
    return largest(&SimItemServant::order) + 1;
}

CallCenter::ContainerItem_ptr SimContainerServant::GetFirstItem()
{
    enter("GetFirstItem");
    std::lock_guard lock(m_server.mutex());
    return itemReference(at(0));
}

CallCenter::ContainerItem_ptr SimContainerServant::GetLastItem()
{
    enter("GetLastItem");
    std::lock_guard lock(m_server.mutex());
    return itemReference(at(CORBA::Long(m_items.size()) - 1));
}

char* SimContainerServant::GetFirstItemReference()
{
    enter("GetFirstItemReference");
    std::lock_guard lock(m_server.mutex());
    return itemReferenceText(at(0));
}

char* SimContainerServant::GetLastItemReference()
{
    enter("GetLastItemReference");
    std::lock_guard lock(m_server.mutex());
    return itemReferenceText(at(CORBA::Long(m_items.size()) - 1));
}

CallCenter::ContainerEvents_ptr SimContainerServant::GetContainerEventsListener()
{
    enter("GetContainerEventsListener");
    std::lock_guard lock(m_server.mutex());
    return CallCenter::ContainerEvents::_duplicate(m_containerListener);
}

void SimContainerServant::SetContainerEventsListener(CallCenter::ContainerEvents_ptr listener)
{
    enter("SetContainerEventsListener", {m_server.describe(listener)});
    std::lock_guard lock(m_server.mutex());
    // This listener is kept apart from the BaseEvents one, so setting either leaves the other in
    // place. Nil ends the item notifications.
    m_containerListener = CallCenter::ContainerEvents::_duplicate(listener);
}

CallCenter::ContainerItem_ptr SimContainerServant::CreateItem(CORBA::Boolean flag)
{
    enter("CreateItem", {SimServer::flag(flag)});
    std::lock_guard lock(m_server.mutex());
    // The flag is journalled but has no influence on the item that is created.
    return itemReference(createItem());
}

char* SimContainerServant::CreateItemReference(CORBA::Boolean flag)
{
    enter("CreateItemReference", {SimServer::flag(flag)});
    std::lock_guard lock(m_server.mutex());
    return itemReferenceText(createItem());
}

CORBA::Boolean SimContainerServant::AddItem(CallCenter::ContainerItem_ptr item)
{
    // only an item of ours that has left its container can join this one
    enter("AddItem", {m_server.describe(item)});
    std::lock_guard lock(m_server.mutex());
    SimItemServant* ours = itemOf(item);
    // The last test keeps a container, which is an item as well, from being put into itself.
    if (!ours || ours->container() || ours == this)
        return false;
    // append takes over a reference, and remove later gives one back, so the list needs one of its
    // own here.
    ours->_add_ref();
    append(ours);
    return true;
}

CORBA::Boolean SimContainerServant::DeleteItem(CallCenter::ContainerItem_ptr item)
{
    enter("DeleteItem", {m_server.describe(item)});
    std::lock_guard lock(m_server.mutex());
    SimItemServant* ours = itemOf(item);
    // An item that sits in another container is not found by remove, so the answer is false and it
    // stays where it is.
    return ours && remove(ours);
}

CORBA::Boolean SimContainerServant::ClearItems()
{
    enter("ClearItems");
    std::lock_guard lock(m_server.mutex());
    removeAll();
    // Clearing an empty container counts as success too.
    return true;
}

CORBA::Long SimContainerServant::GetItemIndex(CallCenter::ContainerItem_ptr item)
{
    enter("GetItemIndex", {m_server.describe(item)});
    std::lock_guard lock(m_server.mutex());
    return indexOf(itemOf(item));
}

CallCenter::ContainerItem_ptr SimContainerServant::GetItem(CORBA::Long index)
{
    enter("GetItem", {SimServer::number(index)});
    std::lock_guard lock(m_server.mutex());
    return itemReference(at(index));
}

CORBA::Long SimContainerServant::GetItemID(CORBA::Long index)
{
    enter("GetItemID", {SimServer::number(index)});
    std::lock_guard lock(m_server.mutex());
    const SimItemServant* item = at(index);
    // -1 stands for an index outside the list, since there is no item to ask.
    return item ? item->id() : -1;
}

char* SimContainerServant::GetItemName(CORBA::Long index)
{
    enter("GetItemName", {SimServer::number(index)});
    std::lock_guard lock(m_server.mutex());
    const SimItemServant* item = at(index);
    // An index outside the list and an item without a name both give an empty text; GetItem tells
    // them apart.
    return toCorbaString(item ? item->objectName() : QString());
}

CallCenter::ContainerItem_ptr SimContainerServant::GetItemByID(CORBA::Long id)
{
    enter("GetItemByID", {SimServer::number(id)});
    std::lock_guard lock(m_server.mutex());
    return itemReference(findById(id));
}

CallCenter::ContainerItem_ptr SimContainerServant::GetItemByOrder(CORBA::Long value)
{
    enter("GetItemByOrder", {SimServer::number(value)});
    std::lock_guard lock(m_server.mutex());
    return itemReference(findByOrder(value));
}

CallCenter::ContainerItem_ptr SimContainerServant::GetItemByName(const char* name)
{
    enter("GetItemByName", {SimServer::text(name)});
    std::lock_guard lock(m_server.mutex());
    return itemReference(findByName(fromCorbaString(name)));
}

char* SimContainerServant::GetItemReference(CORBA::Long index)
{
    enter("GetItemReference", {SimServer::number(index)});
    std::lock_guard lock(m_server.mutex());
    return itemReferenceText(at(index));
}

char* SimContainerServant::GetItemReferenceByID(CORBA::Long id)
{
    enter("GetItemReferenceByID", {SimServer::number(id)});
    std::lock_guard lock(m_server.mutex());
    return itemReferenceText(findById(id));
}

char* SimContainerServant::GetItemReferenceByOrder(CORBA::Long value)
{
    enter("GetItemReferenceByOrder", {SimServer::number(value)});
    std::lock_guard lock(m_server.mutex());
    return itemReferenceText(findByOrder(value));
}

char* SimContainerServant::GetItemReferenceByName(const char* name)
{
    enter("GetItemReferenceByName", {SimServer::text(name)});
    std::lock_guard lock(m_server.mutex());
    return itemReferenceText(findByName(fromCorbaString(name)));
}

CORBA::Boolean SimContainerServant::ExchangeItemsOrders(CallCenter::ContainerItem_ptr first,
                                                        CallCenter::ContainerItem_ptr second)
{
    enter("ExchangeItemsOrders", {m_server.describe(first), m_server.describe(second)});
    std::lock_guard lock(m_server.mutex());
    SimItemServant* a = itemOf(first);
    SimItemServant* b = itemOf(second);
    // Covers objects that are not items of this server, which arrive as null, as well as items of
    // other containers, so both pointers can be dereferenced below.
    if (indexOf(a) < 0 || indexOf(b) < 0)
        return false;
    const CORBA::Long order = a->order();
    // Only the values change hands: orders 1 and 5 become 5 and 1, while the list positions stay
    // until SortByOrder is called. The same item passed twice keeps its order.
    a->setOrder(b->order());
    b->setOrder(order);
    return true;
}

CORBA::Boolean SimContainerServant::SortByOrder()
{
    enter("SortByOrder");
    std::lock_guard lock(m_server.mutex());
    // Sorting rearranges the list itself, so an index a client got earlier may name another item
    // afterwards.
    sortItems([](const SimItemServant* a, const SimItemServant* b) { return a->order() < b->order(); });
    return true;
}

CORBA::Boolean SimContainerServant::SortByName()
{
    enter("SortByName");
    std::lock_guard lock(m_server.mutex());
    sortItems([](const SimItemServant* a, const SimItemServant* b) {
        // Names that differ only in case compare as equal. The result must be "less than", not
        // "less or equal", for the comparison to be a valid sort order.
        return a->objectName().compare(b->objectName(), Qt::CaseInsensitive) < 0;
    });
    return true;
}

// A peer must not make the server read or write files it names.
CORBA::Boolean SimContainerServant::LoadItemsFromIniFile(const char* fileName, const char* section)
{
    enter("LoadItemsFromIniFile", {SimServer::text(fileName), SimServer::text(section)});
    // Refused after journalling, with the status that tells the client nothing was done.
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

CORBA::Boolean SimContainerServant::SaveItemsToIniFile(const char* fileName, const char* section)
{
    enter("SaveItemsToIniFile", {SimServer::text(fileName), SimServer::text(section)});
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

void SimContainerServant::DoItemAdd(CORBA::Long id)
{
    enter("DoItemAdd", {SimServer::number(id)});
    // Passes the id on as received: it is not looked up, and the list does not change.
    notifyContainerListener(&CallCenter::_objref_ContainerEvents::DoItemAdd, "DoItemAdd", id);
}

void SimContainerServant::DoItemDelete(CORBA::Long id)
{
    enter("DoItemDelete", {SimServer::number(id)});
    notifyContainerListener(&CallCenter::_objref_ContainerEvents::DoItemDelete, "DoItemDelete", id);
}

void SimContainerServant::DoItemChange(CORBA::Long id)
{
    enter("DoItemChange", {SimServer::number(id)});
    notifyContainerListener(&CallCenter::_objref_ContainerEvents::DoItemChange, "DoItemChange", id);
}

// Takes the operation as a member pointer so that the three notifications share the locking. The
// name comes separately, as the pointer cannot supply the text for the journal.
void SimContainerServant::notifyContainerListener(void (CallCenter::_objref_ContainerEvents::*operation)(CORBA::Long),
                                                  const char* name, CORBA::Long id)
{
    CallCenter::ContainerEvents_var listener;
    {
        std::lock_guard lock(m_server.mutex());
        // The duplicate keeps the listener usable after the lock is released, even if another
        // request replaces it meanwhile.
        listener = CallCenter::ContainerEvents::_duplicate(m_containerListener);
    }
    if (!CORBA::is_nil(listener))
        m_server.callBack(journalName() + QLatin1Char('.') + QLatin1String(name), [&] { (listener.in()->*operation)(id); });
}

} // namespace vcrm

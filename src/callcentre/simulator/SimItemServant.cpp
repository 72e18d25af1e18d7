#include "callcentre/simulator/SimItemServant.h"

#include "callcentre/CorbaText.h"
#include "callcentre/simulator/SimContainerServant.h"
#include "callcentre/simulator/SimServer.h"

namespace vcrm {

SimItemServant::SimItemServant(SimServer& server, const QString& journalName)
    : SimBaseServant(server, journalName)
{
}

SimItemServant* SimItemServant::neighbour(int offset) const
{
    if (!m_container)
        return nullptr;
    return m_container->at(m_container->indexOf(this) + offset);
}

SimItemServant* SimItemServant::nearest() const
{
    SimItemServant* next = neighbour(1);
    return next ? next : neighbour(-1);
}

bool SimItemServant::move(int offset)
{
    if (!m_container || !neighbour(offset))
        return false;
    const int index = m_container->indexOf(this);
    m_container->swap(index, index + offset);
    return true;
}

CallCenter::Container_ptr SimItemServant::GetContainer()
{
    enter("GetContainer");
    std::lock_guard lock(m_server.mutex());
    return referenceTo<CallCenter::Container>(m_container);
}

void SimItemServant::SetContainer(CallCenter::Container_ptr owner)
{
    // items join and leave containers through AddItem and DeleteItem
    enter("SetContainer", {m_server.describe(owner)});
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

CORBA::Long SimItemServant::GetID()
{
    enter("GetID");
    std::lock_guard lock(m_server.mutex());
    return m_id;
}

void SimItemServant::SetID(CORBA::Long id)
{
    enter("SetID", {SimServer::number(id)});
    std::lock_guard lock(m_server.mutex());
    m_id = id;
}

CORBA::Long SimItemServant::GetOrder()
{
    enter("GetOrder");
    std::lock_guard lock(m_server.mutex());
    return m_order;
}

void SimItemServant::SetOrder(CORBA::Long value)
{
    enter("SetOrder", {SimServer::number(value)});
    std::lock_guard lock(m_server.mutex());
    m_order = value;
}

CORBA::Long SimItemServant::GetIndex()
{
    enter("GetIndex");
    std::lock_guard lock(m_server.mutex());
    return m_container ? m_container->indexOf(this) : -1;
}

CORBA::Boolean SimItemServant::GetCanMoveUp()
{
    enter("GetCanMoveUp");
    std::lock_guard lock(m_server.mutex());
    return neighbour(-1) != nullptr;
}

CORBA::Boolean SimItemServant::GetCanMoveDown()
{
    enter("GetCanMoveDown");
    std::lock_guard lock(m_server.mutex());
    return neighbour(1) != nullptr;
}

CallCenter::ContainerItem_ptr SimItemServant::GetPrevItem()
{
    enter("GetPrevItem");
    std::lock_guard lock(m_server.mutex());
    return referenceTo<CallCenter::ContainerItem>(neighbour(-1));
}

CallCenter::ContainerItem_ptr SimItemServant::GetNextItem()
{
    enter("GetNextItem");
    std::lock_guard lock(m_server.mutex());
    return referenceTo<CallCenter::ContainerItem>(neighbour(1));
}

CallCenter::ContainerItem_ptr SimItemServant::GetNearestItem()
{
    enter("GetNearestItem");
    std::lock_guard lock(m_server.mutex());
    return referenceTo<CallCenter::ContainerItem>(nearest());
}

char* SimItemServant::GetPrevItemReference()
{
    enter("GetPrevItemReference");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(referenceText(neighbour(-1)));
}

char* SimItemServant::GetNextItemReference()
{
    enter("GetNextItemReference");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(referenceText(neighbour(1)));
}

char* SimItemServant::GetNearestItemReference()
{
    enter("GetNearestItemReference");
    std::lock_guard lock(m_server.mutex());
    return toCorbaString(referenceText(nearest()));
}

CallCenter::ContainerItemEvents_ptr SimItemServant::GetContainerItemEventsListener()
{
    enter("GetContainerItemEventsListener");
    std::lock_guard lock(m_server.mutex());
    return CallCenter::ContainerItemEvents::_duplicate(m_itemListener);
}

void SimItemServant::SetContainerItemEventsListener(CallCenter::ContainerItemEvents_ptr listener)
{
    enter("SetContainerItemEventsListener", {m_server.describe(listener)});
    std::lock_guard lock(m_server.mutex());
    m_itemListener = CallCenter::ContainerItemEvents::_duplicate(listener);
}

CORBA::Boolean SimItemServant::MoveUp()
{
    enter("MoveUp");
    std::lock_guard lock(m_server.mutex());
    return move(-1);
}

CORBA::Boolean SimItemServant::MoveDown()
{
    enter("MoveDown");
    std::lock_guard lock(m_server.mutex());
    return move(1);
}

void SimItemServant::DoAdd()
{
    enter("DoAdd");
    notify(true);
}

void SimItemServant::DoDelete()
{
    enter("DoDelete");
    notify(false);
}

void SimItemServant::notify(bool added)
{
    CallCenter::ContainerItemEvents_var listener;
    {
        std::lock_guard lock(m_server.mutex());
        listener = CallCenter::ContainerItemEvents::_duplicate(m_itemListener);
    }
    if (CORBA::is_nil(listener))
        return;
    m_server.callBack(journalName() + QLatin1String(added ? ".DoAdd" : ".DoDelete"), [&] {
        if (added)
            listener->DoAdd();
        else
            listener->DoDelete();
    });
}

} // namespace vcrm

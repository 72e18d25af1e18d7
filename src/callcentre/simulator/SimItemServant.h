#pragma once

#include "callcentre/simulator/SimBaseServant.h"

namespace vcrm {

class SimContainerServant;

// ContainerItem: an item's id, order and place in its container.
class SimItemServant : public virtual POA_CallCenter::ContainerItem, public virtual SimBaseServant
{
public:
    // The arguments reach SimBaseServant only when this is the most derived
    // class; every subclass passes them on to SimBaseServant itself.
    SimItemServant(SimServer& server, const QString& journalName);

    CORBA::Long id() const { return m_id; }       // under the lock
    CORBA::Long order() const { return m_order; } // under the lock
    void setId(CORBA::Long id) { m_id = id; }
    void setOrder(CORBA::Long order) { m_order = order; }
    SimContainerServant* container() const { return m_container; }
    void setContainer(SimContainerServant* container) { m_container = container; }

    CallCenter::Container_ptr GetContainer() override;
    void SetContainer(CallCenter::Container_ptr owner) override;
    CORBA::Long GetID() override;
    void SetID(CORBA::Long id) override;
    CORBA::Long GetOrder() override;
    void SetOrder(CORBA::Long value) override;
    CORBA::Long GetIndex() override;
    CORBA::Boolean GetCanMoveUp() override;
    CORBA::Boolean GetCanMoveDown() override;
    CallCenter::ContainerItem_ptr GetPrevItem() override;
    CallCenter::ContainerItem_ptr GetNextItem() override;
    CallCenter::ContainerItem_ptr GetNearestItem() override;
    char* GetPrevItemReference() override;
    char* GetNextItemReference() override;
    char* GetNearestItemReference() override;
    CallCenter::ContainerItemEvents_ptr GetContainerItemEventsListener() override;
    void SetContainerItemEventsListener(CallCenter::ContainerItemEvents_ptr listener) override;
    CORBA::Boolean MoveUp() override;
    CORBA::Boolean MoveDown() override;
    void DoAdd() override;
    void DoDelete() override;

private:
    SimItemServant* neighbour(int offset) const;
    SimItemServant* nearest() const;
    bool move(int offset);
    void notify(bool added);

    CORBA::Long m_id = 0;
    CORBA::Long m_order = 0;
    SimContainerServant* m_container = nullptr; // not owned: the container owns us
    CallCenter::ContainerItemEvents_var m_itemListener;
};

} // namespace vcrm

#pragma once

#include "callcentre/simulator/SimContainerServant.h"

namespace vcrm {

class SimOperator;

// Operators: the registered operators; CreateItem registers a new one.
class SimOperators final : public virtual POA_CallCenter::Operators, public virtual SimContainerServant
{
public:
    explicit SimOperators(SimServer& server);

    SimOperator* operatorAt(int index) const; // under the lock

    CORBA::Boolean SortByCallsCount() override;
    CallCenter::ContainerItem_ptr GetItemByLine(CallCenter::Line_ptr value) override;

protected:
    SimItemServant* makeItem() override;
    void itemRemoved(SimItemServant* item) override;
};

} // namespace vcrm

#pragma once

#include "callcentre/simulator/SimContainerServant.h"

#include <list>
#include <map>

namespace vcrm {

class SimLine;
class SimOperator;

// Lines: the server's lines, fixed at start-up, with the last operator each
// calling number spoke to.
class SimLines final : public virtual POA_CallCenter::Lines, public virtual SimContainerServant
{
public:
    explicit SimLines(SimServer& server);
    ~SimLines() override;

    SimLine* lineById(CORBA::Long deviceId) const; // under the lock
    void forgetOperator(SimOperator* op);           // under the lock

    CallCenter::ContainerItem_ptr GetItemByDevicePhoneNumber(const char* number) override;
    CallCenter::Operator_ptr GetLastContact(const char* number) override;
    CallCenter::Operator_ptr SetLastContact(const char* number, CallCenter::Operator_ptr value) override;
    CORBA::Boolean GetIsOuterLinePhoneNumber(const char* number) override;

private:
    std::map<QString, SimOperator*> m_lastContacts; // each holds one servant reference
    std::list<QString> m_contactOrder;               // the numbers of m_lastContacts, oldest first
};

} // namespace vcrm

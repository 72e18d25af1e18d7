/*
 * Declares the servant of one operator in two layers. The small inline accessors and setLine take
 * no lock and serve code inside the simulator that already holds it; the CORBA overrides lock for
 * themselves.
 */
#pragma once

#include "callcentre/simulator/SimItemServant.h"

namespace vcrm {

class SimLine;

// Operator: one registered operator, with status, line and calls count.
class SimOperator final : public virtual POA_CallCenter::Operator, public virtual SimItemServant
{
public:
    SimOperator(SimServer& server, int serial);
    ~SimOperator() override;

    CallCenter::OperatorStatus status() const { return m_status; } // under the lock
    // Borrowed: no reference is added for the caller, and null means no line.
    SimLine* line() const { return m_line; }
    CORBA::Long callsCount() const { return m_callsCount; }
    int serial() const { return m_serial; } // the order of registration
    void setLine(SimLine* line); // under the lock; null for none

    CallCenter::OperatorStatus GetStatus() override;
    void SetStatus(CallCenter::OperatorStatus value) override;
    CallCenter::Line_ptr GetLine() override;
    void SetLine(CallCenter::Line_ptr value) override;
    char* GetComputerName() override;
    void SetComputerName(const char* value) override;
    CORBA::Long GetCallsCount() override;
    void SetCallsCount(CORBA::Long value) override;
    CallCenter::ServerDateTime GetLoginTime() override;
    void SetLoginTime(const CallCenter::ServerDateTime& value) override;
    CORBA::Long GetLineID() override;
    void SetLineID(CORBA::Long value) override;
    char* GetLineName() override;
    char* GetLinePhoneNumber() override;
    CORBA::Boolean GetIsInGroup(CORBA::Long groupId) override;
    CORBA::Long IncCallsCount() override;

private:
    // Needs the lock held. Updates the line's back link as well as m_line; null detaches.
    void attachLine(SimLine* line);

    // Fixed for life, so the lowest serial marks the oldest registration when SimOperators has to
    // drop one.
    const int m_serial;
    CallCenter::OperatorStatus m_status = CallCenter::OperatorReady;
    SimLine* m_line = nullptr; // holds one servant reference while set
    QString m_computerName;
    // Sort key of SimOperators::SortByCallsCount.
    CORBA::Long m_callsCount = 0;
    CallCenter::ServerDateTime m_loginTime{};
};

} // namespace vcrm

#pragma once

#include "RecordingListeners.h"

#include "callcentre/Orb.h"
#include "callcentre/TBaseEvents_serv.h"
#include "callcentre/TLineEvents_serv.h"

#include <memory>

namespace vcrm::test {

// What the client of the call centre does when it connects, step by step as
// the call processor will: register an operator, open a line and hand the
// server its listeners. Failing steps throw the ORB's exception.
class ClientSession
{
public:
    ClientSession(const Orb& orb, CallCenter::Environment_ptr environment);
    ~ClientSession(); // deactivates the listeners

    CallCenter::Operators_ptr operators() const; // fetched afresh each time
    CallCenter::Lines_ptr lines() const;         // fetched afresh each time

    void registerOperator(CORBA::Long userId, const QString& userName, const QString& computerName);
    // Opens the line with that device id; false when the server has none.
    bool openLine(CORBA::Long deviceId);
    void closeLine();
    void disconnect();

    CallCenter::Environment_var environment;
    CallCenter::Operator_var op;
    CallCenter::Line_var line;
    std::shared_ptr<RecordingBaseEvents> operatorErrors = std::make_shared<RecordingBaseEvents>();
    std::shared_ptr<RecordingBaseEvents> lineErrors = std::make_shared<RecordingBaseEvents>();
    std::shared_ptr<RecordingLineEvents> lineEvents = std::make_shared<RecordingLineEvents>();

private:
    Orb m_orb;
    PortableServer::Servant_var<TBaseEvents_serv> m_operatorListener;
    PortableServer::Servant_var<TBaseEvents_serv> m_lineListener;
    PortableServer::Servant_var<TLineEvents_serv> m_lineEventsListener;
};

} // namespace vcrm::test

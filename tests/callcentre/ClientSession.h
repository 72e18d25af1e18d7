#pragma once

#include "RecordingListeners.h"

#include "callcentre/CallCenterSession.h"
#include "callcentre/Orb.h"

#include <memory>

namespace vcrm::test {

// The client's session on the call centre (the call processor's own, with
// recording listeners): register an operator, open a line and hand the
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
    CallCenterSession m_session;
};

} // namespace vcrm::test

#pragma once

#include "callcentre/CallCenterEventsLib.h"
#include "callcentre/CallCenterSession.h"
#include "callcentre/Orb.h"

#include <QThread>

#include <memory>
#include <vector>

namespace vcrm::test {

// The call processor's session on a running call centre: registers an
// operator and opens a line, with the real listeners posting to one message
// window on the main thread, and closes the line again.
class RuntimeClient
{
public:
    struct Posted
    {
        int message;
        qint64 wParam;
        qint64 lParam;
        bool onMainThread;
        bool operator==(const Posted& o) const
        {
            return message == o.message && wParam == o.wParam && lParam == o.lParam && onMainThread == o.onMainThread;
        }
    };

    RuntimeClient(const Orb& orb, CallCenter::Environment_ptr environment);
    ~RuntimeClient();

    void registerOperator(CORBA::Long userId, const QString& name);
    void openLine(CORBA::Long deviceId);
    // Tells the server to stop calling, deactivates the line's listeners and
    // lets them go.
    void closeLine();
    // Processes events until n messages were posted (false on time-out).
    bool waitForPosted(std::size_t n, int timeoutMs = 5000);

    CallCenterMessageWindow window;
    std::vector<Posted> posted;
    CallCenter::Environment_var environment;
    CallCenter::Operator_var op;
    CallCenter::Line_var line;
    // The line's listeners as the server knows them, and whether they live.
    CallCenter::BaseEvents_var lineErrorsReference;
    CallCenter::LineEvents_var lineEventsReference;
    std::weak_ptr<IBaseEvents> lineErrors;
    std::weak_ptr<ILineEvents> lineEvents;

private:
    CallCenterSession m_session;
};

} // namespace vcrm::test

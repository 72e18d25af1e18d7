/*
 * Runs a call-centre session with real listeners and records what they post. A listener posts to
 * the window's post box, the window emits messageReceived, and the lambda connected in the
 * constructor appends to posted. That last step needs a running event loop, which waitForPosted()
 * supplies.
 */
#include "RuntimeClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vcrm::test {

RuntimeClient::RuntimeClient(const Orb& orb, CallCenter::Environment_ptr env)
    : environment(CallCenter::Environment::_duplicate(env))
    , m_session(orb, env)
{
    QObject::connect(&window, &CallCenterMessageWindow::messageReceived, &window,
                     [this](int message, qint64 wParam, qint64 lParam) {
                         posted.push_back({message, wParam, lParam, QThread::currentThread() == qApp->thread()});
                     });
}

// Members go in reverse order of declaration, so m_session ends while the window its listeners
// post to still exists.
RuntimeClient::~RuntimeClient() = default;

void RuntimeClient::registerOperator(CORBA::Long userId, const QString& name)
{
    m_session.RegisterOperator(userId, name, QString(),
                               std::make_shared<TBaseEvents_Impl>(window.postBox(), WM_CC_OPERATOR_ERROR, -1),
                               QStringLiteral("no operator"));
    op = CallCenter::Operator::_duplicate(m_session.op);
}

void RuntimeClient::openLine(CORBA::Long deviceId)
{
    auto errors = std::make_shared<TBaseEvents_Impl>(window.postBox(), WM_CC_LINE_ERROR, -1);
    auto events = std::make_shared<TLineEvents_Impl>(window.postBox(), WM_CC_CALL_EVENT);
    // Taken before the shared pointers are moved away; being weak, they expire once the last owner
    // lets the listeners go.
    lineErrors = errors;
    lineEvents = events;
    m_session.OpenLine(deviceId, std::move(errors), std::move(events));
    line = CallCenter::Line::_duplicate(m_session.line);
    lineErrorsReference = CallCenter::BaseEvents::_duplicate(m_session.lineErrorsReference);
    lineEventsReference = CallCenter::LineEvents::_duplicate(m_session.lineEventsReference);
}

void RuntimeClient::closeLine()
{
    m_session.CloseLine(true);
    line = CallCenter::Line::_nil();
    lineErrorsReference = CallCenter::BaseEvents::_nil();
    lineEventsReference = CallCenter::LineEvents::_nil();
}

bool RuntimeClient::waitForPosted(std::size_t n, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (posted.size() < n) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when nothing is pending, so the pause keeps the loop
        // from spinning.
        QThread::msleep(1);
    }
    return true;
}

} // namespace vcrm::test

#include "RuntimeClient.h"

#include "callcentre/CorbaText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vcrm::test {

RuntimeClient::RuntimeClient(const Orb& orb, CallCenter::Environment_ptr env)
    : environment(CallCenter::Environment::_duplicate(env))
    , m_orb(orb)
{
    QObject::connect(&window, &CallCenterMessageWindow::messageReceived, &window,
                     [this](int message, qint64 wParam, qint64 lParam) {
                         posted.push_back({message, wParam, lParam, QThread::currentThread() == qApp->thread()});
                     });
}

RuntimeClient::~RuntimeClient()
{
    if (m_operatorListener.in())
        m_operatorListener->deactivate();
    if (m_lineErrorsServant.in())
        m_lineErrorsServant->deactivate();
    if (m_lineEventsServant.in())
        m_lineEventsServant->deactivate();
}

void RuntimeClient::registerOperator(CORBA::Long userId, const QString& name)
{
    CORBA::Object_var operatorsObject = objectOf(environment->GetOperatorsReference());
    CallCenter::Operators_var operators = CallCenter::Operators::_narrow(operatorsObject);
    CORBA::Object_var object = objectOf(operators->CreateItemReference(false));
    op = CallCenter::Operator::_narrow(object);
    op->SetID(userId);
    CORBA::String_var wireName = toCorbaString(name);
    op->SetObjectName(wireName);
    m_operatorListener = new TBaseEvents_serv(std::make_shared<TBaseEvents_Impl>(window.postBox(), WM_CC_OPERATOR_ERROR, -1));
    CallCenter::BaseEvents_var listener = m_operatorListener->activate();
    op->SetBaseEventsListener(listener);
}

void RuntimeClient::openLine(CORBA::Long deviceId)
{
    CORBA::Object_var linesObject = objectOf(environment->GetLinesReference());
    CallCenter::Lines_var lines = CallCenter::Lines::_narrow(linesObject);
    CORBA::Object_var object = objectOf(lines->GetItemReferenceByID(deviceId));
    line = CallCenter::Line::_narrow(object);
    op->SetLine(line);
    auto errors = std::make_shared<TBaseEvents_Impl>(window.postBox(), WM_CC_LINE_ERROR, -1);
    auto events = std::make_shared<TLineEvents_Impl>(window.postBox(), WM_CC_CALL_EVENT);
    lineErrors = errors;
    lineEvents = events;
    m_lineErrorsServant = new TBaseEvents_serv(std::move(errors));
    lineErrorsReference = m_lineErrorsServant->activate();
    line->SetBaseEventsListener(lineErrorsReference);
    m_lineEventsServant = new TLineEvents_serv(std::move(events));
    lineEventsReference = m_lineEventsServant->activate();
    line->SetLineEventsListener(lineEventsReference);
    line->SetEnabled(true);
}

void RuntimeClient::closeLine()
{
    line->SetBaseEventsListener(CallCenter::BaseEvents::_nil());
    line->SetLineEventsListener(CallCenter::LineEvents::_nil());
    m_lineErrorsServant->deactivate();
    m_lineEventsServant->deactivate();
    m_lineErrorsServant = nullptr;
    m_lineEventsServant = nullptr;
    line = CallCenter::Line::_nil();
}

CORBA::Object_ptr RuntimeClient::objectOf(char* reference) const
{
    const CORBA::String_var owned = reference; // a reference operation's result is ours to free
    return m_orb.stringToObject(fromCorbaString(owned));
}

bool RuntimeClient::waitForPosted(std::size_t n, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (posted.size() < n) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

} // namespace vcrm::test

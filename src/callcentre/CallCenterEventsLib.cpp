/*
 * Carries call-centre callbacks from the thread they arrive on to the thread of a Qt object. A
 * listener's DoError, DoChange or DoCallEvent hands plain numbers to the post box, which queues
 * them as an event; the window's event() later turns that event into the messageReceived signal.
 * Window and listeners share the box, so either side can be destroyed first.
 */
#include "callcentre/CallCenterEventsLib.h"

#include <QCoreApplication>

namespace vcrm {

QEvent::Type CallCenterMessageEvent::eventType()
{
    // Registered once, on first use, so the constructor and the check in event() agree on the
    // number.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

CallCenterMessageEvent::CallCenterMessageEvent(int message_, qint64 wParam_, qint64 lParam_)
    : QEvent(eventType())
    , message(message_)
    , wParam(wParam_)
    , lParam(lParam_)
{
}

CallCenterPostBox::CallCenterPostBox(QObject* receiver)
    : m_receiver(receiver)
{
}

void CallCenterPostBox::post(int message, qint64 wParam, qint64 lParam)
{
    std::lock_guard lock(m_mutex);
    // Qt owns the event once posted, so it is created only when there is a receiver.
    if (m_receiver)
        QCoreApplication::postEvent(m_receiver.data(), new CallCenterMessageEvent(message, wParam, lParam));
}

void CallCenterPostBox::detach()
{
    std::lock_guard lock(m_mutex);
    m_receiver.clear();
}

CallCenterMessageWindow::CallCenterMessageWindow(QObject* parent)
    : QObject(parent)
    , m_box(std::make_shared<CallCenterPostBox>(this))
{
}

// Detaching here matters because QPointer clears itself only in ~QObject, when this class's part
// is already gone.
CallCenterMessageWindow::~CallCenterMessageWindow()
{
    // events already posted are dropped by Qt with the object
    m_box->detach();
}

bool CallCenterMessageWindow::event(QEvent* event)
{
    if (event->type() != CallCenterMessageEvent::eventType())
        return QObject::event(event);
    const auto* message = static_cast<const CallCenterMessageEvent*>(event);
    emit messageReceived(message->message, message->wParam, message->lParam);
    return true;
}

TBaseEvents_Impl::TBaseEvents_Impl(std::shared_ptr<CallCenterPostBox> Wnd)
    : m_wnd(std::move(Wnd))
{
}

TBaseEvents_Impl::TBaseEvents_Impl(std::shared_ptr<CallCenterPostBox> Wnd, int ErrorMsg, int ChangeMsg)
    : m_wnd(std::move(Wnd))
    , m_errorMsg(ErrorMsg)
    , m_changeMsg(ChangeMsg)
{
}

void TBaseEvents_Impl::DoError(const QString&)
{
    // The one-argument constructor leaves both numbers at -1, so such a listener stays silent.
    if (m_errorMsg != -1 && m_wnd)
        m_wnd->post(m_errorMsg, 0, 0);
}

void TBaseEvents_Impl::DoChange()
{
    if (m_changeMsg != -1 && m_wnd)
        m_wnd->post(m_changeMsg, 0, 0);
}

TLineEvents_Impl::TLineEvents_Impl(std::shared_ptr<CallCenterPostBox> Wnd)
    : m_wnd(std::move(Wnd))
{
}

TLineEvents_Impl::TLineEvents_Impl(std::shared_ptr<CallCenterPostBox> Wnd, int EventMsg)
    : m_wnd(std::move(Wnd))
    , m_eventMsg(EventMsg)
{
}

void TLineEvents_Impl::DoCallEvent(CallCenter::CallEventType event, CORBA::Long callId)
{
    // Widening keeps the sign: a call id of -1 arrives as lParam -1.
    if (m_eventMsg != -1 && m_wnd)
        m_wnd->post(m_eventMsg, qint64(event), qint64(callId));
}

} // namespace vcrm

#include "moc_CallCenterEventsLib.cpp"

#pragma once

#include "callcentre/IBaseEvents.h"
#include "callcentre/ILineEvents.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>

namespace vcrm {

// The messages the listeners post to the call processor's window, by the
// numbers the call processor knows them by.
inline constexpr int WM_CC_OPERATOR_ERROR = 1525;
inline constexpr int WM_CC_LINE_ERROR = 1526;
inline constexpr int WM_CC_CALL_EVENT = 1529;

// One posted message, delivered on the receiver's (the main) thread.
class CallCenterMessageEvent final : public QEvent
{
public:
    static QEvent::Type eventType();
    CallCenterMessageEvent(int message, qint64 wParam, qint64 lParam);

    const int message;
    const qint64 wParam;
    const qint64 lParam;
};

// Where listeners post, safe on any thread: the receiver is a QObject of the
// main thread, and the box lets go of it before it is destroyed, so a
// callback arriving while the window goes away posts nothing instead of
// reaching freed memory. A message to a receiver that is gone is lost
// without an error, like a post to a window that no longer exists.
class CallCenterPostBox
{
public:
    explicit CallCenterPostBox(QObject* receiver);
    void post(int message, qint64 wParam, qint64 lParam);
    // Called by the receiver (on its thread) before it goes.
    void detach();

private:
    std::mutex m_mutex; // held while posting, so detach() waits for a post under way
    QPointer<QObject> m_receiver;
};

// The window the listeners post to: emits every message it receives, on its
// own thread, in the order of the posts.
class CallCenterMessageWindow : public QObject
{
    Q_OBJECT

public:
    explicit CallCenterMessageWindow(QObject* parent = nullptr);
    ~CallCenterMessageWindow() override;

    // What listeners hold; it outlives the window safely.
    std::shared_ptr<CallCenterPostBox> postBox() const { return m_box; }

signals:
    void messageReceived(int message, qint64 wParam, qint64 lParam);

protected:
    bool event(QEvent* event) override;

private:
    std::shared_ptr<CallCenterPostBox> m_box;
};

// The BaseEvents listener of the operator or of a line: DoError posts
// ErrorMsg, DoChange posts ChangeMsg, each with both parameters 0; -1 posts
// nothing. The error text is not carried: the receiver asks the sender for
// its last error.
class TBaseEvents_Impl final : public IBaseEvents
{
public:
    explicit TBaseEvents_Impl(std::shared_ptr<CallCenterPostBox> Wnd);
    TBaseEvents_Impl(std::shared_ptr<CallCenterPostBox> Wnd, int ErrorMsg, int ChangeMsg);

    void DoError(const QString& text) override;
    void DoChange() override;

private:
    const std::shared_ptr<CallCenterPostBox> m_wnd;
    const int m_errorMsg = -1;
    const int m_changeMsg = -1;
};

// The LineEvents listener of a line: DoCallEvent posts EventMsg with the
// event's ordinal and the call id; -1 posts nothing.
class TLineEvents_Impl final : public ILineEvents
{
public:
    explicit TLineEvents_Impl(std::shared_ptr<CallCenterPostBox> Wnd);
    TLineEvents_Impl(std::shared_ptr<CallCenterPostBox> Wnd, int EventMsg);

    void DoCallEvent(CallCenter::CallEventType event, CORBA::Long callId) override;

private:
    const std::shared_ptr<CallCenterPostBox> m_wnd;
    const int m_eventMsg = -1;
};

} // namespace vcrm

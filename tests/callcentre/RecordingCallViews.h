#pragma once

#include "callcentre/ICallViews.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace vcrm::test {

// The call tab the call processor drives, recording what it is told: it
// stands in for the tab until the program has its own, made through the
// processor's makers like the real one.
class RecordingCallFrame : public QObject, public ICallDetailsFrame
{
public:
    QObject* Object() override { return this; }
    int CallID() const override { return details.CallID; }
    bool TabVisible() const override { return visible; }
    void SetTabVisible(bool Visible) override { visible = Visible; }
    TCallDetails Details() const override { return details; }
    void Assign(const TCallDetails& Details) override { details = Details; }
    void SetPhone(const QString& Phone) override { details.Phone = Phone; }
    void UpdateContents() override { ++updates; }
    void CompleteCallDialog() override
    {
        ++completions;
        if (onComplete)
            onComplete(*this);
    }

    TCallDetails details;
    bool visible = false;
    int updates = 0;
    int completions = 0;
    std::function<void(RecordingCallFrame&)> onComplete;
};

class RecordingDialPanel : public QObject, public ICallCenterDial
{
public:
    QObject* Object() override { return this; }
    int CallID() const override { return callId; }
    void SetCallID(int CallID) override { callId = CallID; }
    void SetDialType(TDialSubjectType Type) override { type = Type; }
    TDialSubjectType DialType() const override { return type; }
    void SelectSubject(int SubjectID) override { subject = SubjectID; }
    void SetPhone(const QString& Phone) override { phone = Phone; }
    QString GetPhone() const override { return phone; }
    void SetTaskID(int TaskID) override { taskId = TaskID; }
    int MessageType() const override { return messageType; }
    void SetMessage(const QString& Text, int Type) override
    {
        message = Text;
        messageType = Type;
    }
    void SetTabVisible(bool Visible) override { visible = Visible; }
    void UpdateContents() override { ++updates; }
    void Close() override { deleteLater(); }

    int callId = 0;
    TDialSubjectType type = TDialSubjectType::dsPhoneNumber;
    int subject = -1;
    QString phone;
    int taskId = -1;
    QString message;
    int messageType = 0;
    bool visible = false;
    int updates = 0;
};

// Installs makers of the two recording views for as long as it lives; the
// views it made are kept in order.
class RecordingCallViews
{
public:
    RecordingCallViews();
    ~RecordingCallViews();

    RecordingCallFrame* frameOf(int callId) const;
    RecordingDialPanel* dial() const { return m_dial; }
    int dialsMade() const { return m_dialsMade; }
    std::vector<QPointer<RecordingCallFrame>> frames;
    // What each new frame does when asked to complete its call.
    std::function<void(RecordingCallFrame&)> onComplete;

private:
    QPointer<RecordingDialPanel> m_dial;
    TCallViewMakers m_previous; // the program's own, back when this goes
    int m_dialsMade = 0;
};

} // namespace vcrm::test

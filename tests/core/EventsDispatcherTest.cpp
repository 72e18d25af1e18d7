/*
 * Checks the order, repetition, removal and failure rules of TEventsDispatcher by dispatching
 * events to recording listeners. The Recorders of a test append to one shared log, so the sequence
 * of names in it is the order of the calls across listeners. The last test instead uses a listener
 * that changes the list while it is being called.
 */
#include "core/IEventsListener.h"
#include "core/SectionEventCode.h"
#include "core/TEventsDispatcher.h"

#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vcrm;

namespace {

struct Call { std::string who; int code; QVariant value; QObject* sender; };

class Recorder : public IEventsListener
{
public:
    Recorder(std::string name, std::vector<Call>& log) : m_name(std::move(name)), m_log(log) {}
    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override
    {
        // Logged before the throw, so a listener that fails still shows up in the log.
        m_log.push_back({m_name, Code, Value, Sender});
        if (throwOn == Code)
            throw std::runtime_error("listener failed");
    }
    int throwOn = -1;

private:
    std::string m_name;
    // Held by reference: the log must outlive its recorders, so the tests declare it first.
    std::vector<Call>& m_log;
};

std::vector<std::string> names(const std::vector<Call>& log)
{
    std::vector<std::string> out;
    for (const Call& c : log)
        out.push_back(c.who);
    return out;
}

} // namespace

TEST(EventsDispatcher, ListenersAreCalledInOrderOfAdding)
{
    std::vector<Call> log;
    Recorder a("a", log), b("b", log), c("c", log);
    TEventsDispatcher d;
    d.AddListener(&a);
    d.AddListener(&b);
    d.AddListener(&c);
    QObject sender;
    d.DispatchEvent(seGroupChanged, 42, &sender);
    ASSERT_EQ(names(log), (std::vector<std::string>{"a", "b", "c"}));
    for (const Call& call : log) {
        EXPECT_EQ(call.code, seGroupChanged);
        EXPECT_EQ(call.value, QVariant(42));
        EXPECT_EQ(call.sender, &sender);
    }
}

TEST(EventsDispatcher, AddingAgainMovesToTheEndAndCallsOnce)
{
    std::vector<Call> log;
    Recorder a("a", log), b("b", log);
    TEventsDispatcher d;
    d.AddListener(&a);
    d.AddListener(&b);
    d.AddListener(&a);
    // Adding a, b, a leaves two entries: the second add moves a behind b rather than listing it
    // twice.
    EXPECT_EQ(d.Count(), 2);
    d.DispatchEvent(seRecordChanged, QVariant(), nullptr);
    EXPECT_EQ(names(log), (std::vector<std::string>{"b", "a"}));
}

TEST(EventsDispatcher, RemovingAndEmptyLists)
{
    std::vector<Call> log;
    Recorder a("a", log), never("never", log);
    TEventsDispatcher d;
    d.DispatchEvent(seDataRefresh, QVariant(), nullptr); // nothing to call
    EXPECT_EQ(d.Count(), 0);

    d.AddListener(&a);
    d.RemoveListener(&never); // never added: nothing changes
    EXPECT_EQ(d.Count(), 1);
    d.RemoveListener(&a);
    EXPECT_EQ(d.Count(), 0);
    d.DispatchEvent(seDataRefresh, QVariant(), nullptr);
    // Both dispatches ran while the list was empty, one before a was added and one after it was
    // removed.
    EXPECT_TRUE(log.empty());
}

TEST(EventsDispatcher, AnExceptionStopsTheDispatchAndReachesTheSender)
{
    std::vector<Call> log;
    Recorder a("a", log), b("b", log);
    a.throwOn = seFilterApplied;
    TEventsDispatcher d;
    d.AddListener(&a);
    d.AddListener(&b);
    EXPECT_THROW(d.DispatchEvent(seFilterApplied, QStringLiteral("(x = 1)"), nullptr), std::runtime_error);
    EXPECT_EQ(names(log), (std::vector<std::string>{"a"}));
    // the dispatcher is still usable afterwards
    d.DispatchEvent(seFilterApplied + 1, QVariant(), nullptr);
    // The log still holds the "a" of the failed dispatch. The next code differs from throwOn, so a
    // returns normally and b is reached, adding "a", "b".
    EXPECT_EQ(names(log), (std::vector<std::string>{"a", "a", "b"}));
}

TEST(EventsDispatcher, ListenerLeavingDuringDispatchDoesNotCrash)
{
    // Not allowed, but it must not read past the end of the list.
    TEventsDispatcher d;
    struct Leaver : IEventsListener {
        TEventsDispatcher* d = nullptr;
        std::vector<IEventsListener*> toRemove;
        void HandleEvent(int, const QVariant&, QObject*) override
        {
            // Walks its own toRemove, not the dispatcher's list, so the removals don't disturb
            // this loop.
            for (IEventsListener* l : toRemove)
                d->RemoveListener(l);
        }
    } first;
    std::vector<Call> log;
    Recorder second("second", log);
    first.d = &d;
    first.toRemove = {&first, &second};
    // Added ahead of second, so the list shrinks from two to none during the first call, with
    // second still to come.
    d.AddListener(&first);
    d.AddListener(&second);
    d.DispatchEvent(seGroupDeleted, QVariant(), nullptr);
    EXPECT_EQ(d.Count(), 0);
}

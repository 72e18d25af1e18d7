/*
 * Answers who is writing and with which settings. An installed source is asked afresh on every
 * call; without one the login globals are read at that moment, so nothing is cached here. The
 * connector event sink is kept beside it as a bare pointer, null until one is set.
 */
#include "core/WriterSession.h"

#include "core/IVLCRMConnectorEvents.h"
#include "core/ServiceRoutines.h"

namespace vcrm {

namespace {

std::function<TWriterSession()>& sessionSource()
{
    static std::function<TWriterSession()> source;
    return source;
}

IVLCRMConnectorEvents*& eventSink()
{
    static IVLCRMConnectorEvents* sink = nullptr;
    return sink;
}

} // namespace

TWriterSession CurrentWriterSession()
{
    if (sessionSource())
        return sessionSource()();
    TWriterSession session;
    session.CurrentUserID = CurrentUserID;
    session.CurrentUserIsAdmin = CurrentUserIsAdmin;
    return session;
}

void SetWriterSessionSource(std::function<TWriterSession()> source)
{
    sessionSource() = std::move(source);
}

IVLCRMConnectorEvents* ConnectorEventSink()
{
    return eventSink();
}

void SetConnectorEventSink(IVLCRMConnectorEvents* sink)
{
    eventSink() = sink;
}

} // namespace vcrm

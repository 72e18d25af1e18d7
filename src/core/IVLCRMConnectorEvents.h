#pragma once

#include <QString>

namespace vcrm {

// The events interface of the automation connector: an automation client that
// connects to the connector hands over its implementation (its event sink).
class IVLCRMConnectorEvents
{
public:
    virtual ~IVLCRMConnectorEvents() = default;

    // Dispatch id 1: a record was inserted (Action 1), updated (2) or deleted
    // (3), the change-log action ids. Sent after the change is committed, so
    // the client can read it; a failure the client throws cannot undo the
    // change and is written to the writer's error log.
    virtual void OnUpdateRecord(const QString& TableName, int Action, qint64 RecordId) = 0;
};

// The sink attached to the session's connector, nullptr when no client is
// connected. The connector sets and clears it; the record writer only reads it.
IVLCRMConnectorEvents* ConnectorEventSink();
void SetConnectorEventSink(IVLCRMConnectorEvents* sink); // not owned

} // namespace vcrm

#pragma once

#include <QString>

namespace vcrm {

// The port a call-centre environment serves on, by server type: 10001 for
// the environment in the client's process (Local, 0), 10002 for a server
// reached over the network (Distributed, 1). 0 for any other type, which has
// no port.
quint16 CallCenterPort(int serverType);

// The log name of a call event by its CallEventType ordinal (0 to 45; the last
// reads "ForwardChanged"); empty for any other value.
QString CallEventName(int eventType);

// One line of the call-centre log: to the debug output (category
// vcrm.callcentre) and, when the ORB has a logger, to it as an Info line.
// Never throws.
void CallCenterLog(const QString& text);

// Creates "<folder>CallCenter<prefix>Error yyyy.mm.dd hh-nn-ss.log" (the folder
// with its parents, the file private to the user) and installs the ORB's
// logger on it for warnings and errors. False when that fails: the start-up
// goes on without a log.
bool CreateCallCenterErrorLog(const QString& folder, const QString& prefix);

// This computer's name on the network.
QString GetLocalComputerName();

// Creates an empty file "<folder>/<stem>[n]<ext>" with the first n from 1 that
// is free (the folder with its parents; the file private to the user, made
// with exclusive creation so no other process can take the same name), and
// returns its path. Only the name part of fileName counts. Throws Error when
// no file can be created.
QString CreateUniqueFile(const QString& folder, const QString& fileName);

// Whether a Windows virtual-key code types into a call's note: Backspace,
// Clear, Escape, Space, Delete, digits, letters and the keypad digits.
bool IsTypingKey(int key);

} // namespace vcrm

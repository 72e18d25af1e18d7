#pragma once

#include <QString>

namespace CORBA {
class Exception;
}

namespace vcrm {

// Texts cross the call-centre protocol as UTF-8: the ORB's native code set
// is pinned to UTF-8 (Orb::init), so it converts for a peer that negotiates
// another code set and passes the bytes unchanged where none is named.

// A new CORBA string (the caller owns it; a servant returns it as its result).
char* toCorbaString(const QString& text);
// Null reads as an empty text.
QString fromCorbaString(const char* text);

// "TRANSIENT (minor 0x535000e, COMPLETED_NO)": what a failed request ended
// with, for messages and logs.
QString describeCorbaException(const CORBA::Exception& error);

} // namespace vcrm

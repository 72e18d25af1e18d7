#pragma once

#include <QString>

namespace CORBA {
class Exception;
}

namespace vcrm {

// Texts cross the call-centre protocol as UTF-8. Both our ORBs keep omniORB's
// default Latin-1 native code set, whose transmission is a plain byte copy, so
// the UTF-8 bytes arrive unchanged whether or not the peer's reference
// announces code sets (a corbaloc reference does not).

// A new CORBA string (the caller owns it; a servant returns it as its result).
char* toCorbaString(const QString& text);
// Null reads as an empty text.
QString fromCorbaString(const char* text);

// "TRANSIENT (minor 0x535000e, COMPLETED_NO)": what a failed request ended
// with, for messages and logs.
QString describeCorbaException(const CORBA::Exception& error);

} // namespace vcrm

#pragma once

#include <QString>

#include <exception>

namespace CORBA {
class Exception;
}

namespace vcrm {

// What the user is told when talking to the call-centre server failed: the
// server took a request in and did not answer it in time ("The Call Centre
// server did not answer in time."), the server could not be reached or
// refused the address ("Call Centre server not started."), or the error's own
// message for the program's errors; never the ORB's raw exception text. The
// raw text goes to the call-centre log.
QString CallCenterErrorText(const CORBA::Exception& error);
QString CallCenterErrorText(const std::exception& error);

} // namespace vcrm

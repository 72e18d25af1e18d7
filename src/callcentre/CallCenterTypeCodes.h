#pragma once

#include <omniORB4/CORBA.h>

#include <array>

namespace vcrm {

// The protocol's 27 data and interface types with their type codes, in the
// protocol's order: ContainerItem_seq, ServerDateTime, the seven enumerations,
// then the 18 interfaces from Base to Lines.
struct CallCenterTypeCode
{
    const char* name;
    const char* repositoryId;
    CORBA::TypeCode_ptr typeCode; // not owned; lives for the whole run
};

class CallCenterTypeCodes
{
public:
    static constexpr std::size_t count = 27;
    // Filled once, on first use; read-only afterwards. ContainerItem_seq's
    // type code is the anonymous sequence, not the alias the typedef makes.
    static const std::array<CallCenterTypeCode, count>& all();
};

} // namespace vcrm

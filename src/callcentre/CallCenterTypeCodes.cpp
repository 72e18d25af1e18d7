/*
 * Builds a fixed table that pairs each protocol type's name and repository id with its CORBA type
 * code. The first call of all() fills it from the constants generated for the IDL, and later calls
 * return the same array.
 */
#include "callcentre/CallCenterTypeCodes.h"

#include "CallCenter.hh"

namespace vcrm {

namespace {

// The name and id point into memory the type code owns, so an entry is valid only as long as its
// type code lives.
CallCenterTypeCode entry(CORBA::TypeCode_ptr typeCode)
{
    return {typeCode->name(), typeCode->id(), typeCode};
}

std::array<CallCenterTypeCode, CallCenterTypeCodes::count> build()
{
    using namespace CallCenter;
    // The typedef's alias names the sequence; the protocol's type code is
    // the sequence itself, so the alias keeps it alive for the whole run.
    CallCenterTypeCode sequence = entry(_tc_ContainerItem_seq);
    // Only the type code is swapped; name and id stay the alias's, because an anonymous sequence
    // has neither.
    sequence.typeCode = _tc_ContainerItem_seq->content_type();
    return {{
        sequence,
        entry(_tc_ServerDateTime),
        entry(_tc_ServerType),
        entry(_tc_RuleActionType),
        entry(_tc_CallsDistributionType),
        entry(_tc_OperatorStatus),
        entry(_tc_TranslateRuleCheckError),
        entry(_tc_LogEventType),
        entry(_tc_CallEventType),
        entry(_tc_Base),
        entry(_tc_BaseEvents),
        entry(_tc_Environment),
        entry(_tc_ContainerItem),
        entry(_tc_ContainerItemEvents),
        entry(_tc_Container),
        entry(_tc_ContainerEvents),
        entry(_tc_Database),
        entry(_tc_RuleAction),
        entry(_tc_Rule),
        entry(_tc_Rules),
        entry(_tc_TranslateRule),
        entry(_tc_TranslateRules),
        entry(_tc_Operator),
        entry(_tc_Operators),
        entry(_tc_Line),
        entry(_tc_LineEvents),
        entry(_tc_Lines),
    }};
}

} // namespace

const std::array<CallCenterTypeCode, CallCenterTypeCodes::count>& CallCenterTypeCodes::all()
{
    // Initialising a local static is thread-safe, so simultaneous first callers still build one
    // table.
    static const std::array<CallCenterTypeCode, count> table = build();
    return table;
}

} // namespace vcrm

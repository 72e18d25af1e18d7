/*
 * Checks the CORBA type codes in the program's table against bytes built independently of the ORB.
 * kTypes describes the types, Encoder writes a description out as CDR, and marshalled() gets the
 * ORB's version of the same type. Encoder marks padding as it goes, so that the comparison can
 * ignore bytes whose value is not defined. One type is also compared with literal hex, which does
 * not depend on Encoder, and the last test reads the type codes through their CORBA interface
 * instead of their bytes.
 */
#include "callcentre/CallCenterTypeCodes.h"

#include <omniORB4/cdrStream.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The protocol's type codes, re-encoded here from the rules of the protocol
// (CDR encapsulations, little-endian) and compared with what our ORB sends.
namespace {

enum class Kind { Sequence, Struct, Enum, ObjRef };

struct TypeCase
{
    const char* name;
    Kind kind;
    std::size_t size; // bytes of the whole encapsulated type code
    std::vector<const char*> members;
};

// The order matters: the tests pair entry i with entry i of CallCenterTypeCodes::all(), and the
// literal test picks Base by its index 9.
const std::vector<TypeCase> kTypes = {
    {"ContainerItem_seq", Kind::Sequence, 80, {}},
    {"ServerDateTime", Kind::Struct, 180, {"Year", "Month", "Day", "Hour", "Minute", "Second", "MilliSecond"}},
    {"ServerType", Kind::Enum, 88, {"Local", "Distributed"}},
    {"RuleActionType", Kind::Enum, 122, {"Manager", "LastContact", "PhoneNumber", "Group"}},
    {"CallsDistributionType", Kind::Enum, 106, {"Loading", "Order"}},
    {"OperatorStatus", Kind::Enum, 126, {"OperatorReady", "OperatorBusy", "OperatorPause"}},
    {"TranslateRuleCheckError", Kind::Enum, 208,
     {"NoError", "IncorrectChar", "IncorrectMulsCount", "IncorrectXMulsMix", "DifferentMulsCount", "DifferentXCount"}},
    {"LogEventType", Kind::Enum, 307,
     {"LogHandset", "LogIncomingCall", "LogIncomingCallConnected", "LogOutgoingCall", "LogOutgoingCallConnected",
      "LogOutgoingCallBusy", "LogHoldCall", "LogTransferCall", "LogUnholdCall", "LogCallFinished", "LogTaskCreated"}},
    {"CallEventType", Kind::Enum, 837,
     {"Accepted", "Busy", "CallBegin", "CallDeallocate", "CalledID", "CallEnd", "CallerID", "CallInfo",
      "CallPrivilege", "CallState", "Conferenced", "Connected", "ConnectedID", "Dialing", "Dialtone",
      "Disconnected", "Generate", "Hold", "HoldPendConf", "Idle", "MediaMode", "NewCall", "Offering",
      "PendTransfer", "Proceeding", "RedirectingID", "RedirectionID", "Ring", "Ringback", "Silence",
      "SpecialInfo", "Tone", "Digit", "Digits", "Handset", "IncomingCall", "IncomingCallConnected",
      "OutgoingCall", "OutgoingCallConnected", "OutgoingCallBusy", "HoldCall", "TransferCall", "UnholdCall",
      "CallFinished", "AddressState", "ForwardState"}},
    {"Base", Kind::ObjRef, 45, {}},
    {"BaseEvents", Kind::ObjRef, 55, {}},
    {"Environment", Kind::ObjRef, 56, {}},
    {"ContainerItem", Kind::ObjRef, 62, {}},
    {"ContainerItemEvents", Kind::ObjRef, 72, {}},
    {"Container", Kind::ObjRef, 54, {}},
    {"ContainerEvents", Kind::ObjRef, 64, {}},
    {"Database", Kind::ObjRef, 53, {}},
    {"RuleAction", Kind::ObjRef, 55, {}},
    {"Rule", Kind::ObjRef, 45, {}},
    {"Rules", Kind::ObjRef, 46, {}},
    {"TranslateRule", Kind::ObjRef, 62, {}},
    {"TranslateRules", Kind::ObjRef, 63, {}},
    {"Operator", Kind::ObjRef, 53, {}},
    {"Operators", Kind::ObjRef, 54, {}},
    {"Line", Kind::ObjRef, 45, {}},
    {"LineEvents", Kind::ObjRef, 55, {}},
    {"Lines", Kind::ObjRef, 46, {}},
};

// Expected bytes, with a mask of the alignment gaps whose content CDR leaves
// open (our ORB does not clear them).
struct Encoder
{
    // bytes and gaps grow together, one mark for each byte: 'x' for padding, '.' for content.
    std::string bytes;
    std::string gaps;

    // Pads to a multiple of four counted from base, the start of the enclosing encapsulation,
    // because CDR restarts alignment there. With base 0 and only the byte-order octet written,
    // three gap bytes follow.
    void align(std::size_t base)
    {
        while ((bytes.size() - base) % 4 != 0) {
            bytes.push_back('\0');
            gaps.push_back('x');
        }
    }
    void u32(std::size_t base, quint32 v)
    {
        align(base);
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(char((v >> (8 * i)) & 0xff));
            gaps.push_back('.');
        }
    }
    // The length counts the terminating NUL: "Base" is written as 5 followed by five bytes.
    void text(std::size_t base, const std::string& s)
    {
        u32(base, quint32(s.size() + 1));
        bytes += s;
        bytes.push_back('\0');
        gaps.append(s.size() + 1, '.');
    }
    // The type code itself: kind, then for complex kinds the length of the
    // parameter encapsulation and the encapsulation.
    void typeCode(std::size_t base, const TypeCase& c);
    // 14 is tk_objref. For Base, the octet, padding, kind and length fill bytes 0 to 11. The
    // parameters start at 12: octet and padding to 15, length 13 and "IDL:Base:1.0" with its NUL
    // to 32, padding to 35, then length 5 and "Base" with its NUL to 44. That makes 45 bytes in
    // all and an encapsulation length of 33.
    void objRef(std::size_t base, const std::string& name)
    {
        u32(base, 14);
        encapsulation(base, [&](std::size_t inner) {
            text(inner, "IDL:" + name + ":1.0");
            text(inner, name);
        });
    }
    // Writes length, byte-order octet and body. The length is known only after the body has run,
    // so a zero is written first and overwritten in place. It counts from the octet, not from the
    // length field. The body gets the new start and must pass it on as base, or its padding would
    // be wrong.
    template<typename F>
    void encapsulation(std::size_t base, F body)
    {
        u32(base, 0); // length, patched below
        const std::size_t lengthAt = bytes.size() - 4;
        const std::size_t inner = bytes.size();
        bytes.push_back('\1');
        gaps.push_back('.');
        body(inner);
        const quint32 length = quint32(bytes.size() - inner);
        for (int i = 0; i < 4; ++i)
            bytes[lengthAt + i] = char((length >> (8 * i)) & 0xff);
    }
};

void Encoder::typeCode(std::size_t base, const TypeCase& c)
{
    const std::string name = c.name;
    switch (c.kind) {
    case Kind::ObjRef:
        objRef(base, name);
        break;
    case Kind::Sequence:
        // 19 is tk_sequence. The element is a complete type code nested in this encapsulation, and
        // the final 0 means unbounded. Here the element ends 62 bytes into the encapsulation, two
        // gap bytes and the bound bring it to 68, and the 12 bytes in front make 80.
        u32(base, 19);
        encapsulation(base, [&](std::size_t inner) {
            objRef(inner, "ContainerItem");
            u32(inner, 0);
        });
        break;
    case Kind::Struct:
        u32(base, 15);
        encapsulation(base, [&](std::size_t inner) {
            text(inner, "IDL:" + name + ":1.0");
            text(inner, name);
            u32(inner, quint32(c.members.size()));
            // A member is its name followed by its type. A simple kind such as 4 has no
            // parameters, so no encapsulation follows it.
            for (const char* member : c.members) {
                text(inner, member);
                u32(inner, 4); // unsigned short
            }
        });
        break;
    case Kind::Enum:
        u32(base, 17);
        encapsulation(base, [&](std::size_t inner) {
            text(inner, "IDL:" + name + ":1.0");
            text(inner, name);
            u32(inner, quint32(c.members.size()));
            // Enum members are names alone; their values are their positions.
            for (const char* member : c.members)
                text(inner, member);
        });
        break;
    }
}

// The leading 1 says little-endian and takes part in the alignment, so the type code starts with
// base 0 and not 1. gaps must not be null.
std::string expectedEncapsulation(const TypeCase& c, std::string* gaps)
{
    Encoder e;
    e.bytes.push_back('\1');
    e.gaps.push_back('.');
    e.typeCode(0, c);
    *gaps = e.gaps;
    return e.bytes;
}

// The stream puts the byte-order octet in front by itself. The size is passed along because the
// data contains zero bytes.
std::string marshalled(CORBA::TypeCode_ptr tc)
{
    cdrEncapsulationStream stream;
    CORBA::TypeCode::marshalTypeCode(tc, stream);
    return std::string(static_cast<const char*>(stream.bufPtr()), stream.bufSize());
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that bytes from 0x80 up do not give a negative index into digits.
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

} // namespace

TEST(CallCenterTypeCodes, TableMatchesTheProtocolTypeByType)
{
    const auto& table = vcrm::CallCenterTypeCodes::all();
    ASSERT_EQ(table.size(), kTypes.size());
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
        const TypeCase& c = kTypes[i];
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(table[i].name, c.name);
        EXPECT_EQ(std::string(table[i].repositoryId), std::string("IDL:") + c.name + ":1.0");

        std::string gaps;
        const std::string expected = expectedEncapsulation(c, &gaps);
        std::string actual = marshalled(table[i].typeCode);
        // The encoder is held to the recorded size first, so a failure shows whether the
        // expectation or the ORB's output is off.
        EXPECT_EQ(expected.size(), c.size) << "our encoder disagrees with the protocol's size";
        ASSERT_EQ(actual.size(), c.size);
        // The expected bytes already have zeros in the gaps; clearing the same places here leaves
        // only defined content to compare.
        for (std::size_t b = 0; b < actual.size(); ++b) {
            if (gaps[b] == 'x')
                actual[b] = '\0';
        }
        EXPECT_EQ(hex(actual), hex(expected));
    }
}

TEST(CallCenterTypeCodes, BaseIsTheProtocolsLiteralText)
{
    const auto& base = vcrm::CallCenterTypeCodes::all()[9];
    std::string bytes = marshalled(base.typeCode);
    ASSERT_EQ(bytes.size(), 45u);
    bytes[1] = bytes[2] = bytes[3] = '\0'; // alignment after the byte order
    // Padding after the inner octet at byte 12, then after the repository id, whose 13 bytes end
    // at byte 32.
    bytes[13] = bytes[14] = bytes[15] = '\0';
    bytes[33] = bytes[34] = bytes[35] = '\0';
    EXPECT_EQ(hex(bytes),
              "010000000e00000021000000010000000d00000049444c3a426173653a312e3000000000050000004261736500");
}

TEST(CallCenterTypeCodes, KindsMembersAndSequenceBound)
{
    const auto& table = vcrm::CallCenterTypeCodes::all();
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
        const TypeCase& c = kTypes[i];
        SCOPED_TRACE(c.name);
        CORBA::TypeCode_ptr tc = table[i].typeCode;
        switch (c.kind) {
        case Kind::Sequence: {
            ASSERT_EQ(tc->kind(), CORBA::tk_sequence);
            EXPECT_EQ(tc->length(), 0u);
            // content_type() hands over a reference that must be released, hence the _var; tc
            // above is only borrowed from the table.
            CORBA::TypeCode_var element = tc->content_type();
            EXPECT_STREQ(element->id(), "IDL:ContainerItem:1.0");
            break;
        }
        case Kind::Struct:
        case Kind::Enum:
            ASSERT_EQ(tc->kind(), c.kind == Kind::Struct ? CORBA::tk_struct : CORBA::tk_enum);
            // Fatal, because the loop below indexes c.members by the type code's own count.
            ASSERT_EQ(tc->member_count(), c.members.size());
            for (CORBA::ULong m = 0; m < tc->member_count(); ++m)
                EXPECT_STREQ(tc->member_name(m), c.members[m]);
            break;
        case Kind::ObjRef:
            EXPECT_EQ(tc->kind(), CORBA::tk_objref);
            EXPECT_STREQ(tc->name(), c.name);
            break;
        }
    }
}

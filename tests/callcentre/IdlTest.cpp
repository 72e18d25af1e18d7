/*
 * Checks the text of the IDL file against two descriptions of it: a table written out here and the
 * type code of the event enumeration. parseIdl() reads the file afresh for each test and gives a
 * map from interface name to base, operations and one-way names. One test compares that map with
 * kInterfaces, the other compares the tail of Line's operations with the member names of the
 * enumeration.
 */
#include "callcentre/CallCenterTypeCodes.h"
#include "support/BuildPaths.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

// The interfaces as declared in CallCenter.idl: bases, own operations in
// declaration order, one-way flags.
namespace {

struct Interface
{
    QString base;
    QStringList operations;
    QStringList oneway;
};

// Works by regular expressions, so the IDL has to keep to the shapes they know. A body ends at the
// first closing brace, and a result type is a single word: an operation returning "unsigned long"
// would be missed and the count come out low. If the file can't be opened the map is empty, which
// fails the size check in one test and makes at() throw in the other.
std::map<QString, Interface> parseIdl()
{
    QFile file(vcrm::test::SourcePath(QStringLiteral("src/callcentre/idl/CallCenter.idl")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Comments go first, since a closing brace inside one would end the interface body early.
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    std::map<QString, Interface> result;
    const QRegularExpression head(QStringLiteral("interface\\s+(\\w+)\\s*(?::\\s*(\\w+))?\\s*\\{([^}]*)\\}"));
    // one declaration per line: [oneway] <type> <name>(<parameters>);
    const QRegularExpression operation(QStringLiteral("^\\s*(oneway\\s+)?[\\w:<>]+\\s+(\\w+)\\s*\\([^)]*\\)\\s*;"),
                                       QRegularExpression::MultilineOption);
    for (auto it = head.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        Interface& iface = result[match.captured(1)];
        iface.base = match.captured(2);
        for (auto ops = operation.globalMatch(match.captured(3)); ops.hasNext();) {
            const auto op = ops.next();
            iface.operations.append(op.captured(2));
            if (!op.captured(1).isEmpty())
                iface.oneway.append(op.captured(2));
        }
    }
    return result;
}

struct Expected
{
    const char* name;
    const char* base;
    int operations;
    QStringList oneway;
};

const std::vector<Expected> kInterfaces = {
    {"Base", "", 30, {}},
    {"BaseEvents", "", 2, {}},
    {"Environment", "Base", 9, {}},
    {"ContainerItem", "Base", 21, {}},
    {"ContainerItemEvents", "", 2, {"DoAdd", "DoDelete"}},
    {"Container", "ContainerItem", 36, {}},
    {"ContainerEvents", "", 3, {}},
    {"Database", "Base", 10, {}},
    {"RuleAction", "ContainerItem", 7, {}},
    {"Rule", "Container", 1, {}},
    {"Rules", "Container", 4, {}},
    {"TranslateRule", "ContainerItem", 8, {}},
    {"TranslateRules", "Container", 1, {}},
    {"Operator", "ContainerItem", 16, {}},
    {"Operators", "Container", 2, {}},
    {"Line", "ContainerItem", 104,
     {"Dial", "Answer", "CancelDial", "Hold", "Unhold", "BlindTransfer", "SetupTransfer", "CompleteTransfer",
      "CancelBusyCalls"}},
    {"LineEvents", "", 1, {"DoCallEvent"}},
    {"Lines", "Container", 4, {}},
};

} // namespace

TEST(CallCenterIdl, InterfacesBasesOperationCountsAndOneWays)
{
    const auto idl = parseIdl();
    ASSERT_EQ(idl.size(), kInterfaces.size());
    for (const Expected& e : kInterfaces) {
        SCOPED_TRACE(e.name);
        const auto it = idl.find(QString::fromLatin1(e.name));
        ASSERT_NE(it, idl.end());
        // An interface without a base has a null string here, which Qt compares as equal to the
        // empty one in the table.
        EXPECT_EQ(it->second.base, QString::fromLatin1(e.base));
        EXPECT_EQ(it->second.operations.size(), e.operations);
        EXPECT_EQ(it->second.oneway, e.oneway);
    }
}

TEST(CallCenterIdl, LineEventOperationsFollowTheEventEnumeration)
{
    // "Do" and each CallEventType member, Digit and Digits moved right after
    // Dialtone, none for AddressState and ForwardState, then DoCallEvent.
    const auto idl = parseIdl();
    const QStringList lineOps = idl.at(QStringLiteral("Line")).operations;
    CORBA::TypeCode_ptr events = vcrm::CallCenterTypeCodes::all()[8].typeCode;
    QStringList members;
    for (CORBA::ULong i = 0; i < events->member_count(); ++i)
        members.append(QString::fromLatin1(events->member_name(i)));
    members.removeOne(QStringLiteral("AddressState"));
    members.removeOne(QStringLiteral("ForwardState"));
    members.removeOne(QStringLiteral("Digit"));
    members.removeOne(QStringLiteral("Digits"));
    // Both are inserted right behind Dialtone, so the later insert stands first: Digits, then
    // Digit, gives Dialtone, Digit, Digits.
    members.insert(members.indexOf(QStringLiteral("Dialtone")) + 1, QStringLiteral("Digits"));
    members.insert(members.indexOf(QStringLiteral("Dialtone")) + 1, QStringLiteral("Digit"));
    QStringList expected;
    for (const QString& member : members)
        expected.append(QStringLiteral("Do") + member);
    expected.append(QStringLiteral("DoCallEvent"));
    // Line has 104 operations, so skipping 59 leaves 45: 44 made from members, then DoCallEvent.
    EXPECT_EQ(lineOps.mid(59), expected);
}

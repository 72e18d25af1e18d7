/*
 * Keeps the registered operators within a limit, sorts them and finds them by line. A registration
 * goes through makeItem, which makes room before it creates and activates the servant; itemRemoved
 * has the server undo an operator's links. Age is judged by serial, since sorting can change
 * positions.
 */
#include "callcentre/simulator/SimOperators.h"

#include "callcentre/simulator/SimLine.h"
#include "callcentre/simulator/SimOperator.h"
#include "callcentre/simulator/SimServer.h"

#include <algorithm>

namespace vcrm {

SimOperators::SimOperators(SimServer& server)
    : SimBaseServant(server, QStringLiteral("Operators"))
    , SimItemServant(server, QStringLiteral("Operators"))
    , SimContainerServant(server, QStringLiteral("Operators"))
{
}

SimOperator* SimOperators::operatorAt(int index) const
{
    // SimItemServant is a virtual base, from which static_cast cannot go down; a null item stays
    // null.
    return dynamic_cast<SimOperator*>(at(index));
}

SimItemServant* SimOperators::makeItem()
{
    // operators of clients that went away without signing off pile up: the
    // oldest registration gives way, so that the server keeps serving
    while (!items().empty() && int(items().size()) >= m_server.limits().operators) {
        // Searched afresh on each pass, because remove changes the items. With a limit of 1000 and
        // 1000 present, one goes and the new operator fits. The empty check above ends the loop
        // even for a limit of 0.
        const auto oldest = std::min_element(items().begin(), items().end(), [](SimItemServant* a, SimItemServant* b) {
            return dynamic_cast<SimOperator*>(a)->serial() < dynamic_cast<SimOperator*>(b)->serial();
        });
        remove(*oldest);
    }
    auto* op = new SimOperator(m_server, m_server.nextOperatorSerial());
    m_server.activate(op);
    return op;
}

void SimOperators::itemRemoved(SimItemServant* item)
{
    if (auto* op = dynamic_cast<SimOperator*>(item))
        m_server.forgetOperator(op);
}

CORBA::Boolean SimOperators::SortByCallsCount()
{
    // most calls first: the operator with the fewest waits longest
    enter("SortByCallsCount");
    std::lock_guard lock(m_server.mutex());
    // Strictly greater, as a sort needs: counts 2, 7, 5 become 7, 5, 2.
    sortItems([](const SimItemServant* a, const SimItemServant* b) {
        return dynamic_cast<const SimOperator*>(a)->callsCount() > dynamic_cast<const SimOperator*>(b)->callsCount();
    });
    return true;
}

CallCenter::ContainerItem_ptr SimOperators::GetItemByLine(CallCenter::Line_ptr value)
{
    enter("GetItemByLine", {m_server.describe(value)});
    std::lock_guard lock(m_server.mutex());
    const auto* line = dynamic_cast<const SimLine*>(m_server.servantOf(value));
    for (SimItemServant* item : items()) {
        auto* op = dynamic_cast<SimOperator*>(item);
        // Without the test of line, a nil or foreign reference would match the first operator that
        // has no line.
        if (line && op && op->line() == line)
            return itemReference(op);
    }
    return CallCenter::ContainerItem::_nil();
}

} // namespace vcrm

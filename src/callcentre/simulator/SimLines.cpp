/*
 * Answers questions about the simulated lines by phone number and remembers an operator as the
 * last contact of a number. Each remote request here calls enter first, then takes the server's
 * lock and trims the number before comparing it. Lines are found by scanning the container's
 * items, last contacts through a map whose entries each hold a counted servant reference.
 */
#include "callcentre/simulator/SimLines.h"

#include "callcentre/CorbaText.h"
#include "callcentre/simulator/SimLine.h"
#include "callcentre/simulator/SimOperator.h"
#include "callcentre/simulator/SimServer.h"

namespace vcrm {

SimLines::SimLines(SimServer& server)
    : SimBaseServant(server, QStringLiteral("Lines"))
    , SimItemServant(server, QStringLiteral("Lines"))
    , SimContainerServant(server, QStringLiteral("Lines"))
{
}

SimLines::~SimLines()
{
    for (auto& [number, op] : m_lastContacts)
        op->_remove_ref();
}

// The cast gives null when the item found is not a SimLine. No reference is added for the caller.
SimLine* SimLines::lineById(CORBA::Long deviceId) const
{
    return dynamic_cast<SimLine*>(findById(deviceId));
}

// The caller must hold the lock, which lineOperator needs and this method does not take. An
// operator stored for two numbers has two references here, so one is dropped per erased entry.
void SimLines::forgetOperator(SimOperator* op)
{
    for (auto it = m_lastContacts.begin(); it != m_lastContacts.end();) {
        if (it->second == op) {
            op->_remove_ref();
            it = m_lastContacts.erase(it);
        } else {
            ++it;
        }
    }
    for (SimItemServant* item : items()) {
        auto* line = dynamic_cast<SimLine*>(item);
        if (line->lineOperator() == op)
            line->setLineOperator(nullptr);
    }
}

CallCenter::ContainerItem_ptr SimLines::GetItemByDevicePhoneNumber(const char* number)
{
    enter("GetItemByDevicePhoneNumber", {SimServer::text(number)});
    std::lock_guard lock(m_server.mutex());
    const QString wanted = fromCorbaString(number).trimmed();
    for (SimItemServant* item : items()) {
        if (dynamic_cast<SimLine*>(item)->phoneNumber() == wanted)
            return itemReference(item);
    }
    return CallCenter::ContainerItem::_nil();
}

CallCenter::Operator_ptr SimLines::GetLastContact(const char* number)
{
    enter("GetLastContact", {SimServer::text(number)});
    std::lock_guard lock(m_server.mutex());
    // Using find instead of operator[] keeps a query for an unknown number from adding an entry.
    const auto it = m_lastContacts.find(fromCorbaString(number).trimmed());
    return referenceTo<CallCenter::Operator>(it == m_lastContacts.end() ? nullptr : it->second);
}

CallCenter::Operator_ptr SimLines::SetLastContact(const char* number, CallCenter::Operator_ptr value)
{
    enter("SetLastContact", {SimServer::text(number), m_server.describe(value)});
    std::lock_guard lock(m_server.mutex());
    const QString key = fromCorbaString(number).trimmed();
    auto* op = dynamic_cast<SimOperator*>(m_server.servantOf(value));
    // The existing entry goes first, so setting a known number again takes no extra room: with a
    // limit of 2 and numbers A and B stored, setting A evicts nothing and moves A behind B.
    const auto it = m_lastContacts.find(key);
    if (it != m_lastContacts.end()) {
        it->second->_remove_ref();
        m_lastContacts.erase(it);
        m_contactOrder.remove(key);
    }
    // When the value does not resolve to a SimOperator, op is null and the number is simply left
    // without a contact.
    if (op) {
        // the number that called longest ago gives way to a new one
        while (!m_contactOrder.empty() && int(m_lastContacts.size()) >= m_server.limits().lastContacts) {
            const auto oldest = m_lastContacts.find(m_contactOrder.front());
            oldest->second->_remove_ref();
            m_lastContacts.erase(oldest);
            m_contactOrder.pop_front();
        }
        op->_add_ref();
        m_lastContacts[key] = op;
        m_contactOrder.push_back(key);
    }
    return referenceTo<CallCenter::Operator>(op);
}

CORBA::Boolean SimLines::GetIsOuterLinePhoneNumber(const char* number)
{
    enter("GetIsOuterLinePhoneNumber", {SimServer::text(number)});
    std::lock_guard lock(m_server.mutex());
    const QString wanted = fromCorbaString(number).trimmed();
    // A line's number can be empty, so without this check a blank request would match an outer
    // line that has none.
    if (wanted.isEmpty())
        return false;
    for (SimItemServant* item : items()) {
        const auto* line = dynamic_cast<SimLine*>(item);
        if (line->isOuter() && line->phoneNumber() == wanted)
            return true;
    }
    return false;
}

} // namespace vcrm

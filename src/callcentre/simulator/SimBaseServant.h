#pragma once

#include "CallCenter.hh"

#include <QString>
#include <QStringList>

#include <memory>

namespace vcrm {

class SimServer;

// Base: what every simulated server object answers. A virtual base of every
// servant of the simulator; the most derived class constructs it.
class SimBaseServant : public virtual POA_CallCenter::Base
{
public:
    SimBaseServant(SimServer& server, QString journalName);

    const QString& journalName() const { return m_journalName; }
    QString objectName() const { return m_objectName; } // under the lock
    CORBA::Object_ptr self() const { return m_self.in(); } // not owned
    void setSelf(CORBA::Object_ptr self) { m_self = CORBA::Object::_duplicate(self); }
    // The id in the root POA while the servant is active there; null otherwise.
    const PortableServer::ObjectId* objectId() const { return m_objectId.get(); }
    void setObjectId(const PortableServer::ObjectId* id)
    {
        m_objectId.reset(id ? new PortableServer::ObjectId(*id) : nullptr);
    }
    // Sets the last error and reports it to the object's listener (made
    // outside the lock; a listener that fails is journalled).
    void raiseError(const QString& text);

    CallCenter::Environment_ptr GetEnvironment() override;
    void SetEnvironment(CallCenter::Environment_ptr env) override;
    CallCenter::Database_ptr GetDatabase() override;
    CallCenter::Rules_ptr GetRules() override;
    CallCenter::TranslateRules_ptr GetTranslateRules() override;
    CallCenter::Lines_ptr GetLines() override;
    CallCenter::Operators_ptr GetOperators() override;
    char* GetDatabaseReference() override;
    char* GetRulesReference() override;
    char* GetTranslateRulesReference() override;
    char* GetLinesReference() override;
    char* GetOperatorsReference() override;
    char* GetObjectName() override;
    void SetObjectName(const char* value) override;
    char* GetDescription() override;
    void SetDescription(const char* value) override;
    CORBA::Boolean GetEnabled() override;
    void SetEnabled(CORBA::Boolean value) override;
    char* GetLastError() override;
    void SetLastError(const char* value) override;
    CallCenter::BaseEvents_ptr GetBaseEventsListener() override;
    void SetBaseEventsListener(CallCenter::BaseEvents_ptr listener) override;
    CORBA::Boolean AssignFrom(CallCenter::Base_ptr source) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    CORBA::Long GetUpdateCount() override;
    CORBA::Boolean LoadFromIniFile(const char* fileName, const char* section) override;
    CORBA::Boolean SaveToIniFile(const char* fileName, const char* section) override;
    void DoError(const char* text, const char* detail) override;
    void DoChange() override;

protected:
    // Journals the request (see SimServer::enter).
    void enter(const char* operation, const QStringList& args = {});
    // The stringified reference of one of our objects; empty for none.
    QString referenceText(const SimBaseServant* servant) const;
    // A typed reference to one of our objects (nil for none).
    template<typename Interface>
    typename Interface::_ptr_type referenceTo(const SimBaseServant* servant) const
    {
        if (!servant || CORBA::is_nil(servant->self()))
            return Interface::_nil();
        return Interface::_narrow(servant->self());
    }

    SimServer& m_server;

private:
    std::shared_ptr<SimServer> m_keepAlive;
    const QString m_journalName;
    CORBA::Object_var m_self;
    std::unique_ptr<PortableServer::ObjectId> m_objectId;
    QString m_objectName;
    QString m_description;
    QString m_lastError;
    bool m_enabled = false;
    CORBA::Long m_updateCount = 0;
    CallCenter::BaseEvents_var m_listener;
};

} // namespace vcrm

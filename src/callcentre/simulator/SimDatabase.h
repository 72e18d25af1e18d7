#pragma once

#include "callcentre/simulator/SimBaseServant.h"

namespace vcrm {

// Database: present so that GetDatabase has an object to give, but a server
// object that runs SQL or tests connection strings for any peer is not
// something we serve: its own operations answer NO_IMPLEMENT.
class SimDatabase final : public virtual POA_CallCenter::Database, public virtual SimBaseServant
{
public:
    explicit SimDatabase(SimServer& server);

    char* GetConnectionString() override;
    void SetConnectionString(const char* value) override;
    CORBA::Boolean GetCryptConnectionString() override;
    void SetCryptConnectionString(CORBA::Boolean value) override;
    CORBA::Boolean GetConnected() override;
    CORBA::Boolean SetConnected(CORBA::Boolean value, CORBA::String_out errorText) override;
    CORBA::Boolean TestConnection(const char* connectionString, CORBA::String_out errorText) override;
    CORBA::Boolean GetFieldValues(const char* sql, const CallCenter::StringSeq& fieldNames,
                                  CallCenter::StringSeq& fieldValues) override;
    CORBA::Boolean GetFieldValue(const char* sql, const char* fieldName, char*& fieldValue) override;
    CORBA::Boolean ExecuteSQL(const char* sql) override;
};

} // namespace vcrm

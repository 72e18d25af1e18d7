#include "callcentre/simulator/SimDatabase.h"

#include "callcentre/simulator/SimServer.h"

namespace vcrm {

namespace {
[[noreturn]] void refuse()
{
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}
} // namespace

SimDatabase::SimDatabase(SimServer& server)
    : SimBaseServant(server, QStringLiteral("Database"))
{
}

// Texts that may hold credentials or SQL are not journalled.
char* SimDatabase::GetConnectionString()
{
    enter("GetConnectionString");
    refuse();
}

void SimDatabase::SetConnectionString(const char*)
{
    enter("SetConnectionString");
    refuse();
}

CORBA::Boolean SimDatabase::GetCryptConnectionString()
{
    enter("GetCryptConnectionString");
    refuse();
}

void SimDatabase::SetCryptConnectionString(CORBA::Boolean)
{
    enter("SetCryptConnectionString");
    refuse();
}

CORBA::Boolean SimDatabase::GetConnected()
{
    enter("GetConnected");
    refuse();
}

CORBA::Boolean SimDatabase::SetConnected(CORBA::Boolean, CORBA::String_out)
{
    enter("SetConnected");
    refuse();
}

CORBA::Boolean SimDatabase::TestConnection(const char*, CORBA::String_out)
{
    enter("TestConnection");
    refuse();
}

CORBA::Boolean SimDatabase::GetFieldValues(const char*, const CallCenter::StringSeq&, CallCenter::StringSeq&)
{
    enter("GetFieldValues");
    refuse();
}

CORBA::Boolean SimDatabase::GetFieldValue(const char*, const char*, char*&)
{
    enter("GetFieldValue");
    refuse();
}

CORBA::Boolean SimDatabase::ExecuteSQL(const char*)
{
    enter("ExecuteSQL");
    refuse();
}

} // namespace vcrm

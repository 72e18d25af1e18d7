#include "callcentre/simulator/SimEnvironment.h"

#include "callcentre/simulator/SimServer.h"

namespace vcrm {

SimEnvironment::SimEnvironment(SimServer& server)
    : SimBaseServant(server, QStringLiteral("Environment"))
{
}

CallCenter::ServerType SimEnvironment::GetServerType()
{
    enter("GetServerType");
    return m_server.type();
}

// The simulator keeps nothing in files or the registry, and a peer must not
// make it probe or write paths it names: these answer NO_IMPLEMENT.
char* SimEnvironment::GetIniFilesPath()
{
    enter("GetIniFilesPath");
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

void SimEnvironment::SetIniFilesPath(const char* path)
{
    enter("SetIniFilesPath", {SimServer::text(path)});
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

CORBA::Boolean SimEnvironment::GetIsDirectoryExists(const char* path)
{
    enter("GetIsDirectoryExists", {SimServer::text(path)});
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

CORBA::Boolean SimEnvironment::LoadFromRegistry()
{
    enter("LoadFromRegistry");
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

CORBA::Boolean SimEnvironment::SaveToRegistry()
{
    enter("SaveToRegistry");
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

CORBA::Boolean SimEnvironment::LoadFromIniFiles(const char* path)
{
    enter("LoadFromIniFiles", {SimServer::text(path)});
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

CORBA::Boolean SimEnvironment::SaveToIniFiles(const char* path)
{
    enter("SaveToIniFiles", {SimServer::text(path)});
    throw CORBA::NO_IMPLEMENT(0, CORBA::COMPLETED_NO);
}

CORBA::Boolean SimEnvironment::SetItemsEnvironment(CallCenter::Environment_ptr env)
{
    // every object of the simulator already belongs to its one environment
    enter("SetItemsEnvironment", {m_server.describe(env)});
    return true;
}

} // namespace vcrm

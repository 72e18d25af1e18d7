#pragma once

#include "callcentre/simulator/SimBaseServant.h"

namespace vcrm {

// Environment: the server's root object, registered under the environment's
// object name.
class SimEnvironment final : public virtual POA_CallCenter::Environment, public virtual SimBaseServant
{
public:
    explicit SimEnvironment(SimServer& server);

    CallCenter::ServerType GetServerType() override;
    char* GetIniFilesPath() override;
    void SetIniFilesPath(const char* path) override;
    CORBA::Boolean GetIsDirectoryExists(const char* path) override;
    CORBA::Boolean LoadFromRegistry() override;
    CORBA::Boolean SaveToRegistry() override;
    CORBA::Boolean LoadFromIniFiles(const char* path) override;
    CORBA::Boolean SaveToIniFiles(const char* path) override;
    CORBA::Boolean SetItemsEnvironment(CallCenter::Environment_ptr env) override;
};

} // namespace vcrm

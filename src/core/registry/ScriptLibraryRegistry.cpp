/*
 * Keeps the libraries in a list built on first use and runs them all against the given scripter.
 */
#include "core/registry/ScriptLibraryRegistry.h"

#include <vector>

namespace vcrm {

namespace {

std::vector<TScriptLibrary>& libraries()
{
    static std::vector<TScriptLibrary> all;
    return all;
}

} // namespace

void RegisterScriptLibrary(TScriptLibrary library)
{
    // Empty functions are dropped here, because ApplyScriptLibraries calls each entry without
    // testing it.
    if (library)
        libraries().push_back(std::move(library));
}

void ApplyScriptLibraries(ScriptEngine& scripter, QObject* owner)
{
    for (const TScriptLibrary& library : libraries())
        library(scripter, owner);
}

void ClearScriptLibraries()
{
    libraries().clear();
}

} // namespace vcrm

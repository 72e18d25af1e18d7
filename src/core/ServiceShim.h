#pragma once

#include <QString>

// Forwarders to services that are being built alongside (the version
// caption of the service utilities). Every use goes through here, so wiring
// the real one is a change in one file.
namespace vcrm::shim {

QString versionCaption();

} // namespace vcrm::shim

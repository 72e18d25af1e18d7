#pragma once

namespace vcrm {

class Connection;

// Adds the account columns that databases made by older versions of the
// program lack (how each server connection is secured and the approved
// certificate fingerprints). Nothing when they are there.
void EnsureMailAccountColumns(Connection& connection);

} // namespace vcrm

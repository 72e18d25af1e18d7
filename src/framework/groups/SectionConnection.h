#pragma once

namespace vcrm {

class Connection;

// The program's shared connection for the group and filter parts; throws
// Error when the program has none.
Connection& GroupsConnection();

} // namespace vcrm

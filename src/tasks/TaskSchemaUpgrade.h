#pragma once

namespace vcrm {

class Connection;

// Brings the task table of a database made by an older version up to this
// one: adds RealWorkSeconds (the seconds of work below a minute) when it is
// missing. Throws Error when the table cannot be changed.
void EnsureTaskColumns(Connection& Db);

// Adds the task indexes a database made by an older version lacks (those the
// reminder check reads by). Throws Error when the table cannot be changed.
void EnsureTaskIndexes(Connection& Db);

} // namespace vcrm

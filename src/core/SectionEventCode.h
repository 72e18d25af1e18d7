#pragma once

namespace vcrm {

// The numbered events a section's parts broadcast through their dispatchers.
// Codes are grouped by the part that sends them, so a handler can tell the
// sender's kind from the hundreds digit.
using TSectionEventCode = int;

// data frame
inline constexpr TSectionEventCode seRecordChanged = 0;
inline constexpr TSectionEventCode seDataRefresh = 1;
// group tree
inline constexpr TSectionEventCode seGroupChanged = 100;
inline constexpr TSectionEventCode seGroupAdded = 101;
inline constexpr TSectionEventCode seGroupEdited = 102;
inline constexpr TSectionEventCode seGroupDeleted = 103;
inline constexpr TSectionEventCode seGroupsRefreshed = 104;
inline constexpr TSectionEventCode seItemsDropped = 105;
// actions panel
inline constexpr TSectionEventCode seActionClicked = 200;
inline constexpr TSectionEventCode seActionAdded = 201;
inline constexpr TSectionEventCode seActionEdited = 202;
inline constexpr TSectionEventCode seActionDeleted = 203;
inline constexpr TSectionEventCode seActionsLoaded = 204;
// reports panel
inline constexpr TSectionEventCode seReportsLoaded = 300;
// filter panel
inline constexpr TSectionEventCode seFilterApplied = 400;
inline constexpr TSectionEventCode seGroupFilterChanged = 401;
// additional information
inline constexpr TSectionEventCode seAddInfoChanged = 500;
// item groups
inline constexpr TSectionEventCode seItemGroupsChanged = 601;

} // namespace vcrm

#pragma once

#include "framework/templates/DetailPageRegistry.h"

#include <vector>

namespace vcrm {

class DataGrid;

// The pages of a company's History panel that the customers subsystem makes
// itself: additional information, attached files, description and access
// rights, in this order. Companies is the section's grid: the rights page
// grants on its chosen companies.
std::vector<TDetailPageFactory> CompanyHistoryPages(DataGrid* Companies);

// The table names the pages work on.
namespace CompanyHistory {
inline constexpr int kSectionId = 1;
inline constexpr const char* kInfoTable = "cm_CompanyInfo";
inline constexpr const char* kFileLinkTable = "cm_FileInCompany";
inline constexpr const char* kDescriptionTable = "cm_Company";
inline constexpr const char* kRightsTable = "cm_admCompanyRight";
} // namespace CompanyHistory

} // namespace vcrm

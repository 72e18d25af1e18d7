#pragma once

#include "core/sql/TSQLBoundText.h"
#include "framework/templates/DetailPageRegistry.h"

#include <functional>
#include <vector>

namespace vcrm {

class DataGrid;

// What the pages of a company's History panel need of the Companies section.
struct TCompanyHistoryHost
{
    DataGrid* Companies = nullptr; // the section's grid: the rights page grants on its chosen companies
    std::function<QString()> CompanyName;    // the current company's name
    std::function<void()> MembershipsChanged; // after the company left groups
};

// The pages of a company's History panel that the customers subsystem makes
// itself, by their order among the panel's pages: contacts, activities,
// groups, sources, loyalty, plans, interests, additional information,
// attached files, description, access rights, phones, associations and
// price types. The tasks, projects, documents, campaigns and product lines
// come from their subsystems through the registry.
std::vector<TDetailPageFactory> CompanyHistoryPages(const TCompanyHistoryHost& Host);

// The contacts of company CompanyId the user may read (no password column).
TSQLBoundText CompanyContactsStatement(qint64 CompanyId, qint64 UserId, bool IsAdmin);

// The table names the pages work on.
namespace CompanyHistory {
inline constexpr int kSectionId = 1;
inline constexpr const char* kInfoTable = "cm_CompanyInfo";
inline constexpr const char* kFileLinkTable = "cm_FileInCompany";
inline constexpr const char* kDescriptionTable = "cm_Company";
inline constexpr const char* kRightsTable = "cm_admCompanyRight";
} // namespace CompanyHistory

} // namespace vcrm

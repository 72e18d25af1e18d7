#pragma once

namespace vcrm {

// The data version cm_DataVersion states for a database installed now
// (SchemaInstaller::install): the last step of the data upgrade this program
// knows (StarterData). A database without the table states version 0.
inline constexpr int kDataVersion = 8;

// The script of db/ holding the reports the program runs by their codes; the
// data upgrade runs it on a database that lacks them.
inline constexpr const char kBillReportScript[] = ":/db/91_bill_report.sql";

} // namespace vcrm

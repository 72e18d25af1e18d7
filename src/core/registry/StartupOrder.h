#pragma once

namespace vcrm {

// The places of the long-lived objects in the start-up order (see
// DataModuleRegistry): each layer and subsystem registers its modules under
// its own number, so the order stays the same whichever subsystems a program
// is built with.
namespace StartupOrder {
inline constexpr int MainWindow = 0;
inline constexpr int Progress = 1;
inline constexpr int Main = 2;
inline constexpr int Connection = 3;
inline constexpr int AddInfo = 4;
inline constexpr int Sales = 5;
inline constexpr int Admin = 6;
inline constexpr int Modify = 7;
inline constexpr int Report = 8;
inline constexpr int Task = 9;
inline constexpr int Email = 10;
inline constexpr int Checker = 11;
inline constexpr int Duplicate = 12;
inline constexpr int Plugin = 13;
inline constexpr int Marketing = 14;
inline constexpr int CallCenter = 15;
inline constexpr int Section = 16;
inline constexpr int Products = 17;
inline constexpr int Documents = 18;
inline constexpr int Library = 19;
inline constexpr int Calculations = 20;
inline constexpr int Options = 21;
inline constexpr int PageControlProperties = 22;
inline constexpr int ChangeLogOptions = 23;
} // namespace StartupOrder

} // namespace vcrm

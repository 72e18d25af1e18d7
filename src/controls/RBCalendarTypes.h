#pragma once

#include <QObject>

namespace vcrm {

// Enumerations of the multi-month calendar under the names the forms store.
namespace RBCalendarTypes {
Q_NAMESPACE

// How the mouse selects: not at all, one day per click, the clicked row's
// week, a drag that grows to the whole month once it spans a week, or any
// dragged range of days.
enum TRBCSelectionKind { skNone, skSingleDay, skWeek, skProgressive, skFree };
Q_ENUM_NS(TRBCSelectionKind)

// The weekday of the first column.
enum TRBCFirstWeekDay { fwdSunday, fwdMonday, fwdTuesday, fwdWednesday, fwdThursday, fwdFriday, fwdSaturday };
Q_ENUM_NS(TRBCFirstWeekDay)

enum TBorderStyle { bsNone, bsSingle };
Q_ENUM_NS(TBorderStyle)

} // namespace RBCalendarTypes

using RBCalendarTypes::TBorderStyle;
using RBCalendarTypes::TRBCFirstWeekDay;
using RBCalendarTypes::TRBCSelectionKind;

} // namespace vcrm

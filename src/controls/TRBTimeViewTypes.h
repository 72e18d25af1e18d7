#pragma once

#include <QFlags>

namespace vcrm {

// Times of the view are day fractions; one minute of them.
constexpr double kTimeViewMinute = 1.0 / 1440.0;

// Minutes per ruler mark.
enum class TRBTVRulerMarkMinutes { rmm5Minutes, rmm6Minutes, rmm10Minutes, rmm15Minutes, rmm30Minutes, rmm60Minutes };
int rulerMarkMinutesValue(TRBTVRulerMarkMinutes marks);

// How the ruler writes the hours; tfLocaleDefault follows the locale's clock.
enum class TRBTVTimeFormat { tfLocaleDefault, tf12Hours, tf24Hours };

enum class TRBTVBorderStyle { bsNone, bsSingle };

enum TRBTVOption {
    tvoTimeSelection = 0x001,
    tvoMutipleDaySelection = 0x002,
    tvoItemsSelection = 0x004,
    tvoShowDaysGapCover = 0x008,
    tvoAutoTimeScaleAdjust = 0x010,
    tvoItemsBelowMark = 0x020,
    tvoItemsAboveMark = 0x040,
    tvoSnapItemToItem = 0x080,
    tvoSnapItemToWorkingHours = 0x100,
};
Q_DECLARE_FLAGS(TRBTVOptions, TRBTVOption)

// What the user may drag.
enum TRBTVDragOption {
    doBeginWork = 0x01,
    doEndWork = 0x02,
    doItemStart = 0x04,
    doItemStartToOtherDay = 0x08,
    doItemEnd = 0x10,
    doItemEndToOtherDay = 0x20,
    doItem = 0x40,
    doItemToOtherDay = 0x80,
};
Q_DECLARE_FLAGS(TRBTVDragOptions, TRBTVDragOption)

// Which operations show a drag hint.
enum TRBTVHintsOption {
    hoSelection = 0x01,
    hoAllDaySelection = 0x02,
    hoItemStartDrag = 0x04,
    hoItemEndDrag = 0x08,
    hoItemDrag = 0x10,
    hoBeginWorkDrag = 0x20,
    hoEndWorkDrag = 0x40,
};
Q_DECLARE_FLAGS(TRBTVHintsOptions, TRBTVHintsOption)

// Which parts the owner draws through the view's draw events.
enum TRBTVCustomDrawOption {
    cdoCaptions = 0x1,
    cdoItems = 0x2,
    cdoRuler = 0x4,
    cdoDays = 0x8,
};
Q_DECLARE_FLAGS(TRBTVCustomDrawOptions, TRBTVCustomDrawOption)

// The phase of a drag reported to the drag events.
enum class TRBTVDragMode { dmBegin = 0, dmMove = 1, dmEnd = 2 };

// What lies under the mouse (the hot zone of the last mouse move).
enum class TRBTVHitZone { None, BeginWork, EndWork, ItemStart, ItemEnd, ItemBody, TopSpace, TimeArea };

} // namespace vcrm

Q_DECLARE_OPERATORS_FOR_FLAGS(vcrm::TRBTVOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(vcrm::TRBTVDragOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(vcrm::TRBTVHintsOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(vcrm::TRBTVCustomDrawOptions)

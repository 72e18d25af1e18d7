#pragma once

#include <QString>

#include <array>

namespace vcrm {

class DataSet;

// One report filter kind.
struct TFilterRec
{
    QString Caption;       // translated, shown in pick lists
    QString SQLTemplate;   // "#SIGN#" and "#VALUE#"; the date kind's column placeholder
    vcrm::DataSet* DataSet = nullptr; // lookup rows with ID and Name; none for the date kind (not owned)
    int Kind = 0;          // 1 date page, 2 data-set page, 3 employee page, 0 empty slot
    QString Code;          // the slot's number before sorting; what filter sets store
};

inline constexpr int kFilterTypeCount = 24;
inline constexpr int kDateFilterKind = 1;
inline constexpr int kDataSetFilterKind = 2;
inline constexpr int kEmployeeFilterKind = 3;

// The table of filter kinds, sorted by caption by FillFilterTypes.
extern std::array<TFilterRec, kFilterTypeCount> FilterTypes;

// Rebuilds FilterTypes: the 21 kinds in the slots of their codes (18 to 20
// stay empty), each slot's Code its number, then the slots sorted by their
// captions compared as byte strings (the three empty slots first). The
// lookup datasets are those of the data modules created so far.
void FillFilterTypes();

// The slot whose Code is `code` (exact text), or nullptr.
const TFilterRec* FindFilterType(const QString& code);

} // namespace vcrm

#pragma once

#include <QString>

#include <array>
#include <functional>

namespace vcrm {

class DataSet;

// One system dictionary as the additional-information parts offer it: its
// code for ShowDictionary, its translated caption and its lookup dataset.
struct TSystemDictionaryDescription
{
    int Number = 0;
    QString Caption;
    ::vcrm::DataSet* DataSet = nullptr; // not owned; none while its module is not part of the program
};

inline constexpr int kSystemDictionaryCount = 53;

// Indexes 1 to 53 (index 0 is unused), filled once at the end of start-up by
// FillSystemDictionaries and then sorted by caption.
extern std::array<TSystemDictionaryDescription, kSystemDictionaryCount + 1> SystemDictionaries;

// Fills the 53 entries from the data modules that exist (entries 25, 35 and
// 36 stay empty) and sorts them by caption, locale-aware and case-sensitive,
// so the empty entries come first.
void FillSystemDictionaries();
// The lookup dataset of a dictionary that a subsystem keeps (product types,
// products...): asked for when the entries are filled. A later registration
// for the same number replaces the earlier one.
void RegisterSystemDictionaryDataSet(int Number, std::function<::vcrm::DataSet*()> Get);
// The index (1 to 53) of the first entry with that number, or -1.
int FindSystemDictionary(int Number);

} // namespace vcrm

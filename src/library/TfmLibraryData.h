#pragma once

#include "framework/TfmSectionData.h"

namespace vcrm {

// The list of library items: besides the standard columns the item's code,
// key words and library type; the library item card edits its records.
class TfmLibraryData : public TfmSectionData
{
    Q_OBJECT
public:
    TfmLibraryData(QWidget* Owner, const QString& RegistryKey, int SectionId);
    ~TfmLibraryData() override;

protected:
    void BuildEngine(int TypeId) override;
};

} // namespace vcrm

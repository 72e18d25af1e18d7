#pragma once

#include "framework/templates/TfmSectionTemplate.h"

namespace vcrm {

class TfmLibraryData;

// The Library section: the library items with their groups, filter and
// reports, and the detail pages of the current item (files, description,
// access, additional information).
class TfmLibrary : public TfmSectionTemplate
{
    Q_OBJECT
public:
    TfmLibrary(QWidget* Owner, const QString& KeyName, int SectionId = 10);
    ~TfmLibrary() override;

    TfmLibraryData& LibraryData() const;

    void Initialize() override;
    void Activate() override;
};

// The key the Library section keeps its layout under for the logged-in user.
QString LibraryStorageKey();
// The Library section made, initialized and activated over Owner.
TfmLibrary* CreateLibraryFrame(QWidget* Owner);

} // namespace vcrm

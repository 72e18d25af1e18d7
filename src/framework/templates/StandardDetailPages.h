#pragma once

#include "framework/templates/DetailPageRegistry.h"

#include <QString>

#include <functional>

namespace vcrm {

class CustomGrid;
class IDetailPage;
class TWebTabSheet;
class TfmAddInfo;
class TfmFile;
class TfmSubjectRights;

// Makes the content of a detail page on its sheet.
using DetailPageMaker = std::function<IDetailPage*(TWebTabSheet& Sheet)>;

// A detail page of a section, by its key, caption key and order.
TDetailPageFactory SectionDetailPage(int SectionId, const QString& Key, const QString& Caption, int Order,
                                     DetailPageMaker Create);

// The detail pages every record section has, each one frame told the current
// record (editable only with a record the user may change). Prepare, when
// given, is called once on the new frame (to connect it, for one).

// Additional information kept in InfoTable for the section InfoSection.
DetailPageMaker AddInfoPageMaker(const QString& InfoTable, int InfoSection,
                                 std::function<void(TfmAddInfo&)> Prepare = {});
// Files attached through LinkTable.
DetailPageMaker FilesPageMaker(const QString& LinkTable, std::function<void(TfmFile&)> Prepare = {});
// The record's description in the shared rich-text editor (DescriptionTable
// holds it), moved onto the page whenever it is shown; without a record the
// page keeps what it showed.
DetailPageMaker DescriptionPageMaker(const QString& DescriptionTable);
// Access rights in RightsTable; SubjectGrid gives the section's list when the
// page is made.
DetailPageMaker RightsPageMaker(const QString& RightsTable, std::function<CustomGrid*()> SubjectGrid,
                                std::function<void(TfmSubjectRights&)> Prepare = {});

} // namespace vcrm

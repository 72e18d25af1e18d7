/*
 * Builds the detail pages that record sections share. Each maker only stores its settings in a
 * function; the frame is created when that function is called with a sheet, which TDetailsPanel
 * does the first time it tells the page a record. The frame gets its table first, then the
 * caller's Prepare, and is then hosted. The callback given to SetShow passes the record and the
 * right to edit on to it.
 */
#include "framework/templates/StandardDetailPages.h"

#include "forms/TfmSubjectRights.h"
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/templates/TFramePage.h"
#include "framework/templates/SectionTemplateTools.h"

namespace vcrm {

TDetailPageFactory SectionDetailPage(int SectionId, const QString& Key, const QString& Caption, int Order,
                                     DetailPageMaker Create)
{
    TDetailPageFactory f;
    f.SectionId = SectionId;
    f.Key = Key;
    f.Caption = Caption;
    f.Order = Order;
    f.Create = std::move(Create);
    return f;
}

DetailPageMaker AddInfoPageMaker(const QString& InfoTable, int InfoSection, std::function<void(TfmAddInfo&)> Prepare)
{
    // Captured by value, because the function runs long after the maker has returned and its
    // reference parameters may be gone.
    return [InfoTable, InfoSection, Prepare](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* p = new TFramePage(Sheet);
        auto* info = new TfmAddInfo(nullptr);
        info->SetInfoTable(InfoTable, InfoSection);
        if (Prepare)
            Prepare(*info);
        p->Host(info);
        p->SetShow([info](bool editable, qint64 id) {
            // An id of 0 means no record, so (true, 0) gives a read-only frame. Editable is set
            // before the id, so it already fits the record when SetSubjectId runs.
            info->Editable = editable && id > 0;
            info->SetSubjectId(id);
        });
        return p;
    };
}

DetailPageMaker FilesPageMaker(const QString& LinkTable, std::function<void(TfmFile&)> Prepare)
{
    return [LinkTable, Prepare](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* p = new TFramePage(Sheet);
        auto* files = new TfmFile(nullptr);
        files->SetLinkTable(LinkTable);
        if (Prepare)
            Prepare(*files);
        p->Host(files);
        p->SetShow([files](bool editable, qint64 id) {
            files->Editable = editable && id > 0;
            files->SetSubjectId(id);
        });
        return p;
    };
}

DetailPageMaker DescriptionPageMaker(const QString& DescriptionTable)
{
    return [DescriptionTable](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* p = new TFramePage(Sheet);
        p->setObjectName(QStringLiteral("pnlDescription"));
        // The page hosts no frame of its own, so the callback captures the page itself as the
        // place for the shared editor. ShowRichText takes the opposite flag, hence !editable.
        p->SetShow([p, DescriptionTable](bool editable, qint64 id) {
            if (id > 0)
                ShowRichText(p, DescriptionTable, id, !editable);
        });
        return p;
    };
}

DetailPageMaker RightsPageMaker(const QString& RightsTable, std::function<CustomGrid*()> SubjectGrid,
                                std::function<void(TfmSubjectRights&)> Prepare)
{
    return [RightsTable, SubjectGrid, Prepare](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* p = new TFramePage(Sheet);
        auto* rights = new TfmSubjectRights(nullptr);
        rights->SetRightsTable(RightsTable);
        // Asked for here and not when the maker is built, so the section's list may be created in
        // between; an empty function gives null.
        rights->SubjectGrid = SubjectGrid ? SubjectGrid() : nullptr;
        // Set before Prepare runs, so a section can still replace it there.
        rights->RunRefresh = PageListRefresh(rights->grdRights());
        if (Prepare)
            Prepare(*rights);
        p->Host(rights);
        p->SetShow([rights](bool editable, qint64 id) {
            rights->Editable = editable && id > 0;
            rights->ShowRights(id);
        });
        return p;
    };
}

} // namespace vcrm

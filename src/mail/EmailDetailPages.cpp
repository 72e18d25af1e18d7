/*
 * Registers the detail pages of section 9 and decides who may change a message's access rights.
 * Each registration carries a factory that receives the tab sheet and returns the page; the three
 * link pages share one class and differ only in their Kind. The rights page hosts a general rights
 * frame, pointed at the message rights table, and works out anew on each show whether it may be
 * edited.
 */
#include "mail/EmailDetailPages.h"

#include "controls/TWebTabSheet.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "forms/TfmSubjectRights.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/TFramePage.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "mail/TfmMessageDetail.h"
#include "mail/TfmMessageLinks.h"
#include "platform/grid/DataGrid.h"
#include "framework/templates/SectionTemplateTools.h"

namespace vcrm {

namespace {

constexpr int kEmailSection = 9;
const QString kMessageRights = QStringLiteral("cm_admMessageRight");

void registerPage(const char* Key, const char* Caption, int Order,
                  std::function<IDetailPage*(TWebTabSheet& Sheet)> Create)
{
    TDetailPageFactory page;
    page.SectionId = kEmailSection;
    page.Key = QString::fromLatin1(Key);
    page.Caption = QString::fromLatin1(Caption);
    page.Order = Order;
    page.Create = std::move(Create);
    RegisterDetailPage(page);
}

IDetailPage* links(TWebTabSheet& Sheet, TfmMessageLinks::Kind Kind)
{
    return new TfmMessageLinks(Sheet, Kind); // the sheet owns it
}

// The message list of the section that holds the page: the rights page's
// Add grants on the messages chosen there.
DataGrid* sectionGrid(const QWidget* Page)
{
    // Starts at the page's parent and climbs until a TfmInnerTemplate is met, so the nearest
    // enclosing section wins. A null page, or one outside such a section, gives null.
    for (QWidget* w = Page ? Page->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* section = qobject_cast<TfmInnerTemplate*>(w))
            return section->grdData();
    return nullptr;
}

IDetailPage* rights(TWebTabSheet& Sheet)
{
    auto* page = new TFramePage(Sheet);
    auto* frame = new TfmSubjectRights(nullptr);
    frame->setObjectName(QStringLiteral("fmMessageRights"));
    frame->SetRightsTable(kMessageRights);
    frame->RunRefresh = PageListRefresh(frame->grdRights());
    page->Host(frame);
    // The callback holds plain pointers to the page and the frame, so both must live for as long
    // as it can be called.
    page->SetShow([page, frame](bool, qint64 id) {
        // The grid is looked up on show, when the page can be reached through its parents, and is
        // tried again on later shows until one is found.
        if (!frame->SubjectGrid)
            frame->SubjectGrid = sectionGrid(page);
        // whatever the section may do, the rights of a message change only
        // with write right on it
        frame->Editable = id > 0 && MayChangeMessageRights(id);
        // Editable is set before the rows are shown, and any id below 1 is passed on as 0.
        frame->ShowRights(id > 0 ? id : 0);
    });
    return page;
}

} // namespace

// Refuses ids below 1 even for an administrator. Other users need a right of at least kRightWrite
// on this very message, and without dmAdmin, which reads that right, the answer is false.
bool MayChangeMessageRights(qint64 MessageId)
{
    if (MessageId <= 0)
        return false;
    if (CurrentUserIsAdmin)
        return true;
    return dmAdmin && dmAdmin->GetRights(kMessageRights, MessageId, CurrentUserID) >= kRightWrite;
}

void RegisterEmailDetailPages()
{
    registerPage("tsMessage", "dMessage", 10,
                 [](TWebTabSheet& sheet) -> IDetailPage* { return new TfmMessageDetail(sheet); });
    registerPage("tsCompany", "dCompany", 20,
                 [](TWebTabSheet& sheet) { return links(sheet, TfmMessageLinks::Kind::Companies); });
    registerPage("tsContact", "dContact", 30,
                 [](TWebTabSheet& sheet) { return links(sheet, TfmMessageLinks::Kind::Contacts); });
    registerPage("tsSales", "dProject", 40,
                 [](TWebTabSheet& sheet) { return links(sheet, TfmMessageLinks::Kind::Projects); });
    registerPage("tsRights", "dAccess", 50, rights);
}

} // namespace vcrm

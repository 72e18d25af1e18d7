#include "customers/CompanyHistoryPages.h"

#include "core/services/IMainWindow.h"
#include "forms/TfmSubjectRights.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/templates/StandardDetailPages.h"
#include "platform/grid/DataGrid.h"

#include <QPointer>

#include <type_traits>

namespace vcrm {

namespace {

// The creator of a file or a user with rights: shown in the Contacts section
// (page 0), when the program has one.
void openContact(qint64 ContactId)
{
    if (IMainWindow* window = MainWindow(); window && ContactId > 0)
        window->OpenContacts(int(ContactId), 0);
}

} // namespace

std::vector<TDetailPageFactory> CompanyHistoryPages(DataGrid* Companies)
{
    using namespace CompanyHistory;
    const auto toContact = [](auto& Frame) {
        QObject::connect(&Frame, &std::remove_reference_t<decltype(Frame)>::goToContactRequested, &Frame,
                         [](qint64 id) { openContact(id); });
    };
    QPointer<DataGrid> grid(Companies);
    std::vector<TDetailPageFactory> pages;
    pages.push_back(SectionDetailPage(kSectionId, QStringLiteral("tsAddInfo"), QStringLiteral("dProfile"), 130,
                                      AddInfoPageMaker(QString::fromLatin1(kInfoTable), kSectionId)));
    pages.push_back(SectionDetailPage(kSectionId, QStringLiteral("tsFile"), QStringLiteral("dFiles"), 140,
                                      FilesPageMaker(QString::fromLatin1(kFileLinkTable), toContact)));
    pages.push_back(SectionDetailPage(kSectionId, QStringLiteral("tsDescription"), QStringLiteral("dDescription"),
                                      150, DescriptionPageMaker(QString::fromLatin1(kDescriptionTable))));
    pages.push_back(SectionDetailPage(kSectionId, QStringLiteral("tsRights"), QStringLiteral("dAccess"), 160,
                                      RightsPageMaker(QString::fromLatin1(kRightsTable),
                                                      [grid]() -> CustomGrid* { return grid.data(); }, toContact)));
    return pages;
}

} // namespace vcrm

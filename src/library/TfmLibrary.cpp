#include "library/TfmLibrary.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/TEventsDispatcher.h"
#include "framework/TfmSectionData.h"
#include "platform/grid/DataGrid.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/templates/IDetailPage.h"
#include "framework/templates/StandardDetailPages.h"
#include "framework/templates/TDetailsPanel.h"
#include "library/TfmLibraryData.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"

namespace vcrm {

namespace {

constexpr int kLibrarySection = 10;

// A page that may be changed by whoever has the write right on the current
// item, whether or not the section itself was set read-only (the files and
// the access rights of an item).
class WriteRightPage : public IDetailPage
{
public:
    WriteRightPage(IDetailPage* Inner, std::function<bool()> Writable)
        : m_inner(Inner)
        , m_writable(std::move(Writable))
    {
    }
    QWidget* Widget() override { return m_inner->Widget(); }
    void ShowRecord(bool, qint64 Id) override { m_inner->ShowRecord(Id > 0 && m_writable(), Id); }

private:
    IDetailPage* m_inner; // a widget on the sheet, which owns it
    std::function<bool()> m_writable;
};

DetailPageMaker withWriteRight(DetailPageMaker Inner, std::function<bool()> Writable)
{
    return [Inner, Writable](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* page = new WriteRightPage(Inner(Sheet), Writable);
        // the wrapper lives as long as its sheet
        QObject::connect(&Sheet, &QObject::destroyed, [page] { delete page; });
        return page;
    };
}

} // namespace

QString LibraryStorageKey()
{
    return QStringLiteral("Library\\%1").arg(CurrentUserID);
}

TfmLibrary* CreateLibraryFrame(QWidget* Owner)
{
    auto* frame = new TfmLibrary(Owner, LibraryStorageKey(), kLibrarySection);
    frame->Initialize();
    frame->Activate();
    return frame;
}

TfmLibrary::TfmLibrary(QWidget* Owner, const QString& KeyName, int SectionId)
    : TfmSectionTemplate(Owner, KeyName, SectionId)
{
    setObjectName(QStringLiteral("fmLibrary"));
    DataFrameClass = [](QWidget* owner, const QString& key, int section) -> std::unique_ptr<TfmSectionData> {
        return std::make_unique<TfmLibraryData>(owner, key, section);
    };
    const auto writable = [this] { return Data() && Data()->DeleteAllowed(); };
    std::vector<TDetailPageFactory> pages;
    pages.push_back(SectionDetailPage(SectionId, QStringLiteral("tsFiles"), QStringLiteral("tsFiles"), 10,
                                      withWriteRight(FilesPageMaker(QStringLiteral("cm_FileInLibrary")), writable)));
    pages.push_back(SectionDetailPage(SectionId, QStringLiteral("tsDescription"), QStringLiteral("tsDescription"), 20,
                                      DescriptionPageMaker(QStringLiteral("cm_LibraryItem"))));
    pages.push_back(SectionDetailPage(
        SectionId, QStringLiteral("tsAccess"), QStringLiteral("tsAccess"), 30,
        withWriteRight(RightsPageMaker(QStringLiteral("cm_admLibraryRight"),
                                       [this]() -> CustomGrid* { return Data() ? &Data()->GetGrid() : nullptr; }),
                       writable)));
    // a changed value reads the item's row again
    pages.push_back(SectionDetailPage(
        SectionId, QStringLiteral("tsAddInfo"), QStringLiteral("pAddInfo"), 40,
        AddInfoPageMaker(QStringLiteral("cm_LibraryInfo"), kLibrarySection,
                         [this](TfmAddInfo& frame) { frame.Dispatcher().AddListener(this); })));
    CreateDetailsPanel(std::move(pages));
}

TfmLibrary::~TfmLibrary()
{
    // a description being typed is kept; a failure to store it must not stop the close
    try {
        PostRichText();
    } catch (...) {
    }
}

TfmLibraryData& TfmLibrary::LibraryData() const
{
    return static_cast<TfmLibraryData&>(*Data());
}

void TfmLibrary::Initialize()
{
    TfmSectionTemplate::Initialize();
    SetCaption(TranslateText(QStringLiteral("Library")));
    SetCaptionBitmap(drawnIcon(DrawnIcon::Library).pixmap(32, 32)); // the Library button's picture
}

void TfmLibrary::Activate()
{
    // the additional information is the page shown first, until the user
    // arranged the pages himself
    const bool arranged = Registry().keyExists(TStorage::defaultRoot() + u'\\' + KeyPrefix() + QStringLiteral("Details"));
    TfmSectionTemplate::Activate();
    if (!arranged && DetailsPanel())
        if (TWebTabSheet* info = DetailsPanel()->Page(QStringLiteral("tsAddInfo")))
            SetActiveDetailsPage(info);
}

} // namespace vcrm

#include "moc_TfmLibrary.cpp"

/*
 * Builds the products section: the product list from the section template, a details panel with
 * pages for the selected product, and an ABC analysis tab beside the list. The constructor only
 * describes the detail pages; their Create callbacks build the frames and restore the grid
 * layouts, which SaveLayout stores under the same keys. CreateProductsFrame runs the required
 * order of construction, Initialize and Activate, and serves both the section and the picker.
 * Record changes arrive through HandleEvent, which refreshes the ABC page while that tab is in
 * front.
 */
#include "products/TfmProduct.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/SectionEventCode.h"
#include "core/TEventsDispatcher.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/templates/IDetailPage.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/StandardDetailPages.h"
#include "framework/templates/TDetailsPanel.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "products/TfmPicture.h"
#include "products/TfmProductData.h"
#include "products/TfmProductAnalogues.h"
#include "products/TfmProductIntegration.h"
#include "products/TfmProductPrices.h"
#include "sales/TfmABC.h"

#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kProductsSection = 5;
constexpr int kABCProducts = 2;

// The page object lives as long as its sheet.
IDetailPage* keptBy(TWebTabSheet& Sheet, IDetailPage* Page)
{
    // For adapters that are not widgets and so have no Qt parent to delete them. The sheet deletes
    // its child widgets before it signals destroyed, so the frame goes before its adapter; hence
    // the QPointer inside the adapters.
    QObject::connect(&Sheet, &QObject::destroyed, [Page] { delete Page; });
    return Page;
}

void fill(TWebTabSheet& Sheet, QWidget* Content)
{
    // The layout is made only on first use, because a widget can have just one; a sheet that
    // already has one keeps it.
    if (!Sheet.layout()) {
        auto* layout = new QVBoxLayout(&Sheet);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    Sheet.layout()->addWidget(Content);
}

// Lets TfmPicture serve as a detail page without knowing that interface. The frame belongs to the
// sheet, not to this object.
class PicturePage : public IDetailPage
{
public:
    explicit PicturePage(TfmPicture* Frame) : m_frame(Frame) {}
    QWidget* Widget() override { return m_frame; }
    void ShowRecord(bool Editable, qint64 Id) override
    {
        if (!m_frame)
            return;
        // The right to edit is set before the record, so the buttons already follow the new right
        // when the record's picture is loaded. An id of 0 or less is passed on as -1, meaning no
        // record.
        m_frame->SetReadOnly(!Editable);
        m_frame->SetRecordId(Id > 0 ? Id : -1);
    }

private:
    QPointer<TfmPicture> m_frame;
};

class PricesDetail : public IDetailPage
{
public:
    explicit PricesDetail(TfmProductPrices* F) : m_frame(F) {}
    QWidget* Widget() override { return m_frame; }
    void ShowRecord(bool Editable, qint64 Id) override
    {
        if (m_frame)
            m_frame->ShowRecord(Editable, Id);
    }

private:
    QPointer<TfmProductPrices> m_frame;
};

} // namespace

// Keeps layouts apart by user and by use: for user 7 the section has "Products\7" and the picker
// "SelectProducts\7", so resizing columns in one does not disturb the other.
QString ProductsStorageKey(bool Picker)
{
    return (Picker ? QStringLiteral("SelectProducts\\%1") : QStringLiteral("Products\\%1")).arg(CurrentUserID);
}

TfmProduct::TfmProduct(QWidget* Owner, const QString& KeyName, int SectionId)
    : TfmSectionTemplate(Owner, KeyName, SectionId)
{
    setObjectName(QStringLiteral("fmProduct"));
    // ProductData casts to TfmProductData without a check and relies on this factory; both must
    // name the same class.
    DataFrameClass = [](QWidget* owner, const QString& key, int section) -> std::unique_ptr<TfmSectionData> {
        return std::make_unique<TfmProductData>(owner, key, section);
    };
    std::vector<TDetailPageFactory> pages;
    // One description is reused for several pages. push_back stores a copy, so later assignments
    // leave earlier pages alone, but a field not set again carries over, as SectionId does on
    // purpose.
    TDetailPageFactory page;
    page.SectionId = SectionId;

    page.Key = QStringLiteral("tsPrices");
    page.Caption = QStringLiteral("Prices");
    page.Order = 10;
    page.Create = [this](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmProductPrices(&Sheet);
        // Asked at the time of need, not fixed here: it answers false until Activate has run and
        // afterwards follows ReadOnly().
        frame->SectionWritable = [this] { return m_activated && !ReadOnly(); };
        RestoreGridLayout(*frame->grdPrices(), KeyPrefix() + QStringLiteral("PricesGrid"));
        fill(Sheet, frame);
        return keptBy(Sheet, new PricesDetail(frame));
    };
    pages.push_back(page);

    page.Key = QStringLiteral("tsIntegration");
    page.Caption = QStringLiteral("pIntegration");
    page.Order = 20;
    page.Create = [this](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmProductIntegration(&Sheet);
        frame->Initialize();
        // the section's copy of the layout first; the frame's own key decides when both exist
        Registry registry;
        const QString key = TStorage::defaultRoot() + u'\\' + KeyPrefix() + QStringLiteral("IntegrationGrid");
        if (registry.keyExists(key))
            frame->grdData()->restoreLayout(registry, key);
        frame->Activate();
        fill(Sheet, frame);
        // This frame is its own detail page and a child of the sheet, so it is returned without
        // keptBy, which would delete it a second time. The analogues frame works the same way.
        return frame;
    };
    pages.push_back(page);

    page.Key = QStringLiteral("tsAnalogues");
    page.Caption = QStringLiteral("pAnalogues");
    page.Order = 30;
    page.Create = [this](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmProductAnalogues(&Sheet);
        RestoreGridLayout(*frame->grdData(), KeyPrefix() + QStringLiteral("AnaloguesGrid"));
        fill(Sheet, frame);
        return frame;
    };
    pages.push_back(page);

    pages.push_back(SectionDetailPage(SectionId, QStringLiteral("tsDescription"), QStringLiteral("dDescription"), 40,
                                      DescriptionPageMaker(QStringLiteral("cm_Product"))));
    // a changed value reads the product's row again
    pages.push_back(SectionDetailPage(
        SectionId, QStringLiteral("tsAddInfo"), QStringLiteral("dProfile"), 50,
        AddInfoPageMaker(QStringLiteral("cm_ProductInfo"), kProductsSection,
                         [this](TfmAddInfo& frame) { frame.Dispatcher().AddListener(this); })));

    page.Key = QStringLiteral("tsPicture");
    page.Caption = QStringLiteral("Picture");
    page.Order = 60;
    page.Create = [](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* frame = new TfmPicture(&Sheet);
        // Bound before any record is shown, because the frame loads nothing without a table.
        frame->Bind(QStringLiteral("cm_Product"));
        fill(Sheet, frame);
        return keptBy(Sheet, new PicturePage(frame));
    };
    pages.push_back(page);

    pages.push_back(SectionDetailPage(SectionId, QStringLiteral("tsFiles"), QStringLiteral("dFiles"), 70,
                                      FilesPageMaker(QStringLiteral("cm_FileInProduct"))));
    pages.push_back(SectionDetailPage(
        SectionId, QStringLiteral("tsAccess"), QStringLiteral("dAccess"), 80,
        RightsPageMaker(QStringLiteral("cm_admProductRight"),
                        [this]() -> CustomGrid* { return Data() ? &Data()->GetGrid() : nullptr; })));
    CreateDetailsPanel(std::move(pages));

    m_tsABC = new TWebTabSheet(pcMain(), TranslateText(QStringLiteral("ABC Analysis")));
    m_tsABC->setObjectName(QStringLiteral("tsABC"));
    // RefreshABCPage adds its frame to this layout without testing for one, so it has to exist
    // from the start.
    new QVBoxLayout(m_tsABC);
    // the ABC page chosen reads its values: a failure is told in a box
    connect(pcMain(), &TWebPageControl::changed, this, [this] { runCommand(this, [this] { RefreshABCPage(); }); });
}

TfmProduct::~TfmProduct()
{
    // a description being typed is kept; a failure to store it must not stop the close
    try {
        // An exception leaving a destructor would end the program, so it is swallowed here.
        PostRichText();
    } catch (...) {
    }
}

// A page that has not been built gives null from its accessor and is skipped, so the layout saved
// for it earlier stays as it was. The keys must match those the Create callbacks read.
void TfmProduct::SaveLayout() const
{
    TfmSectionTemplate::SaveLayout();
    if (TfmProductPrices* prices = PricesPage())
        StoreGridLayout(*prices->grdPrices(), KeyPrefix() + QStringLiteral("PricesGrid"));
    if (TfmProductIntegration* integration = IntegrationPage()) {
        Registry registry;
        integration->grdData()->storeLayout(registry,
                                            TStorage::defaultRoot() + u'\\' + KeyPrefix() + QStringLiteral("IntegrationGrid"));
    }
    if (TfmProductAnalogues* analogues = AnaloguesPage())
        StoreGridLayout(*analogues->grdData(), KeyPrefix() + QStringLiteral("AnaloguesGrid"));
}

TfmProduct* CreateProductsFrame(QWidget* Owner, bool Picker)
{
    auto* frame = new TfmProduct(Owner, ProductsStorageKey(Picker), kProductsSection);
    // Initialize comes before Activate, and the picker's mode is set between them, so that the
    // frame is already in that mode when it becomes active.
    frame->Initialize();
    if (Picker)
        frame->SetMode(1);
    frame->Activate();
    return frame;
}

// Call only while Data() is not null: the pointer is dereferenced without a test.
TfmProductData& TfmProduct::ProductData() const
{
    return static_cast<TfmProductData&>(*Data());
}

TfmProductPrices* TfmProduct::PricesPage() const
{
    if (!DetailsPanel())
        return nullptr;
    IDetailPage* page = DetailsPanel()->Content(QStringLiteral("tsPrices"));
    // Goes through Widget(), since the page object here is the PricesDetail adapter and not the
    // frame itself. The result is null when the page does not exist or its frame is gone.
    return page ? qobject_cast<TfmProductPrices*>(page->Widget()) : nullptr;
}

TfmProductIntegration* TfmProduct::IntegrationPage() const
{
    IDetailPage* page = DetailsPanel() ? DetailsPanel()->Content(QStringLiteral("tsIntegration")) : nullptr;
    return page ? qobject_cast<TfmProductIntegration*>(page->Widget()) : nullptr;
}

TfmProductAnalogues* TfmProduct::AnaloguesPage() const
{
    IDetailPage* page = DetailsPanel() ? DetailsPanel()->Content(QStringLiteral("tsAnalogues")) : nullptr;
    return page ? qobject_cast<TfmProductAnalogues*>(page->Widget()) : nullptr;
}

void TfmProduct::Initialize()
{
    TfmSectionTemplate::Initialize();
    // the prices are the page shown first (a page the user left open last
    // time is shown instead when the layout is loaded)
    if (TWebTabSheet* prices = DetailsPanel() ? DetailsPanel()->Page(QStringLiteral("tsPrices")) : nullptr)
        DetailsPanel()->PageControl().setActivePage(prices);
    SetCaption(TranslateText(QStringLiteral("Products")));
    SetCaptionBitmap(drawnIcon(DrawnIcon::Product).pixmap(32, 32)); // the Products button's picture
    SetShowTabs(true);
}

void TfmProduct::Activate()
{
    TfmSectionTemplate::Activate();
    // Set before RecordChanged, so that whatever it refreshes can already find the prices writable
    // through SectionWritable.
    m_activated = true;
    RecordChanged();
}

void TfmProduct::HandleEvent(int Code, const QVariant& Value, QObject* Sender)
{
    // The template handles the event first; the ABC page then reads the list condition as it
    // stands afterwards.
    TfmSectionTemplate::HandleEvent(Code, Value, Sender);
    if (Code == seRecordChanged)
        RefreshABCPage();
}

void TfmProduct::RefreshABCPage()
{
    // Does nothing while the tab is hidden or the data is under an update lock, which spares
    // reading values nobody sees. Choosing the tab calls this again, so skipped changes are caught
    // up then.
    if (!Initialized() || !Data() || Data()->UpdateLock() > 0 || !m_tsABC || pcMain()->activePage() != m_tsABC)
        return;
    // The frame is built the first time the tab is shown and reused after that; only the condition
    // and the values are renewed on each call.
    if (!m_abc) {
        m_abc = new TfmABC(m_tsABC);
        m_abc->SetDataType(kABCProducts);
        m_tsABC->layout()->addWidget(m_abc);
        m_abc->show();
    }
    // The condition is handed over before the refresh, so that the analysis covers the products
    // now listed and not those of the previous filter.
    m_abc->SetCondition(Data()->ListCondition());
    m_abc->RefreshValues();
}

} // namespace vcrm

#include "moc_TfmProduct.cpp"

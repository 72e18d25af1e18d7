/*
 * Supplies the functions that build detail pages on their tab sheets. A maker creates no widget
 * when it is asked for: it returns a lambda that, once called with a sheet, constructs the frame
 * as the sheet's child, lays it out and hands it back as an IDetailPage. The lambdas capture their
 * arguments by value, so they may outlive the caller's.
 */
#include "customers/RecordLinkPages.h"

#include "controls/TWebTabSheet.h"
#include "customers/TfmAssociation.h"
#include "customers/TfmInterest.h"
#include "customers/TfmLoyalty.h"
#include "customers/TfmPhones.h"
#include "customers/TfmPlan.h"
#include "customers/TfmPriceTypeIn.h"
#include "customers/TfmSource.h"

#include <QVBoxLayout>

namespace vcrm {

namespace {

// Returns the page in its own type, so that the caller can go on to set it up.
template<typename Frame>
Frame* place(TWebTabSheet& Sheet, Frame* Page)
{
    PlaceOnSheet(Sheet, Page);
    return Page;
}

// Frame must be constructible from the sheet, have SetLinkTable and convert to IDetailPage.
template<typename Frame>
DetailPageMaker linkPage(const QString& Table)
{
    return [Table](TWebTabSheet& Sheet) -> IDetailPage* {
        Frame* page = place(Sheet, new Frame(&Sheet));
        page->SetLinkTable(Table);
        return page;
    };
}

} // namespace

// The layout is made once per sheet; a further page would go below the first. A child added to a
// sheet already visible stays hidden until it is shown, hence the show().
void PlaceOnSheet(TWebTabSheet& Sheet, QWidget* Page)
{
    if (!Sheet.layout()) {
        auto* layout = new QVBoxLayout(&Sheet);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    Sheet.layout()->addWidget(Page);
    Page->show();
}

DetailPageMaker LoyaltyPageMaker(const QString& Table)
{
    return linkPage<TfmLoyalty>(Table);
}

DetailPageMaker SourcePageMaker(const QString& Table)
{
    return linkPage<TfmSource>(Table);
}

DetailPageMaker PlanPageMaker(const QString& Table)
{
    return linkPage<TfmPlan>(Table);
}

DetailPageMaker InterestPageMaker(const QString& Table)
{
    return linkPage<TfmInterest>(Table);
}

DetailPageMaker AssociationPageMaker(bool IsContact, std::function<QString()> Name)
{
    return [IsContact, Name](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* page = place(Sheet, new TfmAssociation(&Sheet));
        // The function is handed on uncalled, so no name is read at this point.
        page->NameSource = Name;
        page->SetSubjectKind(IsContact);
        return page;
    };
}

DetailPageMaker PhonesPageMaker(int Kind, std::function<bool(qint64)> IsEmployee)
{
    return [Kind, IsEmployee](TWebTabSheet& Sheet) -> IDetailPage* {
        return place(Sheet, new TfmPhones(&Sheet, Kind, IsEmployee));
    };
}

DetailPageMaker PriceTypePageMaker()
{
    return [](TWebTabSheet& Sheet) -> IDetailPage* {
        auto* page = place(Sheet, new TfmPriceTypeIn(&Sheet));
        page->Prepare();
        return page;
    };
}

} // namespace vcrm

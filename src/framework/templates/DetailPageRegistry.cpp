/*
 * Keeps two process-wide lists, one of page providers and one of page factories, that modules fill
 * and section frames read. Providers are simply appended, while pages are matched by section and
 * key.
 */
#include "framework/templates/DetailPageRegistry.h"

#include <algorithm>

namespace vcrm {

namespace {

// A static inside the function is built on the first call, so registering works even during static
// initialisation.
std::vector<TDetailPageProvider>& providers()
{
    static std::vector<TDetailPageProvider> all;
    return all;
}

std::vector<TDetailPageFactory>& pages()
{
    static std::vector<TDetailPageFactory> all;
    return all;
}

} // namespace

void RegisterDetailPageProvider(TDetailPageProvider Provider)
{
    providers().push_back(std::move(Provider));
}

// Refers to the live list: registering or clearing while looping over it invalidates the
// iterators.
const std::vector<TDetailPageProvider>& DetailPageProviders()
{
    return providers();
}

void ClearDetailPageProviders()
{
    providers().clear();
}

void RegisterDetailPage(TDetailPageFactory Page)
{
    for (TDetailPageFactory& known : pages())
        if (known.SectionId == Page.SectionId && known.Key == Page.Key) {
            // The replacement takes the old slot, so it keeps its place among pages of equal
            // Order.
            known = std::move(Page);
            return;
        }
    pages().push_back(std::move(Page));
}

std::vector<TDetailPageFactory> RegisteredDetailPages(int SectionId)
{
    std::vector<TDetailPageFactory> result;
    for (const TDetailPageFactory& page : pages())
        if (page.SectionId == SectionId)
            result.push_back(page);
    std::stable_sort(result.begin(), result.end(),
                     [](const TDetailPageFactory& a, const TDetailPageFactory& b) { return a.Order < b.Order; });
    return result;
}

void ClearDetailPages()
{
    pages().clear();
}

} // namespace vcrm

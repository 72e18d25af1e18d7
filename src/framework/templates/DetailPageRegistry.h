#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace vcrm {

class IDetailPage;
class TWebPageControl;
class TWebTabSheet;

// Detail pages that subsystems and plugins add to the sections built on the
// section template, by the host section's bit (TSectionInfo::PluginSectionBit).
struct TDetailPageProvider
{
    // Adds the provider's pages for a host section once, when its frame is set up.
    std::function<void(int SectionBit, TWebPageControl& Pages)> add;
    // Fills the provider's active page for the current record (Id, or the
    // selected ids); true when the active page was the provider's.
    std::function<bool(int SectionBit, qint64 Id, const QString& IdsText, TWebPageControl& Pages)> refresh;
};
void RegisterDetailPageProvider(TDetailPageProvider Provider);
const std::vector<TDetailPageProvider>& DetailPageProviders();
void ClearDetailPageProviders();

// A page of a section's details panel, registered for the host section's code
// by the section itself or by any other subsystem.
struct TDetailPageFactory
{
    int SectionId = 0; // the host section's code (1 companies, 2 contacts ...)
    QString Key;       // the page's name, unique within its section
    QString Caption;   // the tab's text, translated when the page is made
    int Order = 0;     // position among the section's pages: lower first
    // Makes the page's content on its sheet (the sheet owns the widget);
    // called once, the first time the page is shown.
    std::function<IDetailPage*(TWebTabSheet& Page)> Create;
};
// A second page with the same section and key replaces the first, so that a
// module may register again.
void RegisterDetailPage(TDetailPageFactory Page);
// The section's registered pages by Order (equal orders as registered).
std::vector<TDetailPageFactory> RegisteredDetailPages(int SectionId);
void ClearDetailPages();

} // namespace vcrm

#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace vcrm {

class TWebPageControl;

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

} // namespace vcrm

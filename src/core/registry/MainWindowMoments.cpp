#include "core/registry/MainWindowMoments.h"

#include <utility>
#include <vector>

namespace vcrm {

namespace {

std::vector<std::pair<TMainWindowMoment, std::function<void()>>>& momentHandlers()
{
    static std::vector<std::pair<TMainWindowMoment, std::function<void()>>> all;
    return all;
}

} // namespace

void RegisterMainWindowMoment(TMainWindowMoment moment, std::function<void()> handler)
{
    momentHandlers().emplace_back(moment, std::move(handler));
}

void RunMainWindowMoment(TMainWindowMoment moment)
{
    // a handler may register another; iterate over what was there at the start
    const auto all = momentHandlers();
    for (const auto& [m, handler] : all)
        if (m == moment && handler)
            handler();
}

void ClearMainWindowMoments()
{
    momentHandlers().clear();
}

} // namespace vcrm

#include "core/registry/MainWindowMoments.h"

#include <utility>
#include <vector>

namespace vcrm {

namespace {

std::vector<std::pair<TMainWindowMoment, std::function<void()>>>& handlers()
{
    static std::vector<std::pair<TMainWindowMoment, std::function<void()>>> all;
    return all;
}

} // namespace

void RegisterMainWindowMoment(TMainWindowMoment moment, std::function<void()> handler)
{
    handlers().emplace_back(moment, std::move(handler));
}

void RunMainWindowMoment(TMainWindowMoment moment)
{
    // a handler may register another; iterate over what was there at the start
    const auto all = handlers();
    for (const auto& [m, handler] : all)
        if (m == moment && handler)
            handler();
}

void ClearMainWindowMoments()
{
    handlers().clear();
}

} // namespace vcrm

/*
 * Keeps step names paired with actions in one flat list, so a step may have several actions, and
 * running it scans the whole list.
 */
#include "core/registry/StartupStepRegistry.h"

#include <utility>
#include <vector>

namespace vcrm {

namespace {

std::vector<std::pair<QString, std::function<void()>>>& steps()
{
    static std::vector<std::pair<QString, std::function<void()>>> all;
    return all;
}

} // namespace

void RegisterStartupStep(const QString& step, std::function<void()> action)
{
    steps().emplace_back(step, std::move(action));
}

bool RunStartupStep(const QString& step)
{
    bool ran = false;
    for (const auto& [name, action] : steps()) {
        // An empty action is skipped and does not count as work done.
        if (name == step && action) {
            action();
            ran = true;
        }
    }
    return ran;
}

void ClearStartupSteps()
{
    steps().clear();
}

} // namespace vcrm

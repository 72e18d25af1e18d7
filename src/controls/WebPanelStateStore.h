#pragma once

#include <QString>

#include <optional>

namespace vcrm {

// Where a web panel keeps its open state and open height between runs,
// under its own registry path. The controls only name what they need; the
// application core implements it over its settings store and installs it.
// With none installed, panels remember nothing.
class IWebPanelStateStore
{
public:
    // Each value is absent when it was never stored (or cannot be read).
    struct State
    {
        std::optional<bool> opened;
        std::optional<int> openHeight;
    };

    virtual ~IWebPanelStateStore() = default;
    virtual State readWebPanelState(const QString& registryPath) = 0;
    // Without an open state or an open height (the panel left it as read)
    // the one stored stays. Throws Error when the state cannot be written.
    virtual void writeWebPanelState(const QString& registryPath, std::optional<bool> opened,
                                    std::optional<int> openHeight) = 0;
};

// The installed store, nullptr when none; not owned.
IWebPanelStateStore* webPanelStateStore();
void setWebPanelStateStore(IWebPanelStateStore* store);

} // namespace vcrm

#include "core/BarLayout.h"

#include "core/ServiceRoutines.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/store/StoredValues.h"
#include "platform/util/Error.h"

#include <QMainWindow>

namespace vcrm {

namespace {

const QString kStateValue = QStringLiteral("State");

// Runs body with the key open (created when missing), then closes it,
// writing what body changed: a write that fails is the caller's to hear, and
// a body that throws leaves the key closed without a second throw.
template <typename Body>
void inBarKey(const QString& key, Body body)
{
    RegistryKeyScope scope(SharedRegistry(), key, true);
    if (!scope.open())
        throw Error(TranslateText(QStringLiteral("The registry key %1 cannot be created")).arg(key));
    body(SharedRegistry());
    scope.close();
}

} // namespace

void RestoreBarLayout(QMainWindow& window, const QString& key, StoredValues& stored)
{
    inBarKey(key, [&](Registry& registry) {
        QByteArray state;
        try {
            if (registry.valueExists(kStateValue))
                state = registry.readBinaryData(kStateValue);
        } catch (const Error&) {
            // a value of another type: the bars keep the layout they were built with
        }
        if (!state.isEmpty())
            window.restoreState(state);
        // what the window makes of it, as it will give it back untouched
        stored.remember(registry, kStateValue, window.saveState());
    });
}

void SaveBarLayout(const QMainWindow& window, const QString& key, StoredValues& stored)
{
    stored.writing([&] {
        inBarKey(key, [&](Registry& registry) { stored.write(registry, kStateValue, window.saveState()); });
    });
}

void ChangeBarsUntouched(QMainWindow& window, const QString& key, StoredValues& stored,
                         const std::function<void()>& change)
{
    Registry& registry = SharedRegistry();
    // before the layout was restored there is nothing to keep in step
    bool untouched = false;
    {
        RegistryKeyScope open(registry, key, false);
        if (!open.open()) {
            change();
            return;
        }
        untouched = stored.holds(registry, kStateValue, window.saveState());
        open.close();
    }
    change();
    if (untouched)
        inBarKey(key, [&](Registry& r) { stored.remember(r, kStateValue, window.saveState()); });
}

} // namespace vcrm
